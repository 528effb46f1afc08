/*
 * Turns a division result, given either as JSON report bytes or as an opened workbook, into one
 * TPublishedResult. Both readers check structure first, then copy field by field, and stop at the
 * first thing they cannot accept by returning through Refuse. The lists in p are appended to and
 * never cleared, so p should be fresh for each call, and after a false return it may be partly
 * filled. Names and Classes grow together, so one index names the same student in both.
 */
#include "core/results/publishedresult.h"

#include "sheetio/workbook.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <limits>

namespace {

// Always gives false, so that a reader can set the message and fail in a single return statement.
// A null error pointer just drops the text.
bool Refuse(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// A 序号 as a report or a sheet records it: a whole number from 1 up; 0 when it is none.
int SN1Of(const QJsonValue& v)
{
    // The range is tested before the cast because converting a double outside int's range is
    // undefined. 3.0 gives 3, while 2.5, 0, text and a missing value give 0.
    const double d = v.toDouble(-1);
    return v.isDouble() && d >= 1 && d <= std::numeric_limits<int>::max() && d == static_cast<int>(d)
               ? static_cast<int>(d)
               : 0;
}

} // namespace

std::optional<std::uint64_t> PublishedSeedOf(const QString& text)
{
    // Only the leading digits are taken, so "7 （时钟）" gives 7 and "-3" matches nothing.
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    // ok stays false without a match and turns false when the digits exceed 64 bits, so both cases
    // end as nullopt.
    bool ok = false;
    const std::uint64_t v = m.hasMatch() ? m.captured(1).toULongLong(&ok) : 0;
    return ok ? std::optional<std::uint64_t>(v) : std::nullopt;
}

bool ReadPublishedReport(const QByteArray& bytes, const QString& shown, TPublishedResult& p, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    // An array at the top level is valid JSON but no report, so the two messages are told apart by
    // the parser's own error code.
    if (!doc.isObject())
        return Refuse(error, parseError.error == QJsonParseError::NoError
                                 ? QStringLiteral("报告“%1”不是分班报告：内容不是一个JSON对象").arg(shown)
                                 : QStringLiteral("报告“%1”不是分班报告：第%2个字符处JSON格式有误")
                                       .arg(shown)
                                       .arg(parseError.offset + 1));
    const QJsonObject o = doc.object();
    auto wrongType = [&](const QString& key) {
        return Refuse(error,
                      QStringLiteral("报告“%1”中的“%2”类型不对，这不是本程序写出的分班报告").arg(shown, key));
    };
    // A key the report need not hold may be absent; when present it has the type the program writes.
    auto typed = [&](const QString& key, QJsonValue::Type type) {
        const QJsonValue v = o.value(key);
        return v.isUndefined() || v.type() == type;
    };
    const QString kSeed = QStringLiteral("seed"), kDigest = QStringLiteral("inputDigest"),
                  kSettings = QStringLiteral("settings"), kClasses = QStringLiteral("classes"),
                  kStudents = QStringLiteral("students"), kAfter = QStringLiteral("afterDivision");
    // Types are checked before anything is read, because toString, toObject and toArray quietly
    // give empty values for a wrong type.
    for (const auto& [key, type] : {std::pair{kSeed, QJsonValue::String},
                                    {kDigest, QJsonValue::String},
                                    {kSettings, QJsonValue::Object},
                                    {kClasses, QJsonValue::Array},
                                    {kStudents, QJsonValue::Array},
                                    {kAfter, QJsonValue::Array}})
        if (!typed(key, type))
            return wrongType(key);
    p.Seed = PublishedSeedOf(o.value(kSeed).toString());
    // A missing seed is accepted and leaves Seed empty; a seed that is present but unreadable is
    // refused.
    if (!p.Seed && o.contains(kSeed))
        return Refuse(error, QStringLiteral("报告“%1”中的随机种子“%2”不是非负整数")
                                 .arg(shown, o.value(kSeed).toString().left(40)));
    p.Digest = o.value(kDigest).toString();
    if (o.contains(kSettings)) {
        // why receives the reason from FromJson and is put behind the report's name in the
        // message.
        QString why;
        p.Settings = TDivisionSettings::FromJson(o.value(kSettings).toObject(), &why);
        if (!p.Settings)
            return Refuse(error, QStringLiteral("报告“%1”：%2").arg(shown, why));
    }
    for (const QJsonValue& c : o.value(kClasses).toArray()) {
        if (!c.isString())
            return wrongType(kClasses);
        p.ClassNames << c.toString();
    }
    for (const QJsonValue& s : o.value(kStudents).toArray()) {
        // An unplaced student's class is null.
        const QJsonValue name = s[QStringLiteral("name")], ban = s[QStringLiteral("class")];
        // A student without a class key gives Undefined, which is neither string nor null, and is
        // refused; a null class is stored as an empty string.
        if (!s.isObject() || !name.isString() || !(ban.isString() || ban.isNull()))
            return wrongType(kStudents);
        p.Names << name.toString();
        p.Classes << ban.toString();
    }
    for (const QJsonValue& c : o.value(kAfter).toArray()) {
        if (!c.isObject())
            return wrongType(kAfter);
        // Entries of another kind are passed over. A hand exchange with an unusable number is kept
        // with 0 in that place, so the count of exchanges still holds.
        if (c[QStringLiteral("kind")].toString() == QStringLiteral("手工调班"))
            p.HandExchanges.emplace_back(SN1Of(c[QStringLiteral("sn1")]),
                                         SN1Of(c[QStringLiteral("partnerSn1")]));
    }
    return true;
}

bool ReadPublishedWorkbook(const sheetio::Workbook& book, const QString& shown, TPublishedResult& p,
                           QString* error)
{
    const sheetio::Sheet* whole = nullptr;
    const sheetio::Sheet* evaluation = nullptr;
    // The first sheet of each name wins; a later one with the same name is ignored.
    for (const sheetio::Sheet& s : book.Sheets) {
        if (s.Name == QStringLiteral("全体名单") && !whole)
            whole = &s;
        else if (s.Name == QStringLiteral("分班结果评估") && !evaluation)
            evaluation = &s;
    }
    if (!whole || !evaluation)
        return Refuse(
            error, QStringLiteral("“%1”不是分班结果工作簿：缺少工作表“全体名单”或“分班结果评估”").arg(shown));
    // Classes stand in column 1 from row 3 down to "全体".
    int r = 3;
    // Reaching the end without "全体" means the class list has no known end, so the names gathered
    // so far are not accepted as complete.
    for (; r <= evaluation->LastRow() && evaluation->Cell(r, 1) != QStringLiteral("全体"); ++r)
        p.ClassNames << evaluation->Cell(r, 1);
    if (r > evaluation->LastRow())
        return Refuse(
            error,
            QStringLiteral("“%1”的工作表“分班结果评估”已被改动：找不到“全体”一行，读不出班级").arg(shown));
    // The two groups are the numbers of the exchanged students. The greedy part between them skips
    // over names, so the last "与第…号" of the line counts: "2. 手工调班：第3号…与第7号…" gives 3 and 7.
    static const QRegularExpression exchange(
        QStringLiteral("^\\d+\\.\\s*手工调班：第(\\d+)号.*与第(\\d+)号"));
    const QString seedLabel = QStringLiteral("随机种子：");
    const QString digestLabel = QStringLiteral("输入文件SHA-256：");
    // Digits too large for an int give 0, as SN1Of does for the report.
    auto sn1 = [](const QString& text) {
        bool ok = false;
        const int v = text.toInt(&ok);
        return ok ? v : 0;
    };
    // The labelled lines are searched by their beginnings over the whole sheet, so their row and
    // order do not matter; when a label occurs twice, the later line replaces the earlier value.
    for (r = 0; r <= evaluation->LastRow(); ++r) {
        const QString line = evaluation->Cell(r, 1);
        if (line.startsWith(seedLabel)) {
            // A workbook exported from a task that never recorded its seed says so.
            const QString value = line.mid(seedLabel.size());
            p.Seed = PublishedSeedOf(value);
            // "未记录" leaves Seed empty without failing; other text without leading digits is
            // refused.
            if (!p.Seed && value != QStringLiteral("未记录"))
                return Refuse(error,
                              QStringLiteral("“%1”中的随机种子“%2”不是非负整数").arg(shown, value.left(40)));
        } else if (line.startsWith(digestLabel))
            p.Digest = line.mid(digestLabel.size());
        else if (line.startsWith(DivisionSettingsLabel())) {
            QString why;
            p.Settings = TDivisionSettings::FromLine(line, &why);
            if (!p.Settings)
                return Refuse(error, QStringLiteral("“%1”：%2").arg(shown, why));
        } else if (const QRegularExpressionMatch m = exchange.match(line); m.hasMatch())
            p.HandExchanges.emplace_back(sn1(m.captured(1)), sn1(m.captured(2)));
    }
    // Row 0 is skipped. The list ends at the first row with both name and class blank, while a row
    // with only one of them blank still counts, which keeps the positions in task order.
    for (r = 1; r <= whole->LastRow(); ++r) {
        if (whole->Cell(r, 1).isEmpty() && whole->Cell(r, 0).isEmpty())
            break;
        p.Classes << whole->Cell(r, 0);
        p.Names << whole->Cell(r, 1);
    }
    return true;
}
