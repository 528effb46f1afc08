// Feeds arbitrary bytes to what `zeb verify` reads from a published result: by the first byte, a
// JSON report, the settings line of the evaluation sheet, or the text of the two sheets it reads
// (分班结果评估, then 全体名单 after a form feed; rows by line, cells by tab). Each must give a
// result or a Chinese refusal; settings read back must survive a second round unchanged.
#include "core/results/divisionsettings.h"
#include "core/results/publishedresult.h"
#include "sheetio/workbook.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

void CheckRoundTrip(const TDivisionSettings& s)
{
    QString error;
    const std::optional<TDivisionSettings> line = TDivisionSettings::FromLine(s.ToLine(), &error);
    if (!line || !(*line == s))
        __builtin_trap();
}

sheetio::Sheet SheetOf(const QString& name, const QString& text)
{
    sheetio::Sheet sheet;
    sheet.Name = name;
    for (const QString& line : text.split(u'\n'))
        sheet.Rows << line.split(u'\t');
    return sheet;
}

bool Explained(bool ok, const QString& error)
{
    return ok || !error.isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    QString error;
    TPublishedResult p;
    bool ok = false;
    switch (data[0] % 3) {
    case 0:
        ok = ReadPublishedReport(bytes, QStringLiteral("r.json"), p, &error);
        break;
    case 1: {
        const std::optional<TDivisionSettings> s =
            TDivisionSettings::FromLine(DivisionSettingsLabel() + QString::fromUtf8(bytes), &error);
        if (!s && error.isEmpty())
            __builtin_trap();
        if (s)
            CheckRoundTrip(*s);
        return 0;
    }
    default: {
        const QString text = QString::fromUtf8(bytes);
        const qsizetype cut = text.indexOf(u'\f');
        sheetio::Workbook book;
        book.Sheets << SheetOf(QStringLiteral("分班结果评估"), text.left(cut))
                    << SheetOf(QStringLiteral("全体名单"), cut < 0 ? QString() : text.mid(cut + 1));
        ok = ReadPublishedWorkbook(book, QStringLiteral("r.xlsx"), p, &error);
        break;
    }
    }
    if (!Explained(ok, error))
        __builtin_trap(); // a failure must always be explained
    if (ok && p.Names.size() != p.Classes.size())
        __builtin_trap();
    if (ok && p.Settings) {
        CheckRoundTrip(*p.Settings);
        // The report's form reads back too.
        QString why;
        const std::optional<TDivisionSettings> json = TDivisionSettings::FromJson(p.Settings->ToJson(), &why);
        if (!json || !(*json == *p.Settings))
            __builtin_trap();
    }
    return 0;
}
