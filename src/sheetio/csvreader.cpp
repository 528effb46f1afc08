#include "csvreader.h"

#include "readerror.h"
#include "sheetbuilder.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace sheetio {

namespace {

// Decodes all of bytes with the named encoding; nullopt when the bytes are not valid in it.
std::optional<QString> DecodeStrict(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString DecodeCsvText(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringConverter::Utf8).decode(view.sliced(3));
    if (view.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(view.sliced(2));
    if (view.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(view.sliced(2));
    if (std::optional<QString> utf8 = DecodeStrict(QStringConverter::Utf8, view))
        return *utf8;
    // Not UTF-8: what Chinese Excel writes ("CSV (逗号分隔)") in the system code page. GB18030 is
    // a superset of GBK and GB2312, and Qt reaches it through ICU.
    QStringDecoder gb("GB18030", QStringConverter::Flag::Stateless);
    if (gb.isValid())
        return gb.decode(view);
    return QString::fromLatin1(view); // no GB18030 converter: keep ASCII readable at least
}

std::optional<Workbook> ReadCsv(const QByteArray& bytes, const QString& fileName, QString* error)
{
    const QString text = DecodeCsvText(bytes);
    std::int64_t usedSlots = 0;
    SheetBuilder builder(QFileInfo(fileName).completeBaseName(), &usedSlots);

    const QChar quote = QLatin1Char('"');
    const QChar comma = QLatin1Char(',');
    const QChar cr = QLatin1Char('\r');
    const QChar lf = QLatin1Char('\n');

    std::int64_t row = 0;
    std::int64_t col = 0;
    QString field;
    bool inQuotes = false;
    bool fieldStart = true; // nothing of the current field read yet
    bool lineHasContent = false; // anything on the current line, so that a final newline adds no row
    bool tooLarge = false;

    auto endField = [&] {
        if (!builder.SetCell(row, col, field))
            tooLarge = true;
        field.clear();
        fieldStart = true;
        ++col;
    };
    auto endLine = [&] {
        endField();
        ++row;
        col = 0;
        lineHasContent = false;
    };

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n && !tooLarge; ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == quote) {
                if (i + 1 < n && text.at(i + 1) == quote) {
                    field.append(quote);
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field.append(c);
            }
            continue;
        }
        if (c == comma) {
            lineHasContent = true;
            endField();
        } else if (c == cr || c == lf) {
            if (c == cr && i + 1 < n && text.at(i + 1) == lf)
                ++i;
            endLine();
        } else if (c == quote && fieldStart) {
            // A quote opens a quoted field only at the field's start; elsewhere it is text,
            // as Excel reads it. Text after the closing quote is kept, too.
            lineHasContent = true;
            fieldStart = false;
            inQuotes = true;
        } else {
            lineHasContent = true;
            fieldStart = false;
            field.append(c);
        }
    }
    // The last line without a line break; an unclosed quote takes the rest of the file.
    if (!tooLarge && lineHasContent)
        endLine();
    if (tooLarge) {
        Fail(error, ReadProblem::TooLarge, fileName);
        return std::nullopt;
    }

    Workbook book;
    book.Sheets.append(builder.Take());
    return book;
}

} // namespace sheetio
