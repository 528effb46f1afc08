/*
 * Puts a finished Workbook stream into a compound file that libgsf builds in memory, and returns
 * the bytes of that file. Three outputs are stacked: a memory sink, the container written into it,
 * and one child stream inside the container. Data enters at the child, and closing runs from the
 * child outwards, after which the sink holds the whole file.
 */
#include "sheetio/biffolepack.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <memory>
#include <mutex>

namespace sheetio {

namespace {

// Excel's class id of a workbook, stored on the root entry ({00020820-0000-0000-C000-000000000046}).
constexpr guint8 ExcelClassId[16] = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

struct GObjectUnref
{
    void operator()(gpointer p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T> using GsfPtr = std::unique_ptr<T, GObjectUnref>;

QString GsfErrorText(GsfOutput* output)
{
    const GError* e = gsf_output_error(output);
    return e ? QString::fromUtf8(e->message) : QStringLiteral("复合文档写入失败");
}

} // namespace

std::optional<QByteArray> PackXlsCompoundFile(const QByteArray& workbookStream, QString* reason)
{
    static std::once_flag init;
    std::call_once(init, [] { gsf_init(); });

    GsfPtr<GsfOutput> memory(gsf_output_memory_new());
    GsfPtr<GsfOutfile> ole(gsf_outfile_msole_new(memory.get()));
    if (!ole) {
        if (reason)
            *reason = QStringLiteral("无法创建复合文档");
        return std::nullopt;
    }
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.get()), ExcelClassId);
    GsfPtr<GsfOutput> stream(gsf_outfile_new_child(ole.get(), "Workbook", FALSE));
    bool ok = stream && gsf_output_write(stream.get(), static_cast<size_t>(workbookStream.size()),
                                         reinterpret_cast<const guint8*>(workbookStream.constData()));
    QString problem;
    // Read before the closes below, so a failed write is reported by its own message and not by
    // the container's.
    if (stream && !ok)
        problem = GsfErrorText(stream.get());
    // The close stands before "&& ok", so the stream is closed even after a failed write.
    ok = stream && gsf_output_close(stream.get()) && ok;
    // Closing the container writes its directory and allocation tables; until then the sink holds
    // no usable file.
    ok = gsf_output_close(GSF_OUTPUT(ole.get())) && ok;
    if (!ok) {
        if (reason)
            *reason = problem.isEmpty() ? GsfErrorText(GSF_OUTPUT(ole.get())) : problem;
        return std::nullopt;
    }
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
    const gsf_off_t size = gsf_output_size(memory.get());
    // The bytes belong to the memory output, which is released on return, so they are copied here.
    return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
}

} // namespace sheetio
