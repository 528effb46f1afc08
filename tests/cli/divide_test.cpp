#include "zebcli.h"

#include "division/inst.h"
#include "sheetio/workbook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ZebRun
{
    int status;
    QString out;
    QString err;
};

ZebRun Zeb(const QStringList& args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = RunZeb(args, o, e);
    o.flush();
    e.flush();
    return {status, out, err};
}

class Divide : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    static QString Grade(int students, int classes)
    {
        QString csv = QStringLiteral("姓名,性别,预设标识,预设班级,语文,数学\n");
        for (int i = 0; i < students; ++i) {
            QString marker, preset;
            if (i % 17 == 3) {
                marker = QStringLiteral("限定");
                preset = QString::number(i % classes + 1);
            } else if (i % 13 == 5) {
                marker = QStringLiteral("优先");
                preset = QString::number(i % classes + 1);
            }
            csv += QStringLiteral("学生%1,%2,%3,%4,%5,%6\n")
                       .arg(i + 1)
                       .arg(i % 2 ? QStringLiteral("男") : QStringLiteral("女"))
                       .arg(marker, preset)
                       .arg(60 + (i * 37) % 41)
                       .arg(50 + (i * 53) % 47);
        }
        return csv;
    }

    QJsonObject Report(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object();
    }
};

TEST_F(Divide, EveryStudentOnceForcedInPlaceSizesEven)
{
    const QString input = Write(QStringLiteral("grade.csv"), Grade(90, 4).toUtf8());
    const QString report = dir.filePath(QStringLiteral("r.json"));
    const ZebRun r = Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"), QStringLiteral("4"),
                       QStringLiteral("--report"), report, QStringLiteral("--seed"), QStringLiteral("7")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject o = Report(report);
    EXPECT_EQ(o[QStringLiteral("classes")].toArray().size(), 4);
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
        if (s[QStringLiteral("preset")].toString() == QStringLiteral("限定")) {
            EXPECT_EQ(s[QStringLiteral("class")], s[QStringLiteral("presetClass")]);
        }
    }
    EXPECT_EQ(seen.size(), 90);
    int lo = 1000, hi = 0;
    for (int n : sizes) {
        lo = std::min(lo, n);
        hi = std::max(hi, n);
    }
    EXPECT_LE(hi - lo, 1);
}

TEST_F(Divide, SameSeedSameReportAndGb18030Input)
{
    QStringEncoder gb("GB18030");
    ASSERT_TRUE(gb.isValid());
    const QString input = Write(QStringLiteral("gb.csv"), gb.encode(Grade(40, 3)));
    const QString a = dir.filePath(QStringLiteral("a.json")), b = dir.filePath(QStringLiteral("b.json"));
    for (const QString& report : {a, b}) {
        const ZebRun r = Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"), QStringLiteral("3"),
                           QStringLiteral("--report"), report, QStringLiteral("--seed"), QStringLiteral("11")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
    }
    QFile fa(a), fb(b);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), fb.readAll());
    EXPECT_EQ(Report(a)[QStringLiteral("students")].toArray()[0].toObject()[QStringLiteral("name")].toString(),
              QStringLiteral("学生1"));
}

TEST_F(Divide, BadInputExitsTwoWithoutReport)
{
    struct Case
    {
        const char* what;
        QString csv;
        QString classes;
    };
    const QString header = QStringLiteral("姓名,预设标识,预设班级,数学\n");
    const QList<Case> cases{
        {"no 姓名 column", QStringLiteral("名字,数学\n张三,90\n"), QStringLiteral("2")},
        {"bad marker", header + QStringLiteral("张三,必须,1,90\n"), QStringLiteral("2")},
        {"marker without class", header + QStringLiteral("张三,限定,,90\n"), QStringLiteral("2")},
        {"class that names none", header + QStringLiteral("张三,优先,9,90\n"), QStringLiteral("2")},
        {"one class", header + QStringLiteral("张三,,,90\n"), QStringLiteral("1")},
        {"mark not a number", header + QStringLiteral("张三,,,八十\n"), QStringLiteral("2")},
    };
    for (const Case& c : cases) {
        const QString input = Write(QStringLiteral("bad.csv"), c.csv.toUtf8());
        const QString report = dir.filePath(QStringLiteral("bad.json"));
        const ZebRun r = Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"), c.classes,
                           QStringLiteral("--report"), report});
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_FALSE(r.err.isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(report)) << c.what;
    }
    const QString report = dir.filePath(QStringLiteral("missing.json"));
    const ZebRun missing = Zeb({QStringLiteral("divide"), dir.filePath(QStringLiteral("nothere.csv")),
                             QStringLiteral("--classes"), QStringLiteral("2"), QStringLiteral("--report"), report});
    EXPECT_EQ(missing.status, 2);
    EXPECT_FALSE(QFile::exists(report));
}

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
    for (const QString& name : {QStringLiteral("结果"), QStringLiteral("结果.XLSX")}) {
        const QString report = dir.filePath(QStringLiteral("r.json"));
        const ZebRun r = Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"), QStringLiteral("4"),
                              QStringLiteral("--report"), report, QStringLiteral("--output"), dir.filePath(name)});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QString written = dir.filePath(name.endsWith(QStringLiteral("XLSX")) ? name : name + QStringLiteral(".xls"));
        QString error;
        const auto book = sheetio::ReadWorkbook(written, &error);
        ASSERT_TRUE(book.has_value()) << error.toStdString();
        ASSERT_EQ(book->Sheets.size(), 6);
        EXPECT_EQ(book->Sheets.first().Name, QStringLiteral("全体名单"));
        EXPECT_EQ(book->Sheets.last().Name, QStringLiteral("分班结果评估"));
    }
    // A folder that does not exist: failure, no workbook and no report.
    const QString report = dir.filePath(QStringLiteral("none.json"));
    const ZebRun r = Zeb({QStringLiteral("divide"), input, QStringLiteral("--classes"), QStringLiteral("4"),
                          QStringLiteral("--report"), report, QStringLiteral("--output"),
                          dir.filePath(QStringLiteral("no/such/dir/结果.xls"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(QFile::exists(report));
}

} // namespace
