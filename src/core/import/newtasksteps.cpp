/*
 * Holds the steps that turn a worksheet and its column table into a filled task: checks on class
 * names, column kinds and size, creation of the fields, the row import, name readings, the total
 * subject, dispersion groups and warnings. BuildStudentFields must come before MapAndImport, which
 * pairs its result with the columns by position. TXMTable works on a current row, and the
 * functions here that move it put it back before returning. Checks return false with a text for
 * the user, while warnings come back as texts and stop nothing.
 */
#include "core/import/newtasksteps.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/balancing/tentativescheme.h"
#include "core/common/messagesink.h"
#include "core/common/progress.h"
#include "core/division/inst.h"
#include "core/division/studentfield.h"
#include "core/import/fnmrule.h"
#include "core/import/fnmrulebook.h"
#include "core/import/marktext.h"
#include "core/import/sheetdata.h"
#include "core/import/xmtable.h"
#include "core/pronunciation/handict.h"
#include "core/pronunciation/hwcheckret.h"
#include "core/pronunciation/ziyinmanager.h"
#include "sheetio/readlimits.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Each UTF-16 unit is tested alone, so spaces, punctuation and ideographs written as surrogate
// pairs are all refused.
bool IsBanNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
           (u >= 0x4E00 && u <= 0x9FA5);
}

} // namespace

bool CheckBanNames(const QStringList& banNames, bool showMessage, QString* message)
{
    // Characters are checked before duplicates, and duplicates before the count, so the first
    // fault in that order is the one reported. An empty list passes both loops and is refused as
    // too few classes.
    for (const QString& name : banNames) {
        bool ok = !name.isEmpty();
        for (QChar c : name)
            ok = ok && IsBanNameChar(c);
        if (!ok)
            return RefuseWithHint(QStringLiteral("班级名称只能包含中英文及数字!"), showMessage, message);
    }
    QSet<QString> seen;
    for (const QString& name : banNames) {
        // Only ASCII letters can differ in case here, so folding them all is enough.
        const QString key = name.toUpper();
        // "1a" and "1A" share the key "1A" and count as the same class.
        if (seen.contains(key))
            return RefuseWithHint(QStringLiteral("班级名称不得重复!"), showMessage, message);
        seen.insert(key);
    }
    if (banNames.size() < 2)
        return RefuseWithHint(QStringLiteral("班级数过少!"), showMessage, message);
    return true;
}

bool CheckImportColumnKinds(const QList<TImportColumn>& columns, QString* message)
{
    for (const TImportColumn& c : columns) {
        const std::optional<TStudentFieldKind> k = c.Kind();
        // BuildStudentFields creates these three fields whatever the columns are, so no column may
        // claim them. A column without a valid kind passes here; CheckImportColumns1 is the check
        // that refuses it.
        if (k && (*k == sfkSN1 || *k == sfkSettledBan || *k == sfkXingmingYin)) {
            if (message)
                *message = QStringLiteral("列“%1”不能导入为“%2”字段，该字段由系统生成！")
                               .arg(c.XLSColumnName, StudentFieldKindToString(*k));
            return false;
        }
    }
    return true;
}

// The result has one entry per column in column order, so entry i belongs to columns[i]. The
// fields added for the system are not in it.
std::vector<TStudentFieldInfo*> BuildStudentFields(TInst& inst, const QList<TImportColumn>& columns)
{
    TStudentFieldInfos& infos = inst.StudentFieldInfos();
    infos.AddItem(sfkSN1);
    std::vector<TStudentFieldInfo*> fields;
    for (const TImportColumn& c : columns) {
        // A missing or unreadable kind falls back to 备注.
        const TStudentFieldKind kind = c.Kind().value_or(sfkNote);
        switch (kind) {
        case sfkMSubjectDK:
        case sfkMSubjectXK:
            // Both mark kinds become sfkMSubjectDK fields, so the column's marks are read from the
            // sheet like any other. SetUpTotalSubject is where a sfkMSubjectXK field is made.
            fields.push_back(infos.AddItem(sfkMSubjectDK, inst.MSubjects().NewItem(c.StudentFieldName)));
            break;
        case sfkDSubject:
            fields.push_back(infos.AddItem(sfkDSubject, inst.DSubjects().NewItem(c.StudentFieldName)));
            break;
        case sfkNote:
            fields.push_back(infos.AddItem(sfkNote, inst.Notes().NewItem(c.StudentFieldName)));
            break;
        default:
            fields.push_back(infos.AddItem(kind));
            break;
        }
    }
    // Positions are computed anew for each insert, because every insert shifts the items behind
    // it. Without the anchor item the new field goes to the end.
    const auto after = [&](const TStudentFieldInfo* item) {
        return item ? item->Index() + 1 : infos.Count();
    };
    // The order of these inserts sets the field order. sfkBWK, when missing, is also placed right
    // after 姓名, and so ends up between 姓名 and the sfkXingmingYin field inserted here.
    infos.InsertItem(after(infos.XingmingItem), sfkXingmingYin);
    if (!infos.GetSpecialKindFieldInfo(sfkBWK))
        infos.InsertItem(after(infos.XingmingItem), sfkBWK);
    if (!infos.GetSpecialKindFieldInfo(sfkWantBan))
        infos.InsertItem(after(infos.BWKItem), sfkWantBan);
    infos.InsertItem(after(infos.WantBanItem), sfkSettledBan);
    return fields;
}

// fields must hold at least one entry per column, in column order, as BuildStudentFields returns
// them; it is indexed without a check.
void MapAndImport(TXMTable& table, const QList<TImportColumn>& columns,
                  const std::vector<TStudentFieldInfo*>& fields, const TSheetData& sheetData,
                  TProgress* progress)
{
    // Emptied first, so that mappings from an earlier import do not remain beside the new ones.
    table.XMap().ClearItems();
    for (qsizetype i = 0; i < columns.size(); ++i)
        table.XMap().AddItem(columns[i].XLSColumnName, fields[static_cast<size_t>(i)]);
    table.BuildFields();
    table.BuildMSubjects();
    table.ImportFromXLS(sheetData, progress);
}

// Gives one row its default reading and, when candidates is given, records the possible readings
// under the student's 序号. A row out of range is ignored.
void PrepareXingmingYinOfRow(TXMTable& table, int row, const T字音Manager& manager, const THanDict* dict,
                             QHash<int, QStringList>* candidates)
{
    if (row < 0 || row >= table.RowCount())
        return;
    const int current = table.CurrentRow();
    table.SetCurrentRow(row);
    const QString name = table.XingmingAsString();
    if (candidates) {
        // One character unknown to the manager is enough to leave the list empty. The empty list
        // is still stored, so each prepared row has a key.
        bool allKnown = true;
        ForEachHC(name, [&](char32_t hc) { allKnown = allKnown && manager.Contains(hc); });
        QStringList yins;
        if (allKnown && dict)
            dict->GetYinsOfHW(name, yins);
        candidates->insert(table.SN1(), yins);
    }
    // Writes to the current row, so it must come before the old row is restored.
    table.SetXingmingYinAsString(manager.Get姓名默认读音(name));
    table.SetCurrentRow(current);
}

void PrepareXingmingYins(TXMTable& table, const T字音Manager& manager, const THanDict* dict,
                         QHash<int, QStringList>* candidates, TProgress* progress)
{
    for (int r = 0; r < table.RowCount(); ++r) {
        PrepareXingmingYinOfRow(table, r, manager, dict, candidates);
        ProgressStep(progress);
    }
}

// Returns the total subject, or nullptr when there is none and none is to be made; in that case
// inst is left unchanged.
TMSubject* SetUpTotalSubject(TInst& inst, bool autoZK)
{
    TStudentFieldInfos& infos = inst.StudentFieldInfos();
    TStudentFieldInfo* total = nullptr;
    // An existing total field is taken whatever autoZK says. A new one is made only when autoZK is
    // set and there are at least two mark subjects, since a total of one would merely repeat it.
    if (!infos.TryGet总分FieldInfo(total) && inst.MSubjects().Count() > 1 && autoZK) {
        TXKCalcTerms terms;
        // The terms are collected before NewItem adds 总分, so the total is not a term of itself.
        // Every subject enters with 1.0: three subjects give three equal terms.
        for (int i = 0; i < inst.MSubjects().Count(); ++i)
            terms.push_back(TXKMSubjectCalcTerm{inst.MSubjects()[i], 1.0});
        const int at = infos.Get最前MSubject的位置();
        TMSubject* subject = inst.MSubjects().NewItem(QStringLiteral("总分"), terms);
        total = infos.InsertItem(at, sfkMSubjectXK, subject);
    }
    if (!total)
        return nullptr;
    inst._总分FieldInfo = total;
    inst.SetNeoZKMSubject(total->MSubject());
    return inst.neoZKMSubject();
}

void GenerateTotalMexparas(TInst& inst, bool high, bool low)
{
    // SetUpTotalSubject sets this subject, so it has to run first; without a total subject nothing
    // is generated.
    if (!inst.neoZKMSubject())
        return;
    if (high)
        GenerateMexparasOfSide(inst, inst.neoZKMSubject(), meH);
    if (low)
        GenerateMexparasOfSide(inst, inst.neoZKMSubject(), meL);
}

// Sequence numbers run from 1 to studentCount, and group numbers in the texts start at 1 too. No
// groups at all is valid.
bool CheckDispersionGroups(const QList<QList<int>>& groups, int studentCount, QString* message)
{
    for (qsizetype g = 0; g < groups.size(); ++g) {
        QSet<int> distinct;
        for (int sn1 : groups[g]) {
            if (sn1 < 1 || sn1 > studentCount) {
                if (message)
                    *message = QStringLiteral("分散组第%1组：序号%2不存在！").arg(g + 1).arg(sn1);
                return false;
            }
            distinct.insert(sn1);
        }
        // Repeats count once, so the group 3, 3 has a single student and is refused.
        if (distinct.size() < 2) {
            if (message)
                *message = QStringLiteral("分散组第%1组：至少需要2名不同的学生！").arg(g + 1);
            return false;
        }
    }
    return true;
}

bool AddDispersionGroups(TInst& inst, const QList<QList<int>>& groups, QString* message)
{
    // All groups are checked before the first is added, so a fault in the last one leaves no
    // earlier ones behind.
    if (!CheckDispersionGroups(groups, static_cast<int>(inst.Students().size()), message))
        return false;
    for (const QList<int>& group : groups) {
        TSanInfo info;
        for (int sn1 : group) {
            TStudent* s = inst.Students()[static_cast<size_t>(sn1 - 1)];
            // Repeats are dropped here: 3, 5, 3 adds students 3 and 5. The check counted distinct
            // students, so at least two remain.
            if (std::find(info.begin(), info.end(), s) == info.end())
                info.Add(s);
        }
        inst.Sans().Add(info);
    }
    return true;
}

void AddSameSoundSans(TInst& inst, THanDict& dict)
{
    // Both lists run parallel to Students(), so the indexes in the returned groups are 0-based
    // positions there, unlike the 1-based numbers in AddDispersionGroups. The students' readings
    // must be set beforehand.
    QStringList names, readings;
    for (const TStudent* s : inst.Students()) {
        names.append(s->Xingming());
        readings.append(s->XingmingYin());
    }
    for (const QList<int>& group : AutoGenSanInfosOfXingmingYin(names, readings, dict)) {
        TSanInfo info(TSanOrigin::SameSound);
        for (int index : group)
            info.Add(inst.Students()[static_cast<size_t>(index)]);
        inst.Sans().Add(info);
    }
}

QString AutoTaskBrief(const QString& fileName, const QString& sheetName)
{
    // Only the last suffix is cut: "高一.名单.xlsx" with sheet "Sheet1" gives "高一.名单.Sheet1". A file
    // named just ".xlsx" leaves an empty base, and the sheet name stands alone.
    QString brief = QFileInfo(fileName).completeBaseName();
    if (brief.isEmpty())
        return sheetName;
    if (!sheetName.isEmpty())
        brief += QLatin1Char('.') + sheetName;
    return brief;
}

bool CheckImportSize(const TSheetData& sheetData, int columnCount, QString* message)
{
    // 序号, 读音, 预设标识 and 预设班级 may come on top of the mapped columns.
    const std::int64_t fields = static_cast<std::int64_t>(columnCount) + 4;
    std::int64_t rows = 0;
    // Row 0 holds the titles. Counting stops at the first row that is empty within the given
    // columns, so rows below a gap do not count.
    for (int r = 1; r < sheetData.RowCount && !sheetData.IsRowEmpty(r, columnCount); ++r)
        ++rows;
    // The product is 64-bit, so a huge sheet cannot overflow it. With 10 columns and 500 rows it
    // is 500 × 14 = 7000, while the message below names the 10 columns only.
    if (rows * fields <= sheetio::kMaxCellSlots)
        return true;
    if (message)
        *message = QStringLiteral(
                       "名单过大：%1行×%2列超出了可导入的范围（至多%3个单元格），请删去多余的行或列后再导入")
                       .arg(rows)
                       .arg(columnCount)
                       .arg(sheetio::kMaxCellSlots);
    return false;
}

// Meant for a sheet whose first row has no 姓名 column: the first text states that as fact, and it
// is not checked here. An empty result means that the first row does look like a title row.
QString TitleRowHint(const TSheetData& sheetData, const TFNMRuleBook& rules)
{
    const auto mapsTo = [&rules](const QString& title, bool nameOnly) {
        TStudentFieldKind kind = sfkNote;
        QString name;
        return !title.isEmpty() && rules.TryGetMappingResult(title, kind, name) &&
               (!nameOnly || kind == sfkXingming);
    };
    // A heading ("2024级新生名单") above the list pushes the titles down by a few rows.
    constexpr int kRowsSearched = 20;
    constexpr qsizetype kCellsSearched = 200;
    const int rows = std::min(sheetData.RowCount, kRowsSearched);
    // Starts at the second row and covers at most sheet rows 2 to 20. The first cell that a rule
    // maps to 姓名 decides, and r + 1 turns the index into the sheet's row number.
    for (int r = 1; r < rows; ++r) {
        const QStringList& cells = sheetData.CellAArray[r];
        for (qsizetype c = 0; c < std::min(cells.size(), kCellsSearched); ++c) {
            if (mapsTo(TrimCell(cells[c]), true))
                return QStringLiteral("工作表第1行中没有“姓名”列，第%1行看来才是列标题行：列标题必须在第1行，"
                                      "请删除其上方的行后再导入。")
                    .arg(r + 1);
        }
    }
    // One recognised title of any kind is enough to take the first row as the title row.
    for (const QString& title : sheetData.TitleRow())
        if (mapsTo(title, false))
            return QString();
    return QStringLiteral("工作表第1行中没有可识别的列标题（如“姓名”）：名单的第1行必须是列标题行。");
}

namespace {

QString MarkText(double x)
{
    // Ten significant digits are just enough to write 1e9, the largest mark, without an exponent;
    // trailing zeros are dropped, as in "88.5".
    return QString::number(x, 'g', 10);
}

QString RoundedText(double x)
{
    // Rounds to one decimal: 85.467 becomes 854.67, then 855, then "85.5".
    return QString::number(std::round(x * 10) / 10, 'g', 12);
}

} // namespace

// Goes through the mapped mark subjects one by one and through all rows for each, moving the
// table's current row as it goes. The subject statistics must already be computed, since averages
// and warning lines are read from them.
QStringList MarkRangeWarnings(TXMTable& table, bool zeroNeglect)
{
    QStringList warnings;
    const TXingmingMarkWarningSetting& setting = table.MarkWarningSetting();
    const TXMap& map = table.XMap();
    const int current = table.CurrentRow();
    for (size_t i = 0; i < map.MSubjectDKFields.size(); ++i) {
        const TStudentFieldInfo* field = map.MSubjectDKFields[i];
        const TMSubject* linked = field->MSubject();
        if (!linked)
            continue;
        const int subject = linked->Index();
        // The subject's own index selects the statistics, while i selects the column title; the
        // two need not be equal, so they must not be swapped.
        if (subject < 0 || static_cast<size_t>(subject) >= table.MSubjecs().size())
            continue;
        const TXMTableMSubject& stats = table.MSubjecs()[static_cast<size_t>(subject)];
        const QString column = map.MSubjectDKColumns.value(static_cast<qsizetype>(i));
        int more = 0;
        int listed = 0;
        for (int r = 0; r < table.RowCount(); ++r) {
            table.SetCurrentRow(r);
            if (table.CheckMSubjectDK(subject) != rkWarning)
                continue;
            // Preset to 0 because TryParseMark leaves it alone when the text is not a mark.
            double x = 0;
            TryParseMark(table.MSubjectDKMarkAsString(subject), x);
            if (x == 0 && zeroNeglect)
                continue; // a 0 counts as no mark then
            // The limit applies to each subject separately; further marks are only counted and
            // summed up in one closing line.
            if (listed >= kMaxMarkWarningsPerSubject) {
                ++more;
                continue;
            }
            ++listed;
            // A warning that is not high is worded as low, and the line quoted follows the same
            // choice.
            const bool high = setting.HighMarkWarning() && x >= stats.HighLine;
            // 序号 1 stands in sheet row 2, hence the + 1.
            warnings.append(QStringLiteral("第%1行“%2”的“%3”分值%4%5（平均分%6，%7警戒线%8）")
                                .arg(table.SN1() + 1)
                                .arg(table.XingmingAsString(), column, MarkText(x),
                                     high ? QStringLiteral("过高") : QStringLiteral("过低"),
                                     RoundedText(stats.AVG),
                                     high ? QStringLiteral("过高") : QStringLiteral("过低"),
                                     RoundedText(high ? stats.HighLine : stats.LowLine)));
        }
        if (more > 0)
            warnings.append(QStringLiteral("“%1”另有%2个分值超出常见范围").arg(column).arg(more));
    }
    table.SetCurrentRow(current);
    return warnings;
}

// Lists the reader's cell issues that touch imported data, up to a limit, and then counts the rest
// by column and kind.
QStringList CellIssueWarnings(const TSheetData& sheetData, const TXMTable& table)
{
    const TXMap& map = table.XMap();
    const int columns = map.Count();
    const int lastRow = table.RowCount(); // the imported rows are sheet rows 1..RowCount
    QStringList warnings;
    QHash<QPair<int, int>, int> counts; // (column, kind) → issues not listed
    QList<QPair<int, int>> order;       // the (column, kind) pairs in the order first met
    int listed = 0;
    for (const sheetio::CellIssue& issue : sheetData.Issues) {
        // With 5 mapped columns, rows below the titles accept columns 0 to 4, while the title row
        // also accepts column 5. A negative column passes and is worded below without a column
        // name.
        if (issue.Row > lastRow || issue.Col >= columns + (issue.Row == 0 ? 1 : 0))
            continue;
        const bool formula = issue.Kind == sheetio::CellIssueKind::FormulaWithoutResult;
        const QPair<int, int> key(issue.Col, formula ? 1 : 0);
        // Must come before counts[key], which inserts the key and would make this test find it
        // every time. The separate list is needed because QHash keeps no order.
        if (!counts.contains(key))
            order.append(key);
        int& unlisted = counts[key];
        // Here the limit covers the whole list, not each column as in MarkRangeWarnings.
        if (listed >= kMaxMarkWarningsPerSubject) {
            ++unlisted; // a roster of formulas would fill a screen: the rest are counted by column
            continue;
        }
        ++listed;
        const QString fix = QStringLiteral("，请在Excel中打开并保存后再导入");
        if (issue.Col < 0) {
            warnings.append(QStringLiteral("第%1行有无法读取的单元格").arg(issue.Row + 1) + fix);
        } else if (issue.Row == 0) {
            warnings.append(
                QStringLiteral("第1行第%1列的列标题%2")
                    .arg(issue.Col + 1)
                    .arg(formula ? QStringLiteral("是没有计算结果的公式") : QStringLiteral("无法读取")) +
                fix);
        } else {
            warnings.append(
                QStringLiteral("第%1行“%2”%3")
                    .arg(issue.Row + 1)
                    .arg(map.Columns.value(issue.Col), formula ? QStringLiteral("是没有计算结果的公式")
                                                               : QStringLiteral("的单元格无法读取")) +
                fix);
        }
    }
    for (const QPair<int, int>& key : std::as_const(order)) {
        const int more = counts.value(key);
        // Pairs whose issues were all listed above have a count of 0 and get no closing line.
        if (more <= 0)
            continue;
        const QString where = key.first < 0 ? QStringLiteral("名单中")
                                            : QStringLiteral("“%1”").arg(map.Columns.value(key.first));
        warnings.append(
            QStringLiteral("%1另有%2个单元格%3")
                .arg(where)
                .arg(more)
                .arg(key.second ? QStringLiteral("是没有计算结果的公式") : QStringLiteral("无法读取")));
    }
    return warnings;
}

QStringList EmptyMarkColumnWarnings(const TXMTable& table)
{
    QStringList warnings;
    const TXMap& map = table.XMap();
    // Without rows no column can hold a mark, so warning about each one would tell the user
    // nothing.
    if (table.RowCount() == 0)
        return warnings;
    for (size_t i = 0; i < map.MSubjectDKFields.size(); ++i) {
        const TMSubject* subject = map.MSubjectDKFields[i]->MSubject();
        if (!subject || subject->Index() < 0 ||
            static_cast<size_t>(subject->Index()) >= table.MSubjecs().size())
            continue;
        // ValidCount comes from the table's statistics, so they must be up to date when this is
        // called.
        if (table.MSubjecs()[static_cast<size_t>(subject->Index())].ValidCount == 0)
            warnings.append(QStringLiteral("“%1”列没有任何分数")
                                .arg(map.MSubjectDKColumns.value(static_cast<qsizetype>(i))));
    }
    return warnings;
}

bool CheckCellTextLengths(const TXMTable& table, QString* message)
{
    const TXMap& map = table.XMap();
    std::vector<int> fields;
    // Field indexes are looked up once for each mapped column and kept in map order, so fields[c]
    // and map.Columns[c] belong together below.
    for (TStudentFieldInfo* f : map.Fields)
        fields.push_back(table.FieldIndexOf(f));
    const int sn1Field = table.FieldIndexOf(table.Inst()->StudentFieldInfos().SN1Item);
    for (int r = 0; r < table.RowCount(); ++r) {
        for (size_t c = 0; c < fields.size(); ++c) {
            // A text of exactly kMaxCellTextLength characters passes. The first longer one ends
            // the check, so message names a single cell.
            if (table.Text(r, fields[c]).size() <= kMaxCellTextLength)
                continue;
            // The row number comes from the student's 序号 and not from r, so it names the right
            // sheet row even if the table's rows stand in another order.
            const int sheetRow = table.Text(r, sn1Field).toInt() + 1; // 序号 1 is the sheet's row 2
            if (message)
                *message = QStringLiteral("第%1行“%2”超过%3个字符")
                               .arg(sheetRow)
                               .arg(map.Columns.value(static_cast<qsizetype>(c)))
                               .arg(kMaxCellTextLength);
            return false;
        }
    }
    return true;
}

QString ClassCountWarning(int classCount, int studentCount)
{
    // Equal numbers give no warning, as there is a student for each class; 30 classes for 25
    // students do.
    if (classCount <= studentCount)
        return QString();
    return QStringLiteral("班级数（%1）多于学生数（%2），将有班级分不到学生")
        .arg(classCount)
        .arg(studentCount);
}
