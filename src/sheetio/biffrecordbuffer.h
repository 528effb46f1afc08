#pragma once

#include <QByteArray>
#include <QStringView>
#include <QtGlobal>

namespace sheetio {

// Little-endian fields of one BIFF8 record's data.
class BiffBytes
{
public:
    BiffBytes& U8(quint32 v);
    BiffBytes& U16(quint32 v);
    BiffBytes& U32(quint32 v);
    BiffBytes& F64(double v);
    BiffBytes& Raw(const QByteArray& bytes);
    // Characters only: one byte each when compressed, else UTF-16LE.
    BiffBytes& Chars(QStringView text, bool compressed);
    // Count byte, option byte and characters (ShortXLUnicodeString: names of fonts and sheets).
    BiffBytes& ShortString(QStringView text);
    // Count word, option byte and characters (XLUnicodeString).
    BiffBytes& String(QStringView text);

    const QByteArray& Data() const { return FData; }
    qsizetype Size() const { return FData.size(); }

private:
    QByteArray FData;
};

// True when every character fits in one byte (Latin-1), so BIFF can store it compressed.
bool FitsCompressed(QStringView text);

// A BIFF8 record stream: a 2-byte type, a 2-byte length and at most MaxRecordData bytes of data
// per record; longer contents go into CONTINUE records by the caller's rules.
class BiffStream
{
public:
    static constexpr int MaxRecordData = 8224;

    // Throws std::logic_error when data exceeds MaxRecordData: the writers split long contents
    // themselves, so an oversized record is a bug.
    void Record(quint16 type, const QByteArray& data);
    void Record(quint16 type, const BiffBytes& data) { Record(type, data.Data()); }
    void Append(const QByteArray& bytes) { FData.append(bytes); }
    void PatchU32(qsizetype pos, quint32 value);

    qsizetype Size() const { return FData.size(); }
    const QByteArray& Data() const { return FData; }

private:
    QByteArray FData;
};

} // namespace sheetio
