// libgsf first: its GLib headers must not meet Qt's keyword macros.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include "sheetio/xlsolestream.h"

#include "sheetio/readlimits.h"

#include <QString>

#include <memory>
#include <vector>

namespace sheetio {

namespace {

struct GObjectUnref
{
    void operator()(void* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
using InputPtr = std::unique_ptr<GsfInput, GObjectUnref>;
using InfilePtr = std::unique_ptr<GsfInfile, GObjectUnref>;

void InitGsfOnce()
{
    static const bool done = [] {
        gsf_init();
        return true;
    }();
    (void)done;
}

// A top-level stream by name; compound-file names compare without letter case.
InputPtr ChildByName(GsfInfile* ole, const char* wanted)
{
    const int n = gsf_infile_num_children(ole);
    for (int i = 0; i < n; ++i) {
        const char* name = gsf_infile_name_by_index(ole, i);
        if (name && QString::fromUtf8(name).compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0)
            return InputPtr(gsf_infile_child_by_index(ole, i));
    }
    return nullptr;
}

void SwallowLogMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// libgsf and GLib report a damaged compound file with their own critical and warning lines
// ("gsf_infile_num_children: assertion … failed", "GLib-GObject-CRITICAL …") on stderr. The
// reader answers damage with its own message, so while a file is read they are dropped.
class QuietGLib
{
public:
    QuietGLib() : FOld(g_log_set_default_handler(SwallowLogMessage, nullptr))
    {
        for (const char* domain : kDomains)
            FIds.push_back(g_log_set_handler(domain, kLevels, SwallowLogMessage, nullptr));
    }
    ~QuietGLib()
    {
        for (size_t i = 0; i < FIds.size(); ++i)
            g_log_remove_handler(kDomains[i], FIds[i]);
        g_log_set_default_handler(FOld, nullptr);
    }
    QuietGLib(const QuietGLib&) = delete;
    QuietGLib& operator=(const QuietGLib&) = delete;

private:
    static constexpr const char* kDomains[] = {"GLib", "GLib-GObject", "GLib-GIO", "libgsf", "libgsf:msole"};
    static constexpr GLogLevelFlags kLevels =
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                    G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
    GLogFunc FOld;
    std::vector<guint> FIds;
};

} // namespace

OleStreamResult ReadWorkbookStream(const QByteArray& file, QByteArray* stream)
{
    InitGsfOnce();
    const QuietGLib quiet;
    stream->clear();
    InputPtr memory(
        gsf_input_memory_new(reinterpret_cast<const guint8*>(file.constData()), file.size(), FALSE));
    if (!memory)
        return OleStreamResult::Corrupt;
    GError* err = nullptr;
    InfilePtr ole(gsf_infile_msole_new(memory.get(), &err));
    if (err)
        g_error_free(err);
    if (!ole)
        return OleStreamResult::Corrupt;

    InputPtr workbook = ChildByName(ole.get(), "Workbook");
    if (!workbook) {
        if (InputPtr encrypted = ChildByName(ole.get(), "EncryptedPackage"))
            return OleStreamResult::Encrypted;
        if (InputPtr book = ChildByName(ole.get(), "Book"))
            return OleStreamResult::OldFormat;
        return OleStreamResult::Corrupt;
    }
    const gsf_off_t size = gsf_input_size(workbook.get());
    if (size < 0)
        return OleStreamResult::Corrupt;
    if (size > kMaxFileBytes)
        return OleStreamResult::TooLarge;
    // Read in pieces: the directory's size is a claim that the sector chain must bear out.
    constexpr gsf_off_t kChunk = 64 * 1024;
    stream->reserve(static_cast<qsizetype>(std::min(size, static_cast<gsf_off_t>(file.size()))));
    for (gsf_off_t done = 0; done < size;) {
        const gsf_off_t n = std::min(kChunk, size - done);
        const guint8* data = gsf_input_read(workbook.get(), static_cast<size_t>(n), nullptr);
        if (!data) {
            stream->clear();
            return OleStreamResult::Corrupt;
        }
        stream->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(n));
        done += n;
    }
    return OleStreamResult::Ok;
}

} // namespace sheetio
