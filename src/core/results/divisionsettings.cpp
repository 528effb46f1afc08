/*
 * Captures the settings that shaped a division and carries them to text and back. FromInst fills
 * the struct from a task; ToLine and ToJson store it, and FromLine and FromJson parse into a fresh
 * struct that is handed out only when no check failed. CKBook and Prefs turn a struct into the
 * check book and preferences of a new task. The two stored forms have separate keys but share the
 * texts for styles and column kinds. A new setting therefore has to enter FromInst, both writers
 * and both readers together, or the forms stop agreeing.
 */
#include "core/results/divisionsettings.h"

#include "core/balancing/san.h"
#include "core/division/inst.h"
#include "core/division/studentfield.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Keys of the text line, shared by ToLine and FromLine. FromLine demands each of them, so renaming
// one makes it reject lines that carry the former key.
const QString kPVStyle = QStringLiteral("总分均衡");
const QString kPBStyle = QStringLiteral("分段依据");
const QString kXingmingYin = QStringLiteral("同音分散");
const QString kCheckValues = QStringLiteral("检查值");
const QString kCoefficients = QStringLiteral("优先系数");
const QString kOTCK = QStringLiteral("OTCK");
const QString kTripLimit = QStringLiteral("轮回上限");
const QString kThreshold = QStringLiteral("分类阈值");
const QString kZeroNeglect = QStringLiteral("忽略零分");
const QString kAutoZK = QStringLiteral("自动总分");
const QString kAutoH = QStringLiteral("自动高分段");
const QString kAutoL = QStringLiteral("自动低分段");
const QString kPolish = QStringLiteral("精细优化");
const QString kFields = QStringLiteral("字段");
const QString kHandGroups = QStringLiteral("手工分散组");

// The largest polishing budget read back: the report holds it as a JSON number, exact up to 2^53.
constexpr long long kMaxPolishBudget = 1LL << 53;

// JSON keys: ASCII, as the rest of the report.
const QString jPVStyle = QStringLiteral("pvStyle");
const QString jPBStyle = QStringLiteral("pbStyle");
const QString jXingmingYin = QStringLiteral("homonymGroups");
const QString jCheckValues = QStringLiteral("checkValues");
const QString jCoefficients = QStringLiteral("coefficients");
const QString jOTCK = QStringLiteral("otck");
const QString jTripLimit = QStringLiteral("tripLimit");
const QString jThreshold = QStringLiteral("divisionThreshold");
const QString jZeroNeglect = QStringLiteral("zeroNeglect");
const QString jAutoZK = QStringLiteral("autoTotal");
const QString jAutoH = QStringLiteral("autoHighSegments");
const QString jAutoL = QStringLiteral("autoLowSegments");
const QString jPolish = QStringLiteral("polishBudget");
const QString jFields = QStringLiteral("fields");
const QString jHandGroups = QStringLiteral("handGroups");

// The shortest digits that parse back to the same double: 0.1 becomes "0.1", and a value read from
// the line still compares equal to the one written.
QString Num(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString YesNo(bool v)
{
    return v ? QStringLiteral("是") : QStringLiteral("否");
}

// Position alone says which value is which, so the order of the array is part of the format. Six
// ones give "1/1/1/1/1/1".
QString Numbers(const std::array<double, 6>& values)
{
    QStringList parts;
    for (double v : values)
        parts << Num(v);
    return parts.join(u'/');
}

// Callers may pass a null error; the message is then dropped.
bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Six check values or coefficients: the evaluation divides by them, so each is finite and above 0.
bool ReadNumbers(const QString& text, std::array<double, 6>& values)
{
    // Empty parts are kept by split, so "1//1/1/1/1" still counts six parts and fails below, where
    // the empty one does not parse.
    const QStringList parts = text.split(u'/');
    if (parts.size() != 6)
        return false;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        values[static_cast<std::size_t>(i)] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(values[static_cast<std::size_t>(i)]) ||
            !(values[static_cast<std::size_t>(i)] > 0))
            return false;
    }
    return true;
}

// Takes only the two words YesNo writes; with any other text, value keeps what it had.
bool ReadYesNo(const QString& text, bool& value)
{
    if (text == QStringLiteral("是"))
        value = true;
    else if (text == QStringLiteral("否"))
        value = false;
    else
        return false;
    return true;
}

// Compares against PVStyleToString instead of literals, so writer and reader cannot drift apart in
// spelling.
bool ReadPVStyle(const QString& text, TPVStyle& style)
{
    if (text == PVStyleToString(pvs计数))
        style = pvs计数;
    else if (text == PVStyleToString(pvs拟值))
        style = pvs拟值;
    else
        return false;
    return true;
}

// Groups are parted by "/" and members by ",": "1,5/2,9" gives {1,5} and {2,9}. Empty text is
// valid and means no groups. On failure the groups read so far stay in the list.
bool ReadGroups(const QString& text, QList<QList<int>>& groups)
{
    groups.clear();
    if (text.isEmpty())
        return true;
    for (const QString& g : text.split(u'/')) {
        QList<int> group;
        for (const QString& part : g.split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            // A part that does not parse is appended as 0 before the test, which is harmless
            // because the whole read then fails. Numbers start at 1.
            group << part.toInt(&ok);
            if (!ok || group.last() < 1)
                return false;
        }
        // Reached for text such as "3//4", whose middle group has no members.
        if (group.isEmpty())
            return false;
        groups << group;
    }
    return true;
}

// The kinds a result records for columns: marks, categories and notes.
bool IsRecordedKind(const QString& text)
{
    // Has no value until the conversion succeeds; the order of the && operands keeps it from being
    // read before that.
    TStudentFieldKind kind;
    return TryStringToStudentFieldKind(text, kind) &&
           (kind == sfkMSubjectDK || kind == sfkDSubject || kind == sfkNote);
}

bool ReadFields(const QString& text, QList<QPair<QString, QString>>& fields)
{
    fields.clear();
    if (text.isEmpty())
        return true;
    for (const QString& f : text.split(u'、')) {
        // The last colon parts name from kind, so a column name may itself contain colons:
        // "a:b:分值" gives the name "a:b". A missing colon (-1) and an empty name (0) are both
        // refused.
        const qsizetype colon = f.lastIndexOf(u':');
        if (colon <= 0 || !IsRecordedKind(f.mid(colon + 1)))
            return false;
        fields.append({f.left(colon), f.mid(colon + 1)});
    }
    return true;
}

} // namespace

// ToLine puts this in front and FromLine requires it and cuts off its length, so both must go
// through this function.
QString DivisionSettingsLabel()
{
    return QStringLiteral("分班设置：");
}

TDivisionSettings TDivisionSettings::FromInst(const TInst& inst)
{
    TDivisionSettings s;
    const TCKBook& ck = inst.CKBook();
    const TUserPrefs& p = inst.Prefs();
    const TPC0EBook& pc = inst.PC0EBook();
    s.PVStyleZK = inst.PVStyleZK();
    s.PBStyle = inst.PBStyle();
    s.XingmingYin = inst.XingmingYinEnabled();
    // The order of these six is repeated in DefaultCheckValues and CKBook() and fixed in both
    // stored forms. A change in one place alone would silently assign a value to the wrong check.
    s.CheckValues = {ck.WishMeet.失望率,
                     ck.MSubject.Maverage.班均SD,
                     ck.MSubject.MextremeHLSides[meH].Mexpara.班积SD增一基数,
                     ck.MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数,
                     ck.DSubject.DivisionItem.班积SD增一基数,
                     ck.San.班积SD增一基数};
    s.Coefficients = {pc.WishMeet,     pc.Maverage, pc.MextremeHLSides[meH], pc.MextremeHLSides[meL],
                      pc.DivisionItem, pc.San};
    s.OTCK = p.OTCK;
    s.TripLimit = p.TripLimit();
    s.DivisionThreshold = p.DivisionThreshold;
    s.ZeroNeglect = p.ZeroNeglect;
    s.AutoZK = p.AutoZK;
    s.AutoGenHMexparas = p.AutoGenHMexparas;
    s.AutoGenLMexparas = p.AutoGenLMexparas;
    // One number stands for both preferences: 0 says polishing is off, whatever budget the
    // preferences hold. Prefs() undoes this.
    s.PolishBudget = p.PolishEnabled ? p.PolishBudget : 0;
    const TStudentFieldInfos& fields = inst.StudentFieldInfos();
    for (int i = 0; i < fields.Count(); ++i) {
        // Other kinds are left out, and both readers refuse them through IsRecordedKind, so the
        // two lists of kinds must match.
        const TStudentFieldKind kind = fields[i]->StudentFieldKind();
        // The total made by the program is no column of the roster.
        if ((kind == sfkMSubjectDK && fields[i] != inst._总分FieldInfo) || kind == sfkDSubject ||
            kind == sfkNote)
            s.Fields.append({fields[i]->Name(), StudentFieldKindToString(kind)});
    }
    for (int g = 0; g < inst.Sans().Count(); ++g) {
        const TSan* san = inst.Sans()[g];
        // Groups of any other origin are not recorded; only those made by hand go into the
        // settings.
        if (san->Origin() != TSanOrigin::Hand)
            continue;
        QList<int> members;
        for (const TStudent* st : san->Members())
            members << st->SN1();
        s.HandGroups << members;
    }
    return s;
}

// Also the initializer of CheckValues, so every default-constructed struct, including the ones the
// readers start from, takes its values from TCKBook::Defaults().
std::array<double, 6> TDivisionSettings::DefaultCheckValues()
{
    const TCKBook ck = TCKBook::Defaults();
    return {ck.WishMeet.失望率,
            ck.MSubject.Maverage.班均SD,
            ck.MSubject.MextremeHLSides[meH].Mexpara.班积SD增一基数,
            ck.MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数,
            ck.DSubject.DivisionItem.班积SD增一基数,
            ck.San.班积SD增一基数};
}

// Starts from the defaults so that the parts of the check book not recorded here keep sensible
// values, then overwrites the six recorded ones by position.
TCKBook TDivisionSettings::CKBook() const
{
    TCKBook ck = TCKBook::Defaults();
    ck.WishMeet.失望率 = CheckValues[0];
    ck.MSubject.Maverage.班均SD = CheckValues[1];
    ck.MSubject.MextremeHLSides[meH].Mexpara.班积SD增一基数 = CheckValues[2];
    ck.MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数 = CheckValues[3];
    ck.DSubject.DivisionItem.班积SD增一基数 = CheckValues[4];
    ck.San.班积SD增一基数 = CheckValues[5];
    ck.PBStyle = PBStyle;
    return ck;
}

// PVStyleZK, Coefficients, Fields and HandGroups are carried neither here nor in CKBook(); whoever
// rebuilds a task has to take them from the struct itself.
TUserPrefs TDivisionSettings::Prefs() const
{
    TUserPrefs p;
    p.PBStyle = PBStyle;
    p.XingmingYinEnabled = XingmingYin;
    p.OTCK = OTCK;
    // A limit of 0 or less switches to ExecuteBest and leaves the trip count at its default; a
    // limit of 10 clears ExecuteBest and sets the count to 10.
    p.ExecuteBest = TripLimit <= 0;
    if (TripLimit > 0)
        p.ExecuteFastTripCountUpperLimit = TripLimit;
    p.DivisionThreshold = DivisionThreshold;
    p.ZeroNeglect = ZeroNeglect;
    p.AutoZK = AutoZK;
    p.AutoGenHMexparas = AutoGenHMexparas;
    p.AutoGenLMexparas = AutoGenLMexparas;
    p.PolishEnabled = PolishBudget > 0;
    // With polishing off the budget still gets the default instead of 0, so switching polishing on
    // later starts with a usable number.
    p.PolishBudget = PolishBudget > 0 ? PolishBudget : kDefaultPolishBudget;
    return p;
}

// Separators nest: "；" between entries, the first "=" inside an entry, then "、" and ":" for
// columns or "/" and "," for numbers and groups. Columns and groups are written even when empty,
// as in "字段=", because FromLine treats an absent key as an error.
QString TDivisionSettings::ToLine() const
{
    QStringList parts;
    auto add = [&](const QString& key, const QString& value) { parts << key + u'=' + value; };
    add(kPVStyle, PVStyleToString(PVStyleZK));
    add(kPBStyle, PBStyleToString(PBStyle));
    add(kXingmingYin, YesNo(XingmingYin));
    add(kCheckValues, Numbers(CheckValues));
    add(kCoefficients, Numbers(Coefficients));
    add(kOTCK, QString::number(OTCK));
    add(kTripLimit, QString::number(TripLimit));
    add(kThreshold, Num(DivisionThreshold));
    add(kZeroNeglect, YesNo(ZeroNeglect));
    add(kAutoZK, YesNo(AutoZK));
    add(kAutoH, YesNo(AutoGenHMexparas));
    add(kAutoL, YesNo(AutoGenLMexparas));
    add(kPolish, QString::number(PolishBudget));
    QStringList fields;
    for (const auto& f : Fields)
        fields << f.first + u':' + f.second;
    add(kFields, fields.join(u'、'));
    QStringList groups;
    for (const QList<int>& g : HandGroups) {
        QStringList members;
        for (int sn1 : g)
            members << QString::number(sn1);
        groups << members.join(u',');
    }
    add(kHandGroups, groups.join(u'/'));
    return DivisionSettingsLabel() + parts.join(u'；');
}

std::optional<TDivisionSettings> TDivisionSettings::FromLine(const QString& line, QString* error)
{
    if (!line.startsWith(DivisionSettingsLabel())) {
        Fail(error, QStringLiteral("没有分班设置"));
        return std::nullopt;
    }
    QMap<QString, QString> values;
    for (const QString& part : line.mid(DivisionSettingsLabel().size()).split(u'；')) {
        // Only the first "=" parts key from value, so a column name containing "=" survives. An
        // entry without one, or with nothing before it, ends the read at once; that includes the
        // empty entry after a trailing "；".
        const qsizetype eq = part.indexOf(u'=');
        if (eq <= 0) {
            Fail(error, part.isEmpty() ? QStringLiteral("分班设置的格式不对：其中有空的一项")
                                       : QStringLiteral("分班设置中的“%1”无法识别").arg(part.left(40)));
            return std::nullopt;
        }
        // A repeated key replaces the earlier value, and unknown keys are kept here but never
        // asked for.
        values.insert(part.left(eq), part.mid(eq + 1));
    }
    TDivisionSettings s;
    bool ok = true;
    QString bad;
    // Records absence itself, since ReadFields and ReadGroups accept the empty string a missing
    // key yields and would otherwise pass it as "none". Together with check it keeps the first bad
    // key, the one named in the message.
    auto need = [&](const QString& key) -> QString {
        if (!values.contains(key) && ok) {
            ok = false;
            bad = key;
        }
        return values.value(key);
    };
    auto check = [&](bool good, const QString& key) {
        if (!good && ok) {
            ok = false;
            bad = key;
        }
    };
    bool okNumber = false;
    check(ReadPVStyle(need(kPVStyle), s.PVStyleZK), kPVStyle);
    check(TryStringToPBStyle(need(kPBStyle), s.PBStyle), kPBStyle);
    check(ReadYesNo(need(kXingmingYin), s.XingmingYin), kXingmingYin);
    check(ReadNumbers(need(kCheckValues), s.CheckValues), kCheckValues);
    check(ReadNumbers(need(kCoefficients), s.Coefficients), kCoefficients);
    s.OTCK = need(kOTCK).toInt(&okNumber);
    check(okNumber && s.OTCK >= 1, kOTCK);
    // Any int will do, because 0 and negative numbers mean no limit.
    s.TripLimit = need(kTripLimit).toInt(&okNumber);
    check(okNumber, kTripLimit);
    s.DivisionThreshold = need(kThreshold).toDouble(&okNumber);
    check(okNumber && std::isfinite(s.DivisionThreshold), kThreshold);
    check(ReadYesNo(need(kZeroNeglect), s.ZeroNeglect), kZeroNeglect);
    check(ReadYesNo(need(kAutoZK), s.AutoZK), kAutoZK);
    check(ReadYesNo(need(kAutoH), s.AutoGenHMexparas), kAutoH);
    check(ReadYesNo(need(kAutoL), s.AutoGenLMexparas), kAutoL);
    s.PolishBudget = need(kPolish).toLongLong(&okNumber);
    check(okNumber && s.PolishBudget >= 0 && s.PolishBudget <= kMaxPolishBudget, kPolish);
    check(ReadFields(need(kFields), s.Fields), kFields);
    check(ReadGroups(need(kHandGroups), s.HandGroups), kHandGroups);
    if (!ok) {
        Fail(error, QStringLiteral("分班设置中的“%1”缺少或无效").arg(bad));
        return std::nullopt;
    }
    return s;
}

QJsonObject TDivisionSettings::ToJson() const
{
    auto numbers = [](const std::array<double, 6>& values) {
        QJsonArray a;
        for (double v : values)
            a.append(v);
        return a;
    };
    QJsonObject o;
    o[jPVStyle] = PVStyleToString(PVStyleZK);
    o[jPBStyle] = PBStyleToString(PBStyle);
    o[jXingmingYin] = XingmingYin;
    o[jCheckValues] = numbers(CheckValues);
    o[jCoefficients] = numbers(Coefficients);
    o[jOTCK] = OTCK;
    o[jTripLimit] = TripLimit;
    o[jThreshold] = DivisionThreshold;
    o[jZeroNeglect] = ZeroNeglect;
    o[jAutoZK] = AutoZK;
    o[jAutoH] = AutoGenHMexparas;
    o[jAutoL] = AutoGenLMexparas;
    // Exact for budgets up to kMaxPolishBudget, the same bound both readers enforce.
    o[jPolish] = static_cast<double>(PolishBudget);
    QJsonArray fields;
    for (const auto& f : Fields)
        fields.append(QJsonObject{{QStringLiteral("name"), f.first}, {QStringLiteral("kind"), f.second}});
    o[jFields] = fields;
    QJsonArray groups;
    for (const QList<int>& g : HandGroups) {
        QJsonArray members;
        for (int sn1 : g)
            members.append(sn1);
        groups.append(members);
    }
    o[jHandGroups] = groups;
    return o;
}

// Works like FromLine: parsing goes on after a fault, bad keeps the first offending key, and the
// result is given up only at the end. The steps in between must therefore cope with missing or
// mistyped values.
std::optional<TDivisionSettings> TDivisionSettings::FromJson(const QJsonObject& o, QString* error)
{
    TDivisionSettings s;
    QString bad;
    auto key = [&](const QString& k) {
        if (!o.contains(k) && bad.isEmpty())
            bad = k;
        return o.value(k);
    };
    auto check = [&](bool good, const QString& k) {
        if (!good && bad.isEmpty())
            bad = k;
    };
    auto numbers = [&](const QString& k, std::array<double, 6>& values) {
        const QJsonArray a = key(k).toArray();
        check(a.size() == 6, k);
        // The second bound keeps an overlong array from writing past the six slots; the size check
        // above has already marked it as bad.
        for (qsizetype i = 0; i < a.size() && i < 6; ++i) {
            check(a[i].isDouble() && a[i].toDouble() > 0, k);
            values[static_cast<std::size_t>(i)] = a[i].toDouble();
        }
    };
    auto flag = [&](const QString& k, bool& value) {
        const QJsonValue v = key(k);
        check(v.isBool(), k);
        value = v.toBool();
    };
    check(ReadPVStyle(key(jPVStyle).toString(), s.PVStyleZK), jPVStyle);
    check(TryStringToPBStyle(key(jPBStyle).toString(), s.PBStyle), jPBStyle);
    flag(jXingmingYin, s.XingmingYin);
    numbers(jCheckValues, s.CheckValues);
    numbers(jCoefficients, s.Coefficients);
    // Whole numbers within their range: toInt() gives 0 for anything else.
    auto whole = [&](const QString& k, double lo, double hi) {
        const QJsonValue v = key(k);
        const double d = v.toDouble();
        const bool good = v.isDouble() && d >= lo && d <= hi && d == std::trunc(d);
        check(good, k);
        // A bad value is replaced by the lower bound because the callers cast the result, and
        // casting a double outside the integer's range is undefined. For the key of OTCK, 2.5
        // fails the check and yields 1.
        return good ? d : lo;
    };
    constexpr double kIntMax = std::numeric_limits<int>::max();
    s.OTCK = static_cast<int>(whole(jOTCK, 1, kIntMax));
    s.TripLimit = static_cast<int>(whole(jTripLimit, -kIntMax, kIntMax));
    check(key(jThreshold).isDouble(), jThreshold);
    s.DivisionThreshold = key(jThreshold).toDouble();
    flag(jZeroNeglect, s.ZeroNeglect);
    flag(jAutoZK, s.AutoZK);
    flag(jAutoH, s.AutoGenHMexparas);
    flag(jAutoL, s.AutoGenLMexparas);
    const double budget = whole(jPolish, 0, static_cast<double>(kMaxPolishBudget));
    s.PolishBudget = static_cast<long long>(budget);
    // toArray() turns a non-array into an empty one, which would read as "no columns" or "no
    // groups"; hence these two checks before the loops.
    check(key(jFields).isArray(), jFields);
    check(key(jHandGroups).isArray(), jHandGroups);
    for (const QJsonValue& f : key(jFields).toArray()) {
        check(f[QStringLiteral("name")].isString() && IsRecordedKind(f[QStringLiteral("kind")].toString()),
              jFields);
        s.Fields.append({f[QStringLiteral("name")].toString(), f[QStringLiteral("kind")].toString()});
    }
    for (const QJsonValue& g : key(jHandGroups).toArray()) {
        QList<int> members;
        for (const QJsonValue& m : g.toArray()) {
            const double d = m.toDouble();
            check(m.isDouble() && d >= 1 && d <= kIntMax && d == std::trunc(d), jHandGroups);
            // The 0 only fills the place of a number that cannot be cast; check has already
            // condemned the result.
            members << (m.isDouble() && d >= 1 && d <= kIntMax ? static_cast<int>(d) : 0);
        }
        check(!members.isEmpty(), jHandGroups);
        s.HandGroups << members;
    }
    if (!bad.isEmpty()) {
        Fail(error, QStringLiteral("报告的分班设置中“%1”缺少或无效").arg(bad));
        return std::nullopt;
    }
    return s;
}
