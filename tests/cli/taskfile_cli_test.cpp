// `zeb divide --save`, `zeb open` and `zeb swap` as a user runs them: each command a process of its
// own, so that a task file is read back by another process than the one that wrote it.
#include "core/taskfile/taskfile.h"
#include "core/taskfile/taskfilelock.h"

#include "core/division/inst.h"
#include "sheetio/workbook.h"

#include <QCborMap>
#include <QCoreApplication>
#include <QCborValue>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace {

// What is left of one finished zeb process, with both outputs decoded from UTF-8.
struct ZebRun
{
    // Stays -1 for a process that did not exit by itself, a value no expected exit status can
    // match.
    int Status = -1;
    QString Out;
    QString Err;
};

// Starts the binary with exactly these arguments and waits up to two minutes. QProcess gathers
// both outputs meanwhile, so they can be read after the end without the process blocking on a full
// pipe.
ZebRun Zeb(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZEB_BINARY), args);
    EXPECT_TRUE(p.waitForFinished(120000)) << args.join(u' ').toStdString();
    // After a crash exitCode() has no meaning, so it is used just for a normal exit.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// A file that cannot be opened is recorded as a failure and gives an empty array, so a comparison
// of two missing files would hold but the test still fails.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Replaces what the file held. The data is complete on disk when the function returns, because f
// is closed there; a process started next reads the whole file. A failed ASSERT leaves this
// function but not the test that called it.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A grade with forced and wished students, two same-sounding names and an unusual mark (an input
// warning the report carries).
QByteArray Grade()
{
    // The first two students are fixed and have no preset class; the mark 2 of the second is the
    // unusual one. With the 78 from the loop the grade has 80 students, and the tests rely on that
    // number.
    QString csv = QStringLiteral("姓名,性别,预设标识,预设班级,语文,数学\n林平,男,,,70,71\n凌平,女,,,80,2\n");
    // The index is one less than the student's number. i = 3 gives 3 % 17 == 3, so student 4 is
    // forced into class 3 % 4 + 1 = 4; i = 5 gives 5 % 13 == 5, so student 6 wishes for class 2.
    // The values depend on i alone, so each call returns the same bytes.
    for (int i = 2; i < 80; ++i) {
        QString marker, preset;
        if (i % 17 == 3) {
            marker = QStringLiteral("限定");
            preset = QString::number(i % 4 + 1);
        } else if (i % 13 == 5) {
            marker = QStringLiteral("优先");
            preset = QString::number(i % 4 + 1);
        }
        csv += QStringLiteral("学生%1,%2,%3,%4,%5,%6\n")
                   .arg(i + 1)
                   .arg(i % 2 ? QStringLiteral("男") : QStringLiteral("女"))
                   .arg(marker, preset)
                   .arg(60 + (i * 37) % 41)
                   .arg(50 + (i * 53) % 47);
    }
    return csv.toUtf8();
}

// Text that is not a JSON object gives an empty object, whose values then read as missing instead
// of stopping the test.
QJsonObject Json(const QString& path)
{
    return QJsonDocument::fromJson(Bytes(path)).object();
}

// Finds a student by position: number 1 stands at index 0. That holds as long as the report lists
// the students by number without gaps, so it does not suit a task from which a student was
// removed. An index out of range yields an empty string.
QString ClassOf(const QJsonObject& report, int sn1)
{
    return report.value(QStringLiteral("students"))
        .toArray()
        .at(sn1 - 1)
        .toObject()
        .value(QStringLiteral("class"))
        .toString();
}

class TaskFileCli : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The name is taken as UTF-8, and a relative path such as "t.zebtask" ends up in the test's
    // own folder.
    QString P(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Divides the grade with a fixed seed, saving the task; the report is written too.
    void DivideAndSave(const char* output)
    {
        // Writes grade.csv, a.json, the workbook and t.zebtask, replacing those of an earlier
        // call. The later tests count on these names.
        Write(P("grade.csv"), Grade());
        const ZebRun r =
            Zeb({QStringLiteral("divide"), P("grade.csv"), QStringLiteral("--classes"), QStringLiteral("4"),
                 QStringLiteral("--seed"), QStringLiteral("11"), QStringLiteral("--report"), P("a.json"),
                 QStringLiteral("--output"), P(output), QStringLiteral("--save"), P("t.zebtask")});
        // These checks end just this helper; the test that called it goes on.
        ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
        ASSERT_TRUE(r.Out.contains(QStringLiteral("任务已保存"))) << r.Out.toStdString();
    }
};

// Saves a task in one process, opens it in another and compares the files byte for byte, once for
// each workbook format. This can hold only if the outputs contain nothing that differs between two
// runs, such as the time of writing, and if the task file keeps all that goes into them.
TEST_F(TaskFileCli, OpenWritesTheSameReportAndWorkbookAsTheDivide)
{
    for (const char* suffix : {"xls", "xlsx"}) {
        SCOPED_TRACE(suffix);
        const QByteArray a = QByteArrayLiteral("a.") + suffix;
        const QByteArray b = QByteArrayLiteral("b.") + suffix;
        DivideAndSave(a.constData());
        const ZebRun r = Zeb({QStringLiteral("open"), P("t.zebtask"), QStringLiteral("--report"), P("b.json"),
                              QStringLiteral("--output"), P(b.constData())});
        ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
        EXPECT_EQ(Bytes(P("a.json")), Bytes(P("b.json")));
        EXPECT_EQ(Bytes(P(a.constData())), Bytes(P(b.constData())));
        // The report still carries the warning about the input the task was built from.
        EXPECT_FALSE(Json(P("b.json")).value(QStringLiteral("warnings")).toArray().isEmpty());
    }
}

// Follows one exchange through the file: a swap saved elsewhere, the report of the new file, the
// stored list of exchanges, and then the swap back in place.
TEST_F(TaskFileCli, SwapExchangesTwoStudentsAndKeepsTheExchange)
{
    DivideAndSave("a.xls");
    const QJsonObject before = Json(P("a.json"));
    // A partner of another class without a preset class, as the dialog proposes.
    const QJsonArray students = before.value(QStringLiteral("students")).toArray();
    // 0 means that no partner was found, as numbers start at 1.
    int partner = 0;
    for (const QJsonValue& v : students) {
        const QJsonObject s = v.toObject();
        // Both conditions are needed for a valid exchange: within one class nothing would change,
        // and a student with a preset class may not be moved. Student 1 has no preset himself.
        if (s.value(QStringLiteral("class")) != ClassOf(before, 1) &&
            s.value(QStringLiteral("preset")).toString().isEmpty()) {
            partner = s.value(QStringLiteral("sn1")).toInt();
            break;
        }
    }
    ASSERT_GT(partner, 1);
    const QByteArray original = Bytes(P("t.zebtask"));

    ZebRun r = Zeb({QStringLiteral("swap"), P("t.zebtask"), QStringLiteral("1"), QString::number(partner),
                    QStringLiteral("--save"), P("t2.zebtask")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("总评价"))) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("语文"))) << r.Out.toStdString();
    EXPECT_EQ(Bytes(P("t.zebtask")), original); // --save leaves the first file alone

    r = Zeb({QStringLiteral("open"), P("t2.zebtask"), QStringLiteral("--report"), P("c.json")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("手工调班：1次"))) << r.Out.toStdString();
    const QJsonObject after = Json(P("c.json"));
    // The two classes have crossed over, compared with the report written before the swap.
    EXPECT_EQ(ClassOf(after, 1), ClassOf(before, partner));
    EXPECT_EQ(ClassOf(after, partner), ClassOf(before, 1));
    // The evaluation in the report has to follow the exchange and not repeat that of the division.
    EXPECT_NE(after.value(QStringLiteral("evaluation")), before.value(QStringLiteral("evaluation")));

    TTaskFileExtras extras;
    QString error;
    ASSERT_TRUE(LoadTaskFile(P("t2.zebtask"), &extras, &error)) << error.toStdString();
    ASSERT_EQ(extras.HandExchanges.size(), 1u);
    // The pair is stored in the order of the command line, the first argument first.
    EXPECT_EQ(extras.HandExchanges[0], std::make_pair(1, partner));

    // Without --save the file itself is written back, the second exchange after the first: here the
    // two go back where they were.
    r = Zeb({QStringLiteral("swap"), P("t2.zebtask"), QString::number(partner), QStringLiteral("1")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    ASSERT_TRUE(LoadTaskFile(P("t2.zebtask"), &extras, &error)) << error.toStdString();
    ASSERT_EQ(extras.HandExchanges.size(), 2u);
    // The list is a history and not a net result: after the swap back both students sit where they
    // began, yet two entries remain.
    EXPECT_EQ(extras.HandExchanges[1], std::make_pair(partner, 1));
    ASSERT_EQ(Zeb({QStringLiteral("open"), P("t2.zebtask"), QStringLiteral("--report"), P("d.json")}).Status,
              0);
    EXPECT_EQ(ClassOf(Json(P("d.json")), 1), ClassOf(before, 1));
}

// Lets ten processes change one task file at the same time, then checks how a waiting process and
// a refused lock behave. The pairs are chosen from the report of the division, so no process
// depends on the result of another.
TEST_F(TaskFileCli, ConcurrentSwapsOfOneFileAreAllKept)
{
    DivideAndSave("a.xls");
    // Ten disjoint pairs of students of different classes, the partner without a preset class:
    // each stays a valid exchange whatever the others do.
    const QJsonArray students = Json(P("a.json")).value(QStringLiteral("students")).toArray();
    std::vector<std::pair<int, int>> pairs;
    std::set<int> used;
    for (const QJsonValue& a : students) {
        const int sa = a.toObject().value(QStringLiteral("sn1")).toInt();
        // Stops adding after ten pairs and passes over students already taken, which keeps the
        // pairs disjoint.
        if (pairs.size() == 10 || used.count(sa))
            continue;
        for (const QJsonValue& b : students) {
            const QJsonObject ob = b.toObject();
            const int sb = ob.value(QStringLiteral("sn1")).toInt();
            // The classes compared are those before any swap. They stay right for each pair,
            // because no other pair touches its students.
            if (!used.count(sb) && sb != sa && ob.value(QStringLiteral("preset")).toString().isEmpty() &&
                ob.value(QStringLiteral("class")) != a.toObject().value(QStringLiteral("class"))) {
                pairs.emplace_back(sa, sb);
                used.insert(sa);
                used.insert(sb);
                break;
            }
        }
    }
    ASSERT_EQ(pairs.size(), 10u);
    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> runs;
    // All are started before the first is waited for; waiting inside this loop would run them one
    // after another and test nothing about the lock.
    for (const auto& [a, b] : pairs) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(QStringLiteral(ZEB_BINARY),
                           {QStringLiteral("swap"), P("t.zebtask"), QString::number(a), QString::number(b)});
    }
    for (auto& run : runs) {
        ASSERT_TRUE(run->waitForFinished(60000));
        EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
    }
    TTaskFileExtras extras;
    QString error;
    ASSERT_TRUE(LoadTaskFile(P("t.zebtask"), &extras, &error)) << error.toStdString();
    // A swap reads the file, changes it and writes it back. If two did this at once, the later
    // write would lose the other's exchange and fewer than ten would remain.
    EXPECT_EQ(extras.HandExchanges.size(), 10u);
    // The lock file beside the task must be gone once the last process is done.
    EXPECT_FALSE(QFile::exists(P("t.zebtask.lock")));

    // While another program holds the file, a swap waits for it.
    TTaskFileLock lock(P("t.zebtask"));
    // With a wait of 0 the lock is taken at once or not at all. From here on this test process is
    // the other program.
    ASSERT_TRUE(lock.TryLock(0, &error)) << error.toStdString();
    QProcess waiting;
    // Swaps the first pair back, which is valid since its two students are still in different
    // classes.
    waiting.start(QStringLiteral(ZEB_BINARY),
                  {QStringLiteral("swap"), P("t.zebtask"), QString::number(pairs[0].second),
                   QString::number(pairs[0].first)});
    ASSERT_TRUE(waiting.waitForStarted());
    // Still running after 700 ms means that it waits for the lock; a swap that ignored it or gave
    // up at once would have ended.
    EXPECT_FALSE(waiting.waitForFinished(700));
    lock.Unlock();
    ASSERT_TRUE(waiting.waitForFinished(60000));
    EXPECT_EQ(waiting.exitCode(), 0) << waiting.readAllStandardError().toStdString();
    ASSERT_TRUE(LoadTaskFile(P("t.zebtask"), &extras, &error)) << error.toStdString();
    // The ten exchanges from before and the one that waited.
    EXPECT_EQ(extras.HandExchanges.size(), 11u);

    // A holder that keeps it is named when the wait ends.
    ASSERT_TRUE(lock.TryLock(0, &error));
    // A second lock object is refused although it belongs to the same process, so the number named
    // in the message is that of this very process.
    TTaskFileLock second(P("t.zebtask"));
    EXPECT_FALSE(second.TryLock(0, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("任务文件正被另一个程序修改"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::number(QCoreApplication::applicationPid()))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("t.zebtask"))) << error.toStdString();
}

// On a terminal, control characters of names are shown escaped; the files keep the names as they are.
TEST_F(TaskFileCli, NamesWithEscapeSequencesReachATerminalEscaped)
{
    // The escaping applies to a terminal, and the pipe of a QProcess is none; script(1) supplies a
    // pseudo-terminal.
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        GTEST_SKIP() << "no script(1) to run zeb on a terminal";
    // Two terminal commands: ESC ] 0 ; up to BEL sets the window title, and ESC [ 2 J clears the
    // screen.
    const QByteArray evil("\x1b]0;owned\x07\x1b[2J");
    QByteArray csv = Grade();
    // A name that the import takes with its control characters; its low mark is warned of by name.
    csv.replace(QByteArray("\xe5\x87\x8c\xe5\xb9\xb3,"), QByteArray("\xe5\x87\x8c\xe5\xb9\xb3") + evil + ',');
    Write(P("grade.csv"), csv);
    QProcess p;
    // The command goes through a shell, so the paths are put in single quotes.
    const QString command = QStringLiteral("'%1' divide '%2' --classes 4 --seed 3 --report '%3'")
                                .arg(QStringLiteral(ZEB_BINARY), P("grade.csv"), P("r.json"));
    // -q drops script's own messages, -e passes on the exit status of zeb, -c gives the command,
    // and the recording goes to /dev/null. On the terminal both outputs of zeb arrive as one
    // stream.
    p.start(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray shown = p.readAllStandardOutput();
    const std::string tail = shown.right(600).toStdString();
    EXPECT_EQ(p.exitCode(), 0) << tail;
    // Neither the whole sequence nor a lone BEL may get through, and the escaped form must be
    // there; without that last check, a name left out altogether would pass.
    EXPECT_FALSE(shown.contains(evil)) << tail;
    EXPECT_FALSE(shown.contains("\x07")) << tail;
    EXPECT_TRUE(shown.contains("\\x1b]0;owned\\x07\\x1b[2J")) << tail;
    EXPECT_TRUE(Bytes(P("r.json")).contains("\\u001b]0;owned\\u0007\\u001b[2J"));
}

// A full disk is named as such, with the file, and leaves no partial file: zeb runs in a mount
// namespace of its own over an 8 KiB file system (skipped where that cannot be made).
TEST_F(TaskFileCli, AFullDiskIsNamedAndLeavesNoPartialFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        GTEST_SKIP() << "no unshare(1)";
    Write(P("grade.csv"), Grade());
    // The mount point has to exist before the shell mounts over it.
    QDir(dir.path()).mkdir(QStringLiteral("full"));
    const QString full = P("full");
    // Exit status 99 marks a mount that failed, apart from the statuses of zeb. The listing is
    // made inside the namespace, because the small file system is not visible from outside it; the
    // status of zeb is kept in a variable so that `ls` does not replace it.
    const QString command =
        QStringLiteral("mount -t tmpfs -o size=8k tmpfs '%1' || exit 99; "
                       "'%2' divide '%3' --classes 4 --seed 3 --report '%1/r.json' --output '%1/x.xls' "
                       "--save '%1/t.zebtask'; status=$?; ls -A '%1'; exit $status")
            .arg(full, QStringLiteral(ZEB_BINARY), P("grade.csv"));
    QProcess p;
    p.start(QStringLiteral("unshare"),
            {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), command});
    ASSERT_TRUE(p.waitForFinished(60000));
    if (p.exitCode() == 99 || p.exitStatus() != QProcess::NormalExit)
        GTEST_SKIP() << "no file system of limited size can be made here";
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QString listed = QString::fromUtf8(p.readAllStandardOutput());
    // Status 1, as the input was fine and the writing failed; refused input gives 2.
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(
        err.contains(QStringLiteral("无法写入报告文件“") + full + QStringLiteral("/r.json”：磁盘空间不足")))
        << err.toStdString();
    // The workbook is named too, so the failure of the report did not end the run before the other
    // output was tried.
    EXPECT_TRUE(err.contains(QStringLiteral("x.xls”：磁盘空间不足"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Unknown error"))) << err.toStdString();
    // Nothing cut short was left: neither the report nor a temporary file.
    EXPECT_FALSE(listed.contains(QStringLiteral("r.json"))) << listed.toStdString();
    // The search is for part of a name, so a temporary file named after its target, such as
    // x.xls.Ab12cd, would be found as well.
    EXPECT_FALSE(listed.contains(QStringLiteral("x.xls"))) << listed.toStdString();
}

// One command line that zeb has to refuse, with the text expected in its message.
struct RefusedRun
{
    // Used as the test's name, so it is limited to letters, digits and underscores.
    const char* Name;
    // Makes the files and returns the arguments after "zeb".
    std::function<QStringList(const QTemporaryDir&)> Args;
    // UTF-8 text that has to occur somewhere in the error output; the rest of the message is left
    // open.
    const char* Says;
};

// Late arrivals, a student who leaves and a correction, each through its own process: the task
// file keeps the numbers and the changes, bad input leaves it as it was.
TEST_F(TaskFileCli, AddRemoveAndEditGoThroughTheTaskFile)
{
    DivideAndSave("a.xls");
    // The two marks stand in another order than in the grade, so they have to be matched by the
    // header. The edit below proves it: it reports 90 as the old 数学 of student 81, where matching
    // by position would give 91.
    Write(P("new.csv"), QStringLiteral("姓名,性别,数学,语文\n新甲,男,90,91\n新乙,女,60,88\n").toUtf8());
    ZebRun r = Zeb({QStringLiteral("add"), P("t.zebtask"), P("new.csv"), QStringLiteral("--max-moves"),
                    QStringLiteral("1")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("插班：第81号新甲 进入"))) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("第82号新乙"))) << r.Out.toStdString();

    // Number 3 stays vacant afterwards; a second removal of it is among the bad inputs below.
    r = Zeb({QStringLiteral("remove"), P("t.zebtask"), QStringLiteral("3"), QStringLiteral("--rebalance")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("转出：第3号"))) << r.Out.toStdString();

    r = Zeb({QStringLiteral("edit"), P("t.zebtask"), QStringLiteral("81"), QStringLiteral("数学=95"),
             QStringLiteral("性别=女")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("数学 90→95；性别 男→女"))) << r.Out.toStdString();

    // Bad input: a clear message, exit status 2, the file unchanged.
    const QByteArray kept = Bytes(P("t.zebtask"));
    Write(P("bad.csv"), QStringLiteral("姓名,体育\n丙,1\n").toUtf8());
    // The bad inputs in turn: a column the task does not have, a student already removed, a number
    // never given, a mark that is no number, and class 9 of four.
    struct Bad
    {
        QStringList Args;
        const char* Says;
    } bad[] = {
        {{QStringLiteral("add"), P("t.zebtask"), P("bad.csv")}, "名单中的列“体育”不是本任务的列"},
        {{QStringLiteral("remove"), P("t.zebtask"), QStringLiteral("3")}, "没有序号为“3”的学生"},
        {{QStringLiteral("remove"), P("t.zebtask"), QStringLiteral("500")}, "没有序号为“500”的学生"},
        {{QStringLiteral("edit"), P("t.zebtask"), QStringLiteral("4"), QStringLiteral("数学=很好")},
         "请检查以下信息"},
        {{QStringLiteral("edit"), P("t.zebtask"), QStringLiteral("4"), QStringLiteral("预设班级=9")},
         "请检查以下信息"},
    };
    // No case depends on another, since each one must leave the file byte for byte as it was.
    for (const Bad& b : bad) {
        r = Zeb(b.Args);
        EXPECT_EQ(r.Status, 2) << b.Says;
        EXPECT_TRUE(r.Err.contains(QString::fromUtf8(b.Says))) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(QStringLiteral("任务未作改动"))) << r.Err.toStdString();
        EXPECT_EQ(Bytes(P("t.zebtask")), kept) << b.Says;
    }

    r = Zeb({QStringLiteral("open"), P("t.zebtask"), QStringLiteral("--report"), P("c.json")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    // 80 students, two arrivals and one departure: 80 + 2 - 1 = 81.
    EXPECT_TRUE(r.Out.contains(QStringLiteral("学生: 81"))) << r.Out.toStdString();
    const QJsonArray changes = Json(P("c.json")).value(QStringLiteral("rosterChanges")).toArray();
    // Two arrivals, one departure and one edit make four; the lower bound leaves room for moves
    // that the balancing adds. The first and last entries show that the order is that of the
    // commands.
    ASSERT_GE(changes.size(), 4);
    EXPECT_EQ(changes.first().toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("插班"));
    EXPECT_EQ(changes.last().toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("修改"));
    // The same changes in the list of what was done after the division, as the evaluation sheet has it.
    const QJsonArray after = Json(P("c.json")).value(QStringLiteral("afterDivision")).toArray();
    // This task had no exchanges by hand, so the general list is exactly as long as the list of
    // roster changes.
    ASSERT_EQ(after.size(), changes.size());
    EXPECT_EQ(after.first().toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("插班"));
    EXPECT_TRUE(after.first()
                    .toObject()
                    .value(QStringLiteral("text"))
                    .toString()
                    .startsWith(QStringLiteral("第81号新甲 进入")));
    // And on the evaluation sheet of the exported workbook.
    r = Zeb({QStringLiteral("open"), P("t.zebtask"), QStringLiteral("--output"), P("x.xlsx")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    QString readError;
    const std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(P("x.xlsx"), &readError);
    ASSERT_TRUE(book) << readError.toStdString();
    QStringList lines;
    // Looks through the cells of all sheets, so the test does not depend on the name or place of
    // the evaluation sheet.
    for (const sheetio::Sheet& sheet : book->Sheets)
        for (const QStringList& row : sheet.Rows)
            for (const QString& cell : row)
                if (cell.contains(QStringLiteral("第81号新甲")))
                    lines << cell;
    EXPECT_TRUE(
        std::any_of(lines.begin(), lines.end(),
                    // (the reader drops the blanks inside a cell)
                    [](const QString& l) { return l.contains(QStringLiteral("插班：第81号新甲进入")); }))
        << lines.join(u'|').toStdString();

    TTaskFileExtras extras;
    QString error;
    // Reads the file with the library as well, to check what the report does not show: the format
    // number, the raw changes and the class sizes.
    auto inst = LoadTaskFile(P("t.zebtask"), &extras, &error);
    ASSERT_TRUE(inst) << error.toStdString();
    EXPECT_EQ(extras.WriterFormat, kTaskFileFormat);
    EXPECT_EQ(extras.RosterChanges.size(), static_cast<std::size_t>(changes.size()));
    // The last number is 82 although 81 students remain, because numbers are not given out again
    // after a removal.
    EXPECT_EQ(inst->Students().back()->SN1(), 82);
    // 81 students in four classes must be spread 21, 20, 20, 20.
    EXPECT_LE(inst->Bans().MaxNOSOfBan() - inst->Bans().MinNOSOfBan(), 1);
}

class TaskFileCliRefused : public ::testing::TestWithParam<RefusedRun>
{
};

// Runs a whole division in the given folder and returns the path of its task file. The grade and
// the seed are fixed, so the student numbers used in the table below keep their meaning in each
// test.
QString Saved(const QTemporaryDir& dir)
{
    const QString grade = dir.filePath(QStringLiteral("grade.csv"));
    Write(grade, Grade());
    const QString task = dir.filePath(QStringLiteral("t.zebtask"));
    const ZebRun r = Zeb({QStringLiteral("divide"), grade, QStringLiteral("--classes"), QStringLiteral("4"),
                          QStringLiteral("--seed"), QStringLiteral("11"), QStringLiteral("--save"), task});
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    return task;
}

// Writes a second file beside t.zebtask, so a damaged copy can be made from a good task.
QString WithBytes(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("bad.zebtask"));
    Write(path, bytes);
    return path;
}

// Each entry builds its files when its test runs, inside that test's folder, and not when the
// table is initialized. The second argument must be the task file, since the test compares that
// one before and after.
const RefusedRun kRefusedRuns[] = {
    {"OpenMissing",
     [](const QTemporaryDir& d) {
         return QStringList{QStringLiteral("open"), d.filePath(QStringLiteral("none.zebtask"))};
     },
     "文件不存在"},
    {"OpenTruncated",
     [](const QTemporaryDir& d) {
         // The first 300 bytes keep the beginning of a real task file, so the message must speak
         // of a cut file and not of a foreign one.
         return QStringList{QStringLiteral("open"), WithBytes(d, Bytes(Saved(d)).left(300))};
     },
     "文件不完整"},
    {"OpenNotATask",
     [](const QTemporaryDir& d) {
         return QStringList{QStringLiteral("open"), WithBytes(d, Grade())};
     },
     "不是ZebClient分班任务文件"},
    {"OpenNewer",
     [](const QTemporaryDir& d) {
         // Decodes a good file and raises just the format number and the writer. Counting from
         // kTaskFileFormat keeps the case newer than the program when the format moves on.
         QCborMap root = QCborValue::fromCbor(Bytes(Saved(d))).toMap();
         root.insert(QStringLiteral("writer"), QStringLiteral("99.0"));
         root.insert(QStringLiteral("format"), kTaskFileFormat + 1);
         return QStringList{QStringLiteral("open"), WithBytes(d, QCborValue(root).toCbor())};
     },
     "较新版本"},
    {"SwapDamaged",
     [](const QTemporaryDir& d) {
         // A stop code where the key of the run's state begins: the structure breaks there.
         QByteArray b = Bytes(Saved(d));
         // In CBOR 0x63 opens a text string of three bytes, so the search hits the key itself and
         // not the same letters within longer text.
         const qsizetype at = b.indexOf(QByteArrayView("\x63run"));
         EXPECT_GT(at, 0);
         b[at] = '\xff';
         return QStringList{QStringLiteral("swap"), WithBytes(d, b), QStringLiteral("1"),
                            QStringLiteral("2")};
     },
     "bad.zebtask"},
    {"SwapSameStudent",
     [](const QTemporaryDir& d) {
         // Number 5 exists, so the refusal is about swapping a student with himself and not about
         // an unknown one.
         return QStringList{QStringLiteral("swap"), Saved(d), QStringLiteral("5"), QStringLiteral("5")};
     },
     "不能对调"},
    {"SwapUnknownStudent",
     [](const QTemporaryDir& d) {
         // 81 is the first number beyond the 80 students of the grade.
         return QStringList{QStringLiteral("swap"), Saved(d), QStringLiteral("5"), QStringLiteral("81")};
     },
     "没有序号为“81”的学生"},
    {"SwapPresetPartner",
     [](const QTemporaryDir& d) {
         // Student 4 (i = 3) is forced into his class.
         return QStringList{QStringLiteral("swap"), Saved(d), QStringLiteral("1"), QStringLiteral("4")};
     },
     "不能对调"},
#ifdef Q_OS_UNIX
    {"OpenReportIsALinkToTheTask",
     [](const QTemporaryDir& d) {
         // On Unix QFile::link() makes a symbolic link. The two paths differ as text but lead to
         // one file, so the report would overwrite the task unless links are resolved before the
         // comparison.
         const QString task = Saved(d);
         QFile::link(task, d.filePath(QStringLiteral("r.json")));
         return QStringList{QStringLiteral("open"), task, QStringLiteral("--report"),
                            d.filePath(QStringLiteral("r.json"))};
     },
     "与任务文件“"},
    {"OpenWorkbookIsALinkToTheTask",
     [](const QTemporaryDir& d) {
         const QString task = Saved(d);
         QFile::link(task, d.filePath(QStringLiteral("x.xls")));
         return QStringList{QStringLiteral("open"), task, QStringLiteral("--output"),
                            d.filePath(QStringLiteral("x.xls"))};
     },
     "是同一个文件"},
    {"OpenTaskThroughAFolderLink",
     [](const QTemporaryDir& d) {
         // Here the link is in the task's path: lnk points to the folder that contains it, so
         // lnk/t.zebtask is the task itself, while the report is given by its direct path.
         const QString task = Saved(d);
         QFile::link(d.path(), d.filePath(QStringLiteral("lnk")));
         return QStringList{QStringLiteral("open"), d.filePath(QStringLiteral("lnk/t.zebtask")),
                            QStringLiteral("--report"), task};
     },
     "是同一个文件"},
    {"SwapSaveIsALinkToTheTask",
     [](const QTemporaryDir& d) {
         // A swap without --save may write the task back in place, but a --save target that is
         // really the same file is refused.
         const QString task = Saved(d);
         QFile::link(task, d.filePath(QStringLiteral("copy.zebtask")));
         return QStringList{QStringLiteral("swap"),   task,
                            QStringLiteral("1"),      QStringLiteral("2"),
                            QStringLiteral("--save"), d.filePath(QStringLiteral("copy.zebtask"))};
     },
     "是同一个文件"},
    {"AddSaveIsALinkToTheNewcomers",
     [](const QTemporaryDir& d) {
         // The target of --save is compared with the newcomers' list too, as saving there would
         // destroy an input.
         const QString task = Saved(d);
         const QString newcomers = d.filePath(QStringLiteral("new.csv"));
         Write(newcomers, QByteArrayLiteral("姓名,性别\n新甲,男\n"));
         QFile::link(newcomers, d.filePath(QStringLiteral("n.zebtask")));
         return QStringList{QStringLiteral("add"), task, newcomers, QStringLiteral("--save"),
                            d.filePath(QStringLiteral("n.zebtask"))};
     },
     "新生名单"},
#endif
    {"SwapMissingArgument",
     [](const QTemporaryDir& d) {
         // Leaves out the second student, so the answer is the usage line.
         return QStringList{QStringLiteral("swap"), Saved(d), QStringLiteral("1")};
     },
     "用法"},
};

TEST_P(TaskFileCliRefused, ExitsWithOneClearLine)
{
    QTemporaryDir dir;
    const QStringList args = GetParam().Args(dir);
    // value(1) gives an empty string where there is no second argument, and a missing file gives
    // empty bytes. In the case of the file that does not exist, the comparison at the end is
    // therefore left out.
    const QByteArray before = QFile::exists(args.value(1)) ? Bytes(args.value(1)) : QByteArray();
    const ZebRun r = Zeb(args);
    EXPECT_NE(r.Status, 0);
    EXPECT_EQ(r.Status, 2);
    EXPECT_TRUE(r.Err.contains(QString::fromUtf8(GetParam().Says))) << r.Err.toStdString();
    // After the trailing line end is trimmed no other may remain, which holds for the usage text
    // as well.
    EXPECT_EQ(r.Err.trimmed().count(u'\n'), 0) << r.Err.toStdString();
    // A refused command writes nothing.
    if (!before.isEmpty()) {
        EXPECT_EQ(Bytes(args.value(1)), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, TaskFileCliRefused, ::testing::ValuesIn(kRefusedRuns),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
