#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class TInst;

// The memory a division run of the task takes on top of what the task holds already: the pair
// list of its free students (one TSwitch2Group a pair, by far the most) and the per-student
// figures of the pair difference and of polishing. The division owns it: whoever changes what
// the run allocates (the pair list's record, its size) changes this with it.
std::uint64_t EstimateDivisionBytes(const TInst& inst);

// Refuses a run that needs more memory than the process can have ("需要约1.0 GB内存，…"), with
// both figures in decimal units. available nullopt (the system tells nothing) passes.
bool CheckDivisionMemory(std::uint64_t needed, std::optional<std::uint64_t> available, QString* message);
