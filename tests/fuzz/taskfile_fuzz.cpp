// Feeds arbitrary bytes to DecodeTaskFile: it must return a task or an error, within the reading
// limits, and a task it returns must be whole enough to be saved again.
#include "core/taskfile/taskfile.h"

#include "core/division/inst.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    TTaskFileExtras extras;
    const std::unique_ptr<TInst> inst = DecodeTaskFile(bytes, &extras, &error);
    if (!inst) {
        if (error.isEmpty())
            __builtin_trap(); // a failure must always be explained
        return 0;
    }
    // What was read must survive a second round.
    if (!DecodeTaskFile(EncodeTaskFile(*inst, extras), nullptr, &error))
        __builtin_trap();
    return 0;
}
