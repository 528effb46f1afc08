#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rows a task's students are read from: the import's student table implements it, and so
// does TStudentRows below. Accessors read the current row; indexes are the task's subject and
// note-column positions.
class TStudentRowSource
{
public:
    virtual ~TStudentRowSource() = default;
    virtual int RowCount() const = 0;
    virtual void SetCurrentRow(int row) = 0;
    virtual QString BWKAsString() const = 0;
    virtual QString WantBanAsString() const = 0;
    virtual QString XingmingAsString() const = 0;
    virtual QString XingmingYinAsString() const = 0;
    virtual QString MSubjectDKMarkAsString(int mSubjectIndex) const = 0;
    virtual QString DivisionItemAsString(int dSubjectIndex) const = 0;
    virtual QString NoteAsString(int noteIndex) const = 0;
};

// A plain in-memory row list, one record per student.
struct TStudentRow
{
    QString Xingming;
    QString XingmingYin;
    QString BWK;
    QString WantBan;
    QStringList Marks;     // by mark-subject index (composite subjects' slots are ignored)
    QStringList Divisions; // by division-subject index
    QStringList Notes;     // by note-column index
};

class TStudentRows : public TStudentRowSource
{
public:
    QList<TStudentRow> Rows;

    int RowCount() const override { return static_cast<int>(Rows.size()); }
    void SetCurrentRow(int row) override { FRow = row; }
    QString BWKAsString() const override { return Rows[FRow].BWK; }
    QString WantBanAsString() const override { return Rows[FRow].WantBan; }
    QString XingmingAsString() const override { return Rows[FRow].Xingming; }
    QString XingmingYinAsString() const override { return Rows[FRow].XingmingYin; }
    QString MSubjectDKMarkAsString(int i) const override { return Rows[FRow].Marks.value(i); }
    QString DivisionItemAsString(int i) const override { return Rows[FRow].Divisions.value(i); }
    QString NoteAsString(int i) const override { return Rows[FRow].Notes.value(i); }

private:
    int FRow = 0;
};
