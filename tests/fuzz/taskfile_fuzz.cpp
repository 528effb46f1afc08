// Feeds arbitrary bytes to DecodeTaskFile: it must return a task or an error, within the reading
// limits, and a task it returns must be whole enough to be saved again, its evaluation a number.
#include "core/taskfile/taskfile.h"

#include "core/division/evbook.h"
#include "core/division/inst.h"

#include <cmath>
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
    // A divided task's evaluation is a number: the report never holds null or inf for it.
    if (inst->Executed() && !std::isfinite(inst->EVBook().Evaluation()))
        __builtin_trap();
    // What was read must survive a second round.
    if (!DecodeTaskFile(EncodeTaskFile(*inst, extras), nullptr, &error))
        __builtin_trap();
    return 0;
}
