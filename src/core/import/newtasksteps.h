#pragma once

#include "import/importcolumns.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class TInst;
class TProgress;
class TStudentFieldInfo;
class TXMTable;
class T字音Manager;
class THanDict;

// The steps of creating a task from a worksheet, shared by the new-task wizard and BuildTask.

// The class-name dialog's checks: only digits, ASCII letters and ideographs U+4E00–U+9FA5
// ("班级名称只能包含中英文及数字!"), no two equal ignoring ASCII case ("班级名称不得重复!"), at
// least two ("班级数过少!"). An empty name fails the first check.
bool CheckBanNames(const QStringList& banNames, bool showMessage, QString* message = nullptr);

// Refuses columns whose kind the system fills itself (序号, 录取班级, 读音): a column of such a
// kind would give the task a second field of that kind, and its values could not be imported.
bool CheckImportColumnKinds(const QList<TImportColumn>& columns, QString* message = nullptr);

// Builds the task's student fields for checked columns: 序号, then one field per column (a new
// mark subject, division subject or note for those kinds), then 读音 after 姓名, 预设标识 after
// 姓名 and 预设班级 after 预设标识 when no column gave them, and 录取班级 after 预设班级.
// Returns the descriptor of each column, in column order. 自动分值 columns are imported as plain
// marks (their subjects hold marks read from the sheet).
std::vector<TStudentFieldInfo*> BuildStudentFields(TInst& inst, const QList<TImportColumn>& columns);

// Maps each column's title to its descriptor, defines the table's fields and statistics records,
// and imports the worksheet's rows (one progress step per row read).
void MapAndImport(TXMTable& table, const QList<TImportColumn>& columns,
                  const std::vector<TStudentFieldInfo*>& fields, const struct TSheetData& sheetData,
                  TProgress* progress = nullptr);

// Gives every row its name's default reading. With candidates, also stores under each row's
// 序号 all readings of the name when every character of it is known to the manager, and an
// empty list otherwise. One progress step per row.
void PrepareXingmingYins(TXMTable& table, const T字音Manager& manager, const THanDict* dict = nullptr,
                         QHash<int, QStringList>* candidates = nullptr, TProgress* progress = nullptr);

// The total: when no mark field has "总分" in its name, the task has more than one mark subject
// and autoZK is on, a composite subject "总分" over all mark subjects (weight 1.0 each) with its
// field at the first mark field's position. A total field found or made becomes the task's
// total field and its subject the total subject. Returns the total subject or null.
class TMSubject* SetUpTotalSubject(TInst& inst, bool autoZK);

// After NewStudents: the high and/or low segments of the task's total subject, by the scheme of
// the task's PVStyleZK.
void GenerateTotalMexparas(TInst& inst, bool high, bool low);

// Adds dispersion groups given as lists of 序号. Every number must be a student of the task and a
// group must have at least two distinct students; otherwise nothing is added and message says
// which group failed.
bool AddDispersionGroups(TInst& inst, const QList<QList<int>>& groups, QString* message = nullptr);

// Appends a dispersion group per set of students whose names sound alike (their readings).
void AddSameSoundSans(TInst& inst, THanDict& dict);

// The brief that follows the chosen workbook and worksheet: the file name without folder and
// extension, then "." and the worksheet name when one is chosen.
QString AutoTaskBrief(const QString& fileName, const QString& sheetName);
