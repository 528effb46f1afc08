// What a school posts and what anyone can check, read back by programs other than ours: the
// result workbook as LibreOffice prints it (pages per sheet), the fairness report as poppler
// reads it (pages, embedded fonts, every name as text), and `zeb verify` on results untouched,
// edited behind the program's back (openpyxl), changed by a recorded hand exchange, and on a
// roster with one mark changed. Each command runs as its own process, as a user runs it.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Outcome of one child process. Status keeps -1 when the process crashed, so a test comparing it
// with 0, 1 or 2 fails and does not mistake the crash for a verdict.
struct ProcessRun
{
    int Status = -1;
    QString Out;
    QString Err;
};

// Runs the program to its end before returning, so files it wrote can be read at once. A program
// that cannot start, or is still running after two minutes, is recorded by the EXPECT below;
// ASSERT would not compile in a function that returns a value. An empty home leaves the
// environment as inherited.
ProcessRun Start(const QString& program, const QStringList& args, const QString& home = QString())
{
    QProcess p;
    if (!home.isEmpty()) {
        // setProcessEnvironment replaces the whole environment, so the copy starts from the
        // current one; with HOME alone, variables such as PATH would be missing in the child.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home); // LibreOffice needs a profile it may write
        p.setProcessEnvironment(env);
    }
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString() << ' ' << args.join(u' ').toStdString();
    // An exit code means something only after a normal exit, hence the -1 otherwise. Both streams
    // are decoded as UTF-8 because the tests compare Chinese sentences.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

ProcessRun Zeb(const QStringList& args)
{
    return Start(QStringLiteral(ZEB_BINARY), args);
}

// The QFile closes when this function returns, which flushes the bytes before a process started
// next reads them. A failed ASSERT leaves only this helper; the calling test goes on.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened is recorded as a failure and gives empty bytes, so callers still
// get a value to work with.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Distinct two- and three-character names.
QString NameOf(int i)
{
    // Both strings hold 24 different characters, which gives 24 * 24 = 576 two-character names. A
    // repeated character here would make two students share a name, and the searches by name would
    // prove less.
    static const QString family = QStringLiteral("赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施张");
    static const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华");
    // The index is read as digits in base 24, family name first: 0 is 赵伟, 1 is 钱伟, 24 is 赵芳. From
    // 576 on a third character is added, so 576 is 赵伟芳.
    QString name = family[i % family.size()];
    name += given[(i / family.size()) % given.size()];
    if (i >= family.size() * given.size())
        name += given[(i / (family.size() * given.size())) % given.size()];
    return name;
}

// n students: sex, two subjects; student 1's 语文 is 99.5, a mark no other student has.
QByteArray Roster(int n)
{
    QString csv = QStringLiteral("姓名,性别,语文,数学\n");
    // Student i + 1 gets row i, which does not depend on n, so a shorter roster is a prefix of a
    // longer one. Row 1 is 钱伟,男,92,56: 55 + 37 % 41 = 92 and 50 + 53 % 47 = 56. These formulas
    // stay within 55 to 95 and 50 to 96 and give whole numbers, so 99.5 can only come from the
    // first student.
    for (int i = 0; i < n; ++i)
        csv += QStringLiteral("%1,%2,%3,%4\n")
                   .arg(NameOf(i), i % 2 ? QStringLiteral("男") : QStringLiteral("女"))
                   .arg(i == 0 ? QStringLiteral("99.5") : QString::number(55 + (i * 37) % 41))
                   .arg(50 + (i * 53) % 47);
    return csv.toUtf8();
}

// The same strings go to the program and are then looked for in the report, the page headers and
// the PDF. They are joined with commas for --class-names and a header is split at white space, so
// a name may contain neither.
const QStringList kClassNames{QStringLiteral("一班"), QStringLiteral("二班"), QStringLiteral("三班"),
                              QStringLiteral("四班"), QStringLiteral("五班"), QStringLiteral("六班"),
                              QStringLiteral("七班"), QStringLiteral("八班")};

// GoogleTest builds a new fixture for each test, so every test has its own directory and names
// such as r.json can be used again without meeting another test's file.
class PublishCli : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString P(const QString& name) const { return dir.filePath(name); }
    QString P(const char* name) const { return P(QString::fromUtf8(name)); }

    // 404 students in 8 classes: four of 51, four of 50.
    void Divide(const QStringList& outputs)
    {
        // The roster stays in the directory under this name; the tests hand the same file to
        // verify later.
        Write(P("grade.csv"), Roster(404));
        // The seed is fixed because the agreement sentence and the PDF record are checked for the
        // number 5, and because a second run must give the same classes. The brief is looked for
        // in the workbook's page headers.
        const ProcessRun r =
            Zeb(QStringList{QStringLiteral("divide"), P("grade.csv"), QStringLiteral("--class-names"),
                            kClassNames.join(u','), QStringLiteral("--seed"), QStringLiteral("5"),
                            QStringLiteral("--brief"), QStringLiteral("初一新生分班")} +
                outputs);
        ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    }

    // Text that is not a JSON object gives an empty object, so lookups yield default values and it
    // is the checks on those values that fail.
    QJsonObject Json(const char* name) { return QJsonDocument::fromJson(Bytes(P(name))).object(); }

    // The text of each page of a PDF (pdftotext puts a form feed after every page).
    QStringList Pages(const QString& pdf)
    {
        // The layout option keeps text that stands on one line together, which lets the first line
        // of a page be read as its header. The dash sends the text to standard output.
        const ProcessRun r =
            Start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
        // Two pages arrive as "a\fb\f" and split into "a", "b" and an empty piece. That last piece
        // is dropped, or the page count would be one too high; only one is removed, so a blank
        // final page still counts.
        QStringList pages = r.Out.split(u'\f');
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }
};

// Gives -1 when pdfinfo prints no page count, a value no expected count can equal.
int PdfPageCount(const QString& pdf)
{
    const ProcessRun r = Start(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(r.Out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

TEST_F(PublishCli, WorkbooksPrintOnePagePerFiftyStudentsAndTheEvaluationOnOnePage)
{
    // A missing LibreOffice fails the test instead of skipping it, so the print layout cannot go
    // unchecked unnoticed.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        << "LibreOffice (libreoffice-calc-nogui) is needed: scripts/deps.sh test";
    // The two workbooks take different routes: the .xls comes straight from the division, the
    // .xlsx from the saved task opened again. Both must print alike.
    Divide({QStringLiteral("--output"), P("r.xls"), QStringLiteral("--report"), P("r.json"),
            QStringLiteral("--save"), P("t.zebtask")});
    ASSERT_EQ(Zeb({QStringLiteral("open"), P("t.zebtask"), QStringLiteral("--output"), P("x.xlsx")}).Status,
              0);
    // Sizes are taken from the report, since which classes get the extra student is not assumed;
    // the page count expected of each class is derived from them below.
    QMap<QString, int> sizes;
    for (const QJsonValue& c : Json("r.json").value(QStringLiteral("classStats")).toArray())
        sizes[c[QStringLiteral("name")].toString()] = c[QStringLiteral("size")].toInt();
    ASSERT_EQ(sizes.values().count(51), 4);
    ASSERT_EQ(sizes.values().count(50), 4);

    // One LibreOffice run converts both workbooks.
    const QString home = P("home");
    QDir().mkpath(home);
    // Each PDF takes the base name of its workbook, so the two inputs need different base names or
    // one would overwrite the other.
    const ProcessRun lo =
        Start(QStringLiteral("soffice"),
              {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
               QStringLiteral("--outdir"), P("pdf"), P("r.xls"), P("x.xlsx")},
              home);
    ASSERT_EQ(lo.Status, 0) << lo.Err.toStdString();
    for (const char* pdf : {"pdf/r.pdf", "pdf/x.pdf"}) {
        SCOPED_TRACE(pdf);
        const QStringList pages = Pages(P(pdf));
        // Each page's header names the brief and the sheet; every page has the footer.
        QMap<QString, int> pagesOf;
        for (const QString& page : pages) {
            const QString head = page.trimmed().section(u'\n', 0, 0);
            EXPECT_TRUE(head.contains(QStringLiteral("初一新生分班"))) << head.toStdString();
            // The total must equal the pages of the whole file, so numbering runs through the
            // workbook and does not restart per sheet: with 22 pages each footer ends in 共22页.
            EXPECT_TRUE(
                page.contains(QRegularExpression(QStringLiteral("第\\d+页 共%1页").arg(pages.size()))));
            // The sheet name is the last word of the header; field -1 counts from the end, so the
            // words before it do not matter.
            const QString sheet = head.section(QRegularExpression(QStringLiteral("\\s+")), -1);
            ++pagesOf[sheet];
            // The title row repeats on every page of a list.
            if (sheet != QStringLiteral("分班结果评估")) {
                EXPECT_TRUE(page.contains(QStringLiteral("姓名"))) << sheet.toStdString();
            }
        }
        // 404 students at 50 a page fill 8 pages and leave 4 for a ninth. By the same rule a class
        // of 51 needs 2 pages and a class of 50 needs 1, and with the evaluation sheet that makes
        // 9 + 8 + 4 + 1 = 22.
        EXPECT_EQ(pagesOf.value(QStringLiteral("全体名单")), 9); // 404 students
        for (const QString& name : kClassNames)
            EXPECT_EQ(pagesOf.value(name), sizes.value(name) > 50 ? 2 : 1) << name.toStdString();
        EXPECT_EQ(pagesOf.value(QStringLiteral("分班结果评估")), 1);
        EXPECT_EQ(pages.size(), 9 + 4 * 2 + 4 * 1 + 1);
    }
}

TEST_F(PublishCli, ReportPdfHasItsPagesFontsAndEveryName)
{
    Divide({QStringLiteral("--pdf"), P("r.pdf"), QStringLiteral("--report"), P("r.json")});
    // Two pages of task, charts and record, then a page per class (two-column lists of 51).
    EXPECT_EQ(PdfPageCount(P("r.pdf")), 2 + 8);
    const ProcessRun fonts = Start(QStringLiteral("pdffonts"), {P("r.pdf")});
    EXPECT_TRUE(fonts.Out.contains(QStringLiteral("WenQuanYi"))) << fonts.Out.toStdString();
    // A pdffonts row ends with the columns emb, sub, uni and a two-number object ID. The pattern
    // wants "no", two more words and two numbers at the end of a line, so only a "no" under emb
    // matches, not one under sub or uni. The multiline option makes $ match at each row.
    EXPECT_FALSE(fonts.Out.contains(QRegularExpression(
        QStringLiteral("\\bno\\s+\\S+\\s+\\S+\\s+\\d+\\s+\\d+\\s*$"), QRegularExpression::MultilineOption)))
        << "every font embedded: " << fonts.Out.toStdString();
    const QStringList pages = Pages(P("r.pdf"));
    const QString all = pages.join(u'\f');
    // Stricter than the workbook check: page i + 1 must carry its own number, so pages out of
    // order fail too.
    for (qsizetype i = 0; i < pages.size(); ++i)
        EXPECT_TRUE(pages[i].contains(QStringLiteral("第%1页 共%2页").arg(i + 1).arg(pages.size()))) << i;
    // ASSERT stops at the first missing name; a font that lost its characters would otherwise
    // print hundreds of failures.
    for (int i = 0; i < 404; ++i)
        ASSERT_TRUE(all.contains(NameOf(i))) << NameOf(i).toStdString();
    // Page 1 the task and its statistics; the record with seed and digest; the class pages.
    EXPECT_TRUE(pages.value(0).contains(QStringLiteral("各班录取情况统计")));
    EXPECT_TRUE(pages.value(0).contains(QStringLiteral("最大相差")));
    // The digest comes from the JSON report of the same run, so the two documents must agree on
    // it.
    const QString digest = Json("r.json").value(QStringLiteral("inputDigest")).toString();
    EXPECT_TRUE(all.contains(QStringLiteral("随机种子：5")));
    EXPECT_TRUE(all.contains(digest));
    EXPECT_TRUE(all.contains(QStringLiteral("要求与落实")));
    for (const QString& name : kClassNames)
        EXPECT_TRUE(all.contains(QStringLiteral("班级：%1").arg(name))) << name.toStdString();
    // Posted lists show no marks unless asked.
    const QStringList classPages = pages.mid(2);
    EXPECT_FALSE(classPages.join(u'\f').contains(QStringLiteral("99.5")));
    // The counterpart of the check above: with the same roster and seed but marks asked for, 99.5
    // must be found. This shows that the search text survives the PDF, so its absence before means
    // that the marks were left out.
    ASSERT_EQ(Zeb({QStringLiteral("divide"), P("grade.csv"), QStringLiteral("--class-names"),
                   kClassNames.join(u','), QStringLiteral("--seed"), QStringLiteral("5"),
                   QStringLiteral("--pdf"), P("m.pdf"), QStringLiteral("--pdf-marks")})
                  .Status,
              0);
    EXPECT_TRUE(Pages(P("m.pdf")).mid(2).join(u'\f').contains(QStringLiteral("99.5")));
}

// The exit statuses checked here are 0 for agreement, 1 for a difference and 2 for input that
// cannot be used.
TEST_F(PublishCli, VerifyAgreesOnAnUntouchedResultAndNamesWhatWasChanged)
{
    Divide({QStringLiteral("--output"), P("r.xlsx"), QStringLiteral("--report"), P("r.json"),
            QStringLiteral("--save"), P("t.zebtask")});
    const QString agree = QStringLiteral("一致：按随机种子5对该名单重新分班，结果与公布的分班完全相同");
    for (const char* result : {"r.xlsx", "r.json"}) {
        SCOPED_TRACE(result);
        const ProcessRun r = Zeb({QStringLiteral("verify"), P("grade.csv"), P(result)});
        EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
        EXPECT_EQ(r.Out.trimmed(), agree);
    }

    // The whole list edited with openpyxl: student 1 moved to another class.
    const QJsonArray students = Json("r.json").value(QStringLiteral("students")).toArray();
    const QString from = students.at(0)[QStringLiteral("class")].toString();
    // The target must differ from the present class, or the edit would change nothing and verify
    // would rightly agree.
    const QString to = from == kClassNames[0] ? kClassNames[1] : kClassNames[0];
    // Row 1 holds the titles, so A2 is the class of student 1. Only the whole list is edited; the
    // student's class sheet keeps its old content. openpyxl reads .xlsx but not .xls, hence the
    // format chosen above.
    const ProcessRun py =
        Start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral("-c"),
               QStringLiteral("import openpyxl,sys\n"
                              "b=openpyxl.load_workbook(sys.argv[1]); b['全体名单']['A2']=sys.argv[2]; "
                              "b.save(sys.argv[3])"),
               P("r.xlsx"), to, P("edited.xlsx")});
    ASSERT_EQ(py.Status, 0) << py.Err.toStdString();
    ProcessRun r = Zeb({QStringLiteral("verify"), P("grade.csv"), P("edited.xlsx")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(
        r.Out.startsWith(QStringLiteral("不一致：1名学生的班级不同：第1号%1（公布为%2，重新分班为%3）")
                             .arg(NameOf(0), to, from)))
        << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("公布结果没有记录手工调班")));

    // A hand exchange recorded in the task file explains the two students who differ.
    int partner = 0;
    // The partner must come from another class, since an exchange within one class would leave no
    // difference to explain.
    for (const QJsonValue& s : students)
        if (s[QStringLiteral("class")].toString() != from) {
            partner = s[QStringLiteral("sn1")].toInt();
            break;
        }
    // The swap changes the task file, and the results written from it next carry the exchange.
    // r.xlsx was written earlier and stays as first published, which the roster check further down
    // relies on.
    ASSERT_EQ(
        Zeb({QStringLiteral("swap"), P("t.zebtask"), QStringLiteral("1"), QString::number(partner)}).Status,
        0);
    ASSERT_EQ(Zeb({QStringLiteral("open"), P("t.zebtask"), QStringLiteral("--output"), P("s.xls"),
                   QStringLiteral("--report"), P("s.json")})
                  .Status,
              0);
    for (const char* result : {"s.xls", "s.json"}) {
        SCOPED_TRACE(result);
        r = Zeb({QStringLiteral("verify"), P("grade.csv"), P(result)});
        // A recorded exchange does not turn a difference into agreement: the status is still 1,
        // and the output adds that replaying the exchange leads to the published classes.
        EXPECT_EQ(r.Status, 1);
        EXPECT_TRUE(r.Out.startsWith(QStringLiteral("不一致：2名学生的班级不同：第1号%1").arg(NameOf(0))))
            << r.Out.toStdString();
        EXPECT_TRUE(
            r.Out.contains(QStringLiteral("公布结果记录了1次手工调班，依次调班后与公布的分班完全相同")))
            << r.Out.toStdString();
    }

    // One mark changed in the roster.
    QByteArray roster = Bytes(P("grade.csv"));
    // The commas tie the match to a whole field, and only student 1 has this mark, so exactly one
    // value in the roster changes.
    roster.replace(QStringLiteral(",99.5,").toUtf8(), QByteArrayLiteral(",98.5,"));
    Write(P("changed.csv"), roster);
    r = Zeb({QStringLiteral("verify"), P("changed.csv"), P("r.xlsx")});
    EXPECT_EQ(r.Status, 1);
    // The digest sentence is the entire output, so no list of differing students follows when the
    // roster itself is another one.
    EXPECT_EQ(r.Out.trimmed(), QStringLiteral("名单与结果记录的SHA-256不同，名单已被修改"));

    // Bad input: a result that is no result, a missing roster.
    EXPECT_EQ(Zeb({QStringLiteral("verify"), P("grade.csv"), P("grade.csv")}).Status, 2);
    EXPECT_EQ(Zeb({QStringLiteral("verify"), P("none.csv"), P("r.xlsx")}).Status, 2);
}

TEST_F(PublishCli, VerifyRefusesAHostileResultWithASentence)
{
    Divide({QStringLiteral("--output"), P("r.xlsx"), QStringLiteral("--report"), P("r.json")});
    // The settings line of the evaluation sheet replaced with openpyxl: garbage, then enormous.
    const QString replaceLine = QStringLiteral(
        "import openpyxl,sys\n"
        "b=openpyxl.load_workbook(sys.argv[1])\n"
        "for row in b['分班结果评估'].iter_rows():\n"
        "  for c in row:\n"
        "    if isinstance(c.value,str) and c.value.startswith('分班设置：'): c.value=sys.argv[2]\n"
        "b.save(sys.argv[3])");
    // Line is the full new cell text with its prefix. The long one has 5 + 1500 * 17 = 25505
    // characters, below the 32767 a workbook cell can hold, so it reaches the program uncut. It
    // ends in a separator, and the sentence expected speaks of an empty item.
    const struct
    {
        const char* File;
        QString Line, Said;
    } lines[] = {
        {"garbage.xlsx", QStringLiteral("分班设置：☃"), QStringLiteral("分班设置中的“☃”无法识别")},
        {"enormous.xlsx",
         QStringLiteral("分班设置：") + QStringLiteral("优先系数=0/0/0/0/0/0；").repeated(1500),
         QStringLiteral("空的一项")},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.File);
        const ProcessRun py = Start(QStringLiteral("/usr/bin/python3"),
                                    {QStringLiteral("-c"), replaceLine, P("r.xlsx"), l.Line, P(l.File)});
        ASSERT_EQ(py.Status, 0) << py.Err.toStdString();
        const ProcessRun r = Zeb({QStringLiteral("verify"), P("grade.csv"), P(l.File)});
        EXPECT_EQ(r.Status, 2);
        // A refusal goes to the error stream only, so a reader of standard output never finds half
        // a verdict there.
        EXPECT_TRUE(r.Out.isEmpty());
        EXPECT_TRUE(r.Err.contains(l.Said)) << r.Err.toStdString();
    }

    // Reports of wrong types or beyond what a division holds.
    const QJsonObject report = Json("r.json");
    QJsonArray manyClasses;
    for (int i = 0; i < 1001; ++i)
        manyClasses.append(QStringLiteral("%1班").arg(i + 1));
    // toObject gives a copy, so the report itself stays intact for the other cases. 1e300 is a
    // valid JSON number, yet far beyond any built-in integer type.
    QJsonObject badSettings = report.value(QStringLiteral("settings")).toObject();
    badSettings[QStringLiteral("polishBudget")] = 1e300;
    // Each case replaces one top-level key, and the sentence must name what is wrong. The seed 5
    // has the right value but is refused as a JSON number, so its type is checked and not just its
    // value.
    const struct
    {
        const char* Key;
        QJsonValue Value;
        QString Said;
    } reports[] = {
        {"classes", manyClasses, QStringLiteral("记录了1001个班级")},
        {"students", QJsonArray{1, 2, 3}, QStringLiteral("“students”类型不对")},
        {"seed", 5, QStringLiteral("“seed”类型不对")},
        {"settings", badSettings, QStringLiteral("“polishBudget”缺少或无效")},
    };
    for (const auto& c : reports) {
        SCOPED_TRACE(c.Key);
        // Every round starts from the good report, so only one key is wrong at a time; bad.json is
        // truncated and written anew.
        QJsonObject changed = report;
        changed[QString::fromLatin1(c.Key)] = c.Value;
        Write(P("bad.json"), QJsonDocument(changed).toJson());
        const ProcessRun r = Zeb({QStringLiteral("verify"), P("grade.csv"), P("bad.json")});
        EXPECT_EQ(r.Status, 2);
        EXPECT_TRUE(r.Err.contains(c.Said)) << r.Err.toStdString();
    }

    // Two names exchanged on the whole list, each class left as it was: other children in the
    // classes, so no agreement.
    const ProcessRun names = Start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import openpyxl,sys\n"
                        "b=openpyxl.load_workbook(sys.argv[1]); w=b['全体名单']\n"
                        "r=next(r for r in range(3,w.max_row+1) if w.cell(r,1).value!=w.cell(2,1).value)\n"
                        "w.cell(2,2).value,w.cell(r,2).value=w.cell(r,2).value,w.cell(2,2).value\n"
                        "b.save(sys.argv[2])"),
         P("r.xlsx"), P("names.xlsx")});
    ASSERT_EQ(names.Status, 0) << names.Err.toStdString();
    // Row 2 is student 1, and the script took the first later row with another class and exchanged
    // the two names. Numbers and classes still match the division, so comparing those alone would
    // agree; the names have to be compared as well.
    const ProcessRun renamed = Zeb({QStringLiteral("verify"), P("grade.csv"), P("names.xlsx")});
    EXPECT_EQ(renamed.Status, 1);
    EXPECT_TRUE(renamed.Out.startsWith(
        QStringLiteral("不一致：公布结果中2名学生的姓名与名单不同：第1号名单为“%1”").arg(NameOf(0))))
        << renamed.Out.toStdString();

    // A result of another roster: never agreement.
    Write(P("other.csv"), Roster(300));
    // These 300 rows are the first 300 of the published roster, so only the length differs, and
    // the digest still tells them apart.
    const ProcessRun other = Zeb({QStringLiteral("verify"), P("other.csv"), P("r.json")});
    EXPECT_EQ(other.Status, 1);
    EXPECT_EQ(other.Out.trimmed(), QStringLiteral("名单与结果记录的SHA-256不同，名单已被修改"));
}

TEST_F(PublishCli, APdfRunSaysNothingInQtsWords)
{
    // No XDG_RUNTIME_DIR, as under cron or ssh: Qt would warn about it in English.
    QProcess p;
    // The process is set up here directly because Start can only add HOME, while this test has to
    // take a variable away.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    p.setProcessEnvironment(env);
    Write(P("grade.csv"), Roster(60));
    p.start(QStringLiteral(ZEB_BINARY),
            {QStringLiteral("divide"), P("grade.csv"), QStringLiteral("--classes"), QStringLiteral("2"),
             QStringLiteral("--pdf"), P("r.pdf")});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Only Qt's class name and the variable's name are searched for, so other lines on the error
    // stream do not fail the test.
    EXPECT_FALSE(err.contains(QStringLiteral("QStandardPaths"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << err.toStdString();
}
