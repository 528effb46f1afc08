#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TStudentFieldInfo;

// Ties the worksheet's columns to the task's student fields. Entry i is worksheet column i;
// the titles are also filed by the kind of their field. Descriptors are not owned.
class TXMap
{
public:
    QStringList Columns;                              // worksheet titles, in mapping order
    std::vector<TStudentFieldInfo*> Fields;           // the descriptor of each title
    QString XingmingColumn;                           // empty when none
    QString BWKColumn;                                // empty when none
    QString WantBanColumn;                            // empty when none
    QStringList MSubjectDKColumns;                    // titles of plain mark fields, in mapping order
    std::vector<TStudentFieldInfo*> MSubjectDKFields; // their descriptors (parallel)
    QStringList DSubjectColumns;
    QStringList NoteColumns;

    int Count() const { return static_cast<int>(Columns.size()); }
    void AddItem(const QString& column, TStudentFieldInfo* field);
    void ClearItems();
    // 1-based position of XingmingColumn in Columns, 0 when absent.
    int Xingming_XLSCol() const;
};
