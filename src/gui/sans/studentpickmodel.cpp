/*
 * Turns the task's students into rows of ready-made texts and search keys, then answers the list
 * view and the filter from those rows alone. The strings are made in the constructor and no
 * reference to the students is kept, so the list shows them as they were at that moment.
 * TStudentPickFilter normalises the typed text and asks Matches of its source model for each row.
 */
#include "gui/sans/studentpickmodel.h"

#include "core/balancing/san.h"
#include "core/division/inst.h"
#include "core/division/student.h"

#include <QStringList>

#include <algorithm>

TStudentPickModel::TStudentPickModel(const TInst& inst, const TSanInfo& excluded, QObject* parent)
    : QAbstractListModel(parent)
{
    const TStudents& students = inst.Students();
    FRows.reserve(students.size());
    for (const TStudent* s : students) {
        TRow row;
        row.SN1 = QString::number(s->SN1());
        row.Name = s->Xingming();
        const QStringList syllables = s->XingmingYin().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        row.Reading = syllables.join(QString());
        // SkipEmptyParts leaves no empty syllable, so front() is valid; "Zhang San" gives the
        // reading "zhangsan" and the initials "zs".
        for (const QString& syllable : syllables)
            row.Initials.append(syllable.front());
        row.Text = row.SN1 + QLatin1Char(' ') + row.Name;
        if (!s->XingmingYin().isEmpty())
            row.Text += QStringLiteral("  ") + s->XingmingYin();
        row.Excluded = std::find(excluded.begin(), excluded.end(), s) != excluded.end();
        if (row.Excluded)
            row.Text += QStringLiteral("  (已在组中)");
        FRows.push_back(std::move(row));
    }
}

int TStudentPickModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

QVariant TStudentPickModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TRow& row = FRows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole)
        return row.Text;
    if (role == SN1Role)
        return index.row() + 1;
    return {};
}

Qt::ItemFlags TStudentPickModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without flags a current member stays visible but can be neither selected nor added.
    if (FRows[static_cast<std::size_t>(index.row())].Excluded)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool TStudentPickModel::Matches(int row, const QString& query) const
{
    if (query.isEmpty())
        return true;
    const TRow& r = FRows[static_cast<std::size_t>(row)];
    return r.SN1.startsWith(query) || r.Name.contains(query) || r.Reading.contains(query) ||
           r.Initials.contains(query);
}

void TStudentPickFilter::SetQuery(const QString& text)
{
    QString query = text.toLower();
    // Reading holds no blanks, so the query must not either: "Zhang S" becomes "zhangs" and finds
    // "zhangsan".
    query.remove(QLatin1Char(' '));
    if (query == FQuery)
        return;
    FQuery = query;
    invalidateFilter();
}

bool TStudentPickFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    // The cast is unchecked: the source model has to be a TStudentPickModel.
    const auto* model = static_cast<const TStudentPickModel*>(sourceModel());
    return model->Matches(sourceRow, FQuery);
}
