/*
 * Turns passwords into stored text and checks typed ones against it, telling the two stored forms
 * apart by the text alone: a "$argon2" prefix or 32 hexadecimal digits. Sign-in calls
 * CheckPassword first and, after a full Match, PasswordNeedsRehash, to decide whether the row gets
 * a new HashPassword string. Hashing and the rehash test take their limits from the same two
 * functions, so a string just made does not count as outdated.
 */
#include "core/storage/passwordhash.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <sodium.h>

#include <cstdlib>

namespace {

// sodium_init returns 1 when the library is already initialised, so only a negative result is a
// failure; the static keeps the first answer.
bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool FastHashing()
{
    // Only the variable's presence counts: a value of "0" also selects the minimum limits.
    return std::getenv("ZEB_PWHASH_FAST") != nullptr;
}

unsigned long long OpsLimit()
{
    return FastHashing() ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
}

size_t MemLimit()
{
    return FastHashing() ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
}

bool IsArgon2String(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

} // namespace

QString HashPassword(const QString& password)
{
    if (!SodiumReady())
        return QString();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), OpsLimit(),
                          MemLimit()) != 0)
        return QString();
    return QString::fromLatin1(out);
}

QString LegacyPasswordDigest(const QString& password)
{
    // N bytes of the UTF-16LE text, N = number of code units: the stored form of older
    // databases, reproduced byte for byte so that their rows keep matching once.
    QByteArray bytes;
    bytes.reserve(password.size() * 2);
    for (QChar c : password) {
        const char16_t u = c.unicode();
        bytes.append(static_cast<char>(u & 0xFF));
        bytes.append(static_cast<char>(u >> 8));
    }
    // For "abc" the bytes are 61 00 62 00 63 00; cut to three they are 61 00 62, so the third
    // letter never reaches the digest.
    bytes.truncate(password.size());
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

bool IsLegacyPasswordDigest(const QString& stored)
{
    const QString s = stored.trimmed();
    if (s.size() != 32)
        return false;
    for (QChar c : s) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

TPasswordCheck CheckPassword(const QString& password, const QString& stored)
{
    if (!SodiumReady())
        return TPasswordCheck::Mismatch;
    if (IsArgon2String(stored)) {
        const QByteArray hash = stored.toLatin1();
        const QByteArray utf8 = password.toUtf8();
        // crypto_pwhash_STRBYTES counts the closing NUL, so a string from HashPassword is always
        // shorter than this.
        if (hash.size() >= crypto_pwhash_STRBYTES)
            return TPasswordCheck::Mismatch;
        return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                        static_cast<unsigned long long>(utf8.size())) == 0
                   ? TPasswordCheck::Match
                   : TPasswordCheck::Mismatch;
    }
    if (IsLegacyPasswordDigest(stored)) {
        // Compared as digits of one case and in constant time; the old server compared
        // without regard to case.
        const QByteArray expected = LegacyPasswordDigest(password).toLatin1();
        const QByteArray actual = stored.trimmed().toUpper().toLatin1();
        // Both sides hold exactly 32 digits here: IsLegacyPasswordDigest has checked the trimmed
        // stored text, and an MD5 digest in hexadecimal has that length.
        return sodium_memcmp(expected.constData(), actual.constData(), 32) == 0 ? TPasswordCheck::MatchLegacy
                                                                                : TPasswordCheck::Mismatch;
    }
    return TPasswordCheck::Mismatch;
}

bool PasswordNeedsRehash(const QString& stored)
{
    if (!IsArgon2String(stored))
        return true;
    if (!SodiumReady())
        return false;
    const QByteArray hash = stored.toLatin1();
    // Non-zero both for limits that differ from the current ones and for a string libsodium cannot
    // parse.
    return crypto_pwhash_str_needs_rehash(hash.constData(), OpsLimit(), MemLimit()) != 0;
}
