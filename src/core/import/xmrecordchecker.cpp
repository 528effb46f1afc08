/*
 * Checks student rows and words what is wrong with them. TXMDataChecker makes each table row
 * current in turn and builds a TXMRecordChecker, whose constructor runs Check on that row at once.
 * Check sets the flags and records a cause for each failed cell; GetOK and GetErrorString later
 * work from the flags, and GetFindingText adds the recorded causes. The results are a snapshot, so
 * after an edit to the table a new checker is needed.
 */
#include "core/import/xmrecordchecker.h"

#include "core/division/studentfield.h"
#include "core/import/marktext.h"
#include "core/import/xmtable.h"

// The class names are copied, but the table and its map are held by reference and must outlive
// this object: GetErrorString still reads the mark titles from the map.
TXMRecordChecker::TXMRecordChecker(const QStringList& banNames, const TXMTable& xmTable)
    : FBanNames(banNames), FXMTable(xmTable), FXMap(xmTable.XMap())
{
    Check();
}

QString BanNamesRangeText(const QStringList& banNames)
{
    // Names count as numbered only if each equals its position, so 1, 2, 3 gives （1–3） while 1, 3
    // is listed by name.
    bool numbered = !banNames.isEmpty();
    for (qsizetype i = 0; i < banNames.size() && numbered; ++i)
        numbered = banNames[i] == QString::number(i + 1);
    if (numbered)
        return banNames.size() == 1 ? QStringLiteral("（1）")
                                    : QStringLiteral("（1–%1）").arg(banNames.size());
    const QString sep = QStringLiteral("、");
    if (banNames.size() <= 6)
        return QStringLiteral("（%1）").arg(banNames.join(sep));
    // Seven classes from 一班 to 七班 give （一班、二班、三班、…、七班）.
    return QStringLiteral("（%1%2…%2%3）").arg(banNames.mid(0, 3).join(sep), sep, banNames.last());
}

void TXMRecordChecker::Check()
{
    FFindings.clear();
    auto found = [this](TStudentFieldKind kind, const TStudentFieldInfo* field, const QString& label,
                        const QString& cause) {
        FFindings.push_back({kind, field, label, cause});
    };

    // A name made of blanks only counts as empty.
    Xingming = !FXMTable.XingmingAsString().trimmed().isEmpty();
    if (!Xingming)
        found(sfkXingming, nullptr, QStringLiteral("姓名"), QStringLiteral("为空"));

    const bool hasBWK = !FXMap.BWKColumn.isEmpty();
    const QString bwk = FXMTable.BWKAsString();
    BWK = !hasBWK || bwk.isEmpty() || bwk == QStringLiteral("限定") || bwk == QStringLiteral("优先");
    if (!BWK)
        found(sfkBWK, nullptr, QStringLiteral("预设标识"),
              QStringLiteral("“%1”不是“限定”或“优先”").arg(CellExcerpt(bwk)));

    // The preset class is judged even without a preset-class column: the wizard's grid can fill
    // it, and a student is only ever bound to a class of the task.
    const QString want = FXMTable.WantBanAsString();
    QString wantCause;
    WantBan = true;
    // With both columns in the sheet, marker and class must be filled together or left empty
    // together. Without one of the columns this pairing is not demanded, and a given class is only
    // looked up by name below.
    if (!FXMap.WantBanColumn.isEmpty() && hasBWK && bwk.isEmpty() != want.isEmpty()) {
        WantBan = false;
        wantCause = want.isEmpty() ? QStringLiteral("预设标识为“%1”，但没有预设班级").arg(CellExcerpt(bwk))
                                   : QStringLiteral("有预设班级“%1”，但没有预设标识").arg(CellExcerpt(want));
    } else if (!want.isEmpty()) {
        // Assumed wrong until a class name matches, ignoring case; with no class names, a given
        // class therefore fails.
        WantBan = false;
        for (const QString& name : FBanNames)
            if (name.compare(want, Qt::CaseInsensitive) == 0)
                WantBan = true;
        if (!WantBan)
            wantCause =
                QStringLiteral("“%1”不是本任务的班级%2").arg(CellExcerpt(want), BanNamesRangeText(FBanNames));
    }
    // This covers 限定 without a class when the pairing test above was skipped because a column is
    // absent. 优先 without a class passes in that case.
    if (bwk == QStringLiteral("限定") && want.isEmpty()) {
        WantBan = false;
        wantCause = QStringLiteral("预设标识为“限定”，但没有预设班级");
    }
    if (!WantBan)
        found(sfkWantBan, nullptr, QStringLiteral("预设班级"), wantCause);

    MSubjectDKs.clear();
    // An empty mark passes. One result is stored per mark column, passed or not, so that
    // MSubjectDKs stays parallel to the map's titles.
    for (size_t i = 0; i < FXMap.MSubjectDKFields.size(); ++i) {
        const TStudentFieldInfo* field = FXMap.MSubjectDKFields[i];
        const QString text = FXMTable.Text(FXMTable.CurrentRow(), FXMTable.FieldIndexOf(field));
        const bool ok = text.isEmpty() || IsMarkText(text);
        MSubjectDKs.push_back(ok);
        if (!ok)
            found(sfkMSubjectDK, field, FXMap.MSubjectDKColumns.value(static_cast<qsizetype>(i)),
                  MarkTextProblem(text));
    }
    // Division values are not judged; the entries exist so that there is one per division column.
    DSubjects.assign(static_cast<size_t>(FXMap.DSubjectColumns.size()), true);
}

QString TXMRecordChecker::GetFindingText() const
{
    if (FFindings.empty())
        return QString();
    // With one finding, the error string already names the field, so the label is left out. With
    // several, each cause needs its label to show which cell it belongs to.
    if (FFindings.size() == 1)
        return GetErrorString() + QStringLiteral("：") + FFindings.front().Cause;
    QStringList causes;
    for (const TRecordFinding& f : FFindings)
        causes << f.Label + QStringLiteral("：") + f.Cause;
    return GetErrorString() + QStringLiteral("：") + causes.join(QStringLiteral("；"));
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
    for (size_t i = 0; i < MSubjectDKs.size(); ++i)
        if (!MSubjectDKs[i])
            s += QLatin1Char(' ') + FXMap.MSubjectDKColumns.value(static_cast<qsizetype>(i));
    return s;
}

// Moves the table's current row, because TXMRecordChecker reads whichever row is current.
TXMDataChecker::TXMDataChecker(const QStringList& banNames, TXMTable& xmTable)
{
    const int current = xmTable.CurrentRow();
    for (int r = 0; r < xmTable.RowCount(); ++r) {
        xmTable.SetCurrentRow(r);
        // Each record is allocated separately, so the plain pointers kept in ErrorRecords stay
        // valid while Records grows. They end with Records.
        Records.push_back(std::make_unique<TXMRecordChecker>(banNames, xmTable));
        TXMRecordChecker* rec = Records.back().get();
        BWKAllOK = BWKAllOK && rec->BWK;
        WantBanAllOK = WantBanAllOK && rec->WantBan;
        if (!rec->GetOK()) {
            ErrorRecords.push_back(rec);
            ErrorRows.push_back(r);
            // Rows are counted from 0 but shown from 1: row index 2 is reported as 第3条.
            ErrorText.append(QStringLiteral("第%1条:").arg(r + 1) + rec->GetFindingText());
        }
    }
    xmTable.SetCurrentRow(current);
}
