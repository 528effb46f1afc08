/*
 * Splits a BIFF8 stream into records and turns their bytes into numbers and text.
 * BiffRecordReader::Next gathers a record and its CONTINUE records as views into the stream, and a
 * BiffCursor reads through those views as if they were one run of bytes; only Chars gives a
 * boundary a meaning of its own. Nothing is copied on the way, so the stream must outlive the
 * records, and a record must outlive its cursor. A cursor that has failed stays failed, and its
 * later reads give zeros or empty strings.
 */
#include "sheetio/xlsrecords.h"

#include <cstring>

namespace sheetio {

qint64 BiffRecord::Size() const
{
    qint64 size = 0;
    for (QByteArrayView p : Parts)
        size += p.size();
    return size;
}

BiffRecordReader::BiffRecordReader(const QByteArray& stream, qint64 offset) : FStream(stream), FPos(offset) {}

BiffRecordReader::Status BiffRecordReader::Next(BiffRecord* record)
{
    // Cleared before any check, so on End or Corrupt the record has no parts, though Type keeps
    // its old value.
    record->Parts.clear();
    // Only an exact hit on the end counts as End. One to three leftover bytes, or a start offset
    // past the end, fail in header() and give Corrupt.
    if (FPos == FStream.size())
        return Status::End;
    auto header = [&](qint64 at, quint16* type, quint16* length) {
        if (at < 0 || at + 4 > FStream.size())
            return false;
        const auto* p = reinterpret_cast<const uchar*>(FStream.data() + at);
        *type = static_cast<quint16>(p[0] | (p[1] << 8));
        *length = static_cast<quint16>(p[2] | (p[3] << 8));
        return at + 4 + *length <= FStream.size();
    };
    quint16 type = 0;
    quint16 length = 0;
    if (!header(FPos, &type, &length))
        return Status::Corrupt;
    record->Type = type;
    record->Parts.append(FStream.sliced(FPos + 4, length));
    FPos += 4 + length;
    // Attach the CONTINUE records that follow.
    quint16 nextType = 0;
    // A damaged header here only ends the loop: the record already gathered is returned as Ok, and
    // the next call reports Corrupt. With a 10-byte record at offset 0 and a 6-byte CONTINUE, FPos
    // goes 0, 14, 24.
    while (FPos + 4 <= FStream.size() && header(FPos, &nextType, &length) && nextType == biff::kContinue) {
        record->Parts.append(FStream.sliced(FPos + 4, length));
        FPos += 4 + length;
    }
    return Status::Ok;
}

void ByteCharDecoder::SetCodePage(int codePage)
{
    // Dropping the old decoder first makes the early return, and a name Qt has no converter for,
    // end in Decode's Latin-1 fallback.
    FDecoder.reset();
    // 1200 is UTF-16 (what Excel writes: 8-bit strings are then Latin-1); 1252 and 367/20127
    // agree with Latin-1 on what Excel compresses.
    if (codePage == 1200 || codePage == 1252 || codePage == 367 || codePage == 20127 || codePage <= 0)
        return;
    QByteArray name;
    if (codePage == 936 || codePage == 54936)
        name = "GB18030";
    else if (codePage == 950)
        name = "Big5";
    else if (codePage == 65001)
        name = "UTF-8";
    else
        name = "windows-" + QByteArray::number(codePage);
    // Stateless, so an incomplete character at the end of one string cannot leak into the next.
    // Copies of a ByteCharDecoder share this converter.
    auto decoder = std::make_shared<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
    if (decoder->isValid())
        FDecoder = decoder;
}

QString ByteCharDecoder::Decode(QByteArrayView bytes) const
{
    if (!FDecoder)
        return QString::fromLatin1(bytes);
    return FDecoder->decode(bytes);
}

BiffCursor::BiffCursor(const BiffRecord& record) : FRecord(record), FTotal(record.Size()) {}

bool BiffCursor::AtEnd() const
{
    // Compares byte counts because FPart stays on the last part even after its final byte is read.
    return FConsumed >= FTotal;
}

// Call this only when the current part is used up: bytes left behind would be missing from
// FConsumed, and AtEnd would never turn true.
void BiffCursor::NextPart()
{
    ++FPart;
    FPos = 0;
}

// Copies count bytes to out, or just passes over them when out is null, crossing parts as needed.
// A U16 with one byte left in a part takes that byte, moves on and takes the other from the next
// part. A failed read may have filled out partly, which is why the callers test FFailed before
// using it.
bool BiffCursor::Take(qint64 count, char* out)
{
    while (count > 0) {
        if (FFailed || FPart >= FRecord.Parts.size()) {
            FFailed = true;
            return false;
        }
        const QByteArrayView part = FRecord.Parts[FPart];
        const qint64 here = std::min<qint64>(count, part.size() - FPos);
        if (here > 0) {
            if (out) {
                std::memcpy(out, part.data() + FPos, static_cast<size_t>(here));
                out += here;
            }
            FPos += here;
            FConsumed += here;
            count -= here;
        }
        // Moves on only if bytes are still wanted. Chars relies on this: it must find the cursor
        // at the end of the old part to know that a flag byte comes next.
        if (count > 0)
            NextPart();
    }
    return !FFailed;
}

quint8 BiffCursor::U8()
{
    uchar b[1] = {0};
    Take(1, reinterpret_cast<char*>(b));
    return FFailed ? 0 : b[0];
}

quint16 BiffCursor::U16()
{
    uchar b[2] = {0, 0};
    Take(2, reinterpret_cast<char*>(b));
    return FFailed ? 0 : static_cast<quint16>(b[0] | (b[1] << 8));
}

quint32 BiffCursor::U32()
{
    // Separate statements fix the order of the two reads; inside one expression the compiler could
    // swap them.
    const quint32 low = U16();
    const quint32 high = U16();
    return FFailed ? 0 : low | (high << 16);
}

double BiffCursor::F64()
{
    const quint64 low = U32();
    const quint64 high = U32();
    const quint64 bits = low | (high << 32);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return FFailed ? 0 : value;
}

void BiffCursor::Skip(qint64 count)
{
    if (count < 0)
        FFailed = true;
    else
        Take(count, nullptr);
}

// Each pass takes what the current part can give. For 5 characters starting as UTF-16 with 4 bytes
// left, the first pass takes 2; if the next part's flag is 0, the other 3 are read as single
// bytes.
QString BiffCursor::Chars(int count, bool highByte, const ByteCharDecoder& bytes)
{
    QString text;
    while (count > 0 && !FFailed) {
        if (FPart >= FRecord.Parts.size()) {
            FFailed = true;
            break;
        }
        const QByteArrayView part = FRecord.Parts[FPart];
        if (FPos >= part.size()) {
            // The characters go on in the next CONTINUE, which restates the high-byte flag.
            NextPart();
            if (FPart >= FRecord.Parts.size() || FRecord.Parts[FPart].isEmpty()) {
                FFailed = true;
                break;
            }
            highByte = (FRecord.Parts[FPart][0] & 0x01) != 0;
            FPos = 1;
            ++FConsumed;
            continue;
        }
        const qint64 width = highByte ? 2 : 1;
        const qint64 available = (part.size() - FPos) / width;
        if (available == 0) { // half a character before the boundary
            FFailed = true;
            break;
        }
        const qint64 n = std::min<qint64>(count, available);
        const QByteArrayView piece = part.sliced(FPos, n * width);
        if (highByte) {
            QString chunk(static_cast<qsizetype>(n), Qt::Uninitialized);
            const auto* p = reinterpret_cast<const uchar*>(piece.data());
            for (qint64 i = 0; i < n; ++i)
                chunk[i] = QChar(static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
            text += chunk;
        } else {
            // For 8-bit text count is in bytes, so a multi-byte code page can yield fewer
            // characters than count.
            text += bytes.Decode(piece);
        }
        FPos += n * width;
        FConsumed += n * width;
        count -= static_cast<int>(n);
    }
    return FFailed ? QString() : text;
}

QString BiffCursor::UnicodeString(bool shortCount, const ByteCharDecoder& bytes)
{
    const int count = shortCount ? U8() : U16();
    const quint8 flags = U8();
    if (FFailed)
        return {};
    return Chars(count, flags & 0x01, bytes);
}

QString BiffCursor::RichExtendedString(const ByteCharDecoder& bytes)
{
    // The sizes of the runs and the phonetic block stand before the characters, their data after
    // them. Both must be skipped to leave the cursor on the next string: with flags 0x0D, 2 runs
    // and 20 phonetic bytes, that is 8 + 20 bytes.
    const int count = U16();
    const quint8 flags = U8();
    const quint16 runs = (flags & 0x08) ? U16() : 0;
    const quint32 phonetic = (flags & 0x04) ? U32() : 0;
    if (FFailed)
        return {};
    QString text = Chars(count, flags & 0x01, bytes);
    Skip(4LL * runs);
    Skip(static_cast<qint64>(phonetic));
    return FFailed ? QString() : text;
}

double RkValue(quint32 rk)
{
    double value = 0;
    // Bit 1 selects the integer form, where the signed shift keeps negative values; bit 0 divides
    // by 100. So 49383 is 12345 with both bits set and gives 123.45, while 0x3FF00000 is the top
    // half of the double 1.0.
    if (rk & 0x02) {
        value = static_cast<double>(static_cast<qint32>(rk) >> 2);
    } else {
        const quint64 bits = static_cast<quint64>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

QString ErrorText(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    // Codes not listed above also end up here, so the text is never empty.
    default:
        return QStringLiteral("#N/A");
    }
}

} // namespace sheetio
