/*
 * Drives the command line through RunZeb inside the test process, against a SQLite file and, where
 * a PostgreSQL server is configured, a database there, and checks exit status, error text and
 * stored rows. The fixture picks the database in SetUp, Zeb() appends its arguments to a command,
 * and Open() with Scalar() inspect the result over a separate connection. The parameterized tests
 * begin with `db init`, as no database exists before it, and end with DropServerDatabase(). The
 * test that loses its server starts the zeb binary instead, since it must act while a division is
 * running.
 */
#include "cli/zebcli.h"

#include "core/storage/passwordhash.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

struct Backend
{
    // Becomes the last part of the test's name, so it may hold just ASCII letters, digits and
    // underscores.
    const char* name;
    bool server;
};

// GoogleTest builds a new fixture for each test and backend, so no test sees the users or tasks of
// another.
class StorageCli : public ::testing::TestWithParam<Backend>
{
protected:
    // Removed with the fixture, which also disposes of the SQLite file; a server database lies
    // outside it and needs DropServerDatabase().
    QTemporaryDir dir;
    QStringList dbArgs;
    // A file path for SQLite, a database name for PostgreSQL; Open() passes either to
    // setDatabaseName().
    QString database;

    void SetUp() override
    {
        // Set in the environment of this process, so it reaches RunZeb here and is inherited by a
        // zeb started through QProcess.
        qputenv("ZEB_PWHASH_FAST", "1");
        if (GetParam().server) {
            // A skip in SetUp() also keeps the test body from running, so the empty dbArgs are not
            // used.
            if (qEnvironmentVariableIsEmpty("ZEB_TEST_PG_HOST"))
                GTEST_SKIP() << "no PostgreSQL server for the tests";
            // Twelve hex digits of a new UUID keep runs that share a server apart. The result has
            // 19 characters, so even with "_gone" added it stays within PostgreSQL's limit of 63
            // bytes for a name.
            database = QStringLiteral("zebcli_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
            dbArgs = {QStringLiteral("--server"),
                      qEnvironmentVariable("ZEB_TEST_PG_HOST") + QLatin1Char(',') +
                          qEnvironmentVariable("ZEB_TEST_PG_PORT"),
                      QStringLiteral("--database"),
                      database,
                      QStringLiteral("--login"),
                      qEnvironmentVariable("ZEB_TEST_PG_USER")};
        } else {
            // The path is merely chosen here; the file comes into being with `db init`.
            database = dir.filePath(QStringLiteral("zeb.sqlite"));
            dbArgs = {QStringLiteral("--db"), database};
        }
    }

    // Runs one command in this process with dbArgs after its own arguments and `input` as its
    // standard input. Standard output is dropped; errText, if given, is overwritten and not
    // appended to, so one string can serve several runs.
    int Zeb(const QStringList& args, const QString& input = QString(), QString* errText = nullptr)
    {
        // QTextStream reads through a pointer to a non-const QString, hence the copy of `input`.
        QString out, err, in = input;
        QTextStream o(&out), e(&err), i(&in);
        const int status = RunZeb(args + dbArgs, o, e, &i);
        e.flush();
        if (errText)
            *errText = err;
        return status;
    }

    // Opens a connection apart from those of RunZeb, so the checks see what was really stored. A
    // failure to open is recorded but does not end the test, as ASSERT cannot be used in a
    // function that returns a value.
    QSqlDatabase Open()
    {
        // addDatabase() replaces a connection whose name is already taken, so each call uses a new
        // one.
        const QString name = QUuid::createUuid().toString();
        QSqlDatabase db;
        if (GetParam().server) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(qEnvironmentVariable("ZEB_TEST_PG_HOST"));
            db.setPort(qEnvironmentVariable("ZEB_TEST_PG_PORT").toInt());
            db.setUserName(qEnvironmentVariable("ZEB_TEST_PG_USER"));
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        }
        db.setDatabaseName(database);
        EXPECT_TRUE(db.open());
        return db;
    }

    // Does nothing for SQLite. For a server it connects to the "postgres" database, because
    // PostgreSQL does not drop the database a session is connected to.
    void DropServerDatabase()
    {
        if (!GetParam().server)
            return;
        {
            // The inner block destroys this handle before removeDatabase() is called; Qt warns of
            // a connection still in use otherwise.
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
            admin.setHostName(qEnvironmentVariable("ZEB_TEST_PG_HOST"));
            admin.setPort(qEnvironmentVariable("ZEB_TEST_PG_PORT").toInt());
            admin.setUserName(qEnvironmentVariable("ZEB_TEST_PG_USER"));
            admin.setDatabaseName(QStringLiteral("postgres"));
            if (admin.open()) {
                // FORCE ends sessions still open on the database, which would make a plain DROP
                // fail.
                QSqlQuery(admin).exec(
                    QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(database));
                admin.close();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    }

    // Returns the first column of the first row. With no row, or after a failed query, the
    // QVariant is invalid and reads as 0 or an empty string, so an expected 0 alone does not prove
    // that a row was found.
    QVariant Scalar(QSqlDatabase& db, const QString& sql)
    {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
};

TEST_P(StorageCli, InitAddUserDivideRegistersTaskAndLogs)
{
    ASSERT_EQ(Zeb({QStringLiteral("db"), QStringLiteral("init")}), 0);
    // A hostile user code is stored and used as a plain value and a quoted name.
    const QString code = QStringLiteral("a]\"'b");
    // The line end closes the password and is no part of it; the Chinese characters check that the
    // text survives its way to the hash and back to the sign-in.
    ASSERT_EQ(Zeb({QStringLiteral("user"), QStringLiteral("add"), code}, QStringLiteral("秘密pw\n")), 0);

    const QString csv = dir.filePath(QStringLiteral("g.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Thirty students, numbered from 0; the last line, for i = 29, reads 学生29,男,89,61.
        QString text = QStringLiteral("姓名,性别,语文,数学\n");
        for (int i = 0; i < 30; ++i)
            text += QStringLiteral("学生%1,%2,%3,%4\n")
                        .arg(i)
                        .arg(i % 2 ? QStringLiteral("男") : QStringLiteral("女"))
                        .arg(60 + i)
                        .arg(90 - i);
        f.write(text.toUtf8());
    }
    const QString report = dir.filePath(QStringLiteral("r.json"));
    QString err;
    // The same arguments serve four runs that differ just in the password typed. The brief holds a
    // quote and a whole SQL statement, which would take effect if it were pasted into an INSERT.
    const QStringList divide{QStringLiteral("divide"),    csv,
                             QStringLiteral("--classes"), QStringLiteral("3"),
                             QStringLiteral("--report"),  report,
                             QStringLiteral("--brief"),   QStringLiteral("x'); DROP TABLE \"Users\"; --"),
                             QStringLiteral("--user"),    code};
    // A failed sign-in has to come before the division's output: status 2, and no report file.
    EXPECT_EQ(Zeb(divide, QStringLiteral("wrong\n"), &err), 2) << err.toStdString();
    EXPECT_FALSE(QFile::exists(report));
    ASSERT_EQ(Zeb(divide, QStringLiteral("秘密pw\n"), &err), 0) << err.toStdString();
    ASSERT_TRUE(QFile::exists(report));

    {
        QSqlDatabase db = Open();
        // Inside a SQL string a single quote is doubled and a double quote is not, so a]"'b is
        // written 'a]"''b'.
        const QString password =
            Scalar(db, QStringLiteral("SELECT \"Password\" FROM \"Users\" WHERE \"UserCode\" = 'a]\"''b'"))
                .toString();
        EXPECT_TRUE(password.startsWith(QStringLiteral("$argon2id$"))) << password.toStdString();
        // In a quoted name it is the other way round: the double quote is doubled and the single
        // one stays. The count of 1 also shows that the run with the wrong password registered no
        // task.
        EXPECT_EQ(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM \"User(a]\"\"'b).Insts\"")).toInt(), 1);
        // The ID of the task is part of the names of its own tables, so it must be read before the
        // students can be counted.
        const QString id =
            Scalar(db, QStringLiteral("SELECT \"ID\" FROM \"User(a]\"\"'b).Insts\"")).toString();
        EXPECT_EQ(
            Scalar(db, QStringLiteral("SELECT COUNT(*) FROM \"User(a]\"\"'b).Inst(%1).Students\"").arg(id))
                .toInt(),
            30);
        EXPECT_EQ(Scalar(db, QStringLiteral("SELECT \"TaskBrief\" FROM \"User(a]\"\"'b).Insts\"")).toString(),
                  QStringLiteral("x'); DROP TABLE \"Users\"; --"));
        // A lower bound, so that further sign-ins by the same commands would not break the test.
        EXPECT_GE(
            Scalar(db, QStringLiteral("SELECT COUNT(*) FROM \"UserLogs\" WHERE \"Operation\" = 'Login'"))
                .toInt(),
            1);
        EXPECT_GE(
            Scalar(db, QStringLiteral("SELECT COUNT(*) FROM \"UserLogs\" WHERE \"Operation\" = 'Logout'"))
                .toInt(),
            1);
        db.close();
    }
    // One line of input is enough: the new password is set without the old one being given. The
    // next two runs show that the old one stopped working and the new one took over; the second
    // also overwrites the report and needs the Users table intact.
    ASSERT_EQ(Zeb({QStringLiteral("user"), QStringLiteral("passwd"), code}, QStringLiteral("新密码\n")), 0);
    EXPECT_EQ(Zeb(divide, QStringLiteral("秘密pw\n")), 2);
    EXPECT_EQ(Zeb(divide, QStringLiteral("新密码\n")), 0);
    DropServerDatabase();
}

TEST_P(StorageCli, ALegacyPasswordSignsInWithANoticeAndTheExportLogHoldsNoPath)
{
    ASSERT_EQ(Zeb({QStringLiteral("db"), QStringLiteral("init")}), 0);
    const QString code = QStringLiteral("old");
    ASSERT_EQ(Zeb({QStringLiteral("user"), QStringLiteral("add"), code}, QStringLiteral("placeholder\n")), 0);
    {
        // The old form of digest is put in place by SQL, since `user add` stores an Argon2id hash.
        QSqlDatabase db = Open();
        QSqlQuery q(db);
        // PostgreSQL folds unquoted names to lower case, so mixed-case names such as "UserCode"
        // need their quotes; SQLite accepts them too.
        q.prepare(QStringLiteral("UPDATE \"Users\" SET \"Password\" = ? WHERE \"UserCode\" = ?"));
        q.addBindValue(LegacyPasswordDigest(QStringLiteral("abcdef")));
        q.addBindValue(code);
        ASSERT_TRUE(q.exec());
        db.close();
    }
    const QString csv = dir.filePath(QStringLiteral("g.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QString text = QStringLiteral("姓名,语文\n");
        for (int i = 0; i < 12; ++i)
            text += QStringLiteral("学生%1,%2\n").arg(i).arg(60 + i);
        f.write(text.toUtf8());
    }
    // Asks for a workbook instead of a report, as the log entry for an export is what gets checked
    // below. The Chinese file name would be easy to spot in a note.
    const QStringList divide{QStringLiteral("divide"),    csv,
                             QStringLiteral("--classes"), QStringLiteral("2"),
                             QStringLiteral("--output"),  dir.filePath(QStringLiteral("结果.xlsx")),
                             QStringLiteral("--user"),    code};
    // A typo in the half the legacy digest does not cover: signed in, told to renew, not stored.
    QString err;
    ASSERT_EQ(Zeb(divide, QStringLiteral("abcXYZ\n"), &err), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("密码需要更新，请用 zeb user passwd"))) << err.toStdString();
    {
        QSqlDatabase db = Open();
        // Still the digest of "abcdef". Had this sign-in renewed the hash, the mistyped "abcXYZ"
        // would have become the password.
        EXPECT_EQ(Scalar(db, QStringLiteral("SELECT \"Password\" FROM \"Users\" WHERE \"UserCode\" = 'old'"))
                      .toString(),
                  LegacyPasswordDigest(QStringLiteral("abcdef")));
        EXPECT_EQ(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM \"UserLogs\" WHERE \"Operation\" = '导出'"))
                      .toInt(),
                  1);
        // A note that is NULL passes as well, because a comparison with NULL is not true in SQL
        // and the row is not counted.
        EXPECT_EQ(
            Scalar(db, QStringLiteral("SELECT COUNT(*) FROM \"UserLogs\" WHERE \"Operation\" = '导出' AND "
                                      "\"Note\" <> ''"))
                .toInt(),
            0);
        db.close();
    }
    // The renewal replaces the old digest: the notice disappears, and "abcdef", which was the true
    // password before, is refused.
    ASSERT_EQ(Zeb({QStringLiteral("user"), QStringLiteral("passwd"), code}, QStringLiteral("新的密码\n")), 0);
    ASSERT_EQ(Zeb(divide, QStringLiteral("新的密码\n"), &err), 0) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("密码需要更新"))) << err.toStdString();
    EXPECT_EQ(Zeb(divide, QStringLiteral("abcdef\n"), &err), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("验证失败！"))) << err.toStdString();

    // A password line longer than 1 KiB is refused before anything else.
    EXPECT_EQ(Zeb(divide, QString(1025, QLatin1Char('x')) + QLatin1Char('\n'), &err), 2);
    // 1025 characters of one byte each are one more than the 1024 of 1 KiB.
    EXPECT_TRUE(err.contains(QStringLiteral("密码过长"))) << err.toStdString();
    // A NUL byte is no part of a password: named as such, not as a long line.
    EXPECT_EQ(Zeb(divide, QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd\n"), &err), 2);
    // The NUL goes in as a QChar of its own, so the QString really has five characters before the
    // line end and does not stop after "ab".
    EXPECT_TRUE(err.contains(QStringLiteral("空字符"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("密码过长"))) << err.toStdString();
    DropServerDatabase();
}

// The server goes away while a division runs (here: its database is renamed once the task is
// registered). The results are written, the lost server is told once, and the run fails.
TEST_P(StorageCli, AServerLostDuringTheRunIsToldOnceAfterTheResultsAreWritten)
{
    if (!GetParam().server)
        GTEST_SKIP() << "an embedded database does not go away";
    ASSERT_EQ(Zeb({QStringLiteral("db"), QStringLiteral("init")}), 0);
    ASSERT_EQ(
        Zeb({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("u")}, QStringLiteral("pw\n")), 0);
    const QString csv = dir.filePath(QStringLiteral("g.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QString text = QStringLiteral("姓名,性别,语文,数学\n");
        // Two thousand students in 40 classes give the division enough to do that the rename below
        // can fall within it. The marks run from 40 to 100 and from 99 down to 47.
        for (int i = 0; i < 2000; ++i)
            text += QStringLiteral("学生%1,%2,%3,%4\n")
                        .arg(i)
                        .arg(i % 2 ? QStringLiteral("男") : QStringLiteral("女"))
                        .arg(40 + i % 61)
                        .arg(99 - i % 53);
        f.write(text.toUtf8());
    }
    const QString report = dir.filePath(QStringLiteral("r.json"));
    // A process of its own, because RunZeb would return only after the whole run and leave no
    // moment to take the database away.
    QProcess zeb;
    zeb.start(QStringLiteral(ZEB_BINARY),
              QStringList{QStringLiteral("divide"), csv, QStringLiteral("--classes"), QStringLiteral("40"),
                          QStringLiteral("--report"), report, QStringLiteral("--user"), QStringLiteral("u")} +
                  dbArgs);
    ASSERT_TRUE(zeb.waitForStarted());
    zeb.write("pw\n");
    // Closing the channel gives zeb an end of input after the password, so a further read cannot
    // block.
    zeb.closeWriteChannel();
    QByteArray out;
    // The output is collected and searched as a whole, since one read may end inside the message
    // or even inside a UTF-8 character. The loop gives up after 30 seconds without output or when
    // the process ends.
    while (!out.contains(QStringLiteral("任务已登记").toUtf8()) && zeb.waitForReadyRead(30000))
        out += zeb.readAllStandardOutput();
    ASSERT_TRUE(out.contains(QStringLiteral("任务已登记").toUtf8())) << out.toStdString();

    // Renaming makes the database unreachable under the name zeb knows, yet allows it to be
    // brought back and dropped at the end.
    const QString gone = database + QStringLiteral("_gone");
    bool renamed = false;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
        admin.setHostName(qEnvironmentVariable("ZEB_TEST_PG_HOST"));
        admin.setPort(qEnvironmentVariable("ZEB_TEST_PG_PORT").toInt());
        admin.setUserName(qEnvironmentVariable("ZEB_TEST_PG_USER"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        ASSERT_TRUE(admin.open());
        // zeb holds no connection while it divides; a moment it does is waited out.
        for (int i = 0; i < 100 && !renamed && zeb.state() == QProcess::Running; ++i) {
            // PostgreSQL refuses to rename a database that has sessions, so exec() returns false
            // for as long as zeb is connected. At 20 ms a try, 100 tries add up to about two
            // seconds.
            renamed = QSqlQuery(admin).exec(
                QStringLiteral("ALTER DATABASE \"%1\" RENAME TO \"%2\"").arg(database, gone));
            if (!renamed)
                QThread::msleep(20);
        }
        // The old name may come back only after zeb has ended; restored earlier, the database
        // would be there again when zeb writes its log.
        ASSERT_TRUE(zeb.waitForFinished(120000));
        if (renamed)
            QSqlQuery(admin).exec(
                QStringLiteral("ALTER DATABASE \"%1\" RENAME TO \"%2\"").arg(gone, database));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    // Without the rename nothing was lost and the messages below cannot appear, so the run proves
    // nothing either way.
    if (!renamed)
        GTEST_SKIP() << "the division ended before the server could be taken away";
    const QString err = QString::fromUtf8(zeb.readAllStandardError());
    // Status 1, not the 2 of refused input: the division itself succeeded and its report exists,
    // but the log could not be written.
    EXPECT_EQ(zeb.exitCode(), 1) << err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("数据库服务器连接中断：")), 1) << err.toStdString();
    EXPECT_TRUE(
        err.contains(QStringLiteral("；分班结果已写入“") + report + QStringLiteral("”，但操作日志未能记录")))
        << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("COSVR"))) << err.toStdString();
    EXPECT_TRUE(QFile::exists(report));
    DropServerDatabase();
}

TEST(StorageCliFiles, AnExplicitDatabaseFileIsCreatedOnlyByDbInit)
{
    qputenv("ZEB_PWHASH_FAST", "1");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("新.sqlite"));
    QString out, err;
    QTextStream o(&out), e(&err);
    // The stream `in` stays bound to this string for the whole test, so later runs refill the
    // string and move the stream back to its start.
    QString input = QStringLiteral("pw\n");
    QTextStream in(&input);
    // SQLite creates a missing file when it opens one for writing, so the command must notice the
    // absence first; otherwise a mistyped path would leave a new database behind.
    EXPECT_EQ(RunZeb({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("u"),
                      QStringLiteral("--db"), file},
                     o, e, &in),
              2);
    e.flush();
    EXPECT_TRUE(err.contains(QStringLiteral("不存在"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(RunZeb({QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--db"), file}, o, e), 0);
    EXPECT_TRUE(QFile::exists(file));
    // User-code errors are told in Chinese and name the code.
    const struct
    {
        QString code;
        int status;
        // An empty fragment is contained in any text, so the successful row puts no condition on
        // the messages.
        QString fragment;
    } users[] = {
        {QStringLiteral("u"), 0, QString()},
        {QStringLiteral("u"), 1, QStringLiteral("用户“u”已存在")},
        {QStringLiteral("12345678901"), 2, QStringLiteral("用户代码“12345678901”不正确：应为1到10个字符")},
    };
    // The order of the rows matters: the second can find "u" taken only because the first added
    // it. The third code has 11 characters, one above the limit.
    for (const auto& u : users) {
        // Cleared before each run, or the message of an earlier one could satisfy the check.
        err.clear();
        input = QStringLiteral("pw\n");
        // The previous run read the password line, so without the seek this one would find the
        // input at its end.
        in.seek(0);
        EXPECT_EQ(
            RunZeb({QStringLiteral("user"), QStringLiteral("add"), u.code, QStringLiteral("--db"), file}, o,
                   e, &in),
            u.status);
        e.flush();
        EXPECT_TRUE(err.contains(u.fragment)) << err.toStdString();
    }
    // A file that is not a database is named as such, not as a failed connection.
    const QString text = dir.filePath(QStringLiteral("笔记.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some notes, long enough to be more than a header");
    }
    err.clear();
    EXPECT_EQ(RunZeb({QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--db"), text}, o, e), 2);
    e.flush();
    EXPECT_TRUE(err.contains(QStringLiteral("不是数据库文件"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("COSVR"))) << err.toStdString();

    // An empty file is no database either: SQLite would fill it with a new one.
    const QString empty = dir.filePath(QStringLiteral("空.sqlite"));
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    err.clear();
    input = QStringLiteral("pw\n");
    in.seek(0);
    // Uses `user add`, which must not create a database. The size of 0 checked below shows that
    // SQLite did not write its own header and tables into the file.
    EXPECT_EQ(RunZeb({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("v"),
                      QStringLiteral("--db"), empty},
                     o, e, &in),
              2);
    e.flush();
    EXPECT_TRUE(err.contains(QStringLiteral("不是数据库文件：文件为空"))) << err.toStdString();
    EXPECT_EQ(QFileInfo(empty).size(), 0);
}

TEST(StorageCliFiles, AServerThatRefusesTheConnectionIsToldInChinese)
{
    // Port 1 on the loopback: nothing listens there.
    qputenv("ZEB_DB_PASSWORD", "x");
    QString out, err;
    QTextStream o(&out), e(&err);
    EXPECT_NE(RunZeb({QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--server"),
                      QStringLiteral("127.0.0.1,1"), QStringLiteral("--database"), QStringLiteral("z"),
                      QStringLiteral("--login"), QStringLiteral("u")},
                     o, e),
              0);
    e.flush();
    // The environment belongs to the whole process, so the variable is taken out again before it
    // can reach tests that run later.
    qunsetenv("ZEB_DB_PASSWORD");
    // Not just a Chinese text is wanted: the English wording of the driver and its name must not
    // be carried along with it.
    EXPECT_TRUE(err.contains(QStringLiteral("服务器拒绝连接"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("QPSQL"))) << err.toStdString();
}

// The names from Backend replace the index, giving for example Backends/StorageCli.<test>/sqlite,
// which can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Backends, StorageCli,
                         ::testing::Values(Backend{"sqlite", false}, Backend{"postgresql", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
