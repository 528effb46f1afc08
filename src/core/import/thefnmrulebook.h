#pragma once

#include <memory>

class TFNMRuleBook;

// The process-wide rule book, created and loaded from the database on first use. When loading
// fails the half-built book is discarded and EZebError "Error:TheFNMRuleBook" is raised; the
// next call tries again. The rule dialogs and the new-task wizard share this one instance.
TFNMRuleBook& TheFNMRuleBook();
// Installs a book made elsewhere (e.g. DefaultFNMRuleBook() when no database is used), or with
// null discards the current one so that the next call loads again.
void SetTheFNMRuleBook(std::unique_ptr<TFNMRuleBook> book);

// The rules a new database starts with, read from the seed script compiled into the storage
// library, so that the program without a database maps titles as a fresh database would.
// All rules are enabled as seeded. Raises EZebError "DefaultFNMRuleBook(%s)" when the script
// cannot be read (a build fault).
std::unique_ptr<TFNMRuleBook> DefaultFNMRuleBook();

class T字音Manager;
// The usual readings the schema seeds, without a database: for runs that sign nobody in.
// Raises EZebError "DefaultFNMRuleBook(%s)" when the built-in script cannot be read.
std::unique_ptr<T字音Manager> Default字音Manager();
