// The TLS library loads on a thread of its own, started ahead (while the store
// opens, or the stored session is read) or by the first request; a request sent
// meanwhile waits for it without holding the UI thread. Its loading is once per
// process, so each check runs in a fresh child of this suite.
#include "core/network/http_transport.h"
#include "core/security/tls_trust.h"
#include "core/utils/wait_for.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>

#include <cstdio>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

const char* const kChildVariable = "TALVIO_TLS_PREPARATION_CHILD";

TEST(TlsPreparationChild, SendsWhileTheLibraryLoads) {
  if (qEnvironmentVariableIsEmpty(kChildVariable)) GTEST_SKIP() << "runs only as the child of TlsPreparation";
  // A port nobody listens on: the request is refused once it is on its way.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();

  if (qgetenv(kChildVariable) == "started") startPreparingTls();
  HttpTransport transport;
  HttpCall call;
  call.method = "GET";
  call.url = QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port));
  auto sending = transport.send(call);
  auto preparing = awaitBackendSslConfiguration();
  std::printf("loaded when the send returned: %d\n", preparing.isReady() ? 1 : 0);
  std::fflush(stdout);

  const HttpOutcome outcome = waitForTask(std::move(sending));
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(outcome.error, QNetworkReply::ConnectionRefusedError);
  EXPECT_FALSE(waitForTask(std::move(preparing)).caCertificates().isEmpty());
}

// Children whose send returned before the library had loaded, of at most three.
// Loading takes milliseconds and a send that does not block returns within
// microseconds; a child descheduled in between proves nothing, so up to three
// are started. A send that blocks never returns before the load ends.
int overlappingChildren(const QString& mode) {
  int overlapped = 0;
  for (int start = 0; start < 3 && overlapped == 0; ++start) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), mode);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TlsPreparationChild.SendsWhileTheLibraryLoads")});
    if (!child.waitForFinished(60'000)) {
      ADD_FAILURE() << "the child did not finish";
      return 0;
    }
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
    if (output.contains("loaded when the send returned: 0")) ++overlapped;
  }
  return overlapped;
}

TEST(TlsPreparation, ARequestSentWhileTheLibraryLoadsReturnsAtOnceAndStillGoesOut) {
  if (!qEnvironmentVariableIsEmpty(kChildVariable)) GTEST_SKIP() << "already the child";
  // The first request of a run either finds the loading started or starts it.
  for (const QString& mode : {QStringLiteral("started"), QStringLiteral("first request")}) {
    SCOPED_TRACE(mode.toStdString());
    EXPECT_EQ(overlappingChildren(mode), 1);
  }
}

}  // namespace TALVIO_FILE_LOCAL
}  // namespace talvio
