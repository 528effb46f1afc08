/*
 * Proposes how each worksheet column is to be imported and checks the column table before the
 * import. MapImportColumns gives one entry per title in the same order, using the rule book. An
 * entry keeps its kind as text, and Kind() reads it back whenever a check needs it. The checks
 * only read the table and report through RefuseWithHint; CheckImportColumns chains them.
 */
#include "core/import/importcolumns.h"

#include "core/common/messagesink.h"
#include "core/import/fnmrule.h"
#include "core/import/fnmrulebook.h"
#include "core/import/marktext.h"

#include <QSet>

namespace {

// A column without a valid kind counts as not fixed, so its name is still checked.
bool IsFixedName(const TImportColumn& c)
{
    const std::optional<TStudentFieldKind> k = c.Kind();
    return k && IsXBWBKind(*k);
}

bool IsMarkKind(std::optional<TStudentFieldKind> k)
{
    return k && (*k == sfkMSubjectDK || *k == sfkMSubjectXK);
}

int CountKind(const QList<TImportColumn>& columns, TStudentFieldKind kind)
{
    int n = 0;
    // An empty optional never equals a kind, so columns without one are not counted.
    for (const TImportColumn& c : columns)
        if (c.Kind() == kind)
            ++n;
    return n;
}

} // namespace

std::optional<TStudentFieldKind> TImportColumn::Kind() const
{
    TStudentFieldKind kind = sfkNote;
    if (StudentFieldKindAsString.isEmpty() || !TryStringToStudentFieldKind(StudentFieldKindAsString, kind))
        return std::nullopt;
    return kind;
}

// Titles that differ only after the 20th character become equal here; if both serve as field
// names, CheckImportColumns3 refuses them.
void TImportColumn::Set(const QString& title, const QString& kindText, const QString& name)
{
    XLSColumnName = title.left(20);
    StudentFieldKindAsString = kindText.left(10);
    StudentFieldName = name.left(20);
}

QList<TImportColumn> MapImportColumns(const QStringList& titles, const TFNMRuleBook& rules)
{
    QList<TImportColumn> columns;
    for (const QString& title : titles) {
        TStudentFieldKind kind = sfkNote;
        QString name;
        TImportColumn c;
        // The rule book returns an empty name for fixed-name kinds, so the kind's text takes its
        // place.
        if (rules.TryGetMappingResult(title, kind, name))
            c.Set(title, StudentFieldKindToString(kind),
                  IsXBWBKind(kind) ? StudentFieldKindToString(kind) : name);
        else
            c.Set(title, StudentFieldKindToString(sfkNote), title);
        columns.append(c);
    }
    return columns;
}

bool CheckImportColumns1(const QList<TImportColumn>& columns, bool showMessage, QString* message)
{
    for (const TImportColumn& c : columns)
        if (!c.Kind())
            return RefuseWithHint(QStringLiteral("请确定所有导入的字段类型！"), showMessage, message);
    return true;
}

bool CheckImportColumns2(const QList<TImportColumn>& columns, bool showMessage, QString* message)
{
    // A name made only of ASCII spaces counts as empty. Fixed-name columns are skipped, since
    // their kind names them.
    for (const TImportColumn& c : columns)
        if (!IsFixedName(c) && RemoveAsciiSpaces(c.StudentFieldName).isEmpty())
            return RefuseWithHint(QStringLiteral("请确定所有导入字段正确命名！"), showMessage, message);
    return true;
}

bool CheckImportColumns3(const QList<TImportColumn>& columns, bool showMessage, QString* message)
{
    QSet<QString> seen;
    for (const TImportColumn& c : columns) {
        if (IsFixedName(c))
            continue;
        // Names are compared without spaces but with case, so "语 文" and "语文" clash while "A" and
        // "a" do not. Two 姓名 columns pass here and are stopped by CheckImportColumns5.
        const QString name = RemoveAsciiSpaces(c.StudentFieldName);
        if (seen.contains(name))
            return RefuseWithHint(QStringLiteral("请确定字段不重名！"), showMessage, message);
        seen.insert(name);
    }
    return true;
}

bool CheckImportColumns4(const QList<TImportColumn>& columns, bool showMessage, QString* message)
{
    // Any name containing the word is refused, "考试序号" as well as "序号".
    for (const TImportColumn& c : columns)
        if (c.StudentFieldName.contains(QStringLiteral("序号")))
            return RefuseWithHint(QStringLiteral("序号由系统根据行号自动生成，导入列禁止命名为“序号”！"),
                                  showMessage, message);
    return true;
}

bool CheckImportColumns5(const QList<TImportColumn>& columns, bool showMessage, QString* message)
{
    // Exactly one 姓名 column is required: none and two are refused with the same text.
    if (CountKind(columns, sfkXingming) != 1)
        return RefuseWithHint(QStringLiteral("请确定姓名字段！"), showMessage, message);
    return true;
}

bool CheckImportColumns6(const QList<TImportColumn>& columns, bool showMessage, QString* message)
{
    // The rule runs one way only: 预设班级 may be imported without 预设标识.
    if (CountKind(columns, sfkBWK) > 0 && CountKind(columns, sfkWantBan) == 0)
        return RefuseWithHint(QStringLiteral("导入\"预设标识\"时必须同时导入\"预设班级\"！"), showMessage,
                              message);
    return true;
}

bool CheckImportColumns7(const QList<TImportColumn>& columns, bool showMessage, QString* message)
{
    // Both faults are gathered before refusing, so one hint can carry two lines. A 备注 column
    // "总分排名" beside the mark columns "总分" and "语文总分" gives both. A table with no 总分 at all passes.
    bool nonMark = false;
    int marks = 0;
    for (const TImportColumn& c : columns) {
        if (!c.StudentFieldName.contains(QStringLiteral("总分")))
            continue;
        if (IsMarkKind(c.Kind()))
            ++marks;
        else
            nonMark = true;
    }
    QStringList lines;
    if (nonMark)
        lines << QStringLiteral("必须是分值字段才能指定为总分!");
    if (marks > 1)
        lines << QStringLiteral("只能有1个分值字段被指定为总分!");
    if (!lines.isEmpty())
        return RefuseWithHint(lines.join(u'\n'), showMessage, message);
    return true;
}

bool CheckImportColumns(const QList<TImportColumn>& columns, bool showMessage, QString* message)
{
    // Evaluation stops at the first failure, so at most one hint is shown and message holds that
    // check's text.
    return CheckImportColumns1(columns, showMessage, message) &&
           CheckImportColumns2(columns, showMessage, message) &&
           CheckImportColumns3(columns, showMessage, message) &&
           CheckImportColumns4(columns, showMessage, message) &&
           CheckImportColumns5(columns, showMessage, message) &&
           CheckImportColumns6(columns, showMessage, message) &&
           CheckImportColumns7(columns, showMessage, message);
}
