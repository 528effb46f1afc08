#pragma once

#include <cstdint>
#include <optional>

// What this process may still allocate, as far as the system tells: the least of the memory
// the machine has free (available memory and free swap), the room left under the process's
// address-space limit and the room left under its control group's memory limit. nullopt when
// the system tells nothing (then nothing can be checked). The only file of the core that asks
// the operating system; each platform's code stays in it.
std::optional<std::uint64_t> AvailableMemoryBytes();
