#pragma once

#include <QString>

// Password storage. New passwords are stored as libsodium's Argon2id string
// (crypto_pwhash_str, interactive limits); checking happens in the program after the user's
// row has been read by code, never in a WHERE clause.
//
// Rows of older databases hold the legacy form: the MD5 digest, as 32 hexadecimal digits, of
// the first N bytes of the password's UTF-16LE encoding, N being the number of UTF-16 code
// units (so only about half of the password counts: "abc" and "abd" share a digest). Such a
// row is accepted when it matches that scheme, but the typed password is never stored from
// that match (it may be a typo): the user must set a new password (see storage/signin.h).
//
// The environment variable ZEB_PWHASH_FAST (tests only) switches new hashes to libsodium's
// minimum limits; hashes made either way verify the same way.
enum class TPasswordCheck { Mismatch, Match, MatchLegacy };

// The Argon2id string of a password; empty only when libsodium fails (out of memory).
QString HashPassword(const QString& password);
// Checks a password against a stored form: an Argon2id string or a legacy digest.
TPasswordCheck CheckPassword(const QString& password, const QString& stored);
// Whether a stored form is weaker than the current one: legacy digests, and Argon2id strings
// made with weaker limits. Only the latter may be renewed from a typed password.
bool PasswordNeedsRehash(const QString& stored);

// The legacy digest (32 upper-case hexadecimal digits).
QString LegacyPasswordDigest(const QString& password);
bool IsLegacyPasswordDigest(const QString& stored);
