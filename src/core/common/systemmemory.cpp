/*
 * Estimates how many bytes the process can still obtain, as the smallest of the bounds the
 * platform reports. On Linux these come from the system's available memory and free swap, the
 * control groups and the address-space limit; on Windows they come from one status call. With no
 * bound at all the result is empty.
 */
#include "core/common/systemmemory.h"

#include <QtGlobal>

#include <algorithm>
#include <fstream>
#include <string>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

// An empty least means no bound so far, so the first value is taken as it is.
[[maybe_unused]] void TakeLeast(std::optional<std::uint64_t>& least, std::uint64_t v)
{
    least = least ? std::min(*least, v) : v;
}

#if defined(Q_OS_LINUX)
// A "Name:   123 kB" line of /proc/meminfo or /proc/self/status, in bytes.
std::optional<std::uint64_t> KiloByteField(const char* file, const std::string& name)
{
    std::ifstream in(file);
    std::string key;
    std::uint64_t value = 0;
    std::string unit;
    while (in >> key >> value) {
        // Takes the rest of the line, unit included, so that the next key is read from a new line.
        std::getline(in, unit);
        if (key == name + ':')
            return value * 1024;
    }
    return std::nullopt;
}

// One number of a control group file; nullopt for "max" (no limit) or a missing file.
std::optional<std::uint64_t> CgroupNumber(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    if (!(in >> text) || text == "max")
        return std::nullopt;
    try {
        return std::stoull(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The room under the memory limits of the process's control group (v2) and of every group
// above it.
std::optional<std::uint64_t> CgroupRoom(std::optional<std::uint64_t> swapFree)
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    std::string group;
    // The v2 entry starts with "0::"; the line "0::/a/b" gives the group "/a/b".
    while (std::getline(in, line))
        if (line.rfind("0::", 0) == 0)
            group = line.substr(3);
    if (group.empty())
        return std::nullopt;
    std::optional<std::uint64_t> least;
    // Walks up from "/a/b" to "/a" and then "/", since a limit on a group also binds the groups
    // below it.
    for (;;) {
        const std::string dir = "/sys/fs/cgroup" + (group == "/" ? std::string() : group);
        if (const auto max = CgroupNumber(dir + "/memory.max")) {
            const std::uint64_t used = CgroupNumber(dir + "/memory.current").value_or(0);
            // Usage can exceed the limit, and the unsigned subtraction would then wrap to a huge
            // number.
            std::uint64_t room = *max > used ? *max - used : 0;
            // Beyond its memory limit the group swaps, as far as its swap limit lets it.
            if (swapFree) {
                const auto swapMax = CgroupNumber(dir + "/memory.swap.max");
                const std::uint64_t swapUsed = CgroupNumber(dir + "/memory.swap.current").value_or(0);
                std::uint64_t swapRoom = *swapFree;
                if (swapMax)
                    swapRoom = std::min(swapRoom, *swapMax > swapUsed ? *swapMax - swapUsed : 0);
                // With limit 1000, usage 700, free swap 500, swap limit 200 and swap usage 50, the
                // room is 300 + 150 = 450.
                room += swapRoom;
            }
            TakeLeast(least, room);
        }
        if (group == "/" || group.empty())
            break;
        const auto slash = group.find_last_of('/');
        group = slash == 0 ? std::string("/") : group.substr(0, slash);
    }
    return least;
}
#endif

} // namespace

std::optional<std::uint64_t> AvailableMemoryBytes()
{
    std::optional<std::uint64_t> least;
#if defined(Q_OS_LINUX)
    const auto available = KiloByteField("/proc/meminfo", "MemAvailable");
    const auto swapFree = KiloByteField("/proc/meminfo", "SwapFree");
    if (available)
        TakeLeast(least, *available + swapFree.value_or(0));
    if (const auto room = CgroupRoom(swapFree.value_or(0) > 0 ? swapFree : std::nullopt))
        TakeLeast(least, *room);
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t used = KiloByteField("/proc/self/status", "VmSize").value_or(0);
        const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
        TakeLeast(least, cap > used ? cap - used : 0);
    }
#elif defined(Q_OS_WIN)
    MEMORYSTATUSEX status{};
    // The call below fails unless dwLength is set first.
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status)) {
        TakeLeast(least, status.ullAvailPageFile);
        // Address space can run out before committable memory does, notably in a 32-bit process.
        TakeLeast(least, status.ullAvailVirtual);
    }
#endif
    return least;
}
