#include "sheetio/csvreader.h"

#include "sheetio/readerror.h"
#include "sheetio/sheetbuilder.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace sheetio {

namespace {

// Decodes all of bytes with the named encoding; nullopt when the bytes are not valid in it.
std::optional<QString> DecodeStrict(QStringDecoder decoder, QByteArrayView bytes)
{
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> DecodeStrict(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    return DecodeStrict(QStringDecoder(encoding, QStringConverter::Flag::Stateless), bytes);
}

// Text saved as UTF-16 without a byte-order mark ("Unicode 文本" renamed to .csv) is told by its
// zero bytes: every ASCII character (separators, line breaks, digits) has one, on the odd
// positions in little-endian order and on the even ones in big-endian order. A few ideographs
// have a zero byte too (一 is U+4E00), so the test asks for a clear majority.
std::optional<QStringConverter::Encoding> Utf16WithoutBom(QByteArrayView bytes)
{
    qsizetype even = 0;
    qsizetype odd = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0')
            ++((i % 2) ? odd : even);
    }
    if (even + odd == 0 || bytes.size() % 2 != 0)
        return std::nullopt;
    if (odd > 4 * even)
        return QStringConverter::Utf16LE;
    if (even > 4 * odd)
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

QString UnknownEncodingReason()
{
    return QStringLiteral("无法识别文件的编码：它不是UTF-8、GB18030（GBK）或UTF-16编码的文本。"
                          "请在Excel中另存为“CSV UTF-8(逗号分隔)”后再导入");
}

// The separator of the title line: the most frequent of comma, tab and semicolon outside quotes,
// the comma on a tie or when there is none (a single column). Excel writes semicolons where the
// decimal separator is a comma, and tabs in its "Unicode 文本".
QChar DetectSeparator(const QString& text)
{
    qsizetype comma = 0, tab = 0, semicolon = 0;
    bool inQuotes = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (inQuotes)
            continue;
        else if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            break;
        else if (c == QLatin1Char(','))
            ++comma;
        else if (c == QLatin1Char('\t'))
            ++tab;
        else if (c == QLatin1Char(';'))
            ++semicolon;
    }
    if (tab > comma && tab >= semicolon)
        return QLatin1Char('\t');
    if (semicolon > comma && semicolon > tab)
        return QLatin1Char(';');
    return QLatin1Char(',');
}

bool IsBlankText(const QString& text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

} // namespace

std::optional<QString> DecodeCsvText(const QByteArray& bytes, QString* reason)
{
    QByteArrayView view(bytes);
    std::optional<QString> text;
    if (view.startsWith("\xEF\xBB\xBF"))
        text = DecodeStrict(QStringConverter::Utf8, view.sliced(3));
    else if (view.startsWith("\xFF\xFE"))
        text = DecodeStrict(QStringConverter::Utf16LE, view.sliced(2));
    else if (view.startsWith("\xFE\xFF"))
        text = DecodeStrict(QStringConverter::Utf16BE, view.sliced(2));
    else if (view.contains('\0')) {
        // No text in the other encodings holds a zero byte.
        if (const std::optional<QStringConverter::Encoding> utf16 = Utf16WithoutBom(view))
            text = DecodeStrict(*utf16, view);
    } else if ((text = DecodeStrict(QStringConverter::Utf8, view))) {
    } else {
        // Not UTF-8: what Chinese Excel writes ("CSV (逗号分隔)") in the system code page.
        // GB18030 is a superset of GBK and GB2312, and Qt reaches it through ICU.
        QStringDecoder gb("GB18030", QStringConverter::Flag::Stateless);
        if (gb.isValid()) {
            text = DecodeStrict(std::move(gb), view);
            // ICU's converter substitutes invalid bytes rather than reporting them: U+FFFD, or
            // U+001A for bytes it cannot map. Neither stands in text that was GB18030.
            const bool replaced = text && (text->contains(QChar(0xFFFD)) || text->contains(QChar(0x1A)));
            if (replaced && !view.contains("\x84\x31\xA4\x37") && !view.contains('\x1A'))
                text.reset();
        } else
            text = QString::fromLatin1(view); // no GB18030 converter: keep ASCII readable at least
    }
    if (!text && reason)
        *reason = UnknownEncodingReason();
    return text;
}

std::optional<Workbook> ReadCsv(const QByteArray& bytes, const QString& fileName, QString* error)
{
    QString reason;
    const std::optional<QString> decoded = DecodeCsvText(bytes, &reason);
    if (!decoded) {
        FailWith(error, fileName, reason);
        return std::nullopt;
    }
    const QString& text = *decoded;
    if (IsBlankText(text)) {
        Fail(error, ReadProblem::Empty, fileName);
        return std::nullopt;
    }
    std::int64_t usedSlots = 0;
    SheetBuilder builder(QFileInfo(fileName).completeBaseName(), &usedSlots);

    const QChar quote = QLatin1Char('"');
    const QChar separator = DetectSeparator(text);
    const QChar cr = QLatin1Char('\r');
    const QChar lf = QLatin1Char('\n');

    std::int64_t row = 0;
    std::int64_t col = 0;
    std::int64_t line = 1;      // of the text, counting the breaks inside quoted fields too
    std::int64_t quoteLine = 0; // where the open quoted field began
    QString field;
    bool inQuotes = false;
    bool fieldStart = true;      // nothing of the current field read yet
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
        if (c == lf || (c == cr && !(i + 1 < n && text.at(i + 1) == lf)))
            ++line;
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
        if (c == separator) {
            lineHasContent = true;
            endField();
        } else if (c == cr || c == lf) {
            if (c == cr && i + 1 < n && text.at(i + 1) == lf) {
                ++i;
                ++line;
            }
            endLine();
        } else if (c == quote && fieldStart) {
            // A quote opens a quoted field only at the field's start; elsewhere it is text,
            // as Excel reads it. Text after the closing quote is kept, too.
            lineHasContent = true;
            fieldStart = false;
            inQuotes = true;
            quoteLine = line;
        } else {
            lineHasContent = true;
            fieldStart = false;
            field.append(c);
        }
    }
    if (tooLarge) {
        Fail(error, ReadProblem::TooLarge, fileName);
        return std::nullopt;
    }
    // A quote left open would take the rest of the file into one cell.
    if (inQuotes) {
        FailWith(error, fileName,
                 QStringLiteral(
                     "第%1行的双引号（\"）没有配对的结束引号，其后的内容无法分列。请检查该行的引号是否成对")
                     .arg(quoteLine));
        return std::nullopt;
    }
    // The last line without a line break.
    if (lineHasContent)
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
