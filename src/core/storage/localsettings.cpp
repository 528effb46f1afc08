#include "core/storage/localsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// The machine's file in plain text carries this format number under [General].
const QString kFormatKey = QStringLiteral("Format");
constexpr int kMachineFormat = 2;
const QString kAddressPageKey = QStringLiteral("ASP/CuIP");

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// A missing file reads as empty; one that exists must be a file the program can open.
bool Readable(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    QFile file(path);
    return info.isFile() && file.open(QIODevice::ReadOnly);
}

// Whether the program may write the file (or create it in its folder).
bool Writable(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.isFile() && info.isWritable();
    const QFileInfo folder(info.absolutePath());
    return folder.isDir() && folder.isWritable();
}

// One enciphered text; false when it is missing or cannot be deciphered with this key.
bool ReadText(const QSettings& ini, const TSettingsCipher& cipher, const QString& key, QString& value)
{
    return cipher.Decipher(ini.value(key).toString(), value);
}

// One enciphered text, empty when it cannot be deciphered with this key.
QString TextOrEmpty(const QSettings& ini, const TSettingsCipher& cipher, const QString& key)
{
    QString value;
    if (!ReadText(ini, cipher, key, value))
        value.clear();
    return value;
}

// QSettings otherwise writes pending changes at a later time, when a failure could no longer be
// returned. sync() writes now, so status() covers this write too.
bool Saved(QSettings& ini)
{
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace

TLocalSettings::TLocalSettings(const QString& filePath, const TSettingsCipher& cipher,
                               const QString& machineFilePath)
    : FFilePath(filePath), FCipher(cipher),
      FMachineFilePath(machineFilePath.isEmpty() ? filePath : machineFilePath)
{
}

QString TLocalSettings::FilePathForProgram(const QString& programFilePath)
{
    const QFileInfo info(programFilePath);
    // completeBaseName drops the last suffix only: "prog.v2.exe" gives "prog.v2.culi".
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".culi"));
}

QString TLocalSettings::BasicErrorText(const QString& unreadableFile)
{
    return BasicErrorText() + QStringLiteral("\n无法读取设置文件“%1”，可删除该文件后重新启动。")
                                  .arg(QDir::toNativeSeparators(unreadableFile));
}

void TLocalSettings::TakeOverEarlierValues()
{
    if (FMachineFilePath == FFilePath || !QFileInfo(FMachineFilePath).isFile())
        return;
    static const QStringList texts{QStringLiteral("FBS/S"),
                                   QStringLiteral("FBS/L"),
                                   QStringLiteral("FBS/D"),
                                   QStringLiteral("FBS/P"),
                                   QStringLiteral("Remember/RememberedUserCode"),
                                   QStringLiteral("Remember/RememberedPassword"),
                                   QStringLiteral("ETM/ETM"),
                                   QStringLiteral("Import/LastFolder")};
    static const QStringList flags{QStringLiteral("Remember/RememberUserCode"),
                                   QStringLiteral("Remember/RememberPassword")};
    QSettings machine(FMachineFilePath, QSettings::IniFormat);
    QSettings user(FFilePath, QSettings::IniFormat);
    QStringList taken;
    for (const QString& key : texts) {
        QString plain;
        if (!machine.contains(key) || !ReadText(machine, FCipher, key, plain))
            continue; // none, or another account's
        if (!user.contains(key))
            user.setValue(key, machine.value(key)); // enciphered with this user's key already
        taken << key;
    }
    // The Remember flags belong with the remembered texts they were written with.
    if (taken.contains(texts[4]) || taken.contains(texts[5])) {
        for (const QString& key : flags) {
            if (!machine.contains(key))
                continue;
            if (!user.contains(key))
                user.setValue(key, machine.value(key));
            taken << key;
        }
    }
    if (taken.isEmpty() || !Saved(user) || !Writable(FMachineFilePath))
        return;
    for (const QString& key : taken)
        machine.remove(key);
    machine.sync();
}

bool TLocalSettings::TryLoadBasic(TDBSettings& db, QString& addressPage, const QString& defaultAddressPage,
                                  QString* error)
{
    for (const QString& path : {FFilePath, FMachineFilePath}) {
        if (!Readable(path)) {
            SetError(error, BasicErrorText(path));
            return false;
        }
    }
    TakeOverEarlierValues();

    QSettings ini(FFilePath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        SetError(error, BasicErrorText(FFilePath));
        return false;
    }
    // The database settings go together: a group not all of whose values this user's key
    // deciphers is absent (the embedded database).
    TDBSettings read;
    QString server;
    if (!ReadText(ini, FCipher, QStringLiteral("FBS/S"), server) || !read.SetServerText(server) ||
        !ReadText(ini, FCipher, QStringLiteral("FBS/L"), read.Login) ||
        !ReadText(ini, FCipher, QStringLiteral("FBS/D"), read.Database) ||
        !ReadText(ini, FCipher, QStringLiteral("FBS/P"), read.Password))
        read = TDBSettings();

    QSettings machine(FMachineFilePath, QSettings::IniFormat);
    if (machine.status() != QSettings::NoError) {
        SetError(error, BasicErrorText(FMachineFilePath));
        return false;
    }
    QString page = defaultAddressPage;
    bool write = true;
    if (machine.contains(kAddressPageKey)) {
        const QString stored = machine.value(kAddressPageKey).toString();
        if (machine.value(kFormatKey).toInt() >= kMachineFormat) {
            page = stored;
            write = false;
        } else if (!FCipher.Decipher(stored, page)) {
            // The earlier form, written by another account: its owner will convert it.
            page = defaultAddressPage;
            write = false;
        }
    }
    // Only the program allowed to write the machine's file writes it; for everyone else the
    // default holds without a word.
    if (write && Writable(FMachineFilePath)) {
        machine.setValue(kAddressPageKey, page);
        machine.setValue(kFormatKey, kMachineFormat);
        machine.sync();
    }
    addressPage = page;
    db = read;
    return true;
}

// Writes the four FBS keys and leaves the other groups alone. Each Encipher call draws a new
// nonce, so storing equal settings again still changes the text in the file.
bool TLocalSettings::TryStoreDBSettings(const TDBSettings& db, QString* error)
{
    QSettings ini(FFilePath, QSettings::IniFormat);
    ini.setValue(QStringLiteral("FBS/S"), FCipher.Encipher(db.ServerText()));
    ini.setValue(QStringLiteral("FBS/L"), FCipher.Encipher(db.Login));
    ini.setValue(QStringLiteral("FBS/D"), FCipher.Encipher(db.Database));
    ini.setValue(QStringLiteral("FBS/P"), FCipher.Encipher(db.Password));
    if (Saved(ini))
        return true;
    SetError(error, BasicErrorText());
    return false;
}

bool TLocalSettings::TryLoadRemember(TLocalInfoRemember& remember, QString* error)
{
    QSettings ini(FFilePath, QSettings::IniFormat);
    if (!Readable(FFilePath) || ini.status() != QSettings::NoError) {
        SetError(error, RememberErrorText());
        return false;
    }
    TLocalInfoRemember read;
    read.RememberUserCode = ini.value(QStringLiteral("Remember/RememberUserCode"), false).toBool();
    read.RememberPassword = ini.value(QStringLiteral("Remember/RememberPassword"), false).toBool();
    read.RememberedUserCode = TextOrEmpty(ini, FCipher, QStringLiteral("Remember/RememberedUserCode"));
    read.RememberedPassword = TextOrEmpty(ini, FCipher, QStringLiteral("Remember/RememberedPassword"));
    remember = read;
    return true;
}

bool TLocalSettings::TryStoreRemember(const TLocalInfoRemember& remember, QString* error)
{
    QSettings ini(FFilePath, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Remember/RememberUserCode"), remember.RememberUserCode);
    ini.setValue(QStringLiteral("Remember/RememberedUserCode"),
                 FCipher.Encipher(remember.RememberedUserCode));
    ini.setValue(QStringLiteral("Remember/RememberPassword"), remember.RememberPassword);
    ini.setValue(QStringLiteral("Remember/RememberedPassword"),
                 FCipher.Encipher(remember.RememberedPassword));
    if (Saved(ini))
        return true;
    SetError(error, RememberErrorText());
    return false;
}

bool TLocalSettings::TryLoadETM(qint64& count, QString* error)
{
    QSettings ini(FFilePath, QSettings::IniFormat);
    if (!Readable(FFilePath) || ini.status() != QSettings::NoError) {
        SetError(error, ETMErrorText());
        return false;
    }
    QString text;
    if (!ReadText(ini, FCipher, QStringLiteral("ETM/ETM"), text) || text.isEmpty()) {
        // Missing, or another key's: this user's counter starts now.
        count = 0;
        return TryStoreETM(0, error);
    }
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 0) {
        SetError(error, ETMErrorText());
        return false;
    }
    count = value;
    return true;
}

// The count must not be negative, since TryLoadETM refuses such a value.
bool TLocalSettings::TryStoreETM(qint64 count, QString* error)
{
    QSettings ini(FFilePath, QSettings::IniFormat);
    ini.setValue(QStringLiteral("ETM/ETM"), FCipher.Encipher(QString::number(count)));
    if (Saved(ini))
        return true;
    SetError(error, ETMErrorText());
    return false;
}

QString TLocalSettings::LastImportFolder() const
{
    QSettings ini(FFilePath, QSettings::IniFormat);
    QString text;
    if (ini.status() != QSettings::NoError ||
        !ReadText(ini, FCipher, QStringLiteral("Import/LastFolder"), text))
        return QString();
    return text;
}

// Has no error text; the result alone tells whether the folder was written.
bool TLocalSettings::TryStoreLastImportFolder(const QString& folder)
{
    QSettings ini(FFilePath, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Import/LastFolder"), FCipher.Encipher(folder));
    return Saved(ini);
}
