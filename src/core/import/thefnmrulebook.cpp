/*
 * Keeps one process-wide rule book and can also build a rule book and a table of readings from the
 * built-in seed script instead of the database. The shared book is loaded by the first
 * TheFNMRuleBook call that finds none, and SetTheFNMRuleBook replaces or drops it. Both Default
 * functions take the other path: ReadSeedInsert finds the table's INSERT statement,
 * ParseValueTuples turns its text into rows, and the columns are then looked up by name. A fault
 * raised on that path goes through SeedFault, which throws, so no partly filled object is
 * returned.
 */
#include "core/import/thefnmrulebook.h"

#include "core/common/zeberror.h"
#include "core/import/fnmrulebook.h"
#include "core/pronunciation/ziyinmanager.h"
#include "core/storage/sqlscript.h"

#include <QFile>
#include <QRegularExpression>

namespace {

std::unique_ptr<TFNMRuleBook>& SharedBook()
{
    // Created empty on the first call. It is returned by reference so that loading and replacing
    // act on the same pointer.
    static std::unique_ptr<TFNMRuleBook> book;
    return book;
}

const QString kSeedScript = QStringLiteral(":/sql/sqlite/002_default_rules_and_readings.sql");

[[noreturn]] void SeedFault(const QString& what)
{
    throw EZebError(QStringLiteral("DefaultFNMRuleBook(%1)").arg(what));
}

// Reads the value tuples of one INSERT … VALUES statement: integers, '…' texts ('' for a
// quote), NULL, TRUE and FALSE. Null stands for NULL.
QList<QVariantList> ParseValueTuples(QStringView values)
{
    // The index i only moves forward, and each tuple is read value by value. For example,
    // (1,'it''s',NULL) becomes the integer 1, the text it's and an invalid QVariant.
    QList<QVariantList> tuples;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < values.size() && values[i].isSpace())
            ++i;
    };
    skipBlanks();
    while (i < values.size()) {
        if (values[i] != u'(')
            SeedFault(values.mid(i, 20).toString());
        ++i;
        QVariantList tuple;
        for (;;) {
            skipBlanks();
            if (i >= values.size())
                SeedFault(QStringLiteral("unterminated"));
            if (values[i] == u'\'') {
                QString text;
                ++i;
                for (;;) {
                    if (i >= values.size())
                        SeedFault(QStringLiteral("unterminated text"));
                    if (values[i] == u'\'') {
                        // Inside a text, two quotes in a row stand for one and reading goes on; a
                        // single quote ends the text. The bounds test comes first because the
                        // closing quote may be the last character.
                        if (i + 1 < values.size() && values[i + 1] == u'\'') {
                            text += u'\'';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    text += values[i++];
                }
                tuple.append(text);
            } else {
                // A bare word runs up to a comma, a closing parenthesis or a blank. An empty word
                // matches none of the forms below and is a fault, so (1,) is refused rather than
                // read as one value.
                const qsizetype start = i;
                while (i < values.size() && values[i] != u',' && values[i] != u')' && !values[i].isSpace())
                    ++i;
                const QString word = values.mid(start, i - start).toString();
                bool isInt = false;
                const int n = word.toInt(&isInt);
                if (isInt)
                    tuple.append(n);
                else if (word.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                    tuple.append(QVariant());
                else if (word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
                    tuple.append(true);
                else if (word.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
                    tuple.append(false);
                else
                    SeedFault(word);
            }
            skipBlanks();
            if (i < values.size() && values[i] == u',') {
                ++i;
                continue;
            }
            if (i < values.size() && values[i] == u')') {
                ++i;
                break;
            }
            SeedFault(QStringLiteral("tuple"));
        }
        tuples.append(tuple);
        skipBlanks();
        // The comma between tuples is skipped when there is one. Whatever follows must open a new
        // tuple, or the test at the top of the loop raises a fault.
        if (i < values.size() && values[i] == u',')
            ++i;
        skipBlanks();
    }
    return tuples;
}

// The column names and value tuples of the seed script's INSERT into the given table.
void ReadSeedInsert(const QString& table, QStringList& columns, QList<QVariantList>& tuples)
{
    QFile file(kSeedScript);
    if (!file.open(QIODevice::ReadOnly))
        SeedFault(kSeedScript);
    const QString script = QString::fromUtf8(file.readAll());
    // The first capture is the column list up to its closing parenthesis, the second everything
    // after VALUES. The dot has to match line breaks too, since the tuples may be spread over
    // several lines.
    const QRegularExpression insert(
        QStringLiteral("^INSERT\\s+INTO\\s+\"%1\"\\s*\\(([^)]*)\\)\\s*VALUES\\s*(.*)$").arg(table),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    for (const QString& statement : SplitSqlScript(script)) {
        const QRegularExpressionMatch m = insert.match(statement.trimmed());
        if (!m.hasMatch())
            continue;
        for (const QString& c : m.captured(1).split(u','))
            columns.append(c.trimmed().remove(u'"'));
        tuples = ParseValueTuples(m.captured(2));
        // Only the first matching statement is read; a second INSERT into the same table would be
        // ignored.
        return;
    }
    SeedFault(table);
}

} // namespace

TFNMRuleBook& TheFNMRuleBook()
{
    std::unique_ptr<TFNMRuleBook>& book = SharedBook();
    if (!book) {
        // Loaded into a local pointer first: if loading fails, the throw leaves the shared pointer
        // null.
        auto fresh = std::make_unique<TFNMRuleBook>();
        if (!fresh->LoadRulesFromDB())
            throw EZebError(QStringLiteral("Error:TheFNMRuleBook"));
        book = std::move(fresh);
    }
    return *book;
}

void SetTheFNMRuleBook(std::unique_ptr<TFNMRuleBook> book)
{
    // The previous book is destroyed here, so a reference obtained earlier from TheFNMRuleBook
    // must not be used after this call.
    SharedBook() = std::move(book);
}

std::unique_ptr<TFNMRuleBook> DefaultFNMRuleBook()
{
    QStringList columns;
    QList<QVariantList> rows;
    ReadSeedInsert(QStringLiteral("FNMRules"), columns, rows);
    const auto col = [&](const char* name) {
        // Looking columns up by name lets the script list them in any order; a missing one is a
        // fault.
        const qsizetype at = columns.indexOf(QLatin1String(name));
        if (at < 0)
            SeedFault(QLatin1String(name));
        return at;
    };
    const qsizetype cIndex = col("ItemIndex"), cFlag = col("Flag"), cPos = col("FlagPos"),
                    cKind = col("DefaultFieldKind"), cNoFlag = col("NoFlagWhenNotXBWB"),
                    cEnabled = col("Enabled");
    // Rules are appended in ItemIndex order, whatever order the script has them in. The comparison
    // uses value() because row lengths are checked only in the loop below; a row too short to have
    // the index sorts as 0.
    std::sort(rows.begin(), rows.end(), [&](const QVariantList& a, const QVariantList& b) {
        return a.value(cIndex).toInt() < b.value(cIndex).toInt();
    });
    auto book = std::make_unique<TFNMRuleBook>();
    for (const QVariantList& row : rows) {
        // With equal sizes, each column position found above is a valid index into the row, as the
        // [] accesses below require.
        if (row.size() != columns.size())
            SeedFault(row.value(cFlag).toString());
        // These starting values never reach the book unconverted: either both texts convert or
        // SeedFault throws.
        TFNMRuleFlagPos pos = fpSameToFlag;
        TStudentFieldKind kind = sfkNote;
        if (!TryStringToFNMRuleFlagPos(row[cPos].toString(), pos) ||
            !TryStringToStudentFieldKind(row[cKind].toString(), kind))
            SeedFault(row[cFlag].toString());
        book->AppendNewRule(row[cFlag].toString(), pos, kind, row[cNoFlag].toBool(), row[cEnabled].toBool());
    }
    return book;
}

std::unique_ptr<T字音Manager> Default字音Manager()
{
    QStringList columns;
    QList<QVariantList> tuples;
    ReadSeedInsert(QStringLiteral("多音字常用音"), columns, tuples);
    const qsizetype cHC = columns.indexOf(QStringLiteral("HC")),
                    cSurname = columns.indexOf(QStringLiteral("作姓常用音")),
                    cGiven = columns.indexOf(QStringLiteral("作名常用音"));
    if (cHC < 0 || cSurname < 0 || cGiven < 0)
        SeedFault(QStringLiteral("多音字常用音"));
    QList<T多音字常用音Row> rows;
    // Tuple lengths are not compared with the column list here; value() turns a missing entry into
    // an empty text.
    for (const QVariantList& tuple : tuples)
        rows.append(
            {tuple.value(cHC).toString(), tuple.value(cSurname).toString(), tuple.value(cGiven).toString()});
    auto manager = std::make_unique<T字音Manager>();
    QString error;
    // What LoadFromDataset reports goes into the same exception text as a fault in the script.
    if (!manager->LoadFromDataset(rows, &error))
        SeedFault(error);
    return manager;
}
