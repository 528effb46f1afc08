/*
 * Registers division tasks through TryRegisterInst and TInstManager and checks what then stands in
 * the database, on SQLite and on PostgreSQL. The fixture adds and signs in one user, builds a
 * registration with predictable names and marks, and reads rows back over a raw connection of its
 * own, so the checks see committed data and not the program's memory. Failures are provoked from
 * inside the progress callback or by removing the user or the server, and a recording message sink
 * catches what would be shown. Sign-in has to follow the adding of the user, and a registration
 * needs its user to exist in the Users table.
 */
#include "storagetestdb.h"

#include "core/balancing/msubject.h"
#include "core/common/messagesink.h"
#include "core/common/progress.h"
#include "core/division/inst.h"
#include "core/division/rowsource.h"
#include "core/storage/instmanager.h"
#include "core/storage/instregister.h"
#include "core/storage/signin.h"
#include "core/storage/sqldialect.h"

#include <functional>

using namespace storagetest;

namespace {

// Calls a function at a given part of the progress.
class TProgressHook : public TProgress
{
public:
    QString Title;
    std::int64_t Total = -1;
    std::int64_t Done = 0;
    // Done starts at 0 and parts count upwards, so -1 is never reached and a hook stays silent
    // unless a test sets this.
    std::int64_t FireAt = -1;
    std::function<void()> Hook;

    void SetTitle(const QString& title) override { Title = title; }
    void SetTotalParts(std::int64_t total) override { Total = total; }
    void SetPartsCompleted(std::int64_t done) override { Done = done; }
    void IncreasePartsCompleted(std::int64_t n) override
    {
        // The comparison is for equality, so the hook runs only if the steps land exactly on
        // FireAt. With steps of 1 and FireAt 300 it runs once, in the middle of the caller's own
        // loop, before the 301st part.
        Done += n;
        if (Done == FireAt && Hook)
            Hook();
    }
};

struct StoredStudent
{
    int SN1;
    QString Xingming;
    QVariant Mark;
};

class InstRegisterTest : public StorageTest
{
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // lines below would go on without a usable backend.
        if (IsSkipped())
            return;
        ASSERT_TRUE(TryAddUser(Settings(), Code, QStringLiteral("pw")));
        ASSERT_TRUE(TrySignInAsCurrentUser(Code, QStringLiteral("pw")));
    }

    // Builds a valid registration for the fixture's user. Student number n gets the name 学生n and
    // the mark 299 + n, so 学生1 has 300 and 学生500 has 799; a row can thus be checked from its
    // number alone. Zero students is allowed.
    TInstRegistration Registration(int students) const
    {
        TInstRegistration r;
        r.Params.UserCode = Code;
        r.Params.TaskBrief = QStringLiteral("初一分班");
        r.Params.TrackCount = 6;
        r.Params.PBStyle = pbs名次;
        r.Params.PVStyle = pvs拟值;
        r.Params.XingmingYinEnabled = true;
        for (int i = 0; i < students; ++i)
            r.Students.push_back({QStringLiteral("学生%1").arg(i + 1), 300.0 + i});
        return r;
    }

    QString Quoted(const QString& table) const
    {
        return SqlDialectForDriver(IsServer() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"))
            ->QuoteIdentifier(table);
    }

    // Reads the students' table one column at a time. The three lists are joined by index, which
    // holds only because each query sorts by SN1 and SN1 is distinct within a task.
    QList<StoredStudent> Students(const QString& instId)
    {
        TRawConnection raw(Settings());
        QList<StoredStudent> out;
        const QString table = Quoted(InstStudentsTableName(Code, instId));
        const QVariantList sn1 =
            raw.Column(QStringLiteral("SELECT \"SN1\" FROM %1 ORDER BY \"SN1\"").arg(table));
        const QVariantList names =
            raw.Column(QStringLiteral("SELECT \"Xingming\" FROM %1 ORDER BY \"SN1\"").arg(table));
        const QVariantList marks =
            raw.Column(QStringLiteral("SELECT \"Mark\" FROM %1 ORDER BY \"SN1\"").arg(table));
        for (qsizetype i = 0; i < sn1.size(); ++i)
            out.push_back({sn1[i].toInt(), names[i].toString(), marks[i]});
        return out;
    }

    // Returns the task's row as values in the order of the column list below: 0 brief, 1 track
    // count, 2 and 3 the two styles, 4 the flag. Tests use these positions, so a new column
    // belongs at the end.
    QVariantList InstRow(const QString& instId)
    {
        TRawConnection raw(Settings());
        const QString table = Quoted(UserInstsTableName(Code));
        QVariantList row;
        // The column and table names go into the text, since SQL cannot bind identifiers; the
        // task's ID is bound as a value.
        for (const char* column : {"TaskBrief", "TrackCount", "PBStyle", "PVStyle", "XingmingYinEnabled"})
            row << raw.Value(QStringLiteral("SELECT \"%1\" FROM %2 WHERE \"ID\" = ?")
                                 .arg(QString::fromLatin1(column), table),
                             {instId});
        return row;
    }

    // A code that needs quoting in every dialect.
    const QString Code = QStringLiteral("u]\"'1");
};

} // namespace

TEST_P(InstRegisterTest, RegistersTheTaskAndCopiesItsStudentsInOrder)
{
    TInstRegistration r = Registration(3);
    // Quotes, a semicolon and a comment mark in the brief must come back unchanged, which they do
    // only if the text reaches the database as data and not as part of a statement.
    r.Params.TaskBrief = QStringLiteral("'); DROP TABLE \"Users\"; -- ]] \"x\"");
    // The second student has no mark and the third has a mark of 0. The first must be stored as
    // null and the second as 0, so neither may be turned into the other.
    r.Students[1].Mark.reset();
    r.Students[2].Mark = 0.0;
    r.Students[0].Xingming = QStringLiteral("O'Neil \"]");
    TProgressHook progress;
    QString id, error;
    ASSERT_TRUE(TryRegisterInst(r, id, true, &progress, &error)) << error.toStdString();
    EXPECT_EQ(id, QStringLiteral("1"));
    EXPECT_EQ(progress.Title, QStringLiteral("任务数据扫描,请稍候..."));
    // The total equals the number of students and the completed parts end on it, so a progress bar
    // finishes full.
    EXPECT_EQ(progress.Total, 3);
    EXPECT_EQ(progress.Done, 3);

    const QVariantList row = InstRow(id);
    EXPECT_EQ(row[0].toString(), r.Params.TaskBrief);
    EXPECT_EQ(row[1].toInt(), 6);
    EXPECT_EQ(row[2].toString(), QStringLiteral("名次"));
    EXPECT_EQ(row[3].toString(), QStringLiteral("拟值"));
    EXPECT_TRUE(row[4].toBool());

    const QList<StoredStudent> s = Students(id);
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0].SN1, 1);
    EXPECT_EQ(s[0].Xingming, QStringLiteral("O'Neil \"]"));
    EXPECT_EQ(s[0].Mark.toDouble(), 300.0);
    EXPECT_EQ(s[1].SN1, 2);
    EXPECT_TRUE(s[1].Mark.isNull());
    EXPECT_EQ(s[2].SN1, 3);
    EXPECT_FALSE(s[2].Mark.isNull());
    EXPECT_EQ(s[2].Mark.toDouble(), 0.0);

    // The next task of the user gets the next number; users' tables do not mix.
    QString id2;
    // A task without students is still registered and takes a number; its students' list is simply
    // empty.
    ASSERT_TRUE(TryRegisterInst(Registration(0), id2, true));
    EXPECT_EQ(id2, QStringLiteral("2"));
    EXPECT_TRUE(Students(id2).isEmpty());
    EXPECT_EQ(Students(id).size(), 3);
}

TEST_P(InstRegisterTest, ALargeGradeGoesOverInSeveralStatementsOfOneTransaction)
{
    QString id;
    ASSERT_TRUE(TryRegisterInst(Registration(1234), id, false));
    const QList<StoredStudent> s = Students(id);
    ASSERT_EQ(s.size(), 1234);
    // Each row is compared with the value its position demands, so a row lost, doubled or swapped
    // where one statement ends and the next begins is noticed. Index 500, for example, must hold
    // SN1 501 and mark 800.
    for (int i = 0; i < 1234; ++i) {
        ASSERT_EQ(s[i].SN1, i + 1);
        ASSERT_EQ(s[i].Xingming, QStringLiteral("学生%1").arg(i + 1));
        ASSERT_EQ(s[i].Mark.toDouble(), 300.0 + i);
    }
}

TEST_P(InstRegisterTest, ALongBriefIsCutAt255Characters)
{
    TInstRegistration r = Registration(1);
    // The last two characters lie outside the basic plane and take two UTF-16 units each: 254 + 2
    // = 256 characters but 258 units. Cutting at 255 characters keeps one of them whole (256
    // units), while cutting at 255 units would split its surrogate pair.
    r.Params.TaskBrief = QString(254, QChar(0x5206)) + QString::fromUcs4(U"𠀀𠀀");
    QString id;
    ASSERT_TRUE(TryRegisterInst(r, id, false));
    EXPECT_EQ(InstRow(id)[0].toString(), QString(254, QChar(0x5206)) + QString::fromUcs4(U"𠀀"));
}

TEST_P(InstRegisterTest, AFailingStudentCopyRollsBackKeepsTheRegistrationAndClosesTheConnection)
{
    TInstRegistration r = Registration(600);
    TProgressHook progress;
    // Half of the 600 students have been gathered at this moment, so the task's own row and table
    // exist but the copy is not finished.
    progress.FireAt = 300;
    if (IsServer()) {
        // The server ends the registering session while its rows are being gathered.
        progress.Hook = [this] {
            TRawConnection raw(Settings());
            const QVariantList killed =
                raw.Column(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                          "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
            // The raw connection leaves itself out by its pid, so the one session ended is the
            // registering one. Another connection left open to this database would raise the count
            // and fail here.
            EXPECT_EQ(killed.size(), 1);
        };
    } else {
        // The file refuses the 500th row, after 499 rows have been written.
        progress.Hook = [this] {
            TRawConnection raw(Settings());
            // The trigger is put on the students' table of task 1, so that table must exist before
            // the gathering reaches row 300. The number is known in advance because this is the
            // user's first task.
            raw.Exec(
                QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 WHEN NEW.\"Xingming\" = '学生500' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .arg(Quoted(InstStudentsTableName(Code, QStringLiteral("1")))));
        };
    }
    TRecordingMessageSink sink;
    // The scope holds a pointer to the sink, so the sink is declared first and destroyed last. The
    // other tests keep the same order.
    TScopedMessageSink scope(&sink);
    QString id, error;
    EXPECT_FALSE(TryRegisterInst(r, id, true, &progress, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(id, QStringLiteral("1")); // for the log note
    // The failed registration has to close its connection too, even when the server has already
    // ended the session.
    EXPECT_TRUE(OpenStorageConnections().isEmpty());
    ASSERT_EQ(sink.Entries.size(), 1);
    EXPECT_EQ(sink.Entries[0].Text, QStringLiteral("创建任务失败!"));
    EXPECT_EQ(sink.Entries[0].Title, QStringLiteral("警告"));
    EXPECT_EQ(sink.Entries[0].Icon, TMessageIcon::Error);

    // The task's row survives while the students are gone: the registration is committed before
    // the copy, and only the copy is rolled back. On SQLite this covers the 499 rows written
    // before the refusal.
    EXPECT_EQ(InstRow(QStringLiteral("1"))[1].toInt(), 6);
    EXPECT_TRUE(Students(QStringLiteral("1")).isEmpty());
}

TEST_P(InstRegisterTest, AnUnknownUserMakesNewInstFail)
{
    TInstRegistration r = Registration(2);
    r.Params.UserCode = QStringLiteral("nobody");
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    QString id;
    EXPECT_FALSE(TryRegisterInst(r, id, true));
    EXPECT_TRUE(id.isEmpty());
    // Two messages come in order: first the one from making the task, then the general failure
    // that the copy failure also ends with.
    ASSERT_EQ(sink.Entries.size(), 2);
    EXPECT_EQ(sink.Entries[0].Text, QStringLiteral("NewInst Error!！"));
    EXPECT_EQ(sink.Entries[0].Title, QStringLiteral("提示"));
    EXPECT_EQ(sink.Entries[0].Icon, TMessageIcon::Error);
    EXPECT_EQ(sink.Entries[1].Text, QStringLiteral("创建任务失败!"));

    sink.Entries.clear();
    // With false as the third argument the same failure is silent, and the caller learns of it
    // only from the return value.
    EXPECT_FALSE(TryRegisterInst(r, id, false));
    EXPECT_TRUE(sink.Entries.isEmpty());
}

TEST_P(InstRegisterTest, NoServerMeansTheConnectionMessageAndNoRegistration)
{
    // These settings replace the fixture's on both backends, so the SQLite run also tries to reach
    // a server. Nothing is expected to answer on port 1.
    StorageContext().SetDBSettings(TDBSettings::Server(
        QStringLiteral("127.0.0.1"), 1, QStringLiteral("nobody"), QStringLiteral("none"), QString()));
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    QString id;
    // The failed connection is reported although the third argument is false; that argument
    // silences the messages of registration, not this one.
    EXPECT_FALSE(TryRegisterInst(Registration(2), id, false));
    ASSERT_EQ(sink.Entries.size(), 1);
    EXPECT_EQ(sink.Entries[0].Text, QStringLiteral("获取COSVR服务失败!请重新尝试！"));
}

TEST_P(InstRegisterTest, TheManagerRegistersATaskWithItsTotalMarks)
{
    TInstManager manager;
    TInst* inst = manager.NewInst();
    ASSERT_EQ(manager.Insts().size(), 1u);
    // The number of bans becomes the stored track count, which is checked as 2 below.
    inst->SetBans({QStringLiteral("1"), QStringLiteral("2")});
    inst->SetTaskBrief(QStringLiteral("test"));
    // Making a subject does not make it the total; it has to be named as such. Its marks are the
    // ones copied to the database.
    inst->SetNeoZKMSubject(inst->MSubjects().NewItem(QStringLiteral("总分")));
    TStudentRows rows;
    for (const auto& [name, mark] : {std::pair{"甲", "512.5"}, {"乙", ""}, {"丙", "0"}, {"丁", "498"}}) {
        TStudentRow row;
        row.Xingming = QString::fromUtf8(name);
        // Marks are texts, one for each subject, here just the total. An empty text becomes null
        // and "0" becomes the number 0.
        row.Marks = {QString::fromUtf8(mark)};
        rows.Rows.push_back(row);
    }
    inst->NewStudents(rows);

    QString id;
    ASSERT_TRUE(manager.TrySaveNewInstToDB(inst, id, true));
    // On success the manager gives the task the ID under which it was stored.
    EXPECT_EQ(inst->ID(), id);
    const QList<StoredStudent> s = Students(id);
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s[0].Xingming, QStringLiteral("甲"));
    EXPECT_EQ(s[0].Mark.toDouble(), 512.5);
    EXPECT_TRUE(s[1].Mark.isNull());
    EXPECT_EQ(s[2].Mark.toDouble(), 0.0);
    EXPECT_FALSE(s[2].Mark.isNull());
    EXPECT_EQ(s[3].Mark.toDouble(), 498.0);
    EXPECT_EQ(InstRow(id)[1].toInt(), 2);

    // Without a total subject every mark is null.
    TInst* plain = manager.NewInst();
    plain->SetBans({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // The subject is made but not named as the total, so the marks in the rows, such as 512.5, are
    // not copied.
    plain->MSubjects().NewItem(QStringLiteral("语文"));
    plain->NewStudents(rows);
    QString plainId;
    ASSERT_TRUE(manager.TrySaveNewInstToDB(plain, plainId, true));
    for (const StoredStudent& st : Students(plainId))
        EXPECT_TRUE(st.Mark.isNull());

    // The manager owns its tasks and NewInst hands out plain pointers, so inst must not be used
    // after this. The other task's pointer stays valid.
    manager.RemoveInst(inst);
    ASSERT_EQ(manager.Insts().size(), 1u);
    EXPECT_EQ(manager.Insts()[0].get(), plain);
}

TEST_P(InstRegisterTest, AFailedRegistrationLeavesTheTaskWithoutID)
{
    TInstManager manager;
    TInst* inst = manager.NewInst();
    inst->SetBans({QStringLiteral("1"), QStringLiteral("2")});
    {
        TRawConnection raw(Settings());
        raw.Exec(QStringLiteral("DELETE FROM \"Users\""));
    }
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    QString id;
    EXPECT_FALSE(manager.TrySaveNewInstToDB(inst, id, false));
    // The ID stays empty after a failure, so a task that was not stored cannot be taken for one
    // that was.
    EXPECT_TRUE(inst->ID().isEmpty());
    EXPECT_TRUE(sink.Entries.isEmpty());
}

// The test below this line still runs on the backends, as GoogleTest pairs a suite's tests with
// its parameters wherever they are defined.
ZEB_STORAGE_BACKENDS(InstRegisterTest);

// SQLite takes table names without regard to ASCII case, so "u1" would write into the tables of
// "U1": a code differing from another only in case is refused on both backends. A database of an
// older program may already hold such a pair; on SQLite the user who made the shared task list
// keeps it, the other is refused, and task numbers taken under the other's spelling are passed
// over. On PostgreSQL such a pair has tables of its own each.
TEST_P(InstRegisterTest, UserCodesDifferingOnlyInCaseNeverShareTables)
{
    QString error;
    ASSERT_TRUE(TryAddUser(Settings(), QStringLiteral("U1"), QStringLiteral("pw"), &error))
        << error.toStdString();
    EXPECT_FALSE(TryAddUser(Settings(), QStringLiteral("u1"), QStringLiteral("pw"), &error));
    // A code differing in case and an exact repeat are told apart by their messages; the first
    // names both spellings.
    EXPECT_EQ(error, QStringLiteral("用户代码“u1”与已有的“U1”只有大小写不同"));
    EXPECT_FALSE(TryAddUser(Settings(), QStringLiteral("U1"), QStringLiteral("pw"), &error));
    EXPECT_EQ(error, QStringLiteral("用户“U1”已存在"));
    EXPECT_TRUE(TryAddUser(Settings(), QStringLiteral("U2"), QStringLiteral("pw"), &error))
        << error.toStdString();
    TRawConnection raw(Settings());
    // The refused attempts have left no rows behind: only the two accepted codes and the fixture's
    // user are there.
    EXPECT_EQ(raw.Column(QStringLiteral("SELECT \"UserCode\" FROM \"Users\" ORDER BY \"UserCode\"")),
              (QVariantList{QStringLiteral("U1"), QStringLiteral("U2"), Code}));

    // The pair as an older program left it.
    ASSERT_TRUE(
        raw.Exec(QStringLiteral("INSERT INTO \"Users\" (\"UserCode\", \"Password\") VALUES ('u1', '')")));
    auto registration = [this](const char* code) {
        TInstRegistration r = Registration(1);
        r.Params.UserCode = QString::fromUtf8(code);
        return r;
    };
    auto count = [&](const QString& table) {
        return raw.Value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Quoted(table))).toInt();
    };
    QString id;
    // U1 registers first and so becomes the maker of the task list that u1 would share on SQLite.
    // With the order turned round, U1 would be the one refused.
    ASSERT_TRUE(TryRegisterInst(registration("U1"), id, false, nullptr, &error)) << error.toStdString();
    EXPECT_EQ(id, QStringLiteral("1"));
    const bool registered = TryRegisterInst(registration("u1"), id, false, nullptr, &error);
    if (IsServer()) {
        ASSERT_TRUE(registered) << error.toStdString();
        // Numbers are counted for each user, so u1 with tables of its own starts at 1 as well.
        EXPECT_EQ(id, QStringLiteral("1"));
        EXPECT_EQ(count(UserInstsTableName(QStringLiteral("u1"))), 1);
    } else {
        EXPECT_FALSE(registered);
        EXPECT_EQ(error, QStringLiteral(
                             "登记任务失败：用户代码“u1”与已有的“U1”只有大小写不同，两者的任务表无法分开，"
                             "请改用其他用户代码"));
    }
    // U1's list still has one row, so the attempt under u1 has written nothing into it.
    EXPECT_EQ(count(UserInstsTableName(QStringLiteral("U1"))), 1);
    EXPECT_EQ(count(InstStudentsTableName(QStringLiteral("U1"), QStringLiteral("1"))), 1);

    // A task table an older program made for u1 under U1's next number.
    ASSERT_TRUE(raw.Exec(QStringLiteral("CREATE TABLE %1 (\"SN1\" integer)")
                             .arg(Quoted(InstStudentsTableName(QStringLiteral("u1"), QStringLiteral("2"))))));
    ASSERT_TRUE(TryRegisterInst(registration("U1"), id, false, nullptr, &error)) << error.toStdString();
    // On SQLite the table just made already occupies the name for U1's task 2, so 2 is passed over
    // and 3 is taken. On PostgreSQL the names differ and 2 is free.
    EXPECT_EQ(id, IsServer() ? QStringLiteral("2") : QStringLiteral("3"));
    EXPECT_EQ(count(UserInstsTableName(QStringLiteral("U1"))), 2);
    EXPECT_EQ(count(InstStudentsTableName(QStringLiteral("U1"), id)), 1);
}
