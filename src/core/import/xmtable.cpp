/*
 * Holds the imported students as rows of text, one cell per student field, with a running sum,
 * count and warning lines for each mark subject. BuildFields fixes the columns first, the map is
 * filled, ImportFromXLS copies the cells, and 导入后初步统计分值 then computes the statistics from scratch.
 * Later edits through SetText adjust them by the difference, while SetCurrentText stores text
 * only. The readers named after a field look up its position and read the current row, so a
 * missing field or row gives an empty text.
 */
#include "core/import/xmtable.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/msubject.h"
#include "core/common/progress.h"
#include "core/division/inst.h"
#include "core/division/note.h"
#include "core/division/studentfield.h"
#include "core/import/marktext.h"
#include "core/import/sheetdata.h"

TXMTable::TXMTable(TInst* inst) : FInst(inst) {}

void TXMTable::BuildFields()
{
    // Cells are addressed by field position, so rows laid out for the old fields cannot be kept.
    FFields.clear();
    FFieldNames.clear();
    FRows.clear();
    FRow = -1;
    TStudentFieldInfos& infos = FInst->StudentFieldInfos();
    for (int i = 0; i < infos.Count(); ++i) {
        TStudentFieldInfo* info = infos[i];
        if (info->StudentFieldKind() == sfkSettledBan)
            continue; // the class a student is placed in is never imported
        FFields.push_back(info);
        FFieldNames.append(info->Name());
    }
    FActive = true;
}

// Starts again with zeroed entries, one for each subject of the task, in the order of the
// subjects' indexes.
void TXMTable::BuildMSubjects()
{
    FMSubjecs.assign(static_cast<size_t>(FInst->MSubjects().Count()), TXMTableMSubject());
}

void TXMTable::Close()
{
    FMSubjecs.clear();
    FRows.clear();
    FRow = -1;
    FFields.clear();
    FFieldNames.clear();
    FXMap.ClearItems();
    FActive = false;
}

int TXMTable::FieldIndexOf(const TStudentFieldInfo* info) const
{
    // Fields are matched by descriptor address, not by name. The -1 for a null or unlisted
    // descriptor can be passed on as it is: Text reads it as empty, and the setters ignore it.
    if (!info)
        return -1;
    for (size_t i = 0; i < FFields.size(); ++i)
        if (FFields[i] == info)
            return static_cast<int>(i);
    return -1;
}

int TXMTable::FieldIndexByName(const QString& name) const
{
    for (int i = 0; i < FFieldNames.size(); ++i)
        if (FFieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TXMTable::ImportFromXLS(const TSheetData& sheetData, TProgress* progress)
{
    // Rows are added to those already in the table, and the statistics are not touched, so
    // 导入后初步统计分值 has to follow.
    const int k = FXMap.Count();
    // Field positions are looked up once for all rows; a map entry whose field is not in the table
    // gets -1 and its cells are skipped.
    std::vector<int> targets;
    for (TStudentFieldInfo* f : FXMap.Fields)
        targets.push_back(FieldIndexOf(f));
    const TStudentFieldInfos& infos = FInst->StudentFieldInfos();
    const int sn1Field = FieldIndexOf(infos.SN1Item);
    const int bwkField = FieldIndexOf(infos.BWKItem);
    const int wantBanField = FieldIndexOf(infos.WantBanItem);
    const bool markForced = !FXMap.WantBanColumn.isEmpty() && FXMap.BWKColumn.isEmpty();

    // Row 0 holds the titles, so students start at row 1.
    for (int r = 1; r < sheetData.RowCount; ++r) {
        if (sheetData.IsRowEmpty(r, k))
            break; // rows after the first empty one are not imported
        QStringList cells;
        for (int c = 0; c < k; ++c)
            cells.append(TrimCell(sheetData.Cell(r, c)));
        AppendRow();
        // The serial number is the sheet row: the first student gets 1. It is written before the
        // mapped cells, so a column mapped to this same field would overwrite it.
        if (sn1Field >= 0)
            SetCurrentText(sn1Field, QString::number(r));
        for (int c = 0; c < k; ++c)
            if (targets[static_cast<size_t>(c)] >= 0)
                SetCurrentText(targets[static_cast<size_t>(c)], cells[c]);
        // A preset class without a marker column means the student is bound to it.
        if (markForced && bwkField >= 0 && wantBanField >= 0 && !CurrentText(wantBanField).isEmpty())
            SetCurrentText(bwkField, BWKToString(bwkForced));
        ProgressStep(progress);
    }
    // Appending left the last row current; go back to the first.
    if (!FRows.isEmpty())
        FRow = 0;
}

void TXMTable::AppendRow()
{
    // The new row gets an empty cell for each field, which makes every position below FieldCount
    // valid. BuildFields must therefore have run before.
    FRows.append(QStringList(QList<QString>(FieldCount())));
    FRow = static_cast<int>(FRows.size()) - 1;
}

void TXMTable::SetCurrentRow(int row)
{
    // The row is stored unchecked. An index outside the table makes later reads return an empty
    // text and later writes do nothing.
    FRow = row;
}

QString TXMTable::Text(int row, int field) const
{
    if (row < 0 || row >= FRows.size() || field < 0 || field >= FieldCount())
        return QString();
    return FRows[row][field];
}

void TXMTable::SetText(int row, int field, const QString& text)
{
    if (row < 0 || row >= FRows.size() || field < 0 || field >= FieldCount())
        return;
    TStudentFieldInfo* info = FFields[static_cast<size_t>(field)];
    // This must come before the cell is overwritten, because the old text is needed to take the
    // old mark out of the sum.
    if (info->StudentFieldKind() == sfkMSubjectDK)
        UpdateStatistics(info->MSubject()->Index(), FRows[row][field], text);
    FRows[row][field] = text;
}

QString TXMTable::CurrentText(int field) const
{
    return Text(FRow, field);
}

void TXMTable::SetCurrentText(int field, const QString& text)
{
    // Unlike SetText, this leaves sums and counts alone: the import fills cells before there are
    // statistics, and a caller changing a mark this way has to update them itself.
    if (FRow >= 0 && FRow < FRows.size() && field >= 0 && field < FieldCount())
        FRows[FRow][field] = text;
}

QString TXMTable::SN1AsString() const
{
    return CurrentText(FieldIndexOf(FInst->StudentFieldInfos().SN1Item));
}

QString TXMTable::XingmingAsString() const
{
    return CurrentText(FieldIndexOf(FInst->StudentFieldInfos().XingmingItem));
}

QString TXMTable::XingmingYinAsString() const
{
    return CurrentText(FieldIndexOf(FInst->StudentFieldInfos().XingmingYinItem));
}

void TXMTable::SetXingmingYinAsString(const QString& text)
{
    SetCurrentText(FieldIndexOf(FInst->StudentFieldInfos().XingmingYinItem), text);
}

QString TXMTable::BWKAsString() const
{
    return CurrentText(FieldIndexOf(FInst->StudentFieldInfos().BWKItem));
}

QString TXMTable::WantBanAsString() const
{
    return CurrentText(FieldIndexOf(FInst->StudentFieldInfos().WantBanItem));
}

int TXMTable::MarkFieldOfSubject(int mSubjectIndex) const
{
    if (mSubjectIndex < 0 || mSubjectIndex >= FInst->MSubjects().Count())
        return -1;
    const TMSubject* subject = FInst->MSubjects()[mSubjectIndex];
    // Mark fields of either kind are accepted, and the first one that belongs to the subject is
    // taken.
    for (size_t i = 0; i < FFields.size(); ++i) {
        const TStudentFieldKind k = FFields[i]->StudentFieldKind();
        if ((k == sfkMSubjectDK || k == sfkMSubjectXK) && FFields[i]->MSubject() == subject)
            return static_cast<int>(i);
    }
    return -1;
}

QString TXMTable::MSubjectDKMarkAsString(int mSubjectIndex) const
{
    return CurrentText(MarkFieldOfSubject(mSubjectIndex));
}

QString TXMTable::DivisionItemAsString(int dSubjectIndex) const
{
    if (dSubjectIndex < 0 || dSubjectIndex >= FInst->DSubjects().Count())
        return QString();
    const TDSubject* subject = FInst->DSubjects()[dSubjectIndex];
    // The field is found through its subject, since positions in the task's subject list and in
    // the table's fields need not agree.
    for (size_t i = 0; i < FFields.size(); ++i)
        if (FFields[i]->DSubject() == subject)
            return CurrentText(static_cast<int>(i));
    return QString();
}

QString TXMTable::NoteAsString(int noteIndex) const
{
    if (noteIndex < 0 || noteIndex >= FInst->Notes().Count())
        return QString();
    const TNote* note = FInst->Notes()[noteIndex];
    for (size_t i = 0; i < FFields.size(); ++i)
        if (FFields[i]->Note() == note)
            return CurrentText(static_cast<int>(i));
    return QString();
}

// Average and both lines are stored results, so this has to run after every change to the sum, the
// count or the warning setting.
void TXMTable::UpdateLines(TXMTableMSubject& s) const
{
    // A subject without any numeric mark gets an average of 0 rather than a division by zero.
    s.AVG = s.ValidCount > 0 ? s.SUM / s.ValidCount : 0.0;
    s.LowLine = FWarning.LowLine(s.AVG);
    s.HighLine = FWarning.HighLine(s.AVG);
}

void TXMTable::SetMarkWarningSetting(const TXingmingMarkWarningSetting& setting)
{
    FWarning = setting;
    // The sums stay valid under a new setting; only the lines derived from them are computed
    // again.
    for (TXMTableMSubject& s : FMSubjecs)
        UpdateLines(s);
}

void TXMTable::导入后初步统计分值()
{
    // Zeroing first lets this run repeatedly without counting a mark twice. A cell that does not
    // parse adds to neither sum nor count: 80, an unreadable text and 90 give a sum of 170, a
    // count of 2 and an average of 85.
    BuildMSubjects();
    for (int r = 0; r < RowCount(); ++r) {
        for (size_t i = 0; i < FMSubjecs.size(); ++i) {
            double x;
            if (TryParseMark(Text(r, MarkFieldOfSubject(static_cast<int>(i))), x)) {
                FMSubjecs[i].SUM += x;
                FMSubjecs[i].ValidCount += 1;
            }
        }
    }
    for (TXMTableMSubject& s : FMSubjecs)
        UpdateLines(s);
}

void TXMTable::UpdateStatistics(int mSubjectIndex, const QString& oldText, const QString& newText)
{
    // Before the statistics are built the list is empty, so edits made until then change nothing
    // here.
    if (mSubjectIndex < 0 || static_cast<size_t>(mSubjectIndex) >= FMSubjecs.size())
        return;
    TXMTableMSubject& s = FMSubjecs[static_cast<size_t>(mSubjectIndex)];
    double oldValue = 0, newValue = 0;
    const bool a = TryParseMark(oldText, oldValue);
    const bool b = TryParseMark(newText, newValue);
    // The four cases are a mark added, removed, replaced, or no number before or after. With 80
    // and 90 stored, changing 80 to 100 moves the sum from 170 to 190 and the average from 85 to
    // 95, the count staying 2.
    if (!a && b) {
        s.SUM += newValue;
        s.ValidCount += 1;
    } else if (a && !b) {
        s.SUM -= oldValue;
        s.ValidCount -= 1;
    } else if (a && b) {
        s.SUM = s.SUM - oldValue + newValue;
    } else {
        return;
    }
    UpdateLines(s);
}

void TXMTable::DoOnMSubjectDKDataUpdate(int mSubjectIndex, const QString& newText)
{
    // Call this while the current row still holds the old text, which is read here as the value to
    // remove. The new text must then be stored with SetCurrentText, as SetText would apply the
    // same difference again.
    UpdateStatistics(mSubjectIndex, MSubjectDKMarkAsString(mSubjectIndex), newText);
}

TXMFieldCRET TXMTable::CheckMSubjectDKAt(int row, int mSubjectIndex) const
{
    // An empty cell is no error, a text that is not a mark is one, and only a readable mark is
    // compared with the subject's lines. Without statistics there are no lines, so a readable mark
    // passes.
    const QString text = Text(row, MarkFieldOfSubject(mSubjectIndex));
    if (text.isEmpty())
        return rkOK;
    double x;
    if (!TryParseMark(text, x))
        return rkError;
    if (mSubjectIndex < 0 || static_cast<size_t>(mSubjectIndex) >= FMSubjecs.size())
        return rkOK;
    const TXMTableMSubject& s = FMSubjecs[static_cast<size_t>(mSubjectIndex)];
    return FWarning.IsMarkInRange(x, s.LowLine, s.HighLine) ? rkOK : rkWarning;
}
