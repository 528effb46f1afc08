#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The cipher of the text values of the local settings file: libsodium's secretbox
// (XSalsa20-Poly1305) with a random nonce per value, written as base64 of nonce and box.
// The key is a setting, never part of the program: a key file, made with owner-only
// permissions on first use, whose path the environment variable ZEB_CULI_KEY_FILE can name.
class TSettingsCipher
{
public:
    // The key file: $ZEB_CULI_KEY_FILE, or "culi.key" in the user's data folder.
    static QString DefaultKeyFile();
    // Reads the key file, creating it with a fresh random key when it is missing (and
    // createIfMissing is set). Empty with the reason for an unreadable or malformed file.
    static std::optional<TSettingsCipher> FromKeyFile(const QString& path, bool createIfMissing = true,
                                                      QString* error = nullptr);
    // A cipher with a given 32-byte key (tests).
    static std::optional<TSettingsCipher> FromKey(const QByteArray& key);

    QString Encipher(const QString& plain) const;
    // False for a value not made with this key (or altered). An empty stored value reads as
    // empty, as does any enciphered empty text.
    bool Decipher(const QString& stored, QString& plain) const;

private:
    explicit TSettingsCipher(const QByteArray& key) : FKey(key) {}
    QByteArray FKey;
};
