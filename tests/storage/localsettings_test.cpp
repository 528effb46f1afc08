/*
 * Checks the client's settings file and the cipher that protects its texts, with keys and files in
 * a temporary folder for each test. TSettingsCipher takes its key from a file or from bytes;
 * TLocalSettings uses it to keep database settings, sign-in data, the last import folder and a
 * counter in an INI file, while flags and the address page stay in plain text. Given a second
 * path, it keeps an account's values in the account's own file and shares only the address page
 * through the machine's file. Many checks read the INI file directly, because a round trip alone
 * would not show whether a text was enciphered.
 */
#include "core/storage/localsettings.h"
#include "core/storage/settingscipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LocalSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // The keys folder does not exist yet, so this call has to make both the folder and the key
        // file. Tests that name this path later find the same key.
        auto cipher = TSettingsCipher::FromKeyFile(Dir.filePath(QStringLiteral("keys/culi.key")));
        ASSERT_TRUE(cipher);
        Cipher.emplace(*cipher);
    }
    QString File() const { return Dir.filePath(QStringLiteral("ZebClient.culi")); }
    // Reads the stored text without deciphering it. A new QSettings is opened for each call, so
    // the value comes from the file's present state.
    QString RawValue(const QString& key) const
    {
        return QSettings(File(), QSettings::IniFormat).value(key).toString();
    }

    QTemporaryDir Dir;
    // Optional because the cipher can be made only once SetUp has a key. The tests dereference it
    // without a check, relying on the assertions in SetUp.
    std::optional<TSettingsCipher> Cipher;
};

} // namespace

TEST_F(LocalSettingsTest, TheKeyFileIsMadeOnceWithOwnerOnlyPermissions)
{
    const QString path = Dir.filePath(QStringLiteral("keys/culi.key"));
    const QFileInfo info(path);
    ASSERT_TRUE(info.exists());
    // Only reading and writing by group and others is tested; the owner's own rights are masked
    // out. The result must be the empty set.
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                    QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // A second program start reads the same key and can decipher the first one's values.
    auto again = TSettingsCipher::FromKeyFile(path);
    ASSERT_TRUE(again);
    QString plain;
    // A text enciphered with the first object is deciphered with the second, which shows that both
    // hold the same key without comparing keys directly.
    EXPECT_TRUE(again->Decipher(Cipher->Encipher(QStringLiteral("数据库")), plain));
    EXPECT_EQ(plain, QStringLiteral("数据库"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes are unchanged, so opening an existing key does not write a new one. A new key
    // would make everything enciphered so far unreadable.
    EXPECT_EQ(f.readAll(), before);

    QString error;
    // With false as the second argument a missing key file is a failure and is not created.
    EXPECT_FALSE(TSettingsCipher::FromKeyFile(Dir.filePath(QStringLiteral("missing.key")), false, &error));
    QFile bad(Dir.filePath(QStringLiteral("bad.key")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a key\n");
    bad.close();
    // A file that exists but holds no valid key is refused even with true; that argument helps
    // only where the file is missing.
    EXPECT_FALSE(TSettingsCipher::FromKeyFile(bad.fileName(), true, &error));
}

TEST_F(LocalSettingsTest, TheKeyFileCanBeNamedByTheEnvironment)
{
    // The variable belongs to the whole process, so it is removed again below; otherwise later
    // tests would get this path as well.
    qputenv("ZEB_CULI_KEY_FILE", Dir.filePath(QStringLiteral("env.key")).toLocal8Bit());
    EXPECT_EQ(TSettingsCipher::DefaultKeyFile(), Dir.filePath(QStringLiteral("env.key")));
    qunsetenv("ZEB_CULI_KEY_FILE");
    EXPECT_NE(TSettingsCipher::DefaultKeyFile(), Dir.filePath(QStringLiteral("env.key")));
}

TEST_F(LocalSettingsTest, TextsAreEncipheredWithAFreshNonceAndReadBack)
{
    const QString a = Cipher->Encipher(QStringLiteral("secret"));
    const QString b = Cipher->Encipher(QStringLiteral("secret"));
    // Equal texts give different results, so stored values cannot be compared in their enciphered
    // form to see whether they are the same.
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(QStringLiteral("secret")));
    QString plain;
    EXPECT_TRUE(Cipher->Decipher(a, plain));
    EXPECT_EQ(plain, QStringLiteral("secret"));
    EXPECT_TRUE(Cipher->Decipher(Cipher->Encipher(QString()), plain));
    EXPECT_TRUE(plain.isEmpty());
    // Both an enciphered empty text and a stored text that is itself empty decipher to empty and
    // count as success, so emptiness is no sign of an error.
    EXPECT_TRUE(Cipher->Decipher(QString(), plain));
    EXPECT_TRUE(plain.isEmpty());

    auto other = TSettingsCipher::FromKey(QByteArray(32, 'k'));
    ASSERT_TRUE(other);
    // A wrong key is reported as a failure instead of giving a meaningless text. The settings rely
    // on this to treat such values as absent.
    EXPECT_FALSE(other->Decipher(a, plain));
    QString tampered = a;
    // One character in the middle is exchanged for A, or for B where it already is A, so the text
    // is sure to differ while its length stays the same.
    tampered[tampered.size() / 2] =
        tampered[tampered.size() / 2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_FALSE(Cipher->Decipher(tampered, plain));
    // A text that was never enciphered fails as well, so the cipher does not pass plain text
    // through.
    EXPECT_FALSE(Cipher->Decipher(QStringLiteral("plain text"), plain));
}

TEST_F(LocalSettingsTest, DatabaseSettingsAndTheAddressPageRoundTrip)
{
    TLocalSettings settings(File(), *Cipher);
    TDBSettings db;
    QString page;
    // A fresh file: embedded database, the default address page written.
    ASSERT_TRUE(settings.TryLoadBasic(db, page, QStringLiteral("http://example.test/ip")));
    EXPECT_FALSE(db.IsServer());
    EXPECT_EQ(page, QStringLiteral("http://example.test/ip"));
    // The address page is for every account of the computer: plain text.
    EXPECT_EQ(RawValue(QStringLiteral("ASP/CuIP")), QStringLiteral("http://example.test/ip"));

    const TDBSettings server = TDBSettings::Server(QStringLiteral("10.1.2.3"), 6543, QStringLiteral("教务"),
                                                   QStringLiteral("zeb"), QStringLiteral("p@ss"));
    ASSERT_TRUE(settings.TryStoreDBSettings(server));
    // The password must not be readable in the file. This is checked on the raw value, since the
    // comparison below would hold for plain text too.
    EXPECT_FALSE(RawValue(QStringLiteral("FBS/P")).contains(QStringLiteral("p@ss")));
    TDBSettings read;
    // A different default page is offered this time to show that a default only fills a gap and
    // does not replace a stored page.
    ASSERT_TRUE(settings.TryLoadBasic(read, page, QStringLiteral("http://other.test/")));
    EXPECT_EQ(read, server);
    EXPECT_EQ(page, QStringLiteral("http://example.test/ip")); // present, so kept
}

TEST_F(LocalSettingsTest, LastImportFolderIsKeptAndOtherwiseEmpty)
{
    TLocalSettings settings(File(), *Cipher);
    EXPECT_EQ(settings.LastImportFolder(), QString());
    const QString folder = QStringLiteral("/home/老师/名单 2026");
    ASSERT_TRUE(settings.TryStoreLastImportFolder(folder));
    // A second object reads the folder, so the value must have reached the file and not only the
    // first object's memory.
    EXPECT_EQ(TLocalSettings(File(), *Cipher).LastImportFolder(), folder);
    // Another key reads nothing rather than garbage.
    auto otherKey = TSettingsCipher::FromKey(QByteArray(32, 'z'));
    EXPECT_EQ(TLocalSettings(File(), *otherKey).LastImportFolder(), QString());
}

TEST_F(LocalSettingsTest, ValuesAnotherKeyWroteReadAsAbsentAndAreReplacedOnTheNextWrite)
{
    TLocalSettings settings(File(), *Cipher);
    ASSERT_TRUE(settings.TryStoreDBSettings(TDBSettings::Server(
        QStringLiteral("10.0.0.1"), 5432, QStringLiteral("l"), QStringLiteral("d"), QStringLiteral("p"))));
    ASSERT_TRUE(settings.TryStoreRemember({true, QStringLiteral("A01"), true, QStringLiteral("pw")}));
    ASSERT_TRUE(settings.TryStoreETM(5));

    // The same file read with a new key (the data folder was cleared): nothing fails.
    auto otherKey = TSettingsCipher::FromKey(QByteArray(32, 'z'));
    TLocalSettings wrongKey(File(), *otherKey);
    // The variable starts with a value that is not the default, so the comparison below proves
    // that loading resets it when the stored values cannot be read.
    TDBSettings db = TDBSettings::Embedded(QStringLiteral("/x"));
    QString page, error;
    EXPECT_TRUE(wrongKey.TryLoadBasic(db, page, QString(), &error)) << error.toStdString();
    EXPECT_EQ(db, TDBSettings());
    TLocalInfoRemember remember;
    ASSERT_TRUE(wrongKey.TryLoadRemember(remember, &error));
    // Only the two texts are checked: the flags beside them are stored plain and do not depend on
    // the key.
    EXPECT_EQ(remember.RememberedUserCode, QString());
    EXPECT_EQ(remember.RememberedPassword, QString());
    qint64 etm = -1;
    ASSERT_TRUE(wrongKey.TryLoadETM(etm, &error));
    // The counter falls back to 0 instead of the 5 written with the other key. It started at -1,
    // so the load has really set it.
    EXPECT_EQ(etm, 0);

    // The next writes are the new key's, and read back.
    ASSERT_TRUE(wrongKey.TryStoreRemember({true, QStringLiteral("B02"), false, QString()}));
    ASSERT_TRUE(wrongKey.TryLoadRemember(remember));
    // Once written with the new key the value is readable again, without the file having to be
    // deleted first.
    EXPECT_EQ(remember.RememberedUserCode, QStringLiteral("B02"));
    ASSERT_TRUE(wrongKey.TryLoadETM(etm));
    EXPECT_EQ(etm, 0);
}

TEST_F(LocalSettingsTest, AccountsKeepTheirOwnFilesAndShareTheMachinesAddressPage)
{
    const QString machine = Dir.filePath(QStringLiteral("program/ZebClient.culi"));
    ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("program"))));
    auto keyB = TSettingsCipher::FromKey(QByteArray(32, 'b'));
    // Each object gets an account's own file, its key and the shared machine's file. The folders
    // are made only afterwards, so constructing an object must not need them; storing does.
    TLocalSettings a(Dir.filePath(QStringLiteral("a/ZebClient.culi")), *Cipher, machine);
    TLocalSettings b(Dir.filePath(QStringLiteral("b/ZebClient.culi")), *keyB, machine);
    ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("a"))) &&
                QDir().mkpath(Dir.filePath(QStringLiteral("b"))));

    TDBSettings db;
    QString page;
    ASSERT_TRUE(a.TryLoadBasic(db, page, QString()));
    // The administrator names the address page for the whole computer, in plain text.
    QSettings(machine, QSettings::IniFormat)
        .setValue(QStringLiteral("ASP/CuIP"), QStringLiteral("http://school.test/ip"));
    ASSERT_TRUE(a.TryStoreRemember({true, QStringLiteral("A01"), true, QStringLiteral("secret-a")}));

    ASSERT_TRUE(b.TryLoadBasic(db, page, QString()));
    // Account B has a different key and still reads the page, which works because the page is in
    // plain text.
    EXPECT_EQ(page, QStringLiteral("http://school.test/ip"));
    TLocalInfoRemember remember;
    ASSERT_TRUE(b.TryLoadRemember(remember));
    // B sees defaults and not A's sign-in data, as that lies in A's own file.
    EXPECT_EQ(remember, TLocalInfoRemember());
    ASSERT_TRUE(a.TryLoadRemember(remember));
    EXPECT_EQ(remember.RememberedPassword, QStringLiteral("secret-a"));

    // Nothing of an account goes into the machine's file.
    QFile file(machine);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Group and key names in an INI file are not enciphered, so searching the bytes for them finds
    // an account's values whatever key wrote them.
    EXPECT_FALSE(text.contains("Remember")) << text.toStdString();
    EXPECT_FALSE(text.contains("ETM")) << text.toStdString();

    // A machine's file the program may not write is read, never written, and never an error.
    ASSERT_TRUE(QFile::setPermissions(machine, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                   QFileDevice::ReadOther));
    // Without its own file B has to start afresh, next to a machine's file that it can read but
    // not write. Loading must still succeed.
    QFile::remove(Dir.filePath(QStringLiteral("b/ZebClient.culi")));
    QString error;
    EXPECT_TRUE(b.TryLoadBasic(db, page, QString(), &error)) << error.toStdString();
    EXPECT_EQ(page, QStringLiteral("http://school.test/ip"));
}

TEST_F(LocalSettingsTest, TheEarlierSingleFileIsTakenOverByTheAccountWhoseKeyWroteIt)
{
    // The earlier form: everything beside the program, enciphered with account A's key.
    const QString machine = Dir.filePath(QStringLiteral("ZebClient.culi"));
    {
        // Without a third argument everything goes into the one file, which reproduces the earlier
        // form.
        TLocalSettings earlier(machine, *Cipher);
        TDBSettings db;
        QString page;
        QSettings(machine, QSettings::IniFormat)
            .setValue(QStringLiteral("ASP/CuIP"), Cipher->Encipher(QStringLiteral("http://a.test/")));
        ASSERT_TRUE(earlier.TryStoreRemember({true, QStringLiteral("A01"), true, QStringLiteral("pw-a")}));
        ASSERT_TRUE(earlier.TryStoreETM(7));
    }
    ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("a"))) &&
                QDir().mkpath(Dir.filePath(QStringLiteral("b"))));

    // Account B cannot read A's values: they stay where they are, nothing is shown.
    auto keyB = TSettingsCipher::FromKey(QByteArray(32, 'b'));
    // B comes first on purpose. If its load deleted or overwrote what it cannot decipher, the
    // checks on A's values further down would fail.
    TLocalSettings b(Dir.filePath(QStringLiteral("b/ZebClient.culi")), *keyB, machine);
    TDBSettings db;
    // The page starts as "x", so the empty result below shows that loading clears it and does not
    // just leave it alone.
    QString page = QStringLiteral("x"), error;
    ASSERT_TRUE(b.TryLoadBasic(db, page, QString(), &error)) << error.toStdString();
    EXPECT_EQ(page, QString());
    TLocalInfoRemember remember;
    ASSERT_TRUE(b.TryLoadRemember(remember));
    EXPECT_EQ(remember, TLocalInfoRemember());

    // Account A takes its values into its own file; the address page stays, now in plain text.
    TLocalSettings a(Dir.filePath(QStringLiteral("a/ZebClient.culi")), *Cipher, machine);
    ASSERT_TRUE(a.TryLoadBasic(db, page, QString(), &error)) << error.toStdString();
    EXPECT_EQ(page, QStringLiteral("http://a.test/"));
    ASSERT_TRUE(a.TryLoadRemember(remember));
    // A's key deciphers the values in the machine's file, so they now read back in full through
    // A's own settings, the counter of 7 included.
    EXPECT_EQ(remember, (TLocalInfoRemember{true, QStringLiteral("A01"), true, QStringLiteral("pw-a")}));
    qint64 etm = 0;
    ASSERT_TRUE(a.TryLoadETM(etm));
    EXPECT_EQ(etm, 7);
    QSettings left(machine, QSettings::IniFormat);
    EXPECT_EQ(left.value(QStringLiteral("ASP/CuIP")).toString(), QStringLiteral("http://a.test/"));
    // The values are moved, not copied: they no longer stand in the shared file once A has them.
    EXPECT_FALSE(left.contains(QStringLiteral("Remember/RememberedPassword")));
    EXPECT_FALSE(left.contains(QStringLiteral("ETM/ETM")));

    ASSERT_TRUE(b.TryLoadBasic(db, page, QString()));
    // The same call gave B an empty page before. A's load has rewritten the page in plain text, so
    // B's key no longer matters.
    EXPECT_EQ(page, QStringLiteral("http://a.test/"));
}

TEST_F(LocalSettingsTest, AFileThatCannotBeReadIsNamedInTheMessage)
{
    const QString machine = Dir.filePath(QStringLiteral("ZebClient.culi"));
    ASSERT_TRUE(QDir().mkpath(machine)); // a folder where the file should be
    TLocalSettings settings(Dir.filePath(QStringLiteral("user.culi")), *Cipher, machine);
    TDBSettings db;
    QString page, error;
    EXPECT_FALSE(settings.TryLoadBasic(db, page, QString(), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("LoadCULI_Basic Error!\n"))) << error.toStdString();
    // Two files are involved, so the message must give the path of the one that failed; its advice
    // to delete the file would otherwise be of no use.
    EXPECT_TRUE(error.contains(machine)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("可删除该文件后重新启动"))) << error.toStdString();
}

TEST_F(LocalSettingsTest, RememberedSignInDataKeepsPlainFlagsAndEncipheredTexts)
{
    TLocalSettings settings(File(), *Cipher);
    TLocalInfoRemember none;
    ASSERT_TRUE(settings.TryLoadRemember(none));
    EXPECT_EQ(none, TLocalInfoRemember());

    // The password flag is false but a password is given. It comes back unchanged, so storing does
    // not drop a text whose flag is off; a caller that wants it gone has to pass an empty one.
    const TLocalInfoRemember r{true, QStringLiteral("A]01"), false, QStringLiteral("密码")};
    ASSERT_TRUE(settings.TryStoreRemember(r));
    // The flags are legible as true and false, which lets them be read under any key.
    EXPECT_EQ(RawValue(QStringLiteral("Remember/RememberUserCode")), QStringLiteral("true"));
    EXPECT_EQ(RawValue(QStringLiteral("Remember/RememberPassword")), QStringLiteral("false"));
    EXPECT_FALSE(RawValue(QStringLiteral("Remember/RememberedUserCode")).contains(QStringLiteral("A]01")));
    TLocalInfoRemember read;
    ASSERT_TRUE(settings.TryLoadRemember(read));
    EXPECT_EQ(read, r);
}

TEST_F(LocalSettingsTest, TheDivisionCounterStartsAtZeroAndCounts)
{
    TLocalSettings settings(File(), *Cipher);
    qint64 etm = -1;
    ASSERT_TRUE(settings.TryLoadETM(etm));
    EXPECT_EQ(etm, 0);
    EXPECT_FALSE(RawValue(QStringLiteral("ETM/ETM")).isEmpty()); // written when missing
    ASSERT_TRUE(settings.TryStoreETM(etm + 1));
    ASSERT_TRUE(settings.TryLoadETM(etm));
    EXPECT_EQ(etm, 1);

    // This value deciphers correctly but is no number. That is an error, unlike a value of another
    // key, which counts as absent and gives 0.
    QSettings(File(), QSettings::IniFormat)
        .setValue(QStringLiteral("ETM/ETM"), Cipher->Encipher(QStringLiteral("x")));
    QString error;
    EXPECT_FALSE(settings.TryLoadETM(etm, &error));
    EXPECT_EQ(error, QStringLiteral("culi_ETM_ETM Error!"));
}

TEST_F(LocalSettingsTest, AnUnwritableFileFailsTheWrites)
{
    // A folder where the file should be cannot be written as a file.
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("ZebClient.culi")));
    TLocalSettings settings(File(), *Cipher);
    QString error;
    // Each kind of write reports failure by its return value and with its own text: the counter
    // names its key, the sign-in data gives a general one.
    EXPECT_FALSE(settings.TryStoreETM(1, &error));
    EXPECT_EQ(error, QStringLiteral("culi_ETM_ETM Error!"));
    EXPECT_FALSE(settings.TryStoreRemember(TLocalInfoRemember(), &error));
    EXPECT_EQ(error, QStringLiteral("culi Error!"));
    TDBSettings db;
    QString page;
    // Loading fails here too and reports it with its own prefix.
    EXPECT_FALSE(settings.TryLoadBasic(db, page, QStringLiteral("http://x/"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("LoadCULI_Basic Error!"))) << error.toStdString();
}

TEST(LocalSettingsPath, IsNamedAfterTheProgramBesideIt)
{
    // A program name without a suffix gets .culi added, while .exe in the next case is replaced by
    // it. The folder stays the same in both.
    EXPECT_EQ(TLocalSettings::FilePathForProgram(QStringLiteral("/opt/zeb/ZebClient")),
              QStringLiteral("/opt/zeb/ZebClient.culi"));
    EXPECT_EQ(TLocalSettings::FilePathForProgram(QStringLiteral("/opt/zeb/分班.exe")),
              QStringLiteral("/opt/zeb/分班.culi"));
}
