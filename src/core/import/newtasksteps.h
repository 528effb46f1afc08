#pragma once

#include "core/import/importcolumns.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class TFNMRuleBook;
class TInst;
class TProgress;
class TStudentFieldInfo;
class TXMTable;
class T字音Manager;
class THanDict;
struct TSheetData;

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

// Gives one row its name's default reading and, with candidates, stores under its 序号 all
// readings of the name when every character of it is known to the manager, and an empty list
// otherwise. The table's current row is kept.
void PrepareXingmingYinOfRow(TXMTable& table, int row, const T字音Manager& manager, const THanDict* dict,
                             QHash<int, QStringList>* candidates);

// PrepareXingmingYinOfRow for every row; one progress step per row.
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

// Checks dispersion groups given as lists of 序号 against a grade of studentCount students: every
// number must be one of 1..studentCount and a group must have at least two distinct students;
// otherwise message says which group failed.
bool CheckDispersionGroups(const QList<QList<int>>& groups, int studentCount, QString* message = nullptr);

// Adds dispersion groups given as lists of 序号. Every number must be a student of the task and a
// group must have at least two distinct students; otherwise nothing is added and message says
// which group failed.
bool AddDispersionGroups(TInst& inst, const QList<QList<int>>& groups, QString* message = nullptr);

// Appends a dispersion group per set of students whose names sound alike (their readings).
void AddSameSoundSans(TInst& inst, THanDict& dict);

// The brief that follows the chosen workbook and worksheet: the file name without folder and
// extension, then "." and the worksheet name when one is chosen.
QString AutoTaskBrief(const QString& fileName, const QString& sheetName);

// Refuses a worksheet whose imported rows would make the student table too large: the rows up
// to the first empty one times the table's fields (columnCount mapped columns and the fields the
// system adds) must stay within the reader's cell limit (sheetio::kMaxCellSlots), so that a worksheet of a
// few cells with a title row many thousand columns wide cannot take all memory in the table or the task.
bool CheckImportSize(const TSheetData& sheetData, int columnCount, QString* message = nullptr);

// When the title row has no 姓名 column: a hint for the column check's message. Names the row
// (as numbered in the sheet) among the first rows that holds a title the rules map to 姓名,
// as the true title row under a heading; or says that the first row holds no title the rules
// know at all. Empty when neither applies.
QString TitleRowHint(const TSheetData& sheetData, const TFNMRuleBook& rules);

// Warnings about the imported table that do not stop a task from being created (for `zeb
// divide` and the wizard, one Chinese sentence each): every mark outside its subject's usual
// range by the user's mark-warning setting (the table's), naming the row as numbered in the
// sheet, the name, the column and the value, at most kMaxMarkWarningsPerSubject per subject and
// then their count; a mark of 0 is left out when zeroNeglect treats it as no mark. The table's
// statistics must be current (导入后初步统计分值); its current row is kept.
inline constexpr int kMaxMarkWarningsPerSubject = 20;
QStringList MarkRangeWarnings(TXMTable& table, bool zeroNeglect);

// Warnings about the cells of the imported rows (and of the title row) that the workbook gave no
// value for, one sentence each, in sheet order, at most kMaxMarkWarningsPerSubject in all and then
// the count of the others per column and kind:
// "第5行“数学”是没有计算结果的公式，请在Excel中打开并保存后再导入" for a formula saved without its result,
// "第5行“数学”的单元格无法读取，…" for a cell that could not be read. Rows are numbered as in the sheet; the
// table's map names the columns, and rows past its last imported row are left to RowsLeftOutWarning.
QStringList CellIssueWarnings(const TSheetData& sheetData, const TXMTable& table);

// "“数学”列没有任何分数" for every imported mark column in which no row holds a number (the
// table's statistics must be current).
QStringList EmptyMarkColumnWarnings(const TXMTable& table);

// Excel's limit on the text of one cell, which the result workbook must keep.
inline constexpr int kMaxCellTextLength = 32767;
// Refuses a table with an imported cell longer than kMaxCellTextLength: "第4行“备注”超过32767个
// 字符" (the row as numbered in the sheet, the column by its title).
bool CheckCellTextLengths(const TXMTable& table, QString* message = nullptr);

// "班级数（8）多于学生数（5），将有班级分不到学生", or empty when there are enough students.
QString ClassCountWarning(int classCount, int studentCount);
