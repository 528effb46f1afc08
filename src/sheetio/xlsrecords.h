#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <memory>

namespace sheetio {

// BIFF8 record types the reader looks at.
namespace biff {
inline constexpr quint16 kFormula = 0x0006;
// FORMULA and STRING under the type numbers of Excel 3 and 4 (FORMULA) and Excel 2 (STRING), which
// some writers still use in BIFF8 files; their layout there is BIFF8's, as xlrd reads them too.
inline constexpr quint16 kFormula3 = 0x0206;
inline constexpr quint16 kFormula4 = 0x0406;
inline constexpr quint16 kStringB2 = 0x0007;
// Cell records of Excel 2 (INTEGER, NUMBER, LABEL, BOOLERR), whose layout differs from BIFF8's.
inline constexpr quint16 kFirstCellB2 = 0x0002;
inline constexpr quint16 kLastCellB2 = 0x0005;
inline constexpr quint16 kEof = 0x000A;
inline constexpr quint16 kFilePass = 0x002F;
inline constexpr quint16 kContinue = 0x003C;
inline constexpr quint16 kCodePage = 0x0042;
inline constexpr quint16 kBoundSheet = 0x0085;
inline constexpr quint16 kMulRk = 0x00BD;
inline constexpr quint16 kRString = 0x00D6;
inline constexpr quint16 kSst = 0x00FC;
inline constexpr quint16 kLabelSst = 0x00FD;
inline constexpr quint16 kNumber = 0x0203;
inline constexpr quint16 kLabel = 0x0204;
inline constexpr quint16 kBoolErr = 0x0205;
inline constexpr quint16 kString = 0x0207;
inline constexpr quint16 kRk = 0x027E;
inline constexpr quint16 kBof = 0x0809;
inline constexpr quint16 kBiff8 = 0x0600; // BOF version of Excel 97-2003
} // namespace biff

// One record with the data of the CONTINUE records that follow it, in order: long records
// (the shared string table, long strings) are split that way.
struct BiffRecord
{
    quint16 Type = 0;
    QList<QByteArrayView> Parts; // views into the stream
    qint64 Size() const;
};

// Walks the records of a workbook stream from an offset.
class BiffRecordReader
{
public:
    enum class Status { Ok, End, Corrupt };

    BiffRecordReader(const QByteArray& stream, qint64 offset);

    // Corrupt when a record header or its length runs past the end of the stream.
    Status Next(BiffRecord* record);

private:
    QByteArrayView FStream;
    qint64 FPos;
};

// Decodes 8-bit ("compressed") string characters. In BIFF8 they are the low bytes of UTF-16,
// i.e. Latin-1; a workbook whose CODEPAGE names another code page (936 from some Chinese
// programs) gets its bytes decoded in that code page.
class ByteCharDecoder
{
public:
    void SetCodePage(int codePage);
    QString Decode(QByteArrayView bytes) const;

private:
    std::shared_ptr<QStringDecoder> FDecoder; // none: Latin-1
};

// Reads little-endian values across the parts of a record. A read past the end leaves
// Failed() set and returns zeros, so callers check once after a group of reads.
class BiffCursor
{
public:
    explicit BiffCursor(const BiffRecord& record);

    quint8 U8();
    quint16 U16();
    quint32 U32();
    double F64();
    void Skip(qint64 count);
    bool Failed() const { return FFailed; }
    bool AtEnd() const;

    // count characters of a string whose header said highByte (UTF-16) or not (8-bit). When the
    // characters run over into the next part, that part starts with a fresh high-byte flag.
    QString Chars(int count, bool highByte, const ByteCharDecoder& bytes);

    // XLUnicodeString (16-bit count, flags, characters) as in LABEL and STRING records, or with
    // an 8-bit count as in sheet names.
    QString UnicodeString(bool shortCount, const ByteCharDecoder& bytes);
    // XLUnicodeRichExtendedString of the shared string table: formatting runs and phonetic data skipped.
    QString RichExtendedString(const ByteCharDecoder& bytes);

private:
    bool Take(qint64 count, char* out);
    void NextPart();

    const BiffRecord& FRecord;
    qsizetype FPart = 0;
    qsizetype FPos = 0;
    qint64 FTotal = 0;    // bytes in all parts
    qint64 FConsumed = 0; // bytes read or skipped, flag bytes included
    bool FFailed = false;
};

// The value of an RK number (an integer or the high 30 bits of a double, maybe divided by 100).
double RkValue(quint32 rk);

// "#DIV/0!" and the like for a BIFF error code.
QString ErrorText(quint8 code);

} // namespace sheetio
