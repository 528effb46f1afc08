#include "localsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Reads one enciphered text; false when it cannot be deciphered.
bool ReadText(const QSettings& ini, const TSettingsCipher& cipher, const QString& key, QString& value)
{
    return cipher.Decipher(ini.value(key).toString(), value);
}

bool Saved(QSettings& ini)
{
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace

TLocalSettings::TLocalSettings(const QString& filePath, const TSettingsCipher& cipher)
    : FFilePath(filePath), FCipher(cipher)
{
}

QString TLocalSettings::FilePathForProgram(const QString& programFilePath)
{
    const QFileInfo info(programFilePath);
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".culi"));
}

bool TLocalSettings::TryLoadBasic(TDBSettings& db, QString& addressPage, const QString& defaultAddressPage,
                                  QString* error)
{
    QSettings ini(FFilePath, QSettings::IniFormat);
    TDBSettings read;
    QString server;
    const bool ok = ini.status() == QSettings::NoError &&
                    ReadText(ini, FCipher, QStringLiteral("FBS/S"), server) && read.SetServerText(server) &&
                    ReadText(ini, FCipher, QStringLiteral("FBS/L"), read.Login) &&
                    ReadText(ini, FCipher, QStringLiteral("FBS/D"), read.Database) &&
                    ReadText(ini, FCipher, QStringLiteral("FBS/P"), read.Password) &&
                    ReadText(ini, FCipher, QStringLiteral("ASP/CuIP"), addressPage);
    if (!ok) {
        SetError(error, BasicErrorText());
        return false;
    }
    if (!ini.contains(QStringLiteral("ASP/CuIP"))) {
        addressPage = defaultAddressPage;
        ini.setValue(QStringLiteral("ASP/CuIP"), FCipher.Encipher(addressPage));
        if (!Saved(ini)) {
            SetError(error, BasicErrorText());
            return false;
        }
    }
    db = read;
    return true;
}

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
    TLocalInfoRemember read;
    read.RememberUserCode = ini.value(QStringLiteral("Remember/RememberUserCode"), false).toBool();
    read.RememberPassword = ini.value(QStringLiteral("Remember/RememberPassword"), false).toBool();
    if (ini.status() != QSettings::NoError ||
        !ReadText(ini, FCipher, QStringLiteral("Remember/RememberedUserCode"), read.RememberedUserCode) ||
        !ReadText(ini, FCipher, QStringLiteral("Remember/RememberedPassword"), read.RememberedPassword)) {
        SetError(error, RememberErrorText());
        return false;
    }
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
    if (ini.status() != QSettings::NoError) {
        SetError(error, ETMErrorText());
        return false;
    }
    if (!ini.contains(QStringLiteral("ETM/ETM"))) {
        count = 0;
        return TryStoreETM(0, error);
    }
    QString text;
    bool ok = false;
    qint64 value = -1;
    if (ReadText(ini, FCipher, QStringLiteral("ETM/ETM"), text))
        value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 0) {
        SetError(error, ETMErrorText());
        return false;
    }
    count = value;
    return true;
}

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

bool TLocalSettings::TryStoreLastImportFolder(const QString& folder)
{
    QSettings ini(FFilePath, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Import/LastFolder"), FCipher.Encipher(folder));
    return Saved(ini);
}
