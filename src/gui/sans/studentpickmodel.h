#pragma once

#include <QAbstractListModel>
#include <QSortFilterProxyModel>
#include <QString>

#include <vector>

class TInst;
class TSanInfo;

// The task's students as one list for the student picker: "序号 姓名 读音" per row, the group's
// current members disabled. Search keys are made once, so that filtering a grade of thousands of
// students as the user types costs a few string compares per row.
class TStudentPickModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // SN1 of the row's student.
    static constexpr int SN1Role = Qt::UserRole + 1;

    // inst and excluded are read at construction only.
    TStudentPickModel(const TInst& inst, const TSanInfo& excluded, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Whether the row's student is found by the query (already lower case and without blanks): its
    // number starts with it, or its name, its reading written without blanks, or the initials of
    // its reading contain it. An empty query finds everyone.
    bool Matches(int row, const QString& query) const;

private:
    struct TRow
    {
        QString Text;
        QString SN1;
        QString Name;
        QString Reading;  // lower case, no blanks
        QString Initials; // first letter of each syllable
        bool Excluded = false;
    };
    std::vector<TRow> FRows;
};

// Filters a TStudentPickModel by the text typed into the search box.
class TStudentPickFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit TStudentPickFilter(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    void SetQuery(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString FQuery;
};
