/*
 * Checks which storage addresses the client accepts and how one is written to the log. One table
 * of addresses is judged twice, under the rule that allows https alone and under the one that also
 * allows http to the loopback host.
 */
#include "core/network/storage_address.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(StorageAddressTest, HttpsAnywhereTheBackendPointsAndLoopbackHttpOnlyWhereTheBuildAllowsIt) {
  struct Case {
    const char* address;
    bool httpsOnly;
    bool withLoopbackHttp;
  };
  // The host 127.0.0.1.example.org begins like the loopback address but is an ordinary name, so
  // both rules refuse it over http.
  const std::vector<Case> cases{
      {"https://media.example.org/o/a?sig=1", true, true},
      {"https://127.0.0.1:8443/o/a", true, true},
      {"http://127.0.0.1:8080/o/a", false, true},
      {"http://localhost:8080/o/a", false, true},
      {"http://[::1]:8080/o/a", false, true},
      {"http://media.example.org/o/a", false, false},
      {"http://127.0.0.1.example.org/o/a", false, false},
      {"https://user:pw@media.example.org/o/a", false, false},
      {"file:///etc/passwd", false, false},
      {"ftp://media.example.org/o/a", false, false},
      {"/o/relative", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    const QUrl url(QString::fromLatin1(c.address));
    EXPECT_EQ(isAllowedStorageAddress(url, StorageAddressRule{false}), c.httpsOnly) << c.address;
    EXPECT_EQ(isAllowedStorageAddress(url, StorageAddressRule{true}), c.withLoopbackHttp) << c.address;
  }
}

TEST(StorageAddressTest, LogFormKeepsNoSignature) {
  const QUrl url(QStringLiteral("https://user:pw@127.0.0.1:9/o/media-1/file?expires=1&sig=abc#x"));
  // User info, query and fragment go; scheme, host, port and path stay.
  EXPECT_EQ(storageAddressForLog(url), QStringLiteral("https://127.0.0.1:9/o/media-1/file"));
}

}  // namespace
}  // namespace talvio
