/*
 * Holds the readings of the dictionary's characters and the usual readings of the polyphonic ones,
 * and moves the latter between memory and the database. The constructor fixes which characters are
 * polyphonic and in what order; later loads only fill in records that already exist, so they check
 * each row against that set first. Loading from the database ends in the same routine that accepts
 * a list of rows. Saving checks and writes the rows it is given, not the manager's own records. A
 * shared instance is made on demand or installed from outside.
 */
#include "core/pronunciation/ziyinmanager.h"

#include "core/common/messagesink.h"
#include "core/common/zeberror.h"
#include "core/storage/dbconnection.h"

#include <QSet>

namespace {

// The first code point of a text, or 0 for an empty text.
char32_t FirstHC(QStringView Text)
{
    char32_t first = 0;
    // The walk covers the whole text; this flag lets only the first code point through, whatever
    // its value.
    bool done = false;
    ForEachHC(Text, [&](char32_t hc) {
        if (!done)
            first = hc;
        done = true;
    });
    return first;
}

std::unique_ptr<T字音Manager>& TheInstance()
{
    static std::unique_ptr<T字音Manager> instance;
    return instance;
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

T字音Manager::T字音Manager(const THanDict& Dict)
{
    // HCList and HCInfoList are read with the same index, so entry i of both must belong to the
    // same character.
    const QList<char32_t>& hcs = Dict.HCList();
    FHC_Yins.reserve(hcs.size());
    for (qsizetype i = 0; i < hcs.size(); ++i) {
        QStringList yins;
        for (int yin : Dict.HCInfoList()[i].YinIndexes)
            yins.append(Dict.HCYinList()[yin]);
        // Only characters with two or more readings get a record. The separate list is needed
        // because a hash does not keep the dictionary's order.
        if (yins.size() > 1) {
            F多音字_常用音.insert(hcs[i], T多音字常用音());
            F多音字Order.append(hcs[i]);
        }
        FHC_Yins.insert(hcs[i], yins);
    }
}

bool T字音Manager::LoadFromDataset(const QList<T多音字常用音Row>& Rows, QString* error)
{
    // All rows are checked before the first one is written, which makes the load all or nothing.
    // Only the character is tested here, not the readings.
    for (const T多音字常用音Row& row : Rows) {
        if (!F多音字_常用音.contains(FirstHC(row.HC))) {
            if (error)
                *error = QStringLiteral("“%1”不是多音字").arg(row.HC);
            return false;
        }
    }
    // Both readings are overwritten, so an empty one clears what was there. If two rows name the
    // same character, the later one wins.
    for (const T多音字常用音Row& row : Rows) {
        T多音字常用音& record = F多音字_常用音[FirstHC(row.HC)];
        record.作姓常用音 = row.作姓常用音;
        record.作名常用音 = row.作名常用音;
    }
    return true;
}

QList<T多音字常用音Row> T字音Manager::ToRows() const
{
    QList<T多音字常用音Row> rows;
    rows.reserve(F多音字Order.size());
    for (char32_t hc : F多音字Order) {
        const T多音字常用音& record = F多音字_常用音[hc];
        rows.append({QString::fromUcs4(&hc, 1), record.作姓常用音, record.作名常用音});
    }
    return rows;
}

QString T字音Manager::Get姓名默认读音(QStringView 姓名) const
{
    QStringList yins;
    int position = 0;
    ForEachHC(姓名, [&](char32_t hc) {
        // Counted before the lookup, so an unknown character still takes its place: if the first
        // character is unknown, the second is read as part of the given name, not as the surname.
        ++position;
        auto it = FHC_Yins.constFind(hc);
        if (it == FHC_Yins.cend())
            return;
        if (it->size() == 1) {
            yins.append(it->first());
            return;
        }
        // A character listed without any reading also gets here. It has no record, so the lookup
        // on the const hash yields an empty one and the character is skipped.
        const T多音字常用音& record = F多音字_常用音[hc];
        // Only the first character is taken for the surname; two-character surnames are not
        // recognised.
        const QString& yin =
            position == 1 && !record.作姓常用音.isEmpty() ? record.作姓常用音 : record.作名常用音;
        if (!yin.isEmpty())
            yins.append(yin);
    });
    return yins.join(QLatin1Char(' '));
}

bool T字音Manager::TryLoad多音字常用音FromDB(bool DialogIfNotOK, QString* error)
{
    QString reason;
    bool ok = false;
    {
        TDBConnection conn;
        // The transaction is entered only if both calls succeed; reason then holds the text of the
        // step that failed.
        if (conn.Open(DialogIfNotOK, &reason) && conn.BeginTransaction(&reason)) {
            QList<T多音字常用音Row> rows;
            bool read = false;
            {
                auto q = conn.Select(
                    QStringLiteral("SELECT \"HC\", \"作姓常用音\", \"作名常用音\" FROM \"多音字常用音\""), {},
                    &reason);
                if (q) {
                    while (q->next())
                        rows.append({q->value(0).toString(), q->value(1).toString(), q->value(2).toString()});
                    read = true;
                }
            }
            // Nothing is written, so the rows are taken only after the commit: a failure leaves
            // the readings as they were.
            ok = read && conn.Commit(&reason);
            if (!ok)
                conn.Rollback();
            ok = ok && LoadFromDataset(rows, &reason);
        }
        conn.Close();
    }
    if (!ok) {
        SetError(error, reason);
        if (DialogIfNotOK)
            ShowHint(QStringLiteral("获取DYZCYY失败！"));
    }
    return ok;
}

bool T字音Manager::TrySave多音字常用音ToDB(const QList<T多音字常用音Row>& MemTable, bool DialogIfNotOK,
                                           QString* error) const
{
    QString reason;
    bool ok = true;
    QSet<char32_t> seen;
    for (const T多音字常用音Row& row : MemTable) {
        // Stricter than loading, which looks at the first code point only: the text must be
        // exactly one code point, and anything else is looked up as 0.
        const QList<uint> hcs = row.HC.toUcs4();
        const char32_t hc = hcs.size() == 1 ? char32_t(hcs.first()) : 0;
        const QStringList yins = FHC_Yins.value(hc);
        // An unknown character yields an empty list, so the size test turns it away together with
        // characters that have a single reading.
        if (yins.size() < 2 || seen.contains(hc)) {
            reason = QStringLiteral("“%1”不是多音字或重复").arg(row.HC);
            ok = false;
            break;
        }
        seen.insert(hc);
        // Both readings are tested before the loop is left; if both are wrong, the reason names
        // the given-name reading.
        for (const QString& yin : {row.作姓常用音, row.作名常用音}) {
            if (!yin.isEmpty() && !yins.contains(yin)) {
                reason = QStringLiteral("“%1”没有读音“%2”").arg(row.HC, yin);
                ok = false;
            }
        }
        if (!ok)
            break;
    }
    if (ok) {
        TDBConnection conn;
        // The old rows are deleted in the same transaction that inserts the new ones, so a failed
        // insert brings them back. An empty MemTable leaves the table empty.
        ok = conn.Open(DialogIfNotOK, &reason) && conn.BeginTransaction(&reason) &&
             conn.Exec(QStringLiteral("DELETE FROM \"多音字常用音\""), {}, &reason);
        for (qsizetype i = 0; ok && i < MemTable.size(); ++i) {
            const T多音字常用音Row& row = MemTable[i];
            ok = conn.Exec(
                QStringLiteral("INSERT INTO \"多音字常用音\" (\"HC\", \"作姓常用音\", \"作名常用音\") "
                               "VALUES (?, ?, ?)"),
                {row.HC, row.作姓常用音, row.作名常用音}, &reason);
        }
        ok = ok && conn.Commit(&reason);
        if (!ok)
            conn.Rollback();
        conn.Close();
    }
    if (!ok) {
        SetError(error, reason);
        if (DialogIfNotOK)
            ShowHint(QStringLiteral("DYZCYY失败！"));
    }
    return ok;
}

T字音Manager& The字音Manager()
{
    std::unique_ptr<T字音Manager>& instance = TheInstance();
    if (!instance) {
        // Uses the default dictionary. The manager is moved into the shared pointer only after
        // loading, so a throw leaves that pointer empty.
        auto manager = std::make_unique<T字音Manager>();
        if (!manager->TryLoad多音字常用音FromDB(true))
            throw EZebError(QStringLiteral("Error:The字音Manager"));
        instance = std::move(manager);
    }
    return *instance;
}

void SetThe字音Manager(std::unique_ptr<T字音Manager> Manager)
{
    // The previous manager is destroyed here, so references obtained from The字音Manager() earlier
    // must no longer be used.
    TheInstance() = std::move(Manager);
}
