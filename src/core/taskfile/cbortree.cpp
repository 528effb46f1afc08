/*
 * Turns CBOR bytes into a tree of nodes by recursive descent over Qt's stream reader. Value reads
 * one item and hands arrays and maps to Container, which calls Value again for each entry one
 * level deeper; Text serves both text values and map keys. They share the reader's position, the
 * running totals and the first problem met, and a false return unwinds the whole recursion. After
 * a problem the output still holds what was read up to that point.
 */
#include "core/taskfile/cbortree.h"

#include <QCborStreamReader>

#include <limits>

const TCborNode* TCborNode::Find(const QString& key) const
{
    if (Kind != Map)
        return nullptr;
    // Keys[i] belongs to Items[i]. With a repeated key the first entry wins. The pointer leads
    // into Items, so it lasts only while this node is neither changed nor destroyed.
    for (std::size_t i = 0; i < Keys.size(); ++i)
        if (Keys[i] == key)
            return &Items[i];
    return nullptr;
}

namespace {

class TTreeReader
{
public:
    TTreeReader(QByteArrayView bytes, const TCborLimits& limits, TCborTopKeyWatcher* watcher)
        : FReader(bytes.data(), bytes.size()), FSize(bytes.size()), FLimits(limits), FWatcher(watcher)
    {
    }

    TCborReadProblem Read(TCborNode& out)
    {
        if (!Value(out, 0))
            return Problem();
        // A stopped reading leaves the reader inside the top map, so the check for trailing bytes
        // does not apply.
        if (FStopped)
            return TCborReadProblem::None;
        // One document per file: anything after it is damage.
        if (FReader.currentOffset() != FSize)
            return TCborReadProblem::Damaged;
        return TCborReadProblem::None;
    }

private:
    TCborReadProblem Problem()
    {
        if (FProblem != TCborReadProblem::None)
            return FProblem;
        if (FReader.lastError() == QCborError::EndOfFile)
            return TCborReadProblem::Truncated;
        return TCborReadProblem::Damaged;
    }

    bool Fail(TCborReadProblem problem)
    {
        // The first problem is kept, so a later failure during unwinding cannot hide the cause.
        if (FProblem == TCborReadProblem::None)
            FProblem = problem;
        return false;
    }

    // The reader reports a cut-off document as an error of the current element; keep it apart
    // from malformed bytes.
    bool ReaderFailed()
    {
        if (FReader.lastError() == QCborError::EndOfFile)
            return Fail(TCborReadProblem::Truncated);
        return Fail(TCborReadProblem::Damaged);
    }

    bool Count()
    {
        if (++FNodes > FLimits.MaxNodes)
            return Fail(TCborReadProblem::TooLarge);
        return true;
    }

    bool Text(QString& out)
    {
        out.clear();
        for (;;) {
            const qsizetype chunk = FReader.currentStringChunkSize();
            if (chunk < 0)
                return ReaderFailed();
            // A chunk can never be longer than what is left of the bytes; a length that says so
            // is a lie, and is not allocated.
            if (chunk > FSize - FReader.currentOffset())
                return Fail(TCborReadProblem::Truncated);
            // A chunk is measured in UTF-8 bytes but the limits in UTF-16 units. A unit takes at
            // most 3 bytes, so the factor 4 refuses no text that the exact test below would
            // accept: 1,000,000 Chinese characters are 3,000,000 bytes, under the 4,000,000
            // allowed here.
            if (out.size() + chunk > FLimits.MaxTextChars * 4 ||
                FTextChars + chunk > FLimits.MaxTotalTextChars * 4)
                return Fail(TCborReadProblem::TooLarge);
            const auto r = FReader.readString();
            if (r.status == QCborStreamReader::Error)
                return ReaderFailed();
            // Reading as far as EndOfString also moves the reader past the string, which is why
            // callers do not call next() after Text.
            if (r.status == QCborStreamReader::EndOfString)
                return true;
            out += r.data;
            FTextChars += r.data.size();
            if (out.size() > FLimits.MaxTextChars || FTextChars > FLimits.MaxTotalTextChars)
                return Fail(TCborReadProblem::TooLarge);
        }
    }

    bool Value(TCborNode& out, int depth)
    {
        // The top value has depth 0, so with MaxDepth 12 a value inside twelve containers is still
        // read and one level more is refused. This also bounds the recursion.
        if (depth > FLimits.MaxDepth)
            return Fail(TCborReadProblem::TooLarge);
        if (!Count())
            return false;
        if (FReader.lastError() != QCborError::NoError)
            return ReaderFailed();
        switch (FReader.type()) {
        case QCborStreamReader::UnsignedInteger: {
            const quint64 v = FReader.toUnsignedInteger();
            if (v > static_cast<quint64>(std::numeric_limits<qint64>::max()))
                return Fail(TCborReadProblem::Unsupported);
            out.Kind = TCborNode::Int;
            out.IntValue = static_cast<qint64>(v);
            return FReader.next() || ReaderFailed();
        }
        case QCborStreamReader::NegativeInteger: {
            const quint64 n = static_cast<quint64>(FReader.toNegativeInteger()); // the value is -n
            // CBOR reaches down to -2^64, whose magnitude wraps to 0 in 64 bits; that and
            // everything below -2^63 is refused.
            if (n == 0 || n - 1 > static_cast<quint64>(std::numeric_limits<qint64>::max()))
                return Fail(TCborReadProblem::Unsupported);
            out.Kind = TCborNode::Int;
            // Negating n - 1 and then subtracting 1 avoids overflow at the lowest value: for n =
            // 2^63, n - 1 still fits in qint64, while n itself does not. For n = 5 it gives -4 - 1
            // = -5.
            out.IntValue = -static_cast<qint64>(n - 1) - 1;
            return FReader.next() || ReaderFailed();
        }
        case QCborStreamReader::Float16:
            out.Kind = TCborNode::Double;
            out.DoubleValue = static_cast<double>(FReader.toFloat16());
            return FReader.next() || ReaderFailed();
        case QCborStreamReader::Float:
            out.Kind = TCborNode::Double;
            out.DoubleValue = static_cast<double>(FReader.toFloat());
            return FReader.next() || ReaderFailed();
        case QCborStreamReader::Double:
            out.Kind = TCborNode::Double;
            out.DoubleValue = FReader.toDouble();
            return FReader.next() || ReaderFailed();
        case QCborStreamReader::SimpleType:
            switch (FReader.toSimpleType()) {
            case QCborSimpleType::False:
            case QCborSimpleType::True:
                out.Kind = TCborNode::Bool;
                out.BoolValue = FReader.toSimpleType() == QCborSimpleType::True;
                break;
            case QCborSimpleType::Null:
                out.Kind = TCborNode::Null;
                break;
            default:
                return Fail(TCborReadProblem::Unsupported);
            }
            return FReader.next() || ReaderFailed();
        case QCborStreamReader::String:
            out.Kind = TCborNode::Text;
            return Text(out.TextValue);
        case QCborStreamReader::Array:
        case QCborStreamReader::Map:
            return Container(out, depth);
        case QCborStreamReader::Invalid:
            return ReaderFailed();
        default:
            return Fail(TCborReadProblem::Unsupported);
        }
    }

    bool Container(TCborNode& out, int depth)
    {
        const bool map = FReader.isMap();
        out.Kind = map ? TCborNode::Map : TCborNode::Array;
        // A declared length is only compared, never allocated: every entry takes at least a byte.
        if (FReader.isLengthKnown()) {
            // For a map this is the number of pairs. A container of indefinite length skips these
            // tests and is held only by the count inside the loop.
            const quint64 n = FReader.length();
            if (n > static_cast<quint64>(FLimits.MaxContainerItems))
                return Fail(TCborReadProblem::TooLarge);
            if (n > static_cast<quint64>(FSize - FReader.currentOffset()))
                return Fail(TCborReadProblem::Truncated);
        }
        if (!FReader.enterContainer())
            return ReaderFailed();
        while (FReader.lastError() == QCborError::NoError && FReader.hasNext()) {
            if (static_cast<qsizetype>(out.Items.size()) >= FLimits.MaxContainerItems)
                return Fail(TCborReadProblem::TooLarge);
            if (map) {
                if (!FReader.isString()) {
                    // Tells a key that cannot be read from one that is well-formed but not text,
                    // such as an integer.
                    if (FReader.lastError() != QCborError::NoError ||
                        FReader.type() == QCborStreamReader::Invalid)
                        return ReaderFailed();
                    return Fail(TCborReadProblem::Unsupported);
                }
                QString key;
                if (!Text(key))
                    return false;
                out.Keys.push_back(std::move(key));
            }
            // The entry is added first and filled in place. The reference stays valid because the
            // nested call grows only the child's own Items.
            out.Items.emplace_back();
            if (!Value(out.Items.back(), depth + 1))
                return false;
            // The watcher sees an entry of the top map only once its value is complete. Returning
            // true here without leaving the container is what Read expects when FStopped is set.
            if (map && depth == 0 && FWatcher && FWatcher->Stop(out.Keys.back(), out.Items.back())) {
                FStopped = true;
                return true;
            }
        }
        // The loop ends both at the last entry and on an error, so the two are told apart before
        // leaving.
        if (FReader.lastError() != QCborError::NoError)
            return ReaderFailed();
        return FReader.leaveContainer() || ReaderFailed();
    }

    QCborStreamReader FReader;
    qint64 FSize;
    // Kept by reference, so the limits must outlive the reader; a temporary given to ReadCborTree
    // lasts for the whole call.
    const TCborLimits& FLimits;
    TCborTopKeyWatcher* FWatcher;
    qsizetype FNodes = 0;
    qsizetype FTextChars = 0;
    bool FStopped = false;
    TCborReadProblem FProblem = TCborReadProblem::None;
};

} // namespace

TCborReadProblem ReadCborTree(QByteArrayView bytes, const TCborLimits& limits, TCborNode& out,
                              TCborTopKeyWatcher* watcher)
{
    // Clears what the caller's node held before, so even an early return leaves no old content.
    out = TCborNode();
    if (bytes.isEmpty())
        return TCborReadProblem::Truncated;
    TTreeReader reader(bytes, limits, watcher);
    return reader.Read(out);
}
