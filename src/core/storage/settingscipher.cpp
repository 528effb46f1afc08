/*
 * Enciphers and deciphers single text values with a secret key that is read from a key file or
 * handed in directly. Objects come only from FromKey and FromKeyFile, which initialise libsodium
 * and check the key length; Encipher and Decipher rely on both and pass the key on as a bare
 * pointer. Each enciphered value carries its own nonce, so it can be deciphered independently of
 * the others.
 */
#include "core/storage/settingscipher.h"

#include "core/storage/dbsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

namespace {

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString TSettingsCipher::DefaultKeyFile()
{
    // A variable that is set but empty counts as not set.
    const QByteArray env = qgetenv("ZEB_CULI_KEY_FILE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir(TDBSettings::UserDataFolder()).filePath(QStringLiteral("culi.key"));
}

std::optional<TSettingsCipher> TSettingsCipher::FromKey(const QByteArray& key)
{
    if (!SodiumReady() || key.size() != crypto_secretbox_KEYBYTES)
        return std::nullopt;
    return TSettingsCipher(key);
}

std::optional<TSettingsCipher> TSettingsCipher::FromKeyFile(const QString& path, bool createIfMissing,
                                                            QString* error)
{
    if (!SodiumReady()) {
        SetError(error, QStringLiteral("libsodium cannot be initialised"));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.exists() && createIfMissing) {
        // QFile creates no folders, so the folder must exist before the key file is opened.
        TDBSettings::MakeFolder(QFileInfo(path).absolutePath());
        QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
        crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
        // NewOnly: when two programs start at once, the second reads the first one's key.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            const bool written = file.write(key.toBase64() + '\n') > 0 && file.flush();
            file.close();
            if (!written) {
                // A file left half written would be found on the next start and refused as holding
                // no key; once it is removed, a new key can be made.
                file.remove();
                SetError(error, QStringLiteral("cannot write the key file %1").arg(path));
                return std::nullopt;
            }
        }
    }
    // A key just made is read back from the file too, so the creating program and one that lost
    // the race to create it use what is stored. A missing file with createIfMissing off fails
    // here.
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, QStringLiteral("cannot read the key file %1").arg(path));
        return std::nullopt;
    }
    const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
    // fromBase64 skips characters outside the alphabet without complaint, so the length is the
    // test that rejects an empty or damaged file.
    if (key.size() != crypto_secretbox_KEYBYTES) {
        SetError(error, QStringLiteral("the key file %1 holds no key").arg(path));
        return std::nullopt;
    }
    return TSettingsCipher(key);
}

QString TSettingsCipher::Encipher(const QString& plain) const
{
    const QByteArray message = plain.toUtf8();
    // The layout is nonce (24 bytes), authentication tag (16), then the enciphered text. "abc"
    // gives 24 + 16 + 3 = 43 bytes, or 60 base64 characters.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A fresh nonce for every call makes equal texts encipher differently; repeating one under the
    // same key would expose how the texts relate.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char*>(FKey.constData()));
    return QString::fromLatin1(out.toBase64());
}

bool TSettingsCipher::Decipher(const QString& stored, QString& plain) const
{
    if (stored.isEmpty()) {
        plain.clear();
        return true;
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Strict decoding refuses plain text such as "host,port" at its comma. The size test keeps the
    // message length below from going negative; exactly 40 bytes is an enciphered empty text.
    if (!decoded || decoded.decoded.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return false;
    const QByteArray& data = decoded.decoded;
    const auto* nonce = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype boxSize = data.size() - crypto_secretbox_NONCEBYTES;
    QByteArray message(boxSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    // The tag is verified before anything is deciphered, so a wrong key or a changed byte ends
    // here, with plain left untouched.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(boxSize), nonce,
                                   reinterpret_cast<const unsigned char*>(FKey.constData())) != 0)
        return false;
    plain = QString::fromUtf8(message);
    return true;
}
