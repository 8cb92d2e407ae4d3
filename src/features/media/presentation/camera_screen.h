#pragma once

#include "core/utils/lifetime.h"
#include "core/widgets/tl_modal_route.h"
#include "features/media/application/media_picker.h"
#include "features/media/domain/camera_capture.h"

#include <QCoroTask>
#include <QImage>
#include <QString>

#include <memory>

class QWidget;

namespace talvio {

class TlButton;
class TlText;

enum class CameraMode { photo, video };

// The camera page: what the default camera sees, over one button that takes
// the photo or starts and stops the video. Closes with the written file's
// path, with false when the camera failed, or with nothing when the user went
// back.
class CameraScreen final : public TlRouteContent {
  Q_OBJECT
 public:
  // The file goes into `folder`.
  CameraScreen(std::unique_ptr<CameraSession> session, CameraMode mode, QString folder, QWidget* parent = nullptr);
  ~CameraScreen() override;

  QRect placeIn(const QSize& window) const override { return QRect(QPoint(0, 0), window); }
  double cardRadius() const override { return 0; }
  bool castsShadow() const override { return false; }

  TlButton* button() const { return button_; }
  const QImage& picture() const { return picture_; }
  bool recording() const { return recording_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void press();
  void finish(const QString& failure, const QString& path);
  void showPicture(const QImage& image);
  void tick();

  std::unique_ptr<CameraSession> session_;
  CameraMode mode_;
  QString folder_;
  QString path_;
  QImage picture_;
  QWidget* viewfinder_ = nullptr;
  TlText* waiting_ = nullptr;
  TlText* elapsed_ = nullptr;
  TlButton* button_ = nullptr;
  bool recording_ = false;
  bool busy_ = false;
  int seconds_ = 0;
  Lifetime lifetime_;
};

// Shows the camera over the window until the user takes a photo (or records a
// video) or goes back: the captured file, PickCancelled, or PickFailed.
QCoro::Task<PickResult> captureWithCamera(QWidget* parent, std::unique_ptr<CameraSession> session, CameraMode mode,
                                          QString folder);

}  // namespace talvio
