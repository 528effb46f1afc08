/*
 * Judges the imported student rows one by one and gathers the verdicts for the whole table. Each
 * record checker reads the row that is current while it is being constructed and stores the
 * results as flags, so a later edit of the table does not change them. The table checker moves the
 * current row through the table, keeps a record per row and lists the failed ones. Records hold
 * references to the table and its map, which must outlive them.
 */
#include "xmrecordchecker.h"

#include "division/studentfield.h"
#include "import/marktext.h"
#include "import/xmtable.h"

TXMRecordChecker::TXMRecordChecker(const QStringList& banNames, const TXMTable& xmTable)
    : FBanNames(banNames), FXMTable(xmTable), FXMap(xmTable.XMap())
{
    Check();
}

void TXMRecordChecker::Check()
{
    Xingming = !FXMTable.XingmingAsString().trimmed().isEmpty();

    const bool hasBWK = !FXMap.BWKColumn.isEmpty();
    const QString bwk = FXMTable.BWKAsString();
    BWK = !hasBWK || bwk.isEmpty() || bwk == QStringLiteral("限定") || bwk == QStringLiteral("优先");

    // The preset class is judged even without a preset-class column: the wizard's grid can fill
    // it, and a student is only ever bound to a class of the task.
    const QString want = FXMTable.WantBanAsString();
    WantBan = true;
    // With both columns mapped, marker and class must be both filled or both empty: "优先" without a
    // class fails here, and so does a class without a marker.
    if (!FXMap.WantBanColumn.isEmpty() && hasBWK && bwk.isEmpty() != want.isEmpty()) {
        WantBan = false;
    } else if (!want.isEmpty()) {
        WantBan = false;
        for (const QString& name : FBanNames)
            if (name.compare(want, Qt::CaseInsensitive) == 0)
                WantBan = true;
    }
    // This matters when the first branch was skipped because one of the columns is not mapped.
    if (bwk == QStringLiteral("限定") && want.isEmpty())
        WantBan = false;

    MSubjectDKs.clear();
    for (const TStudentFieldInfo* field : FXMap.MSubjectDKFields) {
        const QString text = FXMTable.Text(FXMTable.CurrentRow(), FXMTable.FieldIndexOf(field));
        MSubjectDKs.push_back(text.isEmpty() || IsMarkText(text));
    }
    DSubjects.assign(static_cast<size_t>(FXMap.DSubjectColumns.size()), true);
}

bool TXMRecordChecker::GetOK() const
{
    if (!Xingming || !BWK || !WantBan)
        return false;
    for (bool ok : MSubjectDKs)
        if (!ok)
            return false;
    for (bool ok : DSubjects)
        if (!ok)
            return false;
    return true;
}

QString TXMRecordChecker::GetErrorString() const
{
    QString s;
    if (!Xingming)
        s += QStringLiteral(" 姓名");
    if (!BWK)
        s += QStringLiteral(" 预设标识");
    if (!WantBan)
        s += QStringLiteral(" 预设班级(注意不要超出范围)");
    // Flag i belongs to title i, so the map's field list and title list must keep the same order.
    for (size_t i = 0; i < MSubjectDKs.size(); ++i)
        if (!MSubjectDKs[i])
            s += QLatin1Char(' ') + FXMap.MSubjectDKColumns.value(static_cast<qsizetype>(i));
    return s;
}

TXMDataChecker::TXMDataChecker(const QStringList& banNames, TXMTable& xmTable)
{
    const int current = xmTable.CurrentRow();
    for (int r = 0; r < xmTable.RowCount(); ++r) {
        // The row must be selected before the record is created, because its constructor runs the
        // check.
        xmTable.SetCurrentRow(r);
        Records.push_back(std::make_unique<TXMRecordChecker>(banNames, xmTable));
        TXMRecordChecker* rec = Records.back().get();
        BWKAllOK = BWKAllOK && rec->BWK;
        WantBanAllOK = WantBanAllOK && rec->WantBan;
        if (!rec->GetOK()) {
            ErrorRecords.push_back(rec);
            ErrorText.append(QStringLiteral("第%1条:").arg(r + 1) + rec->GetErrorString());
        }
    }
    xmTable.SetCurrentRow(current);
}
