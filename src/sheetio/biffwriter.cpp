#include "sheetio/biffwriter.h"

#include "sheetio/biffolepack.h"
#include "sheetio/biffrecordbuffer.h"
#include "sheetio/biffsharedstrings.h"
#include "sheetio/biffstyletable.h"
#include "sheetio/biffworksheet.h"
#include "sheetio/bookdoc.h"
#include "sheetio/bookdoccheck.h"
#include "sheetio/booksave.h"

#include <QList>

#include <exception>

namespace sheetio {

namespace {

constexpr quint16 RecBof = 0x0809;
constexpr quint16 RecEof = 0x000A;
constexpr quint16 RecInterfaceHdr = 0x00E1;
constexpr quint16 RecMms = 0x00C1;
constexpr quint16 RecInterfaceEnd = 0x00E2;
constexpr quint16 RecWriteAccess = 0x005C;
constexpr quint16 RecCodePage = 0x0042;
constexpr quint16 RecDsf = 0x0161;
constexpr quint16 RecFnGroupCount = 0x009C;
constexpr quint16 RecWindowProtect = 0x0019;
constexpr quint16 RecProtect = 0x0012;
constexpr quint16 RecPassword = 0x0013;
constexpr quint16 RecProt4Rev = 0x01AF;
constexpr quint16 RecProt4RevPass = 0x01BC;
constexpr quint16 RecBackup = 0x0040;
constexpr quint16 RecHideObj = 0x008D;
constexpr quint16 RecWindow1 = 0x003D;
constexpr quint16 RecDateMode = 0x0022;
constexpr quint16 RecPrecision = 0x000E;
constexpr quint16 RecRefreshAll = 0x01B7;
constexpr quint16 RecBookBool = 0x00DA;
constexpr quint16 RecBoundSheet = 0x0085;
constexpr quint16 RecCountry = 0x008C;
constexpr quint16 RecSupBook = 0x01AE;
constexpr quint16 RecExternSheet = 0x0017;
constexpr quint16 RecName = 0x0018;
constexpr quint8 BuiltInPrintTitles = 0x07;

constexpr quint32 CodePageUtf16 = 1200;
constexpr quint32 CountryChina = 86;
constexpr int WriteAccessSize = 112;
// Excel and some readers expect a Workbook stream of at least 4096 bytes (a stream in the
// compound file's big blocks); smaller ones are padded with zeros after the last EOF.
constexpr qsizetype MinStreamSize = 4096;

// BOF type 0x0005 opens the workbook globals, where each sheet's own BOF carries 0x0010.
void AppendGlobalsHead(BiffStream& g)
{
    BiffBytes bof;
    bof.U16(0x0600).U16(0x0005).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x06);
    g.Record(RecBof, bof);
    g.Record(RecInterfaceHdr, BiffBytes().U16(CodePageUtf16));
    g.Record(RecMms, BiffBytes().U16(0));
    g.Record(RecInterfaceEnd, QByteArray());
    BiffBytes access;
    // The name goes in first because the padding is whatever remains of the record's fixed 112
    // bytes.
    access.String(u"ZebClient");
    access.Raw(QByteArray(WriteAccessSize - access.Size(), ' '));
    g.Record(RecWriteAccess, access);
    g.Record(RecCodePage, BiffBytes().U16(CodePageUtf16));
    g.Record(RecDsf, BiffBytes().U16(0));
    g.Record(RecFnGroupCount, BiffBytes().U16(0x000E));
    for (quint16 rec :
         {RecWindowProtect, RecProtect, RecPassword, RecProt4Rev, RecProt4RevPass, RecBackup, RecHideObj})
        g.Record(rec, BiffBytes().U16(0));
    BiffBytes window;
    // Window position and size in twips, scroll bars and tabs shown, first sheet active and
    // the only one selected, tab bar taking 60% of the width.
    window.U16(0x01E0).U16(0x005A).U16(0x3FCF).U16(0x2A4E).U16(0x0038).U16(0).U16(0).U16(1).U16(0x0258);
    g.Record(RecWindow1, window);
    // Date mode 0 counts dates from 1900, and precision 1 calculates with full values instead of
    // the displayed ones.
    g.Record(RecDateMode, BiffBytes().U16(0));
    g.Record(RecPrecision, BiffBytes().U16(1));
    g.Record(RecRefreshAll, BiffBytes().U16(0));
    g.Record(RecBookBool, BiffBytes().U16(0));
}

// The rows repeated on every printed page are the built-in name Print_Titles of their sheet,
// a 3-D reference through the link table: one SUPBOOK for this workbook, one EXTERNSHEET entry
// per sheet that has titles.
void AppendPrintTitles(BiffStream& g, const BookDoc& doc)
{
    QList<qsizetype> withTitles;
    for (qsizetype i = 0; i < doc.Sheets.size(); ++i)
        if (doc.Sheets[i].Page.Enabled && doc.Sheets[i].Page.TitleRowFirst >= 0)
            withTitles.append(i);
    if (withTitles.isEmpty())
        return;
    g.Record(RecSupBook, BiffBytes().U16(static_cast<quint32>(doc.Sheets.size())).U16(0x0401));
    BiffBytes extern_;
    extern_.U16(static_cast<quint32>(withTitles.size()));
    for (qsizetype i : withTitles)
        extern_.U16(0).U16(static_cast<quint32>(i)).U16(static_cast<quint32>(i));
    g.Record(RecExternSheet, extern_);
    for (qsizetype x = 0; x < withTitles.size(); ++x) {
        const PageSetup& p = doc.Sheets[withTitles[x]].Page;
        BiffBytes name;
        // Built-in, one-character name, 11 bytes of formula, local to sheet i + 1.
        name.U16(0x0020).U8(0).U8(1).U16(11).U16(0).U16(static_cast<quint32>(withTitles[x] + 1));
        name.U8(0).U8(0).U8(0).U8(0);
        name.U8(0).U8(BuiltInPrintTitles);
        // tArea3d: the title rows over every column, absolute.
        name.U8(0x3B).U16(static_cast<quint32>(x)).U16(p.TitleRowFirst).U16(p.TitleRowLast).U16(0).U16(0xFF);
        g.Record(RecName, name);
    }
}

} // namespace

std::optional<QByteArray> BuildXlsWorkbookStream(const BookDoc& doc, QString* reason)
{
    if (!CheckBookDoc(doc, XlsLimits, reason))
        return std::nullopt;

    // Sheets first: their cells decide the fonts, XFs and strings the globals must list.
    BiffStyleTable styles;
    BiffSharedStrings strings;
    QList<QByteArray> sheets;
    for (qsizetype i = 0; i < doc.Sheets.size(); ++i) {
        QByteArray sheet;
        if (!BuildBiffWorksheet(doc.Sheets[i], i == 0, styles, strings, &sheet, reason))
            return std::nullopt;
        sheets.append(sheet);
    }

    BiffStream g;
    AppendGlobalsHead(g);
    styles.AppendTo(g);
    QList<qsizetype> sheetPositionFields;
    for (const SheetDoc& sheet : doc.Sheets) {
        sheetPositionFields.append(g.Size() + 4);
        BiffBytes bound;
        bound.U32(0).U8(0).U8(0).ShortString(sheet.Name); // offset patched below; visible worksheet
        g.Record(RecBoundSheet, bound);
    }
    g.Record(RecCountry, BiffBytes().U16(CountryChina).U16(CountryChina));
    AppendPrintTitles(g, doc);
    strings.AppendTo(g);
    g.Record(RecEof, QByteArray());

    qsizetype offset = g.Size();
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        g.PatchU32(sheetPositionFields[i], static_cast<quint32>(offset));
        offset += sheets[i].size();
    }
    for (const QByteArray& sheet : sheets)
        g.Append(sheet);
    if (g.Size() < MinStreamSize)
        g.Append(QByteArray(MinStreamSize - g.Size(), '\0'));
    return g.Data();
}

bool WriteXls(const BookDoc& doc, const QString& path, QString* error)
{
    QString reason;
    std::optional<QByteArray> file;
    // An exception leaves file empty, so it takes the same error path below as an ordinary
    // refusal, with its text as the reason.
    try {
        const std::optional<QByteArray> stream = BuildXlsWorkbookStream(doc, &reason);
        if (stream)
            file = PackXlsCompoundFile(*stream, &reason);
    } catch (const std::exception& e) {
        reason = QStringLiteral("内部错误：%1").arg(QString::fromUtf8(e.what()));
    }
    if (!file) {
        if (error)
            *error = BookWriteError(path, reason);
        return false;
    }
    return SaveBookBytes(path, *file, error);
}

} // namespace sheetio
