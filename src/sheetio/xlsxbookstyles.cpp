/*
 * Turns cell styles into the numbered tables of xl/styles.xml. Each style given to Xf is split
 * into a font, a border and an alignment, and the returned index is what a cell refers to. FontId,
 * BorderId and Xf share one pattern: a list that fixes the output order, and a hash from a text
 * key to the position in that list. Entries are only appended, so an index once handed out stays
 * valid. Xml prints the lists as they stand, so it belongs after the last Xf call; an index added
 * later would point past the written table.
 */
#include "sheetio/xlsxbookstyles.h"

#include "sheetio/biffrecordbuffer.h"

#include <QXmlStreamWriter>

#include <cmath>

namespace sheetio {

namespace {

const QString MainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");

// The size is keyed in twentieths of a point, so 10 and 10.01 both give 200 and share one font.
// The line feed keeps a name that ends in digits apart from the size.
QString FontKey(const CellStyle& s)
{
    return s.FontName + u'\n' + QString::number(std::lround(s.FontSize * 20)) + (s.Bold ? u'B' : u'N');
}

// The four numbers are joined without separators, which stays unambiguous only while each
// BorderLine value prints as one digit.
QString BorderKey(const CellStyle& s)
{
    return QStringLiteral("%1%2%3%4").arg(int(s.Left)).arg(int(s.Right)).arg(int(s.Top)).arg(int(s.Bottom));
}

QString AlignKey(const CellStyle& s)
{
    return QStringLiteral("%1%2%3").arg(int(s.Horizontal)).arg(int(s.Vertical)).arg(int(s.Wrap));
}

QString LineName(BorderLine line)
{
    switch (line) {
    case BorderLine::None:
        return {};
    case BorderLine::Thin:
        return QStringLiteral("thin");
    case BorderLine::Medium:
        return QStringLiteral("medium");
    }
    return {};
}

// An empty result means the attribute is left out; Xml tests for that before it writes an
// alignment element.
QString HorizontalName(HAlign a)
{
    switch (a) {
    case HAlign::General:
        return {};
    case HAlign::Left:
        return QStringLiteral("left");
    case HAlign::Center:
        return QStringLiteral("center");
    case HAlign::Right:
        return QStringLiteral("right");
    }
    return {};
}

QString VerticalName(VAlign a)
{
    switch (a) {
    case VAlign::Top:
        return QStringLiteral("top");
    case VAlign::Center:
        return QStringLiteral("center");
    case VAlign::Bottom:
        return {}; // the default
    }
    return {};
}

// After writeEmptyElement the stream writer keeps the tag open for attributes until something else
// is written, so the attribute must follow at once.
void WriteValElement(QXmlStreamWriter& w, const QString& name, const QString& value)
{
    w.writeEmptyElement(name);
    w.writeAttribute(QStringLiteral("val"), value);
}

// A side without a line still gets its empty element, so a border entry has the same children in
// the same order whatever its lines are.
void WriteSide(QXmlStreamWriter& w, const QString& side, BorderLine line)
{
    if (line == BorderLine::None) {
        w.writeEmptyElement(side);
        return;
    }
    w.writeStartElement(side);
    w.writeAttribute(QStringLiteral("style"), LineName(line));
    w.writeEmptyElement(QStringLiteral("color"));
    w.writeAttribute(QStringLiteral("indexed"), QStringLiteral("64")); // the window text colour
    w.writeEndElement();
}

} // namespace

// Registers the default style before any cell can, so that font 0, border 0 and format 0 belong to
// it. Xml relies on this where it writes the index 0 literally.
XlsxBookStyles::XlsxBookStyles()
{
    Xf(CellStyle());
}

// The whole style is stored, but only the fields that go into FontKey may be read back from
// FFonts: the rest come from whichever style was first to use the font.
int XlsxBookStyles::FontId(const CellStyle& s)
{
    const QString key = FontKey(s);
    if (auto it = FFontIds.constFind(key); it != FFontIds.cend())
        return *it;
    FFonts.append(s);
    FFontIds.insert(key, int(FFonts.size()) - 1);
    return int(FFonts.size()) - 1;
}

// As with fonts, only the four lines of a stored entry are meaningful; its other fields belong to
// the first style that had this border.
int XlsxBookStyles::BorderId(const CellStyle& s)
{
    const QString key = BorderKey(s);
    if (auto it = FBorderIds.constFind(key); it != FBorderIds.cend())
        return *it;
    FBorders.append(s);
    FBorderIds.insert(key, int(FBorders.size()) - 1);
    return int(FBorders.size()) - 1;
}

// Font and border are resolved first because their indexes form part of the key. The slashes keep
// font 1 with border 11 ("1/11/") apart from font 11 with border 1 ("11/1/").
int XlsxBookStyles::Xf(const CellStyle& style)
{
    const int font = FontId(style);
    const int border = BorderId(style);
    const QString key = QStringLiteral("%1/%2/").arg(font).arg(border) + AlignKey(style);
    if (auto it = FXfIds.constFind(key); it != FXfIds.cend())
        return *it;
    FXfs.append({font, border, style});
    FXfIds.insert(key, int(FXfs.size()) - 1);
    return int(FXfs.size()) - 1;
}

// The tables follow the order the SpreadsheetML schema fixes: fonts, fills, borders, cellStyleXfs,
// cellXfs, cellStyles. New tables have to be slotted into that sequence.
QByteArray XlsxBookStyles::Xml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("styleSheet"));
    w.writeDefaultNamespace(MainNs);

    w.writeStartElement(QStringLiteral("fonts"));
    w.writeAttribute(QStringLiteral("count"), QString::number(FFonts.size()));
    for (const CellStyle& f : FFonts) {
        w.writeStartElement(QStringLiteral("font"));
        if (f.Bold)
            w.writeEmptyElement(QStringLiteral("b"));
        // Rounded the same way as in FontKey, so the output does not depend on which of several
        // equal-keyed styles came first: 10.01 gives 200 twentieths and is written as 10.
        WriteValElement(w, QStringLiteral("sz"), QString::number(std::lround(f.FontSize * 20) / 20.0));
        WriteValElement(w, QStringLiteral("name"), f.FontName);
        if (!FitsCompressed(f.FontName)) // Chinese font names: the GB2312 character set
            WriteValElement(w, QStringLiteral("charset"), QStringLiteral("134"));
        w.writeEndElement();
    }
    w.writeEndElement();

    // Excel expects the two built-in fills (none, gray125) to be present.
    w.writeStartElement(QStringLiteral("fills"));
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("2"));
    for (const QString& pattern : {QStringLiteral("none"), QStringLiteral("gray125")}) {
        w.writeStartElement(QStringLiteral("fill"));
        w.writeEmptyElement(QStringLiteral("patternFill"));
        w.writeAttribute(QStringLiteral("patternType"), pattern);
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("borders"));
    w.writeAttribute(QStringLiteral("count"), QString::number(FBorders.size()));
    for (const CellStyle& b : FBorders) {
        w.writeStartElement(QStringLiteral("border"));
        WriteSide(w, QStringLiteral("left"), b.Left);
        WriteSide(w, QStringLiteral("right"), b.Right);
        WriteSide(w, QStringLiteral("top"), b.Top);
        WriteSide(w, QStringLiteral("bottom"), b.Bottom);
        w.writeEmptyElement(QStringLiteral("diagonal"));
        w.writeEndElement();
    }
    w.writeEndElement();

    // The single base format. The xfId of 0 in the cell formats and in the Normal style below
    // points to it.
    w.writeStartElement(QStringLiteral("cellStyleXfs"));
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    w.writeEmptyElement(QStringLiteral("xf"));
    for (const char* a : {"numFmtId", "fontId", "fillId", "borderId"})
        w.writeAttribute(QString::fromLatin1(a), QStringLiteral("0"));
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("cellXfs"));
    w.writeAttribute(QStringLiteral("count"), QString::number(FXfs.size()));
    for (const XfEntry& xf : FXfs) {
        w.writeStartElement(QStringLiteral("xf"));
        w.writeAttribute(QStringLiteral("numFmtId"), QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("fontId"), QString::number(xf.Font));
        w.writeAttribute(QStringLiteral("fillId"), QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("borderId"), QString::number(xf.Border));
        w.writeAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
        // Index 0 is the default font or border, which the base format already has, so only other
        // indexes need the apply flag.
        if (xf.Font)
            w.writeAttribute(QStringLiteral("applyFont"), QStringLiteral("1"));
        if (xf.Border)
            w.writeAttribute(QStringLiteral("applyBorder"), QStringLiteral("1"));
        const QString h = HorizontalName(xf.Style.Horizontal);
        const QString v = VerticalName(xf.Style.Vertical);
        // The flag is an attribute of xf and must be written before the alignment child is opened,
        // as attributes go to the element opened last. A general, bottom-aligned style without
        // wrapping gets neither.
        if (!h.isEmpty() || !v.isEmpty() || xf.Style.Wrap) {
            w.writeAttribute(QStringLiteral("applyAlignment"), QStringLiteral("1"));
            w.writeEmptyElement(QStringLiteral("alignment"));
            if (!h.isEmpty())
                w.writeAttribute(QStringLiteral("horizontal"), h);
            if (!v.isEmpty())
                w.writeAttribute(QStringLiteral("vertical"), v);
            if (xf.Style.Wrap)
                w.writeAttribute(QStringLiteral("wrapText"), QStringLiteral("1"));
        }
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("cellStyles"));
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    w.writeEmptyElement(QStringLiteral("cellStyle"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("Normal"));
    w.writeAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
    w.writeAttribute(QStringLiteral("builtinId"), QStringLiteral("0"));
    w.writeEndElement();

    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

} // namespace sheetio
