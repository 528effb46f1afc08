#include "sheetio/biffsharedstrings.h"

#include "sheetio/biffrecordbuffer.h"

#include <algorithm>

namespace sheetio {

namespace {

constexpr quint16 RecSst = 0x00FC;
constexpr quint16 RecContinue = 0x003C;
constexpr quint16 RecExtSst = 0x00FF;
constexpr int StringHeaderSize = 3; // character count (2 bytes) and option byte

struct Bucket
{
    quint32 StreamPos;    // absolute position of the bucket's first string
    quint16 RecordOffset; // its offset from the start of its record, header included
};

// Fills records of at most MaxRecordData bytes, the first one SST and the rest CONTINUE.
class SstRecords
{
public:
    explicit SstRecords(BiffStream& stream) : FStream(stream) {}

    qsizetype Room() const { return BiffStream::MaxRecordData - FData.Size(); }
    BiffBytes& Data() { return FData; }
    // Position of the next byte written, absolute and relative to the current record.
    quint32 StreamPos() const { return static_cast<quint32>(FStream.Size() + 4 + FData.Size()); }
    quint16 RecordOffset() const { return static_cast<quint16>(4 + FData.Size()); }

    void Flush()
    {
        FStream.Record(FFirst ? RecSst : RecContinue, FData);
        FFirst = false;
        FData = BiffBytes();
    }

private:
    BiffStream& FStream;
    BiffBytes FData;
    bool FFirst = true;
};

} // namespace

quint32 BiffSharedStrings::Add(const QString& text)
{
    ++FUses;
    auto it = FIndex.constFind(text);
    if (it != FIndex.cend())
        return *it;
    const auto index = static_cast<quint32>(FStrings.size());
    FIndex.insert(text, index);
    FStrings.append(text);
    return index;
}

void BiffSharedStrings::AppendTo(BiffStream& stream) const
{
    const auto unique = static_cast<quint32>(FStrings.size());
    // EXTSST indexes every dsst-th string, at most 128 buckets, at least 8 strings per bucket.
    const quint32 perBucket = std::max<quint32>(8, unique / 128 + 1);
    QList<Bucket> buckets;

    SstRecords records(stream);
    records.Data().U32(FUses).U32(unique);
    for (quint32 i = 0; i < unique; ++i) {
        const QString& text = FStrings[i];
        const bool compressed = FitsCompressed(text);
        const int charSize = compressed ? 1 : 2;
        // The header and the first character are never split from each other.
        if (records.Room() < StringHeaderSize + charSize)
            records.Flush();
        if (i % perBucket == 0)
            buckets.append({records.StreamPos(), records.RecordOffset()});
        records.Data().U16(static_cast<quint32>(text.size())).U8(compressed ? 0 : 1);
        qsizetype done = 0;
        for (;;) {
            const qsizetype n = std::min<qsizetype>(records.Room() / charSize, text.size() - done);
            records.Data().Chars(QStringView(text).mid(done, n), compressed);
            done += n;
            if (done == text.size())
                break;
            // The rest goes on in a CONTINUE record that restates the option byte.
            records.Flush();
            records.Data().U8(compressed ? 0 : 1);
        }
    }
    records.Flush();

    BiffBytes ext;
    ext.U16(perBucket);
    for (const Bucket& b : buckets)
        ext.U32(b.StreamPos).U16(b.RecordOffset).U16(0);
    stream.Record(RecExtSst, ext);
}

} // namespace sheetio
