/*
 * Checks that a task built from a small sheet can be registered in a storage backend, and what
 * happens when it cannot. SetUp prepares the database, adds a user and signs in, and each test
 * then builds a task and passes it to RegisterNewTask. Failures are observed in three places: the
 * error text, the message sink and the UserLogs table, which is read over a separate raw
 * connection.
 */
#include "storage/storagetestdb.h"

#include "core/common/messagesink.h"
#include "core/division/inst.h"
#include "core/import/taskbuilder.h"
#include "core/import/taskregistration.h"
#include "core/import/thefnmrulebook.h"
#include "core/import/fnmrulebook.h"
#include "core/pronunciation/ziyinmanager.h"
#include "core/storage/instmanager.h"
#include "core/storage/signin.h"

using namespace storagetest;

namespace {

class TaskRegistrationTest : public StorageTest
{
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself before it touches the database.
        if (IsSkipped())
            return;
        ASSERT_TRUE(TryAddUser(Settings(), Code, QStringLiteral("pw")));
        ASSERT_TRUE(TrySignInAsCurrentUser(Code, QStringLiteral("pw")));
    }

    std::unique_ptr<TInst> Task()
    {
        TTaskBuildRequest r;
        r.Sheet.Name = QStringLiteral("Sheet1");
        r.Sheet.Rows = {{QStringLiteral("姓名"), QStringLiteral("语文"), QStringLiteral("数学")},
                        {QStringLiteral("张三"), QStringLiteral("90"), QStringLiteral("80")},
                        {QStringLiteral("李四"), QStringLiteral("70"), QStringLiteral("")}};
        r.SourceFileName = QStringLiteral("名单.xls");
        r.ClassNames = {QStringLiteral("1"), QStringLiteral("2")};
        r.Readings = &Readings;
        TTaskBuildResult built = BuildTask(r, TCKBook::Defaults(), TUserPrefs(), *DefaultFNMRuleBook());
        // ASSERT macros need a function returning void, so this only records the failure and the
        // callers assert the pointer.
        EXPECT_TRUE(built.Inst) << built.Error.toStdString();
        // A member is not moved implicitly on return, and a unique_ptr cannot be copied.
        return std::move(built.Inst);
    }

    QVariantList LogColumn(const char* column)
    {
        TRawConnection raw(Settings());
        // A column name cannot be a bound value, so it is put into the text, while the operation
        // is bound.
        return raw.Column(
            QStringLiteral("SELECT \"%1\" FROM \"UserLogs\" WHERE \"Operation\" = ? ORDER BY \"ID\"")
                .arg(QString::fromLatin1(column)),
            {QStringLiteral("创建任务失败")});
    }

    const QString Code = QStringLiteral("t01");
    T字音Manager Readings;
};

TEST_P(TaskRegistrationTest, ABuiltTaskIsRegisteredWithItsTotals)
{
    std::unique_ptr<TInst> inst = Task();
    ASSERT_TRUE(inst);
    TInstManager manager;
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    QString error;
    ASSERT_TRUE(RegisterNewTask(manager, inst.get(), true, nullptr, &error)) << error.toStdString();
    EXPECT_FALSE(inst->ID().isEmpty());
    EXPECT_TRUE(sink.Entries.isEmpty());
    EXPECT_TRUE(LogColumn("Note").isEmpty());
}

TEST_P(TaskRegistrationTest, AFailedRegistrationIsLoggedAndReported)
{
    std::unique_ptr<TInst> inst = Task();
    ASSERT_TRUE(inst);
    {
        TRawConnection raw(Settings());
        // With its user gone the signed-in session can no longer register a task.
        raw.Exec(QStringLiteral("DELETE FROM \"Users\""));
    }
    TInstManager manager;
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    QString error;
    EXPECT_FALSE(RegisterNewTask(manager, inst.get(), true, nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("当前网络保护，服务被拒绝，请重新尝试!！"));
    EXPECT_TRUE(inst->ID().isEmpty());
    ASSERT_FALSE(sink.Entries.isEmpty());
    EXPECT_EQ(sink.Entries.back().Text, QStringLiteral("当前网络保护，服务被拒绝，请重新尝试!！"));
    EXPECT_EQ(sink.Entries.back().Title, QStringLiteral("提示"));
    // The task never received an ID, so nothing follows the colon.
    EXPECT_EQ(LogColumn("Note"), QVariantList{QStringLiteral("InstID:")});
    EXPECT_EQ(LogColumn("UserCode"), QVariantList{Code});

    sink.Entries.clear();
    // Without the message flag the sink stays empty, yet the failure is still logged, which makes
    // two entries.
    EXPECT_FALSE(RegisterNewTask(manager, inst.get(), false));
    EXPECT_TRUE(sink.Entries.isEmpty());
    EXPECT_EQ(LogColumn("Note").size(), 2);
}

ZEB_STORAGE_BACKENDS(TaskRegistrationTest);

} // namespace
