// `zeb divide --save`, `zeb open` and `zeb swap` as a user runs them: each command a process of its
// own, so that a task file is read back by another process than the one that wrote it.
#include "taskfile/taskfile.h"

#include "division/inst.h"

#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct ZebRun
{
    int Status = -1;
    QString Out;
    QString Err;
};

ZebRun Zeb(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZEB_BINARY), args);
    EXPECT_TRUE(p.waitForFinished(120000)) << args.join(u' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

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
    QString csv = QStringLiteral("姓名,性别,预设标识,预设班级,语文,数学\n林平,男,,,70,71\n凌平,女,,,80,2\n");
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

QJsonObject Json(const QString& path)
{
    return QJsonDocument::fromJson(Bytes(path)).object();
}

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
    QString P(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Divides the grade with a fixed seed, saving the task; the report is written too.
    void DivideAndSave(const char* output)
    {
        Write(P("grade.csv"), Grade());
        const ZebRun r =
            Zeb({QStringLiteral("divide"), P("grade.csv"), QStringLiteral("--classes"), QStringLiteral("4"),
                 QStringLiteral("--seed"), QStringLiteral("11"), QStringLiteral("--report"), P("a.json"),
                 QStringLiteral("--output"), P(output), QStringLiteral("--save"), P("t.zebtask")});
        ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
        ASSERT_TRUE(r.Out.contains(QStringLiteral("任务已保存"))) << r.Out.toStdString();
    }
};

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

TEST_F(TaskFileCli, SwapExchangesTwoStudentsAndKeepsTheExchange)
{
    DivideAndSave("a.xls");
    const QJsonObject before = Json(P("a.json"));
    // A partner of another class without a preset class, as the dialog proposes.
    const QJsonArray students = before.value(QStringLiteral("students")).toArray();
    int partner = 0;
    for (const QJsonValue& v : students) {
        const QJsonObject s = v.toObject();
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
    EXPECT_EQ(ClassOf(after, 1), ClassOf(before, partner));
    EXPECT_EQ(ClassOf(after, partner), ClassOf(before, 1));
    EXPECT_NE(after.value(QStringLiteral("evaluation")), before.value(QStringLiteral("evaluation")));

    TTaskFileExtras extras;
    QString error;
    ASSERT_TRUE(LoadTaskFile(P("t2.zebtask"), &extras, &error)) << error.toStdString();
    ASSERT_EQ(extras.HandExchanges.size(), 1u);
    EXPECT_EQ(extras.HandExchanges[0], std::make_pair(1, partner));

    // Without --save the file itself is written back, the second exchange after the first: here the
    // two go back where they were.
    r = Zeb({QStringLiteral("swap"), P("t2.zebtask"), QString::number(partner), QStringLiteral("1")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    ASSERT_TRUE(LoadTaskFile(P("t2.zebtask"), &extras, &error)) << error.toStdString();
    ASSERT_EQ(extras.HandExchanges.size(), 2u);
    EXPECT_EQ(extras.HandExchanges[1], std::make_pair(partner, 1));
    ASSERT_EQ(Zeb({QStringLiteral("open"), P("t2.zebtask"), QStringLiteral("--report"), P("d.json")}).Status,
              0);
    EXPECT_EQ(ClassOf(Json(P("d.json")), 1), ClassOf(before, 1));
}

struct RefusedRun
{
    const char* Name;
    // Makes the files and returns the arguments after "zeb".
    std::function<QStringList(const QTemporaryDir&)> Args;
    const char* Says;
};

// Late arrivals, a student who leaves and a correction, each through its own process: the task
// file keeps the numbers and the changes, bad input leaves it as it was.
TEST_F(TaskFileCli, AddRemoveAndEditGoThroughTheTaskFile)
{
    DivideAndSave("a.xls");
    Write(P("new.csv"), QStringLiteral("姓名,性别,数学,语文\n新甲,男,90,91\n新乙,女,60,88\n").toUtf8());
    ZebRun r = Zeb({QStringLiteral("add"), P("t.zebtask"), P("new.csv"), QStringLiteral("--max-moves"),
                    QStringLiteral("1")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("插班：第81号新甲 进入"))) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("第82号新乙"))) << r.Out.toStdString();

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
    struct Bad
    {
        QStringList Args;
        const char* Says;
    } bad[] = {
        {{QStringLiteral("add"), P("t.zebtask"), P("bad.csv")}, "名单中的列“体育”不是本任务的列"},
        {{QStringLiteral("remove"), P("t.zebtask"), QStringLiteral("3")}, "没有序号为“3”的学生"},
        {{QStringLiteral("remove"), P("t.zebtask"), QStringLiteral("500")}, "没有序号为“500”的学生"},
        {{QStringLiteral("edit"), P("t.zebtask"), QStringLiteral("4"), QStringLiteral("数学=很好")}, "请检查以下信息"},
        {{QStringLiteral("edit"), P("t.zebtask"), QStringLiteral("4"), QStringLiteral("预设班级=9")}, "请检查以下信息"},
    };
    for (const Bad& b : bad) {
        r = Zeb(b.Args);
        EXPECT_EQ(r.Status, 2) << b.Says;
        EXPECT_TRUE(r.Err.contains(QString::fromUtf8(b.Says))) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(QStringLiteral("任务未作改动"))) << r.Err.toStdString();
        EXPECT_EQ(Bytes(P("t.zebtask")), kept) << b.Says;
    }

    r = Zeb({QStringLiteral("open"), P("t.zebtask"), QStringLiteral("--report"), P("c.json")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("学生: 81"))) << r.Out.toStdString();
    const QJsonArray changes = Json(P("c.json")).value(QStringLiteral("rosterChanges")).toArray();
    ASSERT_GE(changes.size(), 4);
    EXPECT_EQ(changes.first().toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("插班"));
    EXPECT_EQ(changes.last().toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("修改"));
    TTaskFileExtras extras;
    QString error;
    auto inst = LoadTaskFile(P("t.zebtask"), &extras, &error);
    ASSERT_TRUE(inst) << error.toStdString();
    EXPECT_EQ(extras.WriterFormat, kTaskFileFormat);
    EXPECT_EQ(extras.RosterChanges.size(), static_cast<std::size_t>(changes.size()));
    EXPECT_EQ(inst->Students().back()->SN1(), 82);
    EXPECT_LE(inst->Bans().MaxNOSOfBan() - inst->Bans().MinNOSOfBan(), 1);
}

class TaskFileCliRefused : public ::testing::TestWithParam<RefusedRun>
{
};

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

QString WithBytes(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("bad.zebtask"));
    Write(path, bytes);
    return path;
}

const RefusedRun kRefusedRuns[] = {
    {"OpenMissing",
     [](const QTemporaryDir& d) {
         return QStringList{QStringLiteral("open"), d.filePath(QStringLiteral("none.zebtask"))};
     },
     "文件不存在"},
    {"OpenTruncated",
     [](const QTemporaryDir& d) {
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
         const qsizetype at = b.indexOf(QByteArrayView("\x63run"));
         EXPECT_GT(at, 0);
         b[at] = '\xff';
         return QStringList{QStringLiteral("swap"), WithBytes(d, b), QStringLiteral("1"),
                            QStringLiteral("2")};
     },
     "bad.zebtask"},
    {"SwapSameStudent",
     [](const QTemporaryDir& d) {
         return QStringList{QStringLiteral("swap"), Saved(d), QStringLiteral("5"), QStringLiteral("5")};
     },
     "不能对调"},
    {"SwapUnknownStudent",
     [](const QTemporaryDir& d) {
         return QStringList{QStringLiteral("swap"), Saved(d), QStringLiteral("5"), QStringLiteral("81")};
     },
     "没有序号为“81”的学生"},
    {"SwapPresetPartner",
     [](const QTemporaryDir& d) {
         // Student 4 (i = 3) is forced into his class.
         return QStringList{QStringLiteral("swap"), Saved(d), QStringLiteral("1"), QStringLiteral("4")};
     },
     "不能对调"},
    {"SwapMissingArgument",
     [](const QTemporaryDir& d) {
         return QStringList{QStringLiteral("swap"), Saved(d), QStringLiteral("1")};
     },
     "用法"},
};

TEST_P(TaskFileCliRefused, ExitsWithOneClearLine)
{
    QTemporaryDir dir;
    const QStringList args = GetParam().Args(dir);
    const QByteArray before = QFile::exists(args.value(1)) ? Bytes(args.value(1)) : QByteArray();
    const ZebRun r = Zeb(args);
    EXPECT_NE(r.Status, 0);
    EXPECT_EQ(r.Status, 2);
    EXPECT_TRUE(r.Err.contains(QString::fromUtf8(GetParam().Says))) << r.Err.toStdString();
    EXPECT_EQ(r.Err.trimmed().count(u'\n'), 0) << r.Err.toStdString();
    // A refused command writes nothing.
    if (!before.isEmpty()) {
        EXPECT_EQ(Bytes(args.value(1)), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, TaskFileCliRefused, ::testing::ValuesIn(kRefusedRuns),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
