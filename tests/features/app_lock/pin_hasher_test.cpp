/*
 * Checks PIN hashing in three layers: the raw PBKDF2 function against known outputs, the hasher
 * that wraps it in salted records, and the byte comparison. The hasher answers through tasks, so
 * waitForTask drives each one to its end before its result is looked at. The tests share no state.
 */
#include "core/utils/wait_for.h"
#include "features/app_lock/data/pbkdf2_pin_hasher.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(Pbkdf2, MatchesPublishedHmacSha256Vectors) {
  EXPECT_EQ(pbkdf2HmacSha256("password", "salt", 1, 32).toHex(),
            "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
  EXPECT_EQ(pbkdf2HmacSha256("password", "salt", 4096, 32).toHex(),
            "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
}

TEST(Pbkdf2PinHasher, NewHashesAreSaltedAndVerify) {
  Pbkdf2PinHasher hasher;
  const PinHash first = waitForTask(hasher.hash(QStringLiteral("1234")), std::chrono::seconds(30));
  const PinHash second = waitForTask(hasher.hash(QStringLiteral("1234")), std::chrono::seconds(30));
  EXPECT_EQ(first.algorithm, QStringLiteral("pbkdf2-hmac-sha256"));
  EXPECT_EQ(first.iterations, 100000);
  // Both fields are Base64 text with padding: 16 salt bytes take 24 characters and 32 hash bytes
  // take 44.
  EXPECT_EQ(first.salt.size(), 24);
  EXPECT_EQ(first.hash.size(), 44);
  // The same PIN was hashed twice, so a fresh salt per call is what sets the two records apart.
  EXPECT_NE(first.salt, second.salt);
  EXPECT_NE(first.hash, second.hash);
  EXPECT_TRUE(waitForTask(hasher.verify(QStringLiteral("1234"), first), std::chrono::seconds(30)));
  EXPECT_FALSE(waitForTask(hasher.verify(QStringLiteral("1235"), second), std::chrono::seconds(30)));
}

TEST(Pbkdf2PinHasher, RecordsThatCannotDescribeAValidHashNeverMatch) {
  const QByteArray salt("0123456789abcdef");
  // Builds a record that verifies for 4321, so each bad copy below differs from a good one in a
  // single field.
  const auto record = [&](qint64 iterations) {
    return PinHash{QStringLiteral("pbkdf2-hmac-sha256"), iterations, QString::fromLatin1(salt.toBase64()),
                   QString::fromLatin1(pbkdf2HmacSha256("4321", salt, iterations, 32).toBase64())};
  };
  Pbkdf2PinHasher hasher;
  EXPECT_TRUE(waitForTask(hasher.verify(QStringLiteral("4321"), record(1000))));
  PinHash other = record(1000);
  other.algorithm = QStringLiteral("pbkdf2-hmac-sha1");
  PinHash tooFew = record(1000);
  tooFew.iterations = 999;
  PinHash tooMany = record(1000);
  tooMany.iterations = 10000001;
  PinHash badSalt = record(1000);
  badSalt.salt = QStringLiteral("not*base64");
  PinHash emptySalt = record(1000);
  emptySalt.salt = QString();
  PinHash shortHash = record(1000);
  // 31 bytes also encode to 44 characters, so the length of the text alone would not tell this
  // hash from one of 32 bytes.
  shortHash.hash = QString::fromLatin1(QByteArray(31, 'x').toBase64());
  for (const PinHash& bad : {other, tooFew, tooMany, badSalt, emptySalt, shortHash}) {
    EXPECT_FALSE(waitForTask(hasher.verify(QStringLiteral("4321"), bad))) << bad.toString().toStdString();
  }
}

TEST(ConstantTimeEquals, ComparesLengthAndEveryByte) {
  EXPECT_TRUE(constantTimeEquals("abcd", "abcd"));
  EXPECT_FALSE(constantTimeEquals("abcd", "abc"));
  EXPECT_FALSE(constantTimeEquals("abcd", "abce"));
  EXPECT_TRUE(constantTimeEquals(QByteArray(), QByteArray()));
}

}  // namespace
}  // namespace talvio
