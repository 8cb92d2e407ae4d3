#include "core/domain/client_message_id.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <unordered_set>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(ClientMessageId, GeneratesLowerCaseUuidVersion4WithTheRfcVariant) {
  static const QRegularExpression shape(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  for (int i = 0; i < 200; ++i) {
    const QString id = ClientMessageId::generate().toString();
    ASSERT_EQ(id.size(), 36);
    EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(id[14], QLatin1Char('4'));
    EXPECT_TRUE(QStringLiteral("89ab").contains(id[19])) << id.toStdString();
  }
}

TEST(ClientMessageId, SetsOnlyTheVersionAndVariantBits) {
  std::array<std::uint8_t, 16> ones;
  ones.fill(0xFF);
  EXPECT_EQ(ClientMessageId::fromRandomBytes(ones).toString(), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  std::array<std::uint8_t, 16> zeros{};
  EXPECT_EQ(ClientMessageId::fromRandomBytes(zeros).toString(), "00000000-0000-4000-8000-000000000000");
  const std::array<std::uint8_t, 16> counting{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                              0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_EQ(ClientMessageId::fromRandomBytes(counting).toString(), "00112233-4455-4677-8899-aabbccddeeff");
}

TEST(ClientMessageId, IsUniqueOverASampleAndBitsVary) {
  constexpr int kSample = 10000;
  std::unordered_set<ClientMessageId> ids;
  QSet<QChar> firstDigits;
  for (int i = 0; i < kSample; ++i) {
    const ClientMessageId id = ClientMessageId::generate();
    ids.insert(id);
    firstDigits.insert(id.toString()[0]);
  }
  EXPECT_EQ(ids.size(), std::size_t{kSample});
  // A broken source (a constant, a counter) would not reach every leading digit.
  EXPECT_EQ(firstDigits.size(), 16);
}

TEST(ClientMessageId, ComparesAndHashesByText) {
  const ClientMessageId a(QStringLiteral("00112233-4455-4677-8899-aabbccddeeff"));
  const ClientMessageId same(QStringLiteral("00112233-4455-4677-8899-aabbccddeeff"));
  const ClientMessageId other(QStringLiteral("srv-42"));
  EXPECT_EQ(a, same);
  EXPECT_NE(a, other);
  EXPECT_EQ(std::hash<ClientMessageId>{}(a), std::hash<ClientMessageId>{}(same));
  EXPECT_EQ(qHash(a), qHash(same));
  EXPECT_EQ(other.toString(), "srv-42");
}

}  // namespace
}  // namespace talvio
