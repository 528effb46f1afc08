/*
 * Turns cell styles into font and XF indexes and later writes the records behind them. Xf resolves
 * the font first, then looks up font, alignment and borders together, and stores finished record
 * data only for a new combination. An index is nothing but a record's place in the output, so the
 * lists may only grow and AppendTo must keep their order. AppendTo belongs after the last Xf call,
 * or cells would refer to records that were not written.
 */
#include "sheetio/biffstyletable.h"

#include "sheetio/biffrecordbuffer.h"

#include <cmath>

namespace sheetio {

namespace {

constexpr quint16 RecFont = 0x0031;
constexpr quint16 RecXf = 0x00E0;
constexpr quint16 RecStyle = 0x0293;

// Excel 97 accepts about 4000 XFs and 512 fonts per workbook; stay below both.
constexpr int MaxXfs = 4000;
constexpr int MaxFonts = 500;
// The Normal XF, 14 outline XFs and the default cell XF come first, so AppendTo must write exactly
// 16 records ahead of FCellXfs.
constexpr int FirstCellXf = 16;
constexpr int DefaultFontCount = 5; // font records 0-3 and 5

constexpr quint16 WeightNormal = 400;
constexpr quint16 WeightBold = 700;
constexpr quint32 ColourAuto = 0x40;                   // the window text colour
constexpr quint32 PatternColours = 0x40 | (0x41 << 7); // default foreground and background
constexpr quint8 AttributesAllUsed = 0xFC;             // number, font, alignment, border, pattern, protection
constexpr quint8 AlignBottom = 2 << 4;

quint32 LineCode(BorderLine line)
{
    switch (line) {
    case BorderLine::None:
        return 0;
    case BorderLine::Thin:
        return 1;
    case BorderLine::Medium:
        return 2;
    }
    return 0;
}

quint32 Colour(BorderLine line)
{
    return line == BorderLine::None ? 0 : ColourAuto;
}

// Packs horizontal alignment into the low bits, wrap into bit 3 and vertical alignment from bit 4
// up. Centred both ways with wrap gives 2 | 0x08 | 0x10 = 0x1A.
quint8 AlignmentByte(const CellStyle& s)
{
    quint8 h = 0;
    switch (s.Horizontal) {
    case HAlign::General:
        h = 0;
        break;
    case HAlign::Left:
        h = 1;
        break;
    case HAlign::Center:
        h = 2;
        break;
    case HAlign::Right:
        h = 3;
        break;
    }
    quint8 v = 2;
    switch (s.Vertical) {
    case VAlign::Top:
        v = 0;
        break;
    case VAlign::Center:
        v = 1;
        break;
    case VAlign::Bottom:
        v = 2;
        break;
    }
    return static_cast<quint8>(h | (s.Wrap ? 0x08 : 0) | (v << 4));
}

// The index FONT record number n gets: BIFF numbers fonts 0-3 and then 5 on.
quint16 FontNumber(qsizetype record)
{
    // The first font added after the five defaults is record 5 and so gets index 6.
    return static_cast<quint16>(record < 4 ? record : record + 1);
}

QByteArray StyleXf(quint16 font, quint8 usedAttributes)
{
    BiffBytes xf;
    xf.U16(font).U16(0).U16(0xFFF5).U8(AlignBottom).U8(0).U8(0).U8(usedAttributes);
    xf.U16(0).U16(0).U32(0).U16(PatternColours);
    return xf.Data();
}

bool NeedsChineseCharset(const QString& name)
{
    // Goes by the characters of the name alone: 宋体 counts, SimSun does not.
    return !FitsCompressed(name);
}

} // namespace

BiffStyleTable::BiffStyleTable()
{
    const CellStyle normal;
    const Font defaultFont{normal.FontName, static_cast<quint16>(std::lround(normal.FontSize * 20)), false};
    for (int i = 0; i < DefaultFontCount; ++i)
        FFonts.append(defaultFont);
}

std::optional<quint16> BiffStyleTable::FontIndex(const CellStyle& style)
{
    const Font font{style.FontName, static_cast<quint16>(std::lround(style.FontSize * 20)), style.Bold};
    // The default font is not in FFontIndex, so it is matched here; otherwise it would be stored
    // again under a new index.
    const Font& normal = FFonts.first();
    if (font.Name == normal.Name && font.Twips == normal.Twips && font.Bold == normal.Bold)
        return 0;
    // Sizes are compared in rounded twips, so 11 and 11.01 points share a font. Arial 12 bold has
    // the key "Arial", a newline, then "240B".
    const QString key = font.Name + u'\n' + QString::number(font.Twips) + (font.Bold ? u'B' : u'N');
    auto it = FFontIndex.constFind(key);
    if (it != FFontIndex.cend())
        return *it;
    if (FFonts.size() >= MaxFonts)
        return std::nullopt;
    const quint16 index = FontNumber(FFonts.size());
    FFonts.append(font);
    FFontIndex.insert(key, index);
    return index;
}

std::optional<quint16> BiffStyleTable::Xf(const CellStyle& style)
{
    if (style == CellStyle())
        return DefaultCellXf;
    const std::optional<quint16> font = FontIndex(style);
    if (!font)
        return std::nullopt;
    // Four bits per side: thin left, medium right, no top and thin bottom give 0x1021.
    const quint32 lines = LineCode(style.Left) | LineCode(style.Right) << 4 | LineCode(style.Top) << 8 |
                          LineCode(style.Bottom) << 12;
    const quint8 align = AlignmentByte(style);
    const quint64 key = quint64(*font) | quint64(align) << 16 | quint64(lines) << 24;
    auto it = FXfIndex.constFind(key);
    if (it != FXfIndex.cend())
        return *it;
    // Checked after the lookup, so known formats still resolve when the table is full. The fixed
    // records count too, which leaves room for 3984 cell XFs.
    if (FirstCellXf + FCellXfs.size() >= MaxXfs)
        return std::nullopt;

    BiffBytes xf;
    xf.U16(*font).U16(0).U16(0x0001).U8(align).U8(0).U8(0).U8(AttributesAllUsed);
    xf.U16(lines);
    // Seven bits per colour: lines on both sides give 0x40 | 0x2000 = 0x2040, and a side without a
    // line contributes 0.
    xf.U16(Colour(style.Left) | Colour(style.Right) << 7);
    xf.U32(Colour(style.Top) | Colour(style.Bottom) << 7);
    xf.U16(PatternColours);
    // Taken before the append, so the first stored format gets 16.
    const auto index = static_cast<quint16>(FirstCellXf + FCellXfs.size());
    FCellXfs.append(xf.Data());
    FXfIndex.insert(key, index);
    return index;
}

void BiffStyleTable::AppendTo(BiffStream& stream) const
{
    for (const Font& f : FFonts) {
        BiffBytes font;
        font.U16(f.Twips);
        // Bit 0 is the bold flag of older BIFF versions; some readers still look at it.
        font.U16(f.Bold ? 0x0001 : 0x0000);
        font.U16(0x7FFF); // automatic colour
        font.U16(f.Bold ? WeightBold : WeightNormal);
        font.U16(0).U8(0).U8(0); // no super/subscript, no underline, any family
        font.U8(NeedsChineseCharset(f.Name) ? 0x86 : 0x00).U8(0);
        font.ShortString(f.Name);
        stream.Record(RecFont, font);
    }

    // XF records carry no number of their own; readers count them, so the order from here on fixes
    // what each index means.
    stream.Record(RecXf, StyleXf(0, 0x00)); // Normal
    // Fonts 1 and 2 are copies of the default font, so these outline styles look like Normal.
    const quint16 outlineFonts[14] = {1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (quint16 font : outlineFonts)
        stream.Record(RecXf, StyleXf(font, 0xF4));
    BiffBytes defaultCell;
    defaultCell.U16(0).U16(0).U16(0x0001).U8(AlignBottom).U8(0).U8(0).U8(0);
    defaultCell.U16(0).U16(0).U32(0).U16(PatternColours);
    // The sixteenth XF record, which makes it index 15, the DefaultCellXf that Xf returns for an
    // unchanged style.
    stream.Record(RecXf, defaultCell);
    for (const QByteArray& xf : FCellXfs)
        stream.Record(RecXf, xf);

    BiffBytes normalStyle;
    normalStyle.U16(0x8000).U8(0).U8(0xFF); // built-in style 0 (Normal) on XF 0
    stream.Record(RecStyle, normalStyle);
}

} // namespace sheetio
