#include "features/messages/data/api/api_message_repository.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Ids from the backend are single path segments: "/", "?" or ".." in one
// cannot reach another endpoint.
TEST(MessagePathsTest, IdsAreEncodedAsOneSegmentEach) {
  EXPECT_EQ(ApiMessageRepository::messagesPath(QStringLiteral("c1")),
            QStringLiteral("/api/v1/mobile/chats/c1/messages"));
  EXPECT_EQ(ApiMessageRepository::reactionPath(QStringLiteral("../users"), QStringLiteral("m?x=1")),
            QStringLiteral("/api/v1/mobile/chats/..%2Fusers/messages/m%3Fx%3D1/reaction"));
  EXPECT_EQ(ApiMessageRepository::pinsPath(QStringLiteral("a/b")), QStringLiteral("/api/v1/mobile/chats/a%2Fb/pins"));
  EXPECT_EQ(ApiMessageRepository::chatSearchPath(QStringLiteral("c1")),
            QStringLiteral("/api/v1/mobile/chats/c1/search"));
}

}  // namespace
}  // namespace talvio
