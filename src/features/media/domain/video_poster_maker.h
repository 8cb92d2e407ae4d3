#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace talvio {

// Makes the JPEG poster uploaded next to a video. Never fails: nothing when no
// poster could be made, which the upload treats as a missing poster.
class VideoPosterMaker {
 public:
  virtual ~VideoPosterMaker() = default;
  virtual QCoro::Task<std::optional<QByteArray>> posterOf(QString path, std::optional<qint64> height,
                                                          std::optional<qint64> width) = 0;
};

}  // namespace talvio
