#include "core/division/runmemory.h"

#include "core/balancing/msubject.h"
#include "core/division/inst.h"
#include "core/division/switch2.h"

#include <cmath>

namespace {
QString MemoryFigure(std::uint64_t bytes)
{
    // Decimal units, as a machine's memory is quoted.
    constexpr double kGB = 1e9;
    constexpr double kMB = 1e6;
    if (bytes >= 1'000'000'000ULL)
        return QStringLiteral("%1 GB").arg(QString::number(static_cast<double>(bytes) / kGB, 'f', 1));
    return QStringLiteral("%1 MB").arg(std::llround(static_cast<double>(bytes) / kMB));
}
} // namespace

std::uint64_t EstimateDivisionBytes(const TInst& inst)
{
    const auto free = static_cast<std::uint64_t>(inst.Students().GetNOS() - inst.Students().GetNOSForced());
    // Per student: his extremes per subject, his segment memberships (a few per subject) and
    // the quantities he carries, in the pair difference and again in polishing's model; then
    // the run's fixed part.
    const auto subjects = static_cast<std::uint64_t>(inst.MSubjects().Count());
    const std::uint64_t perStudent = 1024 + 128 * subjects;
    return static_cast<std::uint64_t>(PairListBytes(static_cast<long long>(free))) + free * perStudent +
           16ULL * 1024 * 1024;
}

bool CheckDivisionMemory(std::uint64_t needed, std::optional<std::uint64_t> available, QString* message)
{
    if (!available || needed <= *available)
        return true;
    if (message)
        *message =
            QStringLiteral(
                "需要约%1内存，但本程序只能再使用约%2：请关闭其他程序、提高内存限制或减少学生人数后再分班")
                .arg(MemoryFigure(needed), MemoryFigure(*available));
    return false;
}
