/*
 * Runs the divide command in process through RunZeb and checks its exit status, its two text
 * streams and the files it leaves. A test writes a roster into the temporary folder of the Divide
 * fixture, passes a command line to Zeb, then reads the JSON report with Report or the workbook
 * with sheetio::ReadWorkbook. The tests cover placement, repeatability by seed, refused input and
 * options, output paths that name another file of the run, warnings with and without --strict, and
 * polishing. A refused run must exit with 2 and leave no output behind or, where the path already
 * names a file, leave that file as it was.
 */
#include "cli/zebcli.h"

#include "core/division/inst.h"
#include "sheetio/workbook.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The outcome of one run of the command. Zeb fills it by position as {status, out, err}, so a
// change to the order of the fields has to be made there too; swapping out and err would still
// compile.
struct ZebRun
{
    // The tests expect 0 for a finished run, 2 for a roster or command line that is refused, and 1
    // when the division was done but the workbook could not be exported.
    int status;
    QString out;
    QString err;
};

// Calls RunZeb directly instead of starting a process, so args leave out the program name: the
// first element, such as divide, is the command. The streams write into two local strings, which
// are returned with the status.
ZebRun Zeb(const QStringList& args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = RunZeb(args, o, e);
    // Text still held by the streams has to reach the strings before these are copied into the
    // result; otherwise a message could be missing from it.
    o.flush();
    e.flush();
    return {status, out, err};
}

class Divide : public ::testing::Test
{
protected:
    // The folder is removed with its contents when the fixture object is destroyed. dir.filePath()
    // only builds a name and creates nothing, which is how the tests name outputs that must not
    // exist yet.
    QTemporaryDir dir;

    // Creates the file, or empties and rewrites an existing one, and returns its full path. A name
    // may contain a folder, as sub/roster.csv does, but that folder has to exist first. The QFile
    // closes as it goes out of scope, so the bytes are written out before the caller uses the
    // path.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // The ASSERT macros return without a value and cannot stand in a function that returns a
        // QString, so a failure is recorded here and the function goes on.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Builds a roster as CSV text from the index alone, without a random draw, so equal arguments
    // give equal text. There is one title row, six columns and a distinct name for each student.
    // classes must be at least 1, because the presets take a remainder by it.
    static QString Grade(int students, int classes)
    {
        QString csv = QStringLiteral("姓名,性别,预设标识,预设班级,语文,数学\n");
        for (int i = 0; i < students; ++i) {
            QString marker, preset;
            // Indexes 3, 20, 37 and so on are forced into a class. With 4 classes, index 20 gives
            // 20 % 4 + 1 = 1, so a preset stays within 1 to classes. The order of the two
            // conditions matters: index 122 meets both (122 % 17 = 3 and 122 % 13 = 5) and is
            // forced, not merely a wish.
            if (i % 17 == 3) {
                marker = QStringLiteral("限定");
                preset = QString::number(i % classes + 1);
            } else if (i % 13 == 5) {
                marker = QStringLiteral("优先");
                preset = QString::number(i % classes + 1);
            }
            // The call with two arguments fills %3 and %4 together; both are empty for a student
            // without a preset, which leaves two empty cells. The marks run from 60 to 100 and
            // from 50 to 96: index 1 gets 60 + 37 = 97 and 50 + 53 % 47 = 56.
            csv += QStringLiteral("学生%1,%2,%3,%4,%5,%6\n")
                       .arg(i + 1)
                       .arg(i % 2 ? QStringLiteral("男") : QStringLiteral("女"))
                       .arg(marker, preset)
                       .arg(60 + (i * 37) % 41)
                       .arg(50 + (i * 53) % 47);
        }
        return csv;
    }

    // Parses a whole report file. If it is missing or holds no JSON object, the result is an empty
    // object, whose lookups then give empty strings, zeros and empty arrays instead of stopping
    // the test.
    QJsonObject Report(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object();
    }
};

// Checks placement on 90 students in 4 classes. 90 entries with 90 distinct sn1 values show that
// no student is missing or listed twice, and class sizes may differ by one at most, as 22, 22, 23
// and 23 do.
TEST_F(Divide, EveryStudentOnceForcedInPlaceSizesEven)
{
    const QString input = Write(QStringLiteral("grade.csv"), Grade(90, 4).toUtf8());
    const QString report = dir.filePath(QStringLiteral("r.json"));
    const ZebRun r = Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"), QStringLiteral("4"),
                          QStringLiteral("--report"), report, QStringLiteral("--seed"), QStringLiteral("7")});
    // ASSERT and not EXPECT: after a failed run there is no report worth reading, and the error
    // text printed here tells why.
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject o = Report(report);
    EXPECT_EQ(o[QStringLiteral("classes")].toArray().size(), 4);
    // toString() gives an empty string for a JSON number, so the seed has to be stored as text. A
    // double holds integers exactly only up to 2^53, which is too few for a 64-bit seed.
    EXPECT_EQ(o[QStringLiteral("seed")].toString(), QStringLiteral("7"));
    EXPECT_TRUE(o[QStringLiteral("evaluation")].isDouble());
    EXPECT_FALSE(o[QStringLiteral("items")].toArray().isEmpty());
    const QJsonArray students = o[QStringLiteral("students")].toArray();
    ASSERT_EQ(students.size(), 90);
    QSet<int> seen;
    QMap<QString, int> sizes;
    for (const QJsonValue& v : students) {
        const QJsonObject s = v.toObject();
        seen.insert(s[QStringLiteral("sn1")].toInt());
        sizes[s[QStringLiteral("class")].toString()]++;
        // Here these are indexes 3, 20, 37, 54, 71 and 88; index 20, for example, has to end in
        // class 1. A student marked 优先 is left out of the check, since a wish may go unmet.
        if (s[QStringLiteral("preset")].toString() == QStringLiteral("限定")) {
            EXPECT_EQ(s[QStringLiteral("class")], s[QStringLiteral("presetClass")]);
        }
    }
    EXPECT_EQ(seen.size(), 90);
    // lo starts above the 90 students of the roster and hi at zero, so the first class size
    // replaces both.
    int lo = 1000, hi = 0;
    for (int n : sizes) {
        lo = std::min(lo, n);
        hi = std::max(hi, n);
    }
    EXPECT_LE(hi - lo, 1);
}

// Divides one GB18030 roster twice with seed 11 and needs the two reports equal byte for byte.
// Nothing that changes between the runs, such as the time or the report's own file name, may
// therefore get into a report. No option names the encoding, so the command has to find it from
// the file.
TEST_F(Divide, SameSeedSameReportAndGb18030Input)
{
    QStringEncoder gb("GB18030");
    // Whether Qt offers a GB18030 codec depends on how it was built; with an invalid encoder the
    // roster would be useless and the later failures misleading.
    ASSERT_TRUE(gb.isValid());
    const QString input = Write(QStringLiteral("gb.csv"), gb.encode(Grade(40, 3)));
    const QString a = dir.filePath(QStringLiteral("a.json")), b = dir.filePath(QStringLiteral("b.json"));
    for (const QString& report : {a, b}) {
        const ZebRun r =
            Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"), QStringLiteral("3"),
                 QStringLiteral("--report"), report, QStringLiteral("--seed"), QStringLiteral("11")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
    }
    QFile fa(a), fb(b);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), fb.readAll());
    // Equal reports could still hold the same garbled text. This shows that the name was decoded
    // correctly and that the first student of the roster comes first in the report.
    EXPECT_EQ(
        Report(a)[QStringLiteral("students")].toArray()[0].toObject()[QStringLiteral("name")].toString(),
        QStringLiteral("学生1"));
}

// Each case must exit with 2, print something on the error stream and leave no report. In the case
// called one class it is the option that is refused and not the roster. A roster path that names
// no file is tried at the end.
TEST_F(Divide, BadInputExitsTwoWithoutReport)
{
    struct Case
    {
        const char* what;
        QString csv;
        QString classes;
        QString says = {}; // a line of the findings, as the desktop program's wizard lists it
    };
    const QString header = QStringLiteral("姓名,预设标识,预设班级,数学\n");
    // 第1条 counts students and not file rows: 张三 stands on row 2 of the file but is entry 1. The
    // last two cases differ in kind: 八十 cannot be read as a number at all, while 1e308 is a valid
    // double that lies beyond the limit of 1,000,000,000.
    const QList<Case> cases{
        {"no 姓名 column", QStringLiteral("名字,数学\n张三,90\n"), QStringLiteral("2")},
        {"bad marker", header + QStringLiteral("张三,必须,1,90\n"), QStringLiteral("2"),
         QStringLiteral("第1条: 预设标识：“必须”不是“限定”或“优先”")},
        {"marker without class", header + QStringLiteral("张三,限定,,90\n"), QStringLiteral("2"),
         QStringLiteral("第1条: 预设班级(注意不要超出范围)：预设标识为“限定”，但没有预设班级")},
        {"class that names none", header + QStringLiteral("张三,优先,9,90\n"), QStringLiteral("2"),
         QStringLiteral("第1条: 预设班级(注意不要超出范围)：“9”不是本任务的班级（1–2）")},
        {"one class", header + QStringLiteral("张三,,,90\n"), QStringLiteral("1")},
        {"mark not a number", header + QStringLiteral("张三,,,八十\n"), QStringLiteral("2"),
         QStringLiteral("第1条: 数学：“八十”不是分数")},
        {"mark out of range", header + QStringLiteral("张三,,,1e308\n"), QStringLiteral("2"),
         QStringLiteral("第1条: 数学：1e308超出范围（±1,000,000,000）")},
    };
    for (const Case& c : cases) {
        // bad.csv is rewritten for each case, while bad.json must stay absent throughout, so a
        // report left by one case would also fail the cases after it.
        const QString input = Write(QStringLiteral("bad.csv"), c.csv.toUtf8());
        const QString report = dir.filePath(QStringLiteral("bad.json"));
        const ZebRun r = Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"), c.classes,
                              QStringLiteral("--report"), report});
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_FALSE(r.err.isEmpty()) << c.what;
        // The message is compared as a whole line of the error text, so an extra word on that line
        // fails the test. Cases without a text here need only some error output.
        if (!c.says.isEmpty()) {
            EXPECT_TRUE(r.err.split(QLatin1Char('\n')).contains(c.says))
                << c.what << ": " << r.err.toStdString();
        }
        EXPECT_FALSE(QFile::exists(report)) << c.what;
    }
    const QString report = dir.filePath(QStringLiteral("missing.json"));
    const ZebRun missing =
        Zeb({QStringLiteral("divide"), dir.filePath(QStringLiteral("nothere.csv")),
             QStringLiteral("--classes"), QStringLiteral("2"), QStringLiteral("--report"), report});
    EXPECT_EQ(missing.status, 2);
    EXPECT_FALSE(QFile::exists(report));
}

// The roster has one student more than kMaxNOSOfInst. Its presets lie within 1 to 400, the classes
// asked for, so they give no cause of their own to refuse it. The limit must appear in plain
// digits, as QString::number writes it, without separators between thousands.
TEST_F(Divide, AGradeAboveTheLimitIsRefusedWithTheLimitNamed)
{
    const QString input = Write(QStringLiteral("huge.csv"), Grade(kMaxNOSOfInst + 1, 400).toUtf8());
    const QString report = dir.filePath(QStringLiteral("huge.json"));
    const ZebRun r = Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"), QStringLiteral("400"),
                          QStringLiteral("--report"), report, QStringLiteral("--seed"), QStringLiteral("1")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QString::number(kMaxNOSOfInst))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(report));
}

TEST_F(Divide, OutputWritesTheResultWorkbook)
{
    const QString input = Write(QStringLiteral("grade.csv"), Grade(40, 4).toUtf8());
    // Both rounds write r.json, so the second also shows that an existing report may be replaced.
    // No seed is given, as nothing checked here depends on who sits in which class.
    for (const QString& name : {QStringLiteral("结果"), QStringLiteral("结果.XLSX")}) {
        const QString report = dir.filePath(QStringLiteral("r.json"));
        const ZebRun r =
            Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"), QStringLiteral("4"),
                 QStringLiteral("--report"), report, QStringLiteral("--output"), dir.filePath(name)});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        // Repeats the naming rule of the command: 结果 is looked for as 结果.xls, and 结果.XLSX under
        // its own name. The comparison is case-sensitive and suits just these two names.
        const QString written =
            dir.filePath(name.endsWith(QStringLiteral("XLSX")) ? name : name + QStringLiteral(".xls"));
        QString error;
        const auto book = sheetio::ReadWorkbook(written, &error);
        ASSERT_TRUE(book.has_value()) << error.toStdString();
        ASSERT_EQ(book->Sheets.size(), 6);
        EXPECT_EQ(book->Sheets.first().Name, QStringLiteral("全体名单"));
        EXPECT_EQ(book->Sheets.last().Name, QStringLiteral("分班结果评估"));
    }
    // --report is optional with --output.
    const QString alone = dir.filePath(QStringLiteral("单独.xlsx"));
    const ZebRun r = Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"), QStringLiteral("4"),
                          QStringLiteral("--output"), alone});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(alone));
}

// Gives an empty array for a file that cannot be opened, so a missing file and an empty one look
// the same. Callers compare the result with known contents or check that it is not empty.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs wrong command lines against one set of files. Each must exit with 2, name its own fault,
// and leave neither r.json nor out.xls behind. The checks after the loop look for traces in the
// folder as a whole.
TEST_F(Divide, BadCommandLinesAreRefusedBeforeAnythingIsWritten)
{
    const QString input = Write(QStringLiteral("grade.csv"), Grade(30, 3).toUtf8());
    const QString report = dir.filePath(QStringLiteral("r.json"));
    const QString output = dir.filePath(QStringLiteral("out.xls"));
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    // 1024 * 1024 + 1 = 1048577 bytes, one more than the 1048576 that the error message names as
    // the limit.
    const QString bigGroups = Write(QStringLiteral("big.txt"), QByteArray(1024 * 1024 + 1, '1'));
#ifdef Q_OS_UNIX
    // A link to an endless device (POSIX only; Windows has no devices in the file system).
    const QString zeroLink = dir.filePath(QStringLiteral("zero.txt"));
    QFile::link(QStringLiteral("/dev/zero"), zeroLink);
#endif
    // A file with a database-like name and plain text inside. The same text is compared after the
    // loop, so an attempt to open it as a database must not change a byte.
    const QString notADb = Write(QStringLiteral("notadb.sqlite"), QByteArray("这不是数据库，只是一些文字。"));
    const QString c = QStringLiteral("--classes"), n = QStringLiteral("3");
    const QString r = QStringLiteral("--report"), o = QStringLiteral("--output");
    struct Case
    {
        QStringList args;
        QString fragment;
    };
    // args follow the word divide. {input, c, n, r} ends with --report and gives it no value,
    // while a QString() after an option is a value that is present but empty; the two have
    // different messages. Cases about something else still carry c and n or --class-names, so that
    // a missing class option is not what gets refused. Positions in the messages count from 1: in
    // 2/班 the slash is character 2.
    const QList<Case> cases{
        {{}, QStringLiteral("缺少学生名单文件")},
        {{input, r, report}, QStringLiteral("缺少选项 --classes 或 --class-names")},
        {{input, c, n, QStringLiteral("--class-names"), QStringLiteral("a,b"), r, report},
         QStringLiteral("只能用一个")},
        {{input, c, n}, QStringLiteral("缺少选项 --report、--output、--save 或 --pdf")},
        {{input, c, n, QStringLiteral("--pdf"), QString()}, QStringLiteral("--pdf 的文件名不能为空")},
        {{input, c, n, QStringLiteral("--pdf"), input}, QStringLiteral("分班报告")},
        {{input, c, n, QStringLiteral("--save"), QString()}, QStringLiteral("--save 的文件名不能为空")},
        {{input, c, n, r, report, QStringLiteral("--save"), report}, QStringLiteral("是同一个文件")},
        {{input, c, n, QStringLiteral("--save"), input}, QStringLiteral("是同一个文件")},
        {{input, c, n, o, QString()}, QStringLiteral("--output 的文件名不能为空")},
        {{input, c, n, r, QString()}, QStringLiteral("--report 的文件名不能为空")},
        {{input, c, n, r}, QStringLiteral("选项 --report 缺少值")},
        {{input, c, n, r, report, QStringLiteral("--bogus")}, QStringLiteral("未知选项 --bogus")},
        {{input, c, n, r, report, QStringLiteral("--strict=1")}, QStringLiteral("不带值")},
        {{input, input, c, n, r, report}, QStringLiteral("只能给出一个学生名单文件")},
        {{input, c, QStringLiteral("1"), r, report}, QStringLiteral("班级数应为2到1000的整数")},
        {{input, QStringLiteral("--class-names"), QStringLiteral("1班,2 班"), r, report},
         QStringLiteral("班级名称“2 班”不正确：第2个字符空格不允许")},
        {{input, QStringLiteral("--class-names"), QStringLiteral("1班,2/班"), r, report},
         QStringLiteral("第2个字符“/”不允许")},
        {{input, QStringLiteral("--class-names"), QStringLiteral("A班,a班"), r, report},
         QStringLiteral("班级名称“a班”与“A班”重复")},
        {{input, QStringLiteral("--class-names"), QStringLiteral("1班,,2班"), r, report},
         QStringLiteral("第2个班级名称为空")},
        {{input, QStringLiteral("--class-names"), QStringLiteral("1班"), r, report},
         QStringLiteral("班级数过少")},
        {{input, c, n, r, report, QStringLiteral("--seed"), QStringLiteral("-1")},
         QStringLiteral("随机种子应为非负整数")},
        {{input, c, n, r, report, QStringLiteral("--polish"), QStringLiteral("-5")},
         QStringLiteral("--polish 的值“-5”不正确")},
        {{input, c, n, r, report, QStringLiteral("--polish"), QStringLiteral("on")},
         QStringLiteral("--polish 的值“on”不正确")},
        {{input, c, n, r, report, QStringLiteral("--kind"), QStringLiteral("语文")},
         QStringLiteral("--kind 的值")},
        {{input, c, n, r, report, QStringLiteral("--pv-style"), QStringLiteral("x")},
         QStringLiteral("--pv-style")},
        {{input, c, n, r, report, QStringLiteral("--pb-style"), QStringLiteral("x")},
         QStringLiteral("--pb-style")},
        {{input, c, n, o, dir.filePath(QStringLiteral("无此文件夹/结果.xls"))},
         QStringLiteral("文件夹“") + QDir::toNativeSeparators(dir.filePath(QStringLiteral("无此文件夹"))) +
             QStringLiteral("”不存在")},
        {{input, c, n, r, dir.filePath(QStringLiteral("无此文件夹/r.json"))},
         QStringLiteral("无法写入报告文件")},
        {{input, c, n, r, folder}, QStringLiteral("是一个文件夹")},
        {{input, c, n, r, output, o, output}, QStringLiteral("同一个文件")},
        {{input, c, n, r, input}, QStringLiteral("与学生名单“") + input + QStringLiteral("”是同一个文件")},
#ifdef Q_OS_UNIX
        {{zeroLink, c, n, r, report}, QStringLiteral("不是普通文件")},
#endif
        {{folder, c, n, r, report}, QStringLiteral("不是普通文件")},
        {{dir.filePath(QStringLiteral("无.csv")), c, n, r, report}, QStringLiteral("不存在")},
        {{input, c, n, r, report, QStringLiteral("--groups"), folder}, QStringLiteral("不是普通文件")},
#ifdef Q_OS_UNIX
        {{input, c, n, r, report, QStringLiteral("--groups"), zeroLink}, QStringLiteral("不是普通文件")},
#endif
        {{input, c, n, r, report, QStringLiteral("--groups"), bigGroups},
         QStringLiteral("过大：不得超过1048576字节")},
        {{input, c, n, r, report, QStringLiteral("--groups"), dir.filePath(QStringLiteral("无.txt"))},
         QStringLiteral("不存在")},
        {{input, c, n, r, report, QStringLiteral("--db"), notADb}, QStringLiteral("只与 --user 一起使用")},
        {{input, c, n, r, report, QStringLiteral("--user"), QStringLiteral("u"), QStringLiteral("--db"),
          dir.filePath(QStringLiteral("无.sqlite"))},
         QStringLiteral("不存在（新数据库请先用 zeb db init --db 创建）")},
        {{input, c, n, r, report, QStringLiteral("--user"), QStringLiteral("u"), QStringLiteral("--db"),
          notADb},
         QStringLiteral("不是数据库文件")},
    };
    for (const Case& k : cases) {
        // Adds the command line to a failure message, which would otherwise not tell which case of
        // the loop it belongs to.
        SCOPED_TRACE(k.args.join(QLatin1Char(' ')).toStdString());
        const ZebRun run = Zeb(QStringList{QStringLiteral("divide")} + k.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(k.fragment)) << run.err.toStdString();
        // r.json and out.xls are shared by the cases, so they must be absent after each of them; a
        // file written by one case would also make the following ones fail.
        EXPECT_FALSE(QFile::exists(report));
        EXPECT_FALSE(QFile::exists(output));
    }
    // Nothing was created on the way: no database file, no probe left in a folder.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("无.sqlite"))));
    EXPECT_EQ(ReadAll(notADb), QStringLiteral("这不是数据库，只是一些文字。").toUtf8());
    // The names looked for begin with a dot, which makes them hidden on Unix; without QDir::Hidden
    // the list would be empty even if such a file had been left.
    EXPECT_TRUE(QDir(dir.path())
                    .entryList(QStringList{QStringLiteral(".zeb-check*")}, QDir::Hidden | QDir::Files)
                    .isEmpty());
}

#ifdef Q_OS_UNIX
// Outputs are compared with the run's other files as files: a link or a second name of the
// roster (or of another output) is refused before anything is read, and the files stay as they were.
TEST_F(Divide, AnOutputReachedThroughALinkNeverOverwritesAnotherFileOfTheRun)
{
    // The bytes are kept in memory, so the roster can be compared after each run without relying
    // on a second copy on disk.
    const QByteArray roster = Grade(30, 3).toUtf8();
    // The folder has to exist before Write puts the roster into it. The roster lives one level
    // down so that it can also be reached through a link to its folder.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString input = Write(QStringLiteral("sub/roster.csv"), roster);
    const QString groups = Write(QStringLiteral("groups.txt"), QByteArray("1,2\n"));
    // From here on lnk/roster.csv and sub/roster.csv are one file, although neither path is itself
    // a link: the link is the folder.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("lnk"))));
    // Makes a symbolic link in the test folder and returns the path of the link, not of its
    // target. The target need not exist, which the dangling links below make use of.
    const auto link = [&](const QString& target, const QString& name) {
        EXPECT_TRUE(QFile::link(target, dir.filePath(name)));
        return dir.filePath(name);
    };
    const QString toRoster = link(input, QStringLiteral("out.xls"));
    const QString toGroups = link(groups, QStringLiteral("g.json"));
    // A hard link is a second name of equal rank and has no target to follow, so resolving the
    // path does not show that it is the roster. Only the identity of the file in the file system
    // does.
    const QString hard = dir.filePath(QStringLiteral("hard.json"));
    ASSERT_TRUE(QFile::exists(input));
    // QFile::link makes symbolic links on Unix, hence std::filesystem here. With an error code the
    // call reports a failure instead of throwing, and the test can print the reason.
    std::error_code linkError;
    std::filesystem::create_hard_link(input.toStdString(), hard.toStdString(), linkError);
    ASSERT_FALSE(linkError) << linkError.message();
    // Two links to one file not there yet: both outputs would write it.
    const QString dangling1 = link(dir.filePath(QStringLiteral("new.json")), QStringLiteral("d1.json"));
    const QString dangling2 = link(dir.filePath(QStringLiteral("new.json")), QStringLiteral("d2.zebtask"));
    const QString viaFolderLink = dir.filePath(QStringLiteral("lnk/roster.csv"));
    const QString c = QStringLiteral("--classes"), n = QStringLiteral("3");
    const QString r = QStringLiteral("--report"), o = QStringLiteral("--output"),
                  sv = QStringLiteral("--save");
    struct Case
    {
        QStringList args;
        QString says;
    };
    // One pair of names is tried in each case: the folder link, a symbolic link, the hard link,
    // the groups file, and two outputs that meet in one target. says is the role that the message
    // must mention, so that the user can tell which option to change.
    const QList<Case> cases{
        {{viaFolderLink, c, n, r, input}, QStringLiteral("报告文件")},
        {{input, c, n, r, viaFolderLink}, QStringLiteral("报告文件")},
        {{input, c, n, o, toRoster}, QStringLiteral("结果工作簿")},
        {{input, c, n, sv, toRoster}, QStringLiteral("任务文件")},
        {{input, c, n, r, hard}, QStringLiteral("报告文件")},
        {{input, c, n, r, toGroups, QStringLiteral("--groups"), groups}, QStringLiteral("分散组文件")},
        {{input, c, n, r, dangling1, sv, dangling2}, QStringLiteral("任务文件")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.join(QLatin1Char(' ')).toStdString());
        const ZebRun run = Zeb(QStringList{QStringLiteral("divide")} + k.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("是同一个文件"))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(k.says)) << run.err.toStdString();
        // Compared after each run, as the exit status alone would not show a file that had been
        // emptied before the refusal.
        EXPECT_EQ(ReadAll(input), roster);
        EXPECT_EQ(ReadAll(groups), QByteArray("1,2\n"));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.json"))));
    }

    // A link to a file of no other role is written through and stays a link.
    const QString elsewhere = Write(QStringLiteral("elsewhere.json"), QByteArray("{}"));
    // A fresh link whose target has no other part in the run. The roster is again read through the
    // folder link, so links as such are no ground for refusal.
    const QString toElsewhere = link(elsewhere, QStringLiteral("r.json"));
    const ZebRun ok = Zeb({QStringLiteral("divide"), viaFolderLink, c, n, r, toElsewhere});
    ASSERT_EQ(ok.status, 0) << ok.err.toStdString();
    // Saving by renaming a temporary file over the given path would replace the link with a plain
    // file. The contents checked next show that the target received the report: it started as {}.
    EXPECT_TRUE(QFileInfo(toElsewhere).isSymLink());
    EXPECT_TRUE(QJsonDocument::fromJson(ReadAll(elsewhere)).object().contains(QStringLiteral("evaluation")));
    EXPECT_EQ(ReadAll(input), roster);
}

// A device keeps its name (no ".xls" beside it) and is refused as no regular file.
TEST_F(Divide, ADeviceAsTheWorkbookIsRefusedWithoutWritingBesideIt)
{
    // /dev/full is a Linux device on which writes fail for lack of space. Adding .xls to its name
    // would instead create or try a new file in /dev, which is what the check for /dev/full.xls
    // looks for.
    const QString input = Write(QStringLiteral("grade.csv"), Grade(30, 3).toUtf8());
    const ZebRun run = Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"), QStringLiteral("3"),
                            QStringLiteral("--output"), QStringLiteral("/dev/full")});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("“/dev/full”：它不是普通文件"))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(QStringLiteral("/dev/full.xls")));

    // A pipe reached through /dev/stdout or /proc/self/fd has no name in any folder.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // RunZeb runs inside this process, so /proc/self/fd names the test's own descriptor; a child
    // process would find its own table there. ends[1] is the end of the pipe meant for writing.
    const QString pipePath = QStringLiteral("/proc/self/fd/%1").arg(ends[1]);
    const ZebRun piped = Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"),
                              QStringLiteral("3"), QStringLiteral("--report"), pipePath});
    // Both ends stay open until the run is over, since the path under /proc exists only as long as
    // its descriptor does. They are closed before the checks.
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(piped.status, 2);
    EXPECT_TRUE(piped.err.contains(QStringLiteral("“%1”：它不是普通文件").arg(pipePath)))
        << piped.err.toStdString();
}
#endif

// Needs the general help and the help of divide to list the same options. The list is kept by
// hand, so a new option is checked only once its name is added here.
TEST_F(Divide, HelpDescribesEveryOption)
{
    const QStringList options{
        QStringLiteral("--classes"),  QStringLiteral("--class-names"), QStringLiteral("--report"),
        QStringLiteral("--output"),   QStringLiteral("--seed"),        QStringLiteral("--sheet"),
        QStringLiteral("--kind"),     QStringLiteral("--groups"),      QStringLiteral("--pv-style"),
        QStringLiteral("--pb-style"), QStringLiteral("--brief"),       QStringLiteral("--no-homonyms"),
        QStringLiteral("--strict"),   QStringLiteral("--user"),        QStringLiteral("--db"),
        QStringLiteral("--server"),   QStringLiteral("--database"),    QStringLiteral("--login"),
        QStringLiteral("--polish")};
    for (const QStringList& args : {QStringList{QStringLiteral("--help")},
                                    QStringList{QStringLiteral("divide"), QStringLiteral("--help")}}) {
        const ZebRun run = Zeb(args);
        EXPECT_EQ(run.status, 0);
        // The two spaces in front and the one behind make this match a whole option at the start
        // of its entry: the line for --database cannot stand in for --db, nor --class-names for
        // --classes.
        for (const QString& option : options)
            EXPECT_TRUE(run.out.contains(QStringLiteral("  ") + option + QLatin1Char(' ')))
                << args.join(QLatin1Char(' ')).toStdString() << " lacks " << option.toStdString();
    }
    const ZebRun unknown = Zeb({QStringLiteral("frobnicate")});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("未知命令“frobnicate”")));
}

// Checks repeatability in two ways: two runs with seed 42 must give identical workbooks, and a run
// without a seed must record one with which its student list can be reproduced.
TEST_F(Divide, TheSameSeedGivesTheSameFilesAndAClockSeedCanBeRepeated)
{
    // 拟值 segments of the total draw on ties while the task is built: seeded before that.
    const QString input = Write(QStringLiteral("grade.csv"), Grade(60, 3).toUtf8());
    // Runs the command once for each workbook format under one tag and returns the report. Tag a
    // thus leaves a.json, a.xls and a.xlsx. extra carries the seed option or nothing.
    auto run = [&](const QString& tag, const QStringList& extra) {
        const QStringList args{QStringLiteral("divide"),     input,
                               QStringLiteral("--classes"),  QStringLiteral("3"),
                               QStringLiteral("--pv-style"), QStringLiteral("拟值"),
                               QStringLiteral("--report"),   dir.filePath(tag + QStringLiteral(".json"))};
        // These are two separate runs that write the same report, .xls first, so the object
        // returned belongs to the .xlsx run. Without --seed this matters: the recorded seed is
        // that of the .xlsx, while the .xls was made by an earlier run with a clock seed of its
        // own. Keep .xlsx last.
        for (const QString& ext : {QStringLiteral(".xls"), QStringLiteral(".xlsx")}) {
            const ZebRun r =
                Zeb(args + extra + QStringList{QStringLiteral("--output"), dir.filePath(tag + ext)});
            EXPECT_EQ(r.status, 0) << r.err.toStdString();
        }
        return Report(dir.filePath(tag + QStringLiteral(".json")));
    };
    const QJsonObject a = run(QStringLiteral("a"), {QStringLiteral("--seed"), QStringLiteral("42")});
    const QJsonObject b = run(QStringLiteral("b"), {QStringLiteral("--seed"), QStringLiteral("42")});
    EXPECT_EQ(a[QStringLiteral("seed")].toString(), QStringLiteral("42"));
    EXPECT_EQ(a[QStringLiteral("seedSource")].toString(), QStringLiteral("option"));
    for (const QString& ext : {QStringLiteral(".xls"), QStringLiteral(".xlsx")}) {
        // Bytes are compared, so a workbook may hold neither its time of saving nor its own file
        // name. The check for empty contents is needed because two missing files would compare as
        // equal.
        const QByteArray bytes = ReadAll(dir.filePath(QStringLiteral("a") + ext));
        EXPECT_FALSE(bytes.isEmpty());
        EXPECT_EQ(bytes, ReadAll(dir.filePath(QStringLiteral("b") + ext))) << ext.toStdString();
    }

    // Without --seed: a clock seed, recorded; given back, it repeats the run to the byte.
    const QJsonObject clock = run(QStringLiteral("c"), {});
    EXPECT_EQ(clock[QStringLiteral("seedSource")].toString(), QStringLiteral("clock"));
    const QString seed = clock[QStringLiteral("seed")].toString();
    // The seed must be a whole number that fits 64 unsigned bits. Its text is then passed on
    // unchanged, so no digit is lost in a conversion.
    bool ok = false;
    seed.toULongLong(&ok);
    ASSERT_TRUE(ok) << seed.toStdString();
    const QJsonObject again = run(QStringLiteral("d"), {QStringLiteral("--seed"), seed});
    EXPECT_EQ(clock[QStringLiteral("students")], again[QStringLiteral("students")]);
    // c.xls comes from the first run under tag c, and d.xls from a run with the seed that the
    // second one recorded, so the sizes are compared here and not the bytes.
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("c.xls"))).size(),
              ReadAll(dir.filePath(QStringLiteral("d.xls"))).size());
    // The evaluation sheet says where the seed came from.
    QString error;
    const auto book = sheetio::ReadWorkbook(dir.filePath(QStringLiteral("c.xlsx")), &error);
    ASSERT_TRUE(book.has_value()) << error.toStdString();
    bool found = false;
    // The last sheet is the evaluation. Its rows count from 0 and LastRow() is itself a row, hence
    // the <= in the loop. Searching the rows keeps the test independent of where on the sheet the
    // seed stands.
    const sheetio::Sheet& evaluation = book->Sheets.last();
    for (int row = 0; row <= evaluation.LastRow(); ++row)
        // (The reader drops the blank before "（时钟）"; the sheet has it.)
        found = found || (evaluation.Cell(row, 1).startsWith(QStringLiteral("随机种子：") + seed) &&
                          evaluation.Cell(row, 1).endsWith(QStringLiteral("（时钟）")));
    EXPECT_TRUE(found);

    // Runs without a seed still differ from one another.
    const QJsonObject other = run(QStringLiteral("e"), {});
    EXPECT_NE(other[QStringLiteral("seed")].toString(), seed);
}

// The digest in the report and on the evaluation sheet must be the SHA-256 of the roster file as
// it lies on disk. A digest of the decoded text or of the parsed students would differ.
TEST_F(Divide, TheDigestIsOfTheImportedBytes)
{
    const QByteArray bytes = Grade(30, 3).toUtf8();
    const QString input = Write(QStringLiteral("grade.csv"), bytes);
    const QString report = dir.filePath(QStringLiteral("r.json"));
    const QString output = dir.filePath(QStringLiteral("r.xlsx"));
    const ZebRun r = Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"), QStringLiteral("3"),
                          QStringLiteral("--report"), report, QStringLiteral("--output"), output});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // toHex() gives 64 lower-case digits and the comparisons are exact, so the command has to
    // write the digest in the same form.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(Report(report)[QStringLiteral("inputDigest")].toString(), digest);
    QString error;
    const auto book = sheetio::ReadWorkbook(output, &error);
    ASSERT_TRUE(book.has_value()) << error.toStdString();
    bool found = false;
    const sheetio::Sheet& evaluation = book->Sheets.last();
    for (int row = 0; row <= evaluation.LastRow(); ++row)
        found = found || evaluation.Cell(row, 1) == QStringLiteral("输入文件SHA-256：") + digest;
    EXPECT_TRUE(found);
}

// The report must survive a workbook that cannot be made. That holds only if the report does not
// wait for the export to succeed.
TEST_F(Divide, AFailedWorkbookStillLeavesTheReport)
{
    // 300 note columns: more than an .xls sheet holds, known only once the workbook is built.
    QString csv = QStringLiteral("姓名,数学");
    // With 姓名 and 数学 this makes 302 columns, and an .xls sheet ends at 256. The rows below get the
    // same number of cells.
    for (int k = 1; k <= 300; ++k)
        csv += QStringLiteral(",备注%1").arg(k);
    csv += QLatin1Char('\n');
    for (int i = 0; i < 12; ++i) {
        csv += QStringLiteral("学生%1,%2").arg(i + 1).arg(60 + i);
        for (int k = 1; k <= 300; ++k)
            csv += QStringLiteral(",x");
        csv += QLatin1Char('\n');
    }
    const QString input = Write(QStringLiteral("wide.csv"), csv.toUtf8());
    const QString report = dir.filePath(QStringLiteral("r.json"));
    const ZebRun r = Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"), QStringLiteral("2"),
                          QStringLiteral("--report"), report, QStringLiteral("--output"),
                          dir.filePath(QStringLiteral("结果.xls"))});
    // 1 and not 2: the input and the options were accepted, and the failure came later, during the
    // export.
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("导出失败"))) << r.err.toStdString();
    EXPECT_EQ(Report(report)[QStringLiteral("students")].toArray().size(), 12);
    // A failed export must not leave a partial file under the name that the user asked for.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("结果.xls"))));
}

// A result warning arises from the division itself and must reach three places: the warnings of
// the report, the error stream and the summary on standard output.
TEST_F(Divide, ResultWarningsReachTheReportAndTheSummary)
{
    // Six students wish class 1, which has room for five.
    QString csv = QStringLiteral("姓名,预设标识,预设班级,数学\n");
    // Ten students in two classes make five in each, and the first six wish for class 1, so at
    // least one wish goes unmet whatever the seed. The call with two arguments fills the marker
    // and the class, both empty from the seventh student on.
    for (int i = 0; i < 10; ++i)
        csv += QStringLiteral("学生%1,%2,%3,%4\n")
                   .arg(i + 1)
                   .arg(i < 6 ? QStringLiteral("优先") : QString(), i < 6 ? QStringLiteral("1") : QString())
                   .arg(70 + i);
    const QString input = Write(QStringLiteral("wish.csv"), csv.toUtf8());
    const QString report = dir.filePath(QStringLiteral("r.json"));
    const ZebRun r = Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"), QStringLiteral("2"),
                          QStringLiteral("--report"), report, QStringLiteral("--seed"), QStringLiteral("1"),
                          QStringLiteral("--strict")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString(); // result warnings are not refused by --strict
    const QJsonArray warnings = Report(report)[QStringLiteral("warnings")].toArray();
    ASSERT_FALSE(warnings.isEmpty());
    // The warning about unmet wishes is expected at the end of the list; the next test expects an
    // import warning at its beginning.
    const QString last = warnings.last().toString();
    EXPECT_TRUE(last.contains(QStringLiteral("名优先学生未分到预设班级"))) << last.toStdString();
    // The error stream puts 警告 with an ASCII colon and a space before the text of the report,
    // while the summary line below uses the full-width colon. The two strings are not
    // interchangeable.
    EXPECT_TRUE(r.err.contains(QStringLiteral("警告: ") + last));
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("警告：名单0条，未完全分散的分散组0个，未分到预设班级的优先学生")));
}

// The same roster is run twice. Without --strict the import warning is reported and the division
// goes ahead; with it the same warning refuses the run before an output is written.
TEST_F(Divide, InputWarningsArePrintedReportedAndRefusedWithStrict)
{
    // Rows after a blank row are not imported; the import says so.
    QString csv = Grade(20, 2);
    // Five commas make six empty cells, as many as the title row has, so this is a row of the
    // table without contents.
    csv += QStringLiteral(",,,,,\n");
    const QString tail = Grade(6, 2);
    // Cuts the title row off the second roster by starting after its first line break; otherwise
    // the title would count as a seventh row after the blank one.
    csv += tail.mid(tail.indexOf(QLatin1Char('\n')) + 1);
    const QString input = Write(QStringLiteral("blank.csv"), csv.toUtf8());
    const QString report = dir.filePath(QStringLiteral("r.json"));
    const QString output = dir.filePath(QStringLiteral("r.xls"));
    const QStringList args{
        QStringLiteral("divide"),   input,  QStringLiteral("--classes"), QStringLiteral("2"),
        QStringLiteral("--report"), report, QStringLiteral("--output"),  output};
    const ZebRun lenient = Zeb(args);
    ASSERT_EQ(lenient.status, 0) << lenient.err.toStdString();
    const QJsonArray warnings = Report(report)[QStringLiteral("warnings")].toArray();
    ASSERT_FALSE(warnings.isEmpty());
    // Title row 1, 20 students on rows 2–21, the blank row 22, then 6 students.
    const QString first = warnings.first().toString();
    EXPECT_EQ(first, QStringLiteral("第22行为空行，其后的6行未导入"));
    EXPECT_TRUE(lenient.err.contains(QStringLiteral("警告: ") + first)) << lenient.err.toStdString();
    // Both outputs of the first run are removed, so that their absence after the strict run shows
    // that it wrote nothing.
    QFile::remove(report);
    QFile::remove(output);

    const ZebRun strict = Zeb(args + QStringList{QStringLiteral("--strict")});
    EXPECT_EQ(strict.status, 2);
    EXPECT_TRUE(strict.err.contains(QStringLiteral("已指定 --strict"))) << strict.err.toStdString();
    EXPECT_FALSE(QFile::exists(report));
    EXPECT_FALSE(QFile::exists(output));
}

// A roster saved by openpyxl: every 数学 and 总分 is a formula without its result.
TEST_F(Divide, FormulasWithoutResultsAreInputWarnings)
{
    // ZEB_TEST_DATA has to expand to a string literal, because it is joined with the rest of the
    // path at compile time. The roster is read where it lies and is not copied into the temporary
    // folder.
    const QString input = QStringLiteral(ZEB_TEST_DATA "/sheetio/openpyxl-marks.xlsx");
    const QString report = dir.filePath(QStringLiteral("r.json"));
    const QStringList args{QStringLiteral("divide"),    input,
                           QStringLiteral("--classes"), QStringLiteral("2"),
                           QStringLiteral("--report"),  report};
    const ZebRun lenient = Zeb(args);
    ASSERT_EQ(lenient.status, 0) << lenient.err.toStdString();
    const QJsonArray warnings = Report(report)[QStringLiteral("warnings")].toArray();
    ASSERT_GE(warnings.size(), 20 + 2 + 2); // the first 20, the others counted by column, the columns
    EXPECT_EQ(warnings[0].toString(),
              QStringLiteral("第2行“数学”是没有计算结果的公式，请在Excel中打开并保存后再导入"));
    // The cells are listed row by row: both formulas of row 2 come before those of the next row.
    // Row numbers are those of the sheet, whose title is row 1.
    EXPECT_EQ(warnings[1].toString(),
              QStringLiteral("第2行“总分”是没有计算结果的公式，请在Excel中打开并保存后再导入"));
    // The summary warnings are looked up by text and not by position, so their order may change;
    // contains() on a QStringList compares whole entries.
    QStringList texts;
    for (const QJsonValue& w : warnings)
        texts << w.toString();
    EXPECT_TRUE(texts.contains(QStringLiteral("“总分”另有2个单元格是没有计算结果的公式")));
    EXPECT_TRUE(texts.contains(QStringLiteral("“数学”列没有任何分数")));
    EXPECT_TRUE(texts.contains(QStringLiteral("“总分”列没有任何分数")));
    EXPECT_TRUE(lenient.err.contains(QStringLiteral("警告: “数学”列没有任何分数")))
        << lenient.err.toStdString();
    QFile::remove(report);

    const ZebRun strict = Zeb(args + QStringList{QStringLiteral("--strict")});
    EXPECT_EQ(strict.status, 2);
    EXPECT_TRUE(strict.err.contains(QStringLiteral("已指定 --strict"))) << strict.err.toStdString();
    EXPECT_FALSE(QFile::exists(report));
}

} // namespace

// Compares runs with different --polish values to one run with polishing off. Seed and roster are
// the same throughout, so a difference can come only from polishing.
TEST_F(Divide, PolishTakesABudgetOrOffAndReportsWhatItDid)
{
    const QString input = Write(QStringLiteral("grade.csv"), Grade(160, 4).toUtf8());
    // Writes the report under the given name and returns it. The option list is joined with extra,
    // so an empty extra runs the command with its default polishing.
    auto run = [&](const QString& name, const QStringList& extra) {
        const QString report = dir.filePath(name + QStringLiteral(".json"));
        const ZebRun r = Zeb(QStringList{QStringLiteral("divide"), input, QStringLiteral("--classes"),
                                         QStringLiteral("4"), QStringLiteral("--report"), report,
                                         QStringLiteral("--seed"), QStringLiteral("5")} +
                             extra);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return Report(report);
    };
    // Collects the class of each student in report order. Two equal lists mean that each student
    // was placed in the same class.
    auto classes = [](const QJsonObject& o) {
        QStringList out;
        for (const QJsonValue& v : o[QStringLiteral("students")].toArray())
            out.append(v.toObject()[QStringLiteral("class")].toString());
        return out;
    };
    struct Case
    {
        QStringList args;
        bool ran;
        double budget;
    };
    const QJsonObject off = run(QStringLiteral("off"), {QStringLiteral("--polish"), QStringLiteral("off")});
    // No option stands for kDefaultPolishBudget, and 0 and off are two ways to ask for no
    // polishing, both reported with a budget of 0. The cases write run.json in turn, while the
    // baseline has a file of its own.
    for (const Case& c : {Case{{}, true, static_cast<double>(kDefaultPolishBudget)},
                          Case{{QStringLiteral("--polish"), QStringLiteral("3000")}, true, 3000},
                          Case{{QStringLiteral("--polish"), QStringLiteral("0")}, false, 0},
                          Case{{QStringLiteral("--polish"), QStringLiteral("off")}, false, 0}}) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const QJsonObject o = run(QStringLiteral("run"), c.args);
        // The keys of the specified run stay as they were; polishing adds its own.
        for (const char* key : {"seed", "evaluation", "trips", "students", "items"})
            EXPECT_TRUE(o.contains(QString::fromUtf8(key))) << key;
        const QJsonObject polish = o[QStringLiteral("polish")].toObject();
        EXPECT_EQ(polish[QStringLiteral("ran")].toBool(), c.ran);
        EXPECT_EQ(polish[QStringLiteral("budget")].toDouble(), c.budget);
        // Polishing may end before its budget, once its last stage stops gaining.
        if (c.ran) {
            EXPECT_GT(polish[QStringLiteral("tried")].toDouble(), 0);
            EXPECT_LE(polish[QStringLiteral("tried")].toDouble(), c.budget);
        } else {
            EXPECT_EQ(polish[QStringLiteral("tried")].toDouble(), 0);
        }
        EXPECT_FALSE(polish[QStringLiteral("stopped")].toBool());
        // The trips belong to the run that polishing starts from, so they must match the baseline
        // even when students were moved afterwards.
        EXPECT_EQ(o[QStringLiteral("trips")], off[QStringLiteral("trips")]);
        // It starts from the specified run and never ends below it; without it, the run is that one.
        if (c.ran) {
            EXPECT_EQ(polish[QStringLiteral("evaluationBefore")].toDouble(),
                      off[QStringLiteral("evaluation")].toDouble());
        }
        EXPECT_GE(o[QStringLiteral("evaluation")].toDouble(), off[QStringLiteral("evaluation")].toDouble());
        // With polishing off the result has to be the baseline itself. An equal evaluation would
        // not be enough, since different placements can score the same, so the class of each
        // student is compared as well.
        if (!c.ran) {
            EXPECT_EQ(classes(o), classes(off));
            EXPECT_EQ(o[QStringLiteral("evaluation")], off[QStringLiteral("evaluation")]);
        }
    }
}

// The sample grade with its total balanced by value (超强逐点均衡): the trips leave two of the
// best eight in one class and none in another, a penalty that outweighs everything else; polishing
// takes the exchanges that spread them, whatever they do to the spread of class averages.
TEST_F(Divide, PolishSpreadsASegmentByValueThatTheTripsLeaveCrowded)
{
    const QString input = QStringLiteral(ZEB_EXAMPLES "/grade.csv");
    // The 拟值 style and seed 7 are fixed here because the crowded segment is a property of this
    // roster with these settings. Another seed or class count may not produce it, and the check of
    // the starting value below would then fail.
    auto run = [&](const QString& name, const QStringList& extra) {
        const QString report = dir.filePath(name + QStringLiteral(".json"));
        const ZebRun r =
            Zeb(QStringList{QStringLiteral("divide"), input, QStringLiteral("--classes"), QStringLiteral("8"),
                            QStringLiteral("--pv-style"), QStringLiteral("拟值"), QStringLiteral("--report"),
                            report, QStringLiteral("--seed"), QStringLiteral("7")} +
                extra);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return Report(report);
    };
    const QJsonObject off = run(QStringLiteral("off"), {QStringLiteral("--polish"), QStringLiteral("off")});
    // Without --polish, so the default budget has to be enough to reach the gain required below.
    const QJsonObject on = run(QStringLiteral("on"), {});
    const double before = off[QStringLiteral("evaluation")].toDouble();
    // The comparison that follows needs a value far below zero. Dividing a negative number by 100
    // raises it: a start of -5e9 asks for more than -5e7. With a positive start the bar would lie
    // below the start, and a run without a gain would pass.
    ASSERT_LT(before, -1e9);
    // A hundred times less far below zero (about 860 times, measured).
    EXPECT_GT(on[QStringLiteral("evaluation")].toDouble(), before / 100);
    EXPECT_GT(on[QStringLiteral("polish")].toObject()[QStringLiteral("improved")].toDouble(), 0);
}
