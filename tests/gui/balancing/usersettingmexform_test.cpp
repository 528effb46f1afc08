// "系统设置-高低分均衡": shows the user's preferences, stores the three values on 确定, and a failed
// store keeps the dialog open with the choices and leaves the record in memory as it was.
#include "gui/balancing/usersettingmexform.h"

#include "core/common/messagesink.h"
#include "gui/shell/messagebox.h"
#include "core/storage/dbconnection.h"
#include "core/storage/storagecontext.h"
#include "core/storage/useradmin.h"
#include "core/storage/userinfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The same name is used to add the user, to build the record in memory and to look up the row in
// Stored; all three have to agree.
const QString kUser = QStringLiteral("教务处");

} // namespace

// Each test works on its own SQLite file in a temporary directory, with one user in it. The
// results are checked on three sides: the record in memory, the row in the file read over a
// separate connection, and the messages caught by FSink.
class TUserSettingMEXFormTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first init(), so the variable is already in place when TryAddUser is
    // given a password.
    void initTestCase() { qputenv("ZEB_PWHASH_FAST", "1"); }
    void init()
    {
        TMessageBox::ClearShown();
        // FSink is a member and lives through all tests, so its entries have to be cleared by
        // hand. Only the scoped installation is renewed.
        FSink.Entries.clear();
        FScopedSink = std::make_unique<TScopedMessageSink>(&FSink);
        // A new directory for each test means a new database, so a table renamed by one test can't
        // disturb the next.
        FDir = std::make_unique<QTemporaryDir>();
        FFile = FDir->filePath(QStringLiteral("zeb.sqlite"));
        const TDBSettings db = TDBSettings::Embedded(FFile);
        QString error;
        QVERIFY2(TryCreateDatabase(db, &error), qPrintable(error));
        QVERIFY2(TryAddUser(db, kUser, QStringLiteral("pw"), &error), qPrintable(error));
        // Points the shared storage context at this test's file. The dialog is given only the user
        // record, not the database.
        StorageContext().SetDBSettings(db);
        // Choose relies on these starting values: it selects the other basis and clicks both
        // boxes, so each of the three preferences ends up different from what is set here.
        TUserPrefs prefs;
        prefs.PBStyle = pbs名次;
        prefs.AutoGenHMexparas = true;
        prefs.AutoGenLMexparas = false;
        FUser = std::make_unique<TUserInfo>(kUser, prefs);
    }
    // Takes things down against the order of init(), with the directory last, because destroying
    // it deletes the database file.
    void cleanup()
    {
        FUser.reset();
        FScopedSink.reset();
        FDir.reset();
    }

    void showsThePreferences()
    {
        TFMUserSettingMEX form(*FUser);
        QCOMPARE(form.windowTitle(), QStringLiteral("系统设置-高低分均衡"));
        auto* basis = form.findChild<QComboBox*>(QStringLiteral("pbStyleComboBox"));
        // The count pins down that there is no third choice, and the order matters because Choose
        // selects 分值 by its index 1.
        QCOMPARE(basis->count(), 2);
        QCOMPARE(basis->itemText(0), QStringLiteral("名次"));
        QCOMPARE(basis->itemText(1), QStringLiteral("分值"));
        QCOMPARE(basis->currentText(), QStringLiteral("名次"));
        QCOMPARE(form.findChild<QCheckBox*>(QStringLiteral("autoGenHCheckBox"))->text(),
                 QStringLiteral("尖子自动均衡"));
        QVERIFY(form.findChild<QCheckBox*>(QStringLiteral("autoGenHCheckBox"))->isChecked());
        QCOMPARE(form.findChild<QCheckBox*>(QStringLiteral("autoGenLCheckBox"))->text(),
                 QStringLiteral("差生自动均衡"));
        QVERIFY(!form.findChild<QCheckBox*>(QStringLiteral("autoGenLCheckBox"))->isChecked());
    }

    void storesOnOk()
    {
        TFMUserSettingMEX form(*FUser);
        form.show();
        Choose(form);
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(FUser->Prefs().PBStyle, pbs分值);
        QVERIFY(!FUser->Prefs().AutoGenHMexparas);
        QVERIFY(FUser->Prefs().AutoGenLMexparas);
        // Read from the file, so the test also fails if only the record in memory was changed. The
        // flags come back as 0 and 1.
        QCOMPARE(Stored(), (QStringList{QStringLiteral("分值"), QStringLiteral("0"), QStringLiteral("1")}));
    }

    // A failed store keeps everything as chosen; the next 确定 saves.
    void failedStoreKeepsTheDialogOpen()
    {
        TFMUserSettingMEX form(*FUser);
        form.show();
        Choose(form);
        // With the table renamed, the database can still be opened but storing into Users fails,
        // which stands for any failed store.
        Exec(QStringLiteral("ALTER TABLE \"Users\" RENAME TO \"UsersAway\""));
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        QVERIFY(form.isVisible());
        QCOMPARE(FSink.Entries.size(), std::size_t(1));
        QCOMPARE(FSink.Entries[0].Text, QStringLiteral("保存失败！"));
        // The record must change only after a successful store; otherwise it would hold choices
        // the database doesn't have.
        QCOMPARE(FUser->Prefs().PBStyle, pbs名次);
        QVERIFY(FUser->Prefs().AutoGenHMexparas);
        QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("pbStyleComboBox"))->currentText(),
                 QStringLiteral("分值"));

        // Nothing is chosen again after this. The second click stores what the widgets still show,
        // which proves that the failure did not reset them.
        Exec(QStringLiteral("ALTER TABLE \"UsersAway\" RENAME TO \"Users\""));
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(FUser->Prefs().PBStyle, pbs分值);
        QCOMPARE(Stored(), (QStringList{QStringLiteral("分值"), QStringLiteral("0"), QStringLiteral("1")}));
    }

    void cancelChangesNothing()
    {
        TFMUserSettingMEX form(*FUser);
        form.show();
        Choose(form);
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(FUser->Prefs().PBStyle, pbs名次);
        QVERIFY(FUser->Prefs().AutoGenHMexparas);
        // Cancelling must not even try to store, and it reports nothing.
        QVERIFY(FSink.Entries.empty());
    }

private:
    // Index 1 is 分值. The clicks toggle, so from the values of init() the high box goes from on to
    // off and the low one from off to on. Calling this twice on one dialog would turn the boxes
    // back.
    static void Choose(TFMUserSettingMEX& form)
    {
        form.findChild<QComboBox*>(QStringLiteral("pbStyleComboBox"))->setCurrentIndex(1);
        form.findChild<QCheckBox*>(QStringLiteral("autoGenHCheckBox"))->click();
        form.findChild<QCheckBox*>(QStringLiteral("autoGenLCheckBox"))->click();
    }
    // Returns basis, high flag and low flag as text. If the file can't be opened or the row isn't
    // found, the list stays empty and the caller's comparison fails.
    QStringList Stored()
    {
        QStringList values;
        {
            // A named connection of its own leaves the program's connections alone. The block
            // around it matters: Qt wants each QSqlDatabase and QSqlQuery object gone before
            // removeDatabase, or it warns that the connection is still in use.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("testside"));
            db.setDatabaseName(FFile);
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(
                    QStringLiteral("SELECT \"PBStyle\", \"AutoGenHMexparas\", \"AutoGenLMexparas\" FROM "
                                   "\"Users\" WHERE \"UserCode\" = ?"));
                q.addBindValue(kUser);
                if (q.exec() && q.next())
                    values << q.value(0).toString() << QString::number(q.value(1).toInt())
                           << QString::number(q.value(2).toInt());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("testside"));
        return values;
    }
    // Runs one statement over the same kind of short-lived connection as Stored. Both use the name
    // testside, so each has to remove it before the other can add it again.
    void Exec(const QString& sql)
    {
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("testside"));
            db.setDatabaseName(FFile);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(sql));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("testside"));
    }

    std::unique_ptr<QTemporaryDir> FDir;
    QString FFile;
    std::unique_ptr<TUserInfo> FUser;
    // Declared before FScopedSink, which holds its address, so the sink outlives its installation
    // even if cleanup() did not run.
    TRecordingMessageSink FSink;
    std::unique_ptr<TScopedMessageSink> FScopedSink;
};

QTEST_MAIN(TUserSettingMEXFormTest)
#include "usersettingmexform_test.moc"
