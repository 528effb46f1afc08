/*
 * Checks how TDBConnection opens, upgrades, quotes, binds and closes, using the database that
 * Settings() describes, which is either a server or an embedded file. Tests that need a database
 * in a special state change it first through a separate TRawConnection and then open a
 * TDBConnection on it. The plain tests at the end need no database: they cover splitting SQL
 * scripts, quoting in both dialects and parsing the server text.
 */
#include "storagetestdb.h"

#include "core/common/messagesink.h"
#include "core/common/zeberror.h"
#include "core/storage/dbconnection.h"
#include "core/storage/pgdialect.h"
#include "core/storage/sqldialect.h"
#include "core/storage/sqlitedialect.h"
#include "core/storage/sqlscript.h"

#include <QFile>

using namespace storagetest;

namespace {

class DBConnectionTest : public StorageTest
{
};

} // namespace

TEST_P(DBConnectionTest, FirstOpenCreatesTheSchemaAtTheLatestVersion)
{
    TDBConnection conn(Settings());
    ASSERT_TRUE(conn.Open(false));
    const int latest = conn.Dialect()->LatestSchemaVersion();
    EXPECT_GE(latest, 2);
    // The table holds a row per version instead of one number that is overwritten. In this order
    // the first row must be 1 and the last the latest version.
    auto q = conn.Select(QStringLiteral("SELECT \"Version\" FROM \"SchemaVersion\" ORDER BY \"Version\""));
    ASSERT_TRUE(q);
    QList<int> versions;
    while (q->next())
        versions << q->value(0).toInt();
    ASSERT_FALSE(versions.isEmpty());
    EXPECT_EQ(versions.back(), latest);
    EXPECT_EQ(versions.first(), 1);
}

TEST_P(DBConnectionTest, EveryConnectionIsRemovedWhenItCloses)
{
    {
        // The inner block matters: a is closed by hand, but b only by its destructor at the
        // closing brace, before the final check. The query q is declared after b and so is
        // destroyed before it, as Qt wants queries gone before their connection is removed.
        TDBConnection a(Settings());
        TDBConnection b(Settings());
        ASSERT_TRUE(a.Open(false));
        ASSERT_TRUE(b.Open(false));
        EXPECT_EQ(OpenStorageConnections().size(), 2);
        // The transaction is never committed, so the inserted row may not be visible to b once a
        // has closed.
        ASSERT_TRUE(a.BeginTransaction());
        ASSERT_TRUE(a.Exec(QStringLiteral("INSERT INTO \"UserLogs\" (\"Operation\") VALUES (?)"),
                           {QStringLiteral("x")}));
        a.Close();
        EXPECT_EQ(OpenStorageConnections().size(), 1);
        // The transaction left open was rolled back by Close.
        auto q = b.Select(QStringLiteral("SELECT COUNT(*) FROM \"UserLogs\""));
        ASSERT_TRUE(q && q->next());
        EXPECT_EQ(q->value(0).toInt(), 0);
    }
    EXPECT_TRUE(OpenStorageConnections().isEmpty());
}

TEST_P(DBConnectionTest, FailingOpenShowsTheConnectionMessageOnlyWhenAskedAndLeavesNothingOpen)
{
    // Makes settings that must fail on either backend: an unknown database name on a server, or a
    // path that treats a regular file as a directory.
    TDBSettings bad = Settings();
    if (IsServer()) {
        bad.Database = QStringLiteral("zeb_no_such_database");
    } else {
        // A file below a regular file cannot be created.
        const QString blocker =
            QFileInfo(Settings().EmbeddedFile()).absolutePath() + QStringLiteral("/blocker");
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        bad.Database = blocker + QStringLiteral("/zeb.sqlite");
    }
    for (bool showError : {false, true}) {
        // A fresh sink for each pass keeps the entry counts apart. The scope is declared after the
        // sink, so it ends first, while the sink it points to still exists.
        TRecordingMessageSink sink;
        TScopedMessageSink scope(&sink);
        TDBConnection conn(bad);
        QString error;
        EXPECT_FALSE(conn.Open(showError, &error));
        // The error text is filled in whether or not a message is shown; showError decides only
        // about the message.
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(conn.IsOpen());
        EXPECT_TRUE(OpenStorageConnections().isEmpty());
        if (showError) {
            ASSERT_EQ(sink.Entries.size(), 1);
            EXPECT_EQ(sink.Entries[0].Text, QStringLiteral("获取COSVR服务失败!请重新尝试！"));
            EXPECT_EQ(sink.Entries[0].Title, QStringLiteral("错误"));
            EXPECT_EQ(sink.Entries[0].Icon, TMessageIcon::Error);
        } else {
            EXPECT_TRUE(sink.Entries.isEmpty());
        }
    }
}

TEST_P(DBConnectionTest, TableNamesWithQuotesAndBracketsAreQuotedAsOneIdentifier)
{
    TDBConnection conn(Settings());
    ASSERT_TRUE(conn.Open(false));
    // These codes hold the characters that could end a quoted name or start new SQL: brackets,
    // both quotes, a semicolon and a comment mark. The code becomes part of the table name and is
    // also stored as a bound value, so reading it back shows that both uses survived.
    for (const QString& code : {QStringLiteral("A]1"), QStringLiteral("B\"2"), QStringLiteral("C'3"),
                                QStringLiteral("x.y]\"';--"), QStringLiteral("张三")}) {
        SCOPED_TRACE(code.toStdString());
        QString table;
        ASSERT_TRUE(
            conn.TryQuoteIdentifier(InstStudentsTableName(code, QStringLiteral("7")), table, nullptr));
        ASSERT_TRUE(conn.Exec(QStringLiteral("CREATE TABLE %1 (\"Xingming\" text)").arg(table)));
        ASSERT_TRUE(conn.Exec(QStringLiteral("INSERT INTO %1 (\"Xingming\") VALUES (?)").arg(table), {code}));
        auto q = conn.Select(QStringLiteral("SELECT \"Xingming\" FROM %1").arg(table));
        ASSERT_TRUE(q && q->next());
        EXPECT_EQ(q->value(0).toString(), code);
    }
    // The table exists under exactly the unquoted name, dots included.
    TRawConnection raw(Settings());
    // Here the name is data in a catalogue column, so it is bound without identifier quotes. A
    // count of 1 shows that the dots did not split it into schema and table.
    const QString catalogue =
        IsServer() ? QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE tablename = ?")
                   : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
    EXPECT_EQ(raw.Value(catalogue, {QStringLiteral("User(x.y]\"';--).Inst(7).Students")}).toInt(), 1);
}

TEST_P(DBConnectionTest, NullTextsAreBoundAsEmptyAndInvalidVariantsAsNull)
{
    TDBConnection conn(Settings());
    ASSERT_TRUE(conn.Open(false));
    // Qt would bind a null QString as SQL NULL; the connection has to store an empty text instead,
    // which the isNull check below tells apart.
    ASSERT_TRUE(conn.Exec(QStringLiteral("INSERT INTO \"UserLogs\" (\"UserCode\", \"Note\") VALUES (?, ?)"),
                          {QString(), QStringLiteral("n")}));
    auto q = conn.Select(QStringLiteral("SELECT \"UserCode\" FROM \"UserLogs\""));
    ASSERT_TRUE(q && q->next());
    EXPECT_FALSE(q->value(0).isNull());
    EXPECT_EQ(q->value(0).toString(), QString());
    q.reset();
    QString error;
    // An invalid QVariant stays a real NULL, and the insert is expected to fail on it. Leaving the
    // column out is different: other tests insert rows without UserCode and succeed.
    EXPECT_FALSE(conn.Exec(QStringLiteral("INSERT INTO \"UserLogs\" (\"UserCode\") VALUES (?)"), {QVariant()},
                           &error));
}

TEST_P(DBConnectionTest, AnOlderDatabaseIsUpgradedInPlaceAtOpen)
{
    {
        // Make the database look as if only the first script had run.
        TRawConnection raw(Settings());
        ASSERT_TRUE(raw.Exec(QStringLiteral("DELETE FROM \"SchemaVersion\" WHERE \"Version\" > 1")));
        // Emptied so that a count above zero after Open can only come from the upgrade.
        ASSERT_TRUE(raw.Exec(QStringLiteral("DELETE FROM \"FNMRules\"")));
        ASSERT_TRUE(raw.Exec(QStringLiteral("DELETE FROM \"多音字常用音\"")));
        ASSERT_TRUE(raw.Exec(QStringLiteral("INSERT INTO \"UserLogs\" (\"Note\") VALUES ('kept')")));
        // A user of the older database: the polishing column did not exist yet.
        ASSERT_TRUE(raw.Exec(QStringLiteral("ALTER TABLE \"Users\" DROP COLUMN \"PolishEnabled\"")));
        // Inserted after the column is dropped, so its value for this user must come from the
        // upgrade that adds the column again.
        ASSERT_TRUE(raw.Exec(QStringLiteral("INSERT INTO \"Users\" (\"UserCode\") VALUES ('OLD')")));
    }
    // Has to stand between the raw changes and Open, so that Open looks at the schema version
    // again and does not rely on an earlier check.
    TDBConnection::ForgetCheckedSchemas();
    TDBConnection conn(Settings());
    ASSERT_TRUE(conn.Open(false));
    auto q = conn.Select(QStringLiteral("SELECT COUNT(*) FROM \"FNMRules\""));
    ASSERT_TRUE(q && q->next());
    EXPECT_GT(q->value(0).toInt(), 0);
    // The row written before the upgrade must survive, which rules out that the database was
    // simply created anew.
    q = conn.Select(QStringLiteral("SELECT \"Note\" FROM \"UserLogs\""));
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toString(), QStringLiteral("kept"));
    // Existing users get polishing on, as new ones do.
    q = conn.Select(QStringLiteral("SELECT \"PolishEnabled\" FROM \"Users\" WHERE \"UserCode\" = 'OLD'"));
    ASSERT_TRUE(q && q->next());
    EXPECT_TRUE(q->value(0).toBool());
    q = conn.Select(QStringLiteral("SELECT MAX(\"Version\") FROM \"SchemaVersion\""));
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toInt(), conn.Dialect()->LatestSchemaVersion());
}

TEST_P(DBConnectionTest, ADatabaseNewerThanTheProgramIsRefused)
{
    {
        // The block closes the raw connection before the database is opened again.
        TRawConnection raw(Settings());
        ASSERT_TRUE(raw.Exec(QStringLiteral("INSERT INTO \"SchemaVersion\" (\"Version\") VALUES (9999)")));
    }
    TDBConnection::ForgetCheckedSchemas();
    TDBConnection conn(Settings());
    QString error;
    EXPECT_FALSE(conn.Open(false, &error));
    // The message must name the version that was found, not just report a failure.
    EXPECT_TRUE(error.contains(QStringLiteral("9999"))) << error.toStdString();
}

ZEB_STORAGE_BACKENDS(DBConnectionTest);

TEST(SqlScript, SplitsAtStatementEndsOnly)
{
    // Each line hides semicolons where they end nothing: in comments, in a quoted name, in a
    // string with a doubled quote, and in function bodies between dollar quotes, with and without
    // a tag. The last function is ended only by the first semicolon of the final line.
    const QString script = QStringLiteral(
        "-- a comment; not a statement\n"
        "CREATE TABLE \"a;b\" (x text DEFAULT 'it''s; fine');\n"
        "/* block; comment */ INSERT INTO t VALUES (1);\n"
        "CREATE FUNCTION f() RETURNS int LANGUAGE plpgsql AS $$ BEGIN RETURN 1; END $$;\n"
        "CREATE FUNCTION g() RETURNS int LANGUAGE plpgsql AS $body$ BEGIN RETURN 2; END $body$\n"
        ";;\n");
    const QStringList statements = SplitSqlScript(script);
    // The spare semicolons at the end yield no empty statements, and comments ahead of a statement
    // are not part of it.
    ASSERT_EQ(statements.size(), 4);
    EXPECT_EQ(statements[0], QStringLiteral("CREATE TABLE \"a;b\" (x text DEFAULT 'it''s; fine')"));
    EXPECT_EQ(statements[1], QStringLiteral("INSERT INTO t VALUES (1)"));
    EXPECT_TRUE(statements[2].endsWith(QStringLiteral("RETURN 1; END $$")));
    EXPECT_TRUE(statements[3].endsWith(QStringLiteral("RETURN 2; END $body$")));
}

TEST(SqlDialect, QuotesByDoublingTheQuoteCharacter)
{
    const TSqlDialect* sqlite = SqlDialectForDriver(QStringLiteral("QSQLITE"));
    const TSqlDialect* pg = SqlDialectForDriver(QStringLiteral("QPSQL"));
    ASSERT_TRUE(sqlite && pg);
    // Only the double quote is doubled; the bracket passes through as it is, so A"]1 becomes A""]1
    // inside the quoted name.
    EXPECT_EQ(sqlite->QuoteIdentifier(UserInstsTableName(QStringLiteral("A\"]1"))),
              QStringLiteral("\"User(A\"\"]1).Insts\""));
    EXPECT_EQ(pg->QuoteIdentifier(InstStudentsTableName(QStringLiteral("A01"), QStringLiteral("12"))),
              QStringLiteral("\"User(A01).Inst(12).Students\""));
    QString quoted, error;
    // An empty name is refused, and so is one with a NUL character inside, which C interfaces
    // would take for the end of the text.
    EXPECT_FALSE(sqlite->TryQuoteIdentifier(QString(), quoted, &error));
    EXPECT_FALSE(
        sqlite->TryQuoteIdentifier(QStringLiteral("a") + QChar(0) + QStringLiteral("b"), quoted, &error));
    // 64 bytes: PostgreSQL would cut the name, so it is refused there and accepted by SQLite.
    const QString long64(64, QLatin1Char('x'));
    EXPECT_FALSE(pg->TryQuoteIdentifier(long64, quoted, &error));
    EXPECT_TRUE(pg->TryQuoteIdentifier(long64.left(63), quoted, &error));
    EXPECT_TRUE(sqlite->TryQuoteIdentifier(long64, quoted, &error));
    // The Try form reports a refusal through its result and error text; this form throws for the
    // same name.
    EXPECT_THROW(pg->QuoteIdentifier(long64), EZebError);
}

TEST(DBSettings, ServerTextRoundTrips)
{
    TDBSettings s;
    // The space after the comma is dropped on reading, so the text written back is the normalised
    // form without it.
    EXPECT_TRUE(s.SetServerText(QStringLiteral("db.school.example, 6543")));
    EXPECT_EQ(s.Host, QStringLiteral("db.school.example"));
    EXPECT_EQ(s.Port, 6543);
    EXPECT_EQ(s.ServerText(), QStringLiteral("db.school.example,6543"));
    EXPECT_TRUE(s.SetServerText(QStringLiteral("host-only")));
    // The same object still held 6543, so a text without a port must set the default again and not
    // keep the old value.
    EXPECT_EQ(s.Port, 5432);
    EXPECT_FALSE(s.SetServerText(QStringLiteral("h,notaport")));
    // An empty text is valid: it means that no server is used.
    EXPECT_TRUE(s.SetServerText(QString()));
    EXPECT_FALSE(s.IsServer());
}
