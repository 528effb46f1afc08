#pragma once

// The pieces the writing and the reading of a task file share: the CBOR writer with keyed
// values, the typed reader of the tree, the limits of what a file holds and the sections'
// entry points.

#include "core/taskfile/taskfile.h"
#include "core/taskfile/cbortree.h"

#include <QCborStreamWriter>
#include <QLatin1StringView>
#include <QString>

#include <cmath>
#include <memory>
#include <vector>

class TInst;

namespace taskfile {

inline const QString kMagic = QStringLiteral("ZebClient task");

// The version written into every file, as the program set it.
QString& ProgramVersion();

// Limits of what a task holds, beyond those of the CBOR reader.
constexpr int kMaxClasses = 1000;
constexpr int kMaxSubjects = 1000;
constexpr int kMaxSegmentsPerSide = 1000;
constexpr int kMaxGroups = 200'000;
constexpr qint64 kMaxGroupMembers = 2'000'000;
constexpr qint64 kMaxCells = 4'000'000; // students times their marks, divisions and notes
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
// The largest mark magnitude the import takes (kMaxMarkMagnitude of the import).
constexpr double kMaxMarkInFile = 1e9;

inline QString DamagedText(const QString& what)
{
    return QStringLiteral("文件内容已损坏（%1有误），无法作为分班任务打开").arg(what);
}

class TWriter
{
public:
    explicit TWriter(QByteArray* out) : W(out) {}
    QCborStreamWriter W;

    void Key(const char* key) { W.append(QLatin1StringView(key)); }
    void Text(const char* key, const QString& v)
    {
        Key(key);
        W.append(v);
    }
    void Int(const char* key, qint64 v)
    {
        Key(key);
        W.append(v);
    }
    void Num(const char* key, double v)
    {
        Key(key);
        W.append(v);
    }
    void Bool(const char* key, bool v)
    {
        Key(key);
        W.append(v);
    }
};

// Typed access to the tree; the first problem is kept and later reads give defaults.
class TDecoder
{
public:
    QString Error;
    bool Ok() const { return Error.isEmpty(); }

    bool Fail(const QString& what)
    {
        if (Error.isEmpty())
            Error = DamagedText(what);
        return false;
    }

    const TCborNode& Get(const TCborNode& map, const char* key, TCborNode::TKind kind, const QString& what)
    {
        static const TCborNode none;
        const TCborNode* v = map.Find(QLatin1StringView(key));
        if (!v || v->Kind != kind) {
            Fail(what);
            return none;
        }
        return *v;
    }
    const TCborNode& Arr(const TCborNode& map, const char* key, const QString& what, qsizetype maxCount)
    {
        const TCborNode& v = Get(map, key, TCborNode::Array, what);
        if (static_cast<qsizetype>(v.Items.size()) > maxCount)
            Fail(what);
        return v;
    }
    const TCborNode& Map(const TCborNode& map, const char* key, const QString& what)
    {
        return Get(map, key, TCborNode::Map, what);
    }
    QString Text(const TCborNode& map, const char* key, const QString& what)
    {
        return Get(map, key, TCborNode::Text, what).TextValue;
    }
    bool Bool(const TCborNode& map, const char* key, const QString& what)
    {
        return Get(map, key, TCborNode::Bool, what).BoolValue;
    }
    qint64 Int(const TCborNode& map, const char* key, const QString& what, qint64 lo, qint64 hi)
    {
        return IntOf(Get(map, key, TCborNode::Int, what), what, lo, hi);
    }
    double Num(const TCborNode& map, const char* key, const QString& what)
    {
        const TCborNode* v = map.Find(QLatin1StringView(key));
        return v ? NumOf(*v, what) : (Fail(what), 0.0);
    }
    // A value the evaluation divides by (a check value, a coefficient): finite and above 0, as
    // the import and the check before a run demand.
    double Positive(const TCborNode& map, const char* key, const QString& what)
    {
        const double v = Num(map, key, what);
        if (!(v > 0)) {
            Fail(what);
            return 1.0;
        }
        return v;
    }

    qint64 IntOf(const TCborNode& v, const QString& what, qint64 lo, qint64 hi)
    {
        if (v.Kind != TCborNode::Int || v.IntValue < lo || v.IntValue > hi) {
            Fail(what);
            return lo;
        }
        return v.IntValue;
    }
    double NumOf(const TCborNode& v, const QString& what)
    {
        double d = 0;
        if (v.Kind == TCborNode::Double)
            d = v.DoubleValue;
        else if (v.Kind == TCborNode::Int)
            d = static_cast<double>(v.IntValue);
        else
            return Fail(what), 0.0;
        if (!std::isfinite(d))
            return Fail(what), 0.0;
        return d;
    }
    bool BoolOf(const TCborNode& v, const QString& what)
    {
        if (v.Kind != TCborNode::Bool)
            return Fail(what);
        return v.BoolValue;
    }
    QString TextOf(const TCborNode& v, const QString& what)
    {
        if (v.Kind != TCborNode::Text)
            return Fail(what), QString();
        return v.TextValue;
    }
    // The entries of an array of exactly n (or, with n < 0, at most -n) items.
    const std::vector<TCborNode>& Items(const TCborNode& v, qsizetype n, const QString& what)
    {
        static const std::vector<TCborNode> none;
        const auto size = static_cast<qsizetype>(v.Items.size());
        if (v.Kind != TCborNode::Array || (n >= 0 ? size != n : size > -n)) {
            Fail(what);
            return none;
        }
        return v.Items;
    }
};

// Whether the serial numbers skip (students left or came after the division): format 2.
bool SN1sSkip(const TInst& inst);

void WriteTask(TWriter& w, const TInst& inst);
void WriteExtras(TWriter& w, const TTaskFileExtras& extras);

// Builds the task from the tree; null with d.Error on any inconsistency. With roster, the students,
// groups and placement are the roster's and the book's order and figures are calculated afresh.
std::unique_ptr<TInst> BuildTask(TDecoder& d, const TCborNode& task, const TRosterRebuild* roster = nullptr);
// Hand exchanges and changes name students by serial number, which may skip: nos is the greatest.
void ReadExtras(TDecoder& d, const TCborNode& node, int nos, TTaskFileExtras& extras);

} // namespace taskfile
