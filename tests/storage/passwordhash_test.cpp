/*
 * Exercises the password functions without a database: one computes the legacy digest, one makes a
 * salted hash, one checks a typed password against a stored text of either form, and one tells
 * whether a stored text should be replaced. Known digests pin down the legacy form, and the other
 * tests cover the new form and malformed stored texts. The only shared state is an environment
 * variable, which the last test sets and then unsets.
 */
#include "core/storage/passwordhash.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct LegacyCase
{
    const char* Password; // UTF-8
    const char* Digest;
};

class LegacyDigest : public testing::TestWithParam<LegacyCase>
{
};

} // namespace

// Digests of the first N bytes of the UTF-16LE text, N = its number of code units.
TEST_P(LegacyDigest, CoversHalfTheUtf16Bytes)
{
    const QString password = QString::fromUtf8(GetParam().Password);
    EXPECT_EQ(LegacyPasswordDigest(password), QString::fromLatin1(GetParam().Digest));
    EXPECT_EQ(CheckPassword(password, QString::fromLatin1(GetParam().Digest)), TPasswordCheck::MatchLegacy);
    // Lower-case digits and trailing blanks must not hide a legacy match.
    EXPECT_EQ(
        CheckPassword(password, QString::fromLatin1(GetParam().Digest).toLower() + QStringLiteral("  ")),
        TPasswordCheck::MatchLegacy);
    EXPECT_TRUE(PasswordNeedsRehash(QString::fromLatin1(GetParam().Digest)));
}

// "123456" has six code units, so six bytes count, and these hold just 1, 2 and 3. 密码 gives two
// bytes, its first character alone.
INSTANTIATE_TEST_SUITE_P(Known, LegacyDigest,
                         testing::Values(LegacyCase{"abc", "70350F6027BCE3713F6B76473084309B"},
                                         LegacyCase{"", "D41D8CD98F00B204E9800998ECF8427E"},
                                         LegacyCase{"a", "0CC175B9C0F1B6A831C399E269772661"},
                                         LegacyCase{"密码", "3660B85D530A5351F4FE118B4E49F99D"},
                                         LegacyCase{"pässwörd", "F2D4BEDBAE9A7FD1802D68F65B358F2A"},
                                         LegacyCase{"123456", "5FA285E1BEBE0A6623E33AFC04A1FBD5"}));

TEST(PasswordHash, TheLegacyDigestConfusesPasswordsThatTheNewFormTellsApart)
{
    const QString legacy = LegacyPasswordDigest(QStringLiteral("abc"));
    // Both texts have three code units and begin with the bytes 61 00 62, so the third letter
    // never reaches the digest.
    EXPECT_EQ(CheckPassword(QStringLiteral("abd"), legacy), TPasswordCheck::MatchLegacy);

    const QString hash = HashPassword(QStringLiteral("abc"));
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$"))) << hash.toStdString();
    EXPECT_LE(hash.size(), 128);
    EXPECT_EQ(CheckPassword(QStringLiteral("abc"), hash), TPasswordCheck::Match);
    EXPECT_EQ(CheckPassword(QStringLiteral("abd"), hash), TPasswordCheck::Mismatch);
    EXPECT_EQ(CheckPassword(QStringLiteral("ab"), hash), TPasswordCheck::Mismatch);
    EXPECT_FALSE(PasswordNeedsRehash(hash));
}

TEST(PasswordHash, EveryHashIsSaltedAndNonLatinPasswordsWork)
{
    const QString a = HashPassword(QStringLiteral("密码"));
    const QString b = HashPassword(QStringLiteral("密码"));
    EXPECT_NE(a, b);
    EXPECT_EQ(CheckPassword(QStringLiteral("密码"), a), TPasswordCheck::Match);
    // Shares the first character with 密码, so the legacy digest could not tell the two apart.
    EXPECT_EQ(CheckPassword(QStringLiteral("密马"), a), TPasswordCheck::Mismatch);
    EXPECT_EQ(CheckPassword(QString(), HashPassword(QString())), TPasswordCheck::Match);
}

TEST(PasswordHash, UnknownStoredFormsNeverMatch)
{
    // The last two are near misses of a real digest: one has 31 digits, the other has 32
    // characters but starts with a non-hex letter.
    for (const QString& stored : {QString(), QStringLiteral("abc"), QStringLiteral("$argon2id$garbage"),
                                  QStringLiteral("70350F6027BCE3713F6B76473084309"),
                                  QStringLiteral("Z0350F6027BCE3713F6B76473084309B")}) {
        EXPECT_EQ(CheckPassword(QStringLiteral("abc"), stored), TPasswordCheck::Mismatch)
            << stored.toStdString();
        EXPECT_EQ(CheckPassword(QString(), stored), TPasswordCheck::Mismatch) << stored.toStdString();
    }
}

TEST(PasswordHash, HashesOfTheFastTestLimitsAreReplacedUnderTheNormalOnes)
{
    qputenv("ZEB_PWHASH_FAST", "1");
    const QString fast = HashPassword(QStringLiteral("x"));
    EXPECT_FALSE(PasswordNeedsRehash(fast));
    // The limits must be read at each call: a value cached from the first hash would make the next
    // check fail.
    qunsetenv("ZEB_PWHASH_FAST");
    EXPECT_TRUE(PasswordNeedsRehash(fast));
    EXPECT_EQ(CheckPassword(QStringLiteral("x"), fast), TPasswordCheck::Match);
}
