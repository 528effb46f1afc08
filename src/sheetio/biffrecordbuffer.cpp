/*
 * Builds BIFF8 data in two layers: BiffBytes gathers the fields of one record, and BiffStream puts
 * type and length in front and joins the records. Wider numbers all go through U8, low byte first,
 * so the result does not depend on the host's byte order. PatchU32 fills in a value that becomes
 * known only after its record was written.
 */
#include "sheetio/biffrecordbuffer.h"

#include <QtEndian>

#include <cstring>
#include <stdexcept>

namespace sheetio {

BiffBytes& BiffBytes::U8(quint32 v)
{
    FData.append(static_cast<char>(v & 0xFF));
    return *this;
}

BiffBytes& BiffBytes::U16(quint32 v)
{
    // U8 masks its argument, so bits above 16 are dropped: 0x0809 gives 09 08, and 0x12345 gives
    // 45 23.
    return U8(v).U8(v >> 8);
}

BiffBytes& BiffBytes::U32(quint32 v)
{
    return U16(v & 0xFFFF).U16(v >> 16);
}

BiffBytes& BiffBytes::F64(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(static_cast<quint32>(bits)).U32(static_cast<quint32>(bits >> 32));
}

BiffBytes& BiffBytes::Raw(const QByteArray& bytes)
{
    FData.append(bytes);
    return *this;
}

BiffBytes& BiffBytes::Chars(QStringView text, bool compressed)
{
    for (QChar ch : text) {
        if (compressed)
            U8(ch.unicode());
        else
            U16(ch.unicode());
    }
    return *this;
}

BiffBytes& BiffBytes::ShortString(QStringView text)
{
    const bool compressed = FitsCompressed(text);
    // The count is a single byte, so text may have at most 255 UTF-16 units.
    return U8(static_cast<quint32>(text.size())).U8(compressed ? 0 : 1).Chars(text, compressed);
}

BiffBytes& BiffBytes::String(QStringView text)
{
    const bool compressed = FitsCompressed(text);
    return U16(static_cast<quint32>(text.size())).U8(compressed ? 0 : 1).Chars(text, compressed);
}

bool FitsCompressed(QStringView text)
{
    for (QChar ch : text)
        if (ch.unicode() > 0xFF)
            return false;
    return true;
}

void BiffStream::Record(quint16 type, const QByteArray& data)
{
    if (data.size() > MaxRecordData)
        throw std::logic_error("BiffStream::Record(" + std::to_string(type) + ", " +
                               std::to_string(data.size()) + " bytes)");
    BiffBytes header;
    header.U16(type).U16(static_cast<quint32>(data.size()));
    FData.append(header.Data());
    FData.append(data);
}

void BiffStream::PatchU32(qsizetype pos, quint32 value)
{
    // Overwrites in place; pos counts from the start of the stream and needs four existing bytes
    // from there on.
    qToLittleEndian(value, FData.data() + pos);
}

} // namespace sheetio
