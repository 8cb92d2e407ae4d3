#pragma once

// The client library opened in the test process, as the module opens it
// (the suite links the module's code instead of loading the module).

#include "ffi_client.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

namespace talvio::callmedia {

inline FfiClient& moduleFfi() {
  QString error;
  FfiClient* ffi = FfiClient::open(QStringLiteral(TALVIO_DATA_DIR "/livekit/rtc-node.linux-x64-gnu.node"),
                                   QStringLiteral(TALVIO_DATA_DIR "/libtalvio_napi_stub.so"), {}, &error);
  if (!ffi) throw std::runtime_error("the client library did not open: " + error.toStdString());
  return *ffi;
}

}  // namespace talvio::callmedia
