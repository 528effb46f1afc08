/*
 * Reads the XML parts of an .xlsx workbook, each in one forward pass with a pull parser.
 * Relationships and workbook sheets together lead from a sheet name through its relationship id to
 * a part path. The shared strings have to be parsed before the worksheets, whose cells refer to
 * them by position. ParseWorksheet hands each cell to the SheetBuilder as soon as it is read, so
 * after a Corrupt or TooLarge result the builder may already hold the cells before the failure.
 */
#include "sheetio/xlsxparts.h"

#include "sheetio/numbertext.h"
#include "sheetio/readlimits.h"
#include "sheetio/sheetbuilder.h"

#include <QXmlStreamReader>

namespace sheetio {

namespace {

// Compares the local name only, so elements written with a namespace prefix, such as x:row, match
// as well.
bool IsStart(const QXmlStreamReader& xml, QLatin1String name)
{
    return xml.tokenType() == QXmlStreamReader::StartElement && xml.name() == name;
}

// Characters that XML cannot carry are written as _xHHHH_ (a line break inside a cell as _x000D_).
QString DecodeEscapes(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A whole escape is seven characters long, so the closing underscore at i + 6 must still
        // lie inside the text.
        if (text.at(i) == QLatin1Char('_') && i + 6 < n && text.at(i + 1) == QLatin1Char('x') &&
            text.at(i + 6) == QLatin1Char('_')) {
            bool ok = false;
            const uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(static_cast<char16_t>(code)));
                // Together with the loop's own step this passes the whole escape, so its closing
                // underscore cannot start another one: _x005F_x0041_ becomes the literal text
                // _x0041_, not A.
                i += 6;
                continue;
            }
        }
        out.append(text.at(i));
    }
    return out;
}

// The text of a string item (<si> or <is>): plain <t>, or the <t> of each run; <rPh> holds a
// phonetic reading that is not part of the cell's text. Reads up to the item's end element.
QString ReadStringItem(QXmlStreamReader& xml)
{
    QString text;
    // Copied before the loop, because xml.name() changes with every token read.
    const QString end = xml.name().toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.tokenType() == QXmlStreamReader::EndElement && xml.name() == end)
            break;
        if (IsStart(xml, QLatin1String("rPh")))
            xml.skipCurrentElement();
        else if (IsStart(xml, QLatin1String("t")))
            text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return DecodeEscapes(text);
}

QString ResolveTarget(const QString& sourcePart, const QString& target)
{
    QString path;
    if (target.startsWith(QLatin1Char('/'))) {
        path = target.mid(1);
    } else {
        const qsizetype slash = sourcePart.lastIndexOf(QLatin1Char('/'));
        path = (slash < 0 ? QString() : sourcePart.left(slash + 1)) + target;
    }
    QStringList parts;
    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            // A ".." at the root has nothing to remove and is dropped, so the result never climbs
            // out of the package.
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(segment);
    }
    return parts.join(QLatin1Char('/'));
}

// A local-name attribute lookup that ignores namespaces ("r:id" is found as "id").
QString AttributeByLocalName(const QXmlStreamAttributes& attributes, QLatin1String name, bool qualified)
{
    for (const QXmlStreamAttribute& a : attributes) {
        // With qualified set, a plain id attribute without prefix or namespace is passed over. The
        // namespace itself is not compared, so differing relationship namespaces are accepted
        // alike.
        if (a.name() == name && (!qualified || !a.namespaceUri().isEmpty() || a.prefix().size() > 0))
            return a.value().toString();
    }
    return {};
}

} // namespace

// xl/workbook.xml gives xl/_rels/workbook.xml.rels. An empty name gives _rels/.rels, the
// relationships of the package itself, since a slash position of -1 leaves both name pieces empty.
QString RelationshipsPartOf(const QString& partName)
{
    const qsizetype slash = partName.lastIndexOf(QLatin1Char('/'));
    return partName.left(slash + 1) + QLatin1String("_rels/") + partName.mid(slash + 1) +
           QLatin1String(".rels");
}

// Only the last segment of the type counts, whatever base it has. The slash in front makes it a
// whole segment: "sheet" does not match a type that ends in /worksheet.
bool IsRelationshipType(const QString& type, QLatin1String kind)
{
    return type.endsWith(QLatin1Char('/') + QString(kind));
}

// Adds to *out, keyed by relationship id, with targets already resolved against sourcePart. On
// false, *out may hold the entries read so far.
bool ParseRelationships(const QByteArray& bytes, const QString& sourcePart,
                        QHash<QString, XlsxRelationship>* out)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!IsStart(xml, QLatin1String("Relationship")))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // An external target is no part of the package, so it must not be resolved to a part name.
        if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        const QString id = a.value(QLatin1String("Id")).toString();
        XlsxRelationship rel;
        rel.Type = a.value(QLatin1String("Type")).toString();
        rel.Target = ResolveTarget(sourcePart, a.value(QLatin1String("Target")).toString());
        // The first relationship with an id wins; entries without an id could not be referred to
        // and are dropped.
        if (!id.isEmpty() && !out->contains(id))
            out->insert(id, rel);
        if (out->size() > kMaxZipEntries)
            return false; // more relationships than a package can have parts
    }
    return !xml.hasError();
}

// The entries keep the order of the workbook. A sheet without a relationship id is still listed,
// with RelId empty.
bool ParseWorkbookSheets(const QByteArray& bytes, QList<XlsxSheetEntry>* out)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!IsStart(xml, QLatin1String("sheet")))
            continue;
        XlsxSheetEntry entry;
        entry.Name = xml.attributes().value(QLatin1String("name")).toString();
        entry.RelId = AttributeByLocalName(xml.attributes(), QLatin1String("id"), true);
        out->append(entry);
        // Stops with one entry more than the limit, so the size of the list shows that the limit
        // was passed; the return value does not.
        if (out->size() > kMaxSheets)
            break;
    }
    return !xml.hasError();
}

// The first calcPr element decides, and a missing attribute means false. XML that breaks before
// that element gives false as well, not an error.
bool WorkbookCalculatesOnLoad(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!IsStart(xml, QLatin1String("calcPr")))
            continue;
        const QStringView v = xml.attributes().value(QLatin1String("fullCalcOnLoad"));
        return v == QLatin1String("1") || v == QLatin1String("true");
    }
    return false;
}

XlsxSheetResult ParseSharedStrings(const QByteArray& bytes, QStringList* out)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!IsStart(xml, QLatin1String("si")))
            continue;
        // Checked before reading the next item, so a table of exactly kMaxSharedStrings entries
        // passes.
        if (out->size() >= kMaxSharedStrings)
            return XlsxSheetResult::TooLarge;
        // Every item is appended, even an empty one, because cells refer to strings by position
        // and a gap would shift all later ones.
        out->append(WithoutSpaces(ReadStringItem(xml)));
    }
    return xml.hasError() ? XlsxSheetResult::Corrupt : XlsxSheetResult::Ok;
}

// Splits a reference such as AB12 into indexes counted from 0. A gives 1, then B gives 1 * 26 + 2
// = 28, so the column is 27 and the row 11. On false, *row and *col are unchanged.
bool ParseCellReference(QStringView ref, int* row, int* col)
{
    qsizetype i = 0;
    std::int64_t c = 0;
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        c = c * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        // Tested after each letter, so a long run of letters ends here before the number can
        // overflow; the row digits below are handled the same way.
        if (c > kMaxCols)
            return false;
        ++i;
    }
    // Either the letters or everything after them is missing, as in "12" or "AB".
    if (i == 0 || i == ref.size())
        return false;
    std::int64_t r = 0;
    for (; i < ref.size(); ++i) {
        const char16_t d = ref.at(i).unicode();
        if (d < '0' || d > '9')
            return false;
        r = r * 10 + (d - '0');
        if (r > kMaxRows)
            return false;
    }
    // Rows count from 1 in the file, so row 0 would become -1.
    if (r == 0)
        return false;
    *row = static_cast<int>(r - 1);
    *col = static_cast<int>(c - 1);
    return true;
}

XlsxSheetResult ParseWorksheet(const QByteArray& bytes, const QStringList& sharedStrings,
                               SheetBuilder* builder, bool calculatesOnLoad)
{
    QXmlStreamReader xml(bytes);
    // Both hold the position read last, with -1 for none yet, so that rows and cells without a
    // number can go on from there.
    int row = -1;
    int col = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (IsStart(xml, QLatin1String("row"))) {
            const QStringView r = xml.attributes().value(QLatin1String("r"));
            if (r.isEmpty()) {
                ++row; // rows without a number follow the previous one
            } else {
                bool ok = false;
                const qlonglong n = r.toLongLong(&ok);
                if (!ok || n < 1 || n > kMaxRows)
                    return XlsxSheetResult::Corrupt;
                row = static_cast<int>(n - 1);
            }
            // The first cell without a reference in this row then lands in column 0.
            col = -1;
            continue;
        }
        if (!IsStart(xml, QLatin1String("c")))
            continue;

        const QXmlStreamAttributes a = xml.attributes();
        const QStringView ref = a.value(QLatin1String("r"));
        if (ref.isEmpty()) {
            ++col; // cells without a reference follow the previous one
            // A cell that comes before any row element is put in the first row.
            if (row < 0)
                row = 0;
            if (col >= kMaxCols)
                return XlsxSheetResult::Corrupt;
        } else if (!ParseCellReference(ref, &row, &col)) {
            return XlsxSheetResult::Corrupt;
        }
        // The cell's attributes have to be taken before the loop below moves the reader on to its
        // children.
        const QString type = a.value(QLatin1String("t")).toString();

        QString value;
        bool hasInline = false;
        bool hasFormula = false;
        QString inlineText;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.tokenType() == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                break;
            if (IsStart(xml, QLatin1String("v"))) {
                value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (IsStart(xml, QLatin1String("f"))) {
                hasFormula = true;
                // The formula text is not needed: only its presence and the stored result matter
                // below.
                xml.skipCurrentElement();
            } else if (IsStart(xml, QLatin1String("is"))) {
                hasInline = true;
                inlineText = ReadStringItem(xml);
            } else if (xml.tokenType() == QXmlStreamReader::StartElement) {
                xml.skipCurrentElement(); // <f>, <extLst>
            }
        }
        // Leaves before the cell is delivered, as its value may be cut short; the return at the
        // end then reports Corrupt.
        if (xml.hasError())
            break;

        if (hasFormula && !hasInline) {
            // An empty text result is stored as t="str" with an empty value; any other formula
            // without a value was never calculated.
            const bool textType = type == QLatin1String("str") || type == QLatin1String("inlineStr");
            double v = 1;
            // If the workbook recalculates on load, a numeric formula result of 0 is taken as
            // never calculated. With that flag, a formula with value 0 becomes an empty cell with
            // an issue; a result of 5, or a text, boolean or error result, is kept.
            const bool placeholder = calculatesOnLoad && type != QLatin1String("s") && !textType &&
                                     type != QLatin1String("b") && type != QLatin1String("e") &&
                                     ParseStoredNumber(value, &v) && v == 0;
            if ((value.isEmpty() && !textType) || placeholder) {
                if (!builder->SetCell(row, col, QString()) ||
                    !builder->AddIssue(row, col, CellIssueKind::FormulaWithoutResult))
                    return XlsxSheetResult::TooLarge;
                // The empty cell and its issue are already stored, so the normal value handling
                // must not overwrite them.
                continue;
            }
        }
        QString text;
        if (type == QLatin1String("s")) {
            // A shared string cell without an index has no text to look up and is passed over
            // without touching the builder.
            if (value.trimmed().isEmpty())
                continue;
            bool ok = false;
            const qlonglong index = value.trimmed().toLongLong(&ok);
            // Indexes count from 0, so a table of 3 strings allows 0 to 2; anything else makes the
            // sheet Corrupt.
            if (!ok || index < 0 || index >= sharedStrings.size())
                return XlsxSheetResult::Corrupt;
            // The escapes were already decoded by ReadStringItem; a second pass would turn a
            // literal _x0041_ into A.
            text = sharedStrings.at(index);
        } else if (type == QLatin1String("inlineStr")) {
            // Without an is element the text is taken from v, which is still in its escaped form,
            // unlike inlineText.
            text = hasInline ? inlineText : DecodeEscapes(value);
        } else if (type == QLatin1String("b")) {
            double v = 0;
            // Any number other than 0 counts as true, and a value that is no number is kept as it
            // was written.
            if (ParseStoredNumber(value, &v))
                text = v != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else
                text = value;
        } else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d")) {
            text = DecodeEscapes(value);
        } else {
            // Reached for numbers, with or without a type attribute, and for unknown types. A
            // value that does not parse as a number is kept as text.
            double v = 0;
            text = ParseStoredNumber(value, &v) ? NumberText(v) : value;
        }
        if (!builder->SetCell(row, col, text))
            return XlsxSheetResult::TooLarge;
    }
    // Broken XML ends the loop like a normal end of input does, so only this check tells the two
    // apart.
    return xml.hasError() ? XlsxSheetResult::Corrupt : XlsxSheetResult::Ok;
}

} // namespace sheetio
