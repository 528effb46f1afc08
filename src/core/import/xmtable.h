#pragma once

#include "core/division/rowsource.h"
#include "core/import/xmap.h"
#include "core/pronunciation/xingmingmarkwarningsetting.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class TInst;
class TProgress;
class TStudentFieldInfo;
struct TSheetData;

// Mark statistics of one subject over the imported rows; they set the lines of the mark warnings.
struct TXMTableMSubject
{
    double SUM = 0;
    double AVG = 0; // 0 while the subject has no numeric mark
    int ValidCount = 0;
    double LowLine = 0;
    double HighLine = 0;
};

// Verdict on one cell.
enum TXMFieldCRET { rkOK, rkWarning, rkError };

// The student table of a task being created: one text field per student field of the task (in
// field-list order, except 录取班级), the imported rows, a current row, and the column map. The
// task's students are read from it through the TStudentRowSource accessors.
//
// Fields are tied to their descriptors, not looked up by name, so two columns whose names differ
// only in letter case never share a field.
class TXMTable : public TStudentRowSource
{
public:
    explicit TXMTable(TInst* inst);

    TInst* Inst() const { return FInst; }
    TXMap& XMap() { return FXMap; }
    const TXMap& XMap() const { return FXMap; }

    // Defines the fields from the task's field list and opens the table (without rows).
    void BuildFields();
    // One zeroed statistics record per mark subject of the task.
    void BuildMSubjects();
    const std::vector<TXMTableMSubject>& MSubjecs() const { return FMSubjecs; }
    // Closes the table: rows, fields, statistics and map are dropped (the task is not touched).
    void Close();
    bool Active() const { return FActive; }

    int FieldCount() const { return static_cast<int>(FFields.size()); }
    const QStringList& FieldNames() const { return FFieldNames; }
    TStudentFieldInfo* FieldInfo(int field) const { return FFields[static_cast<size_t>(field)]; }
    // The field of a descriptor, -1 when it has none.
    int FieldIndexOf(const TStudentFieldInfo* info) const;
    // First field whose name equals the text ignoring letter case, -1 when none.
    int FieldIndexByName(const QString& name) const;

    // Appends the worksheet's rows under the map (see the import rules in the .cpp). The map must
    // hold one entry per title of the worksheet, in worksheet order.
    // One progress step per worksheet row read.
    void ImportFromXLS(const TSheetData& sheetData, TProgress* progress = nullptr);
    // Appends one empty row and makes it current.
    void AppendRow();

    int RowCount() const override { return static_cast<int>(FRows.size()); }
    void SetCurrentRow(int row) override;
    int CurrentRow() const { return FRow; }
    QString Text(int row, int field) const;
    // Writes a cell; a mark cell first updates its subject's statistics.
    void SetText(int row, int field, const QString& text);

    // Accessors on the current row.
    QString SN1AsString() const;
    int SN1() const { return SN1AsString().toInt(); }
    QString XingmingAsString() const override;
    QString XingmingYinAsString() const override;
    QString BWKAsString() const override;
    QString WantBanAsString() const override;
    QString MSubjectDKMarkAsString(int mSubjectIndex) const override;
    QString DivisionItemAsString(int dSubjectIndex) const override;
    QString NoteAsString(int noteIndex) const override;
    void SetXingmingYinAsString(const QString& text);

    // The warning ratios and switches the statistics and verdicts use (all off by default). The
    // lines of statistics already computed follow the new ratios at once.
    void SetMarkWarningSetting(const TXingmingMarkWarningSetting& setting);
    const TXingmingMarkWarningSetting& MarkWarningSetting() const { return FWarning; }

    void 导入后初步统计分值();
    // Keeps the statistics current when the current row's mark of a subject is about to change
    // to newText; call it before the cell is written (SetText does both).
    void DoOnMSubjectDKDataUpdate(int mSubjectIndex, const QString& newText);
    // The verdict on the current row's mark of a subject.
    TXMFieldCRET CheckMSubjectDK(int mSubjectIndex) const { return CheckMSubjectDKAt(FRow, mSubjectIndex); }
    // The same verdict on any row, leaving the current row alone (for painting a grid).
    TXMFieldCRET CheckMSubjectDKAt(int row, int mSubjectIndex) const;

private:
    QString CurrentText(int field) const;
    void SetCurrentText(int field, const QString& text);
    void UpdateStatistics(int mSubjectIndex, const QString& oldText, const QString& newText);
    void UpdateLines(TXMTableMSubject& s) const;
    int MarkFieldOfSubject(int mSubjectIndex) const;

    TInst* FInst;
    TXMap FXMap;
    TXingmingMarkWarningSetting FWarning;
    bool FActive = false;
    std::vector<TStudentFieldInfo*> FFields; // not owned
    QStringList FFieldNames;
    QList<QStringList> FRows;
    int FRow = -1;
    std::vector<TXMTableMSubject> FMSubjecs;
};
