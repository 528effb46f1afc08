#pragma once

#include "core/pronunciation/handict.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The usual readings of one polyphonic character; empty when not known.
struct T多音字常用音
{
    QString 作姓常用音; // as a surname
    QString 作名常用音; // in a given name
};

// One row of the table 多音字常用音 and of the usual-readings editor.
struct T多音字常用音Row
{
    QString HC; // the character (its first code point counts)
    QString 作姓常用音;
    QString 作名常用音;
};

// Knows every character's readings and, for polyphonic characters, which reading is usual in a
// surname and which in a given name; gives every name its default reading. The built-in tables
// give the readings; the usual readings come from the database or from a list of rows.
class T字音Manager
{
public:
    // Fills HC_Yins from the dictionary and adds an empty record per polyphonic character.
    explicit T字音Manager(const THanDict& Dict = TheHanDict());

    const QHash<char32_t, QStringList>& HC_Yins() const { return FHC_Yins; }
    const QHash<char32_t, T多音字常用音>& 多音字_常用音() const { return F多音字_常用音; }

    bool Contains(char32_t HC) const { return FHC_Yins.contains(HC); }
    // The character's syllables in table order; empty for an unknown character.
    QStringList YinsOfHC(char32_t HC) const { return FHC_Yins.value(HC); }

    // Sets the usual readings of every row's character. Fails, changing nothing, when a row's
    // character is not a polyphonic character of the dictionary; *error then names the row.
    // Characters without a row keep their readings.
    bool LoadFromDataset(const QList<T多音字常用音Row>& Rows, QString* error = nullptr);
    // One row per polyphonic character, in dictionary order, with its current usual readings.
    QList<T多音字常用音Row> ToRows() const;

    // The default reading of a full name: per character its only reading, or for a polyphonic
    // character its usual reading (the surname reading first at position 1, else the given-name
    // reading). Unknown characters and polyphonic ones without a usual reading are skipped.
    QString Get姓名默认读音(QStringView 姓名) const;

    // Sets the usual readings from the rows of the table 多音字常用音 (read in one transaction,
    // through the process-wide database settings). Fails, changing nothing, when the database
    // cannot be read or a row's character is not polyphonic; with DialogIfNotOK it then shows the
    // connection failure (if that was the cause) and "获取DYZCYY失败！". error gets the reason.
    bool TryLoad多音字常用音FromDB(bool DialogIfNotOK, QString* error = nullptr);
    // Replaces every row of 多音字常用音 by the given rows in one transaction, rolled back on any
    // error. Rows are checked first: each must name one polyphonic character, at most once, and
    // each reading must be empty or one of the character's readings, so that what is saved can
    // always be loaded again. On failure shows "DYZCYY失败！" when asked. The manager itself is not
    // changed; reload it with LoadFromDataset on success.
    bool TrySave多音字常用音ToDB(const QList<T多音字常用音Row>& MemTable, bool DialogIfNotOK,
                                 QString* error = nullptr) const;

private:
    QHash<char32_t, QStringList> FHC_Yins;
    QHash<char32_t, T多音字常用音> F多音字_常用音;
    QList<char32_t> F多音字Order; // polyphonic characters in dictionary order
};

// The process-wide manager, created on first use and loaded from the database (with dialogs on
// failure). When loading fails the instance is discarded and EZebError "Error:The字音Manager" is
// raised; the next call tries again. The usual-readings editor updates this instance in place.
T字音Manager& The字音Manager();
// Installs a manager made elsewhere (e.g. loaded from a list of rows, without a database), or
// with null discards the current one so that the next The字音Manager() loads again.
void SetThe字音Manager(std::unique_ptr<T字音Manager> Manager);
