#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

// A CBOR document read into a small tree under fixed limits, for task files that may come from
// anywhere. Only what task files use is accepted: integers that fit in 64 signed bits, floating
// point numbers, booleans, null, text, arrays, and maps keyed by text. Byte strings, tags and other
// simple values are refused. Declared lengths are never used to allocate: containers and texts grow
// as their contents are actually read, and every step counts against the limits below.
struct TCborNode
{
    enum TKind : unsigned char { Null, Bool, Int, Double, Text, Array, Map };
    TKind Kind = Null;
    bool BoolValue = false;
    qint64 IntValue = 0;
    double DoubleValue = 0;
    QString TextValue;
    std::vector<TCborNode> Items; // of an array; the values of a map
    std::vector<QString> Keys;    // of a map, one per value

    // The value of a map under key; null when this is not a map or lacks the key.
    const TCborNode* Find(const QString& key) const;
};

struct TCborLimits
{
    int MaxDepth = 12;
    qsizetype MaxNodes = 3'000'000;          // values of the whole document, keys not counted
    qsizetype MaxContainerItems = 1'000'000; // entries of one array or map
    qsizetype MaxTextChars = 1'000'000;      // one text
    qsizetype MaxTotalTextChars = 64 * 1024 * 1024;
};

enum class TCborReadProblem {
    None,
    Truncated,   // the bytes end inside a value
    Damaged,     // not well-formed CBOR, or trailing bytes after the document
    Unsupported, // well-formed, but a kind of value task files never hold
    TooLarge,    // beyond a limit
};

// Reads bytes as one CBOR value. When stopAtTopKey is given and the top value is a map, stopAtTopKey
// is called after each of its entries is read (key and value); returning true stops the reading
// there with what was read so far (used to refuse a newer format before reading the rest).
// Returns the problem (None when the whole document was read, or reading was stopped).
class TCborTopKeyWatcher
{
public:
    virtual ~TCborTopKeyWatcher() = default;
    virtual bool Stop(const QString& key, const TCborNode& value) = 0;
};

TCborReadProblem ReadCborTree(QByteArrayView bytes, const TCborLimits& limits, TCborNode& out,
                              TCborTopKeyWatcher* watcher = nullptr);
