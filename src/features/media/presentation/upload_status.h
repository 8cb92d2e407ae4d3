#pragma once

#include "core/domain/app_failure.h"

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/kit_widget.h"

#include <QString>

#include <optional>

namespace talvio {

class BubbleLink;
class MediaTexts;

// What a cancel that failed says: that the message already went when the
// uploader no longer has it sending, else that it could not be cancelled.
QString cancelFailureNote(const AppFailure& failure, const MediaTexts& words);

// The strip under a picture, video or file that uploads: a 4 px bar with the
// fraction, "Sending… NN%" and a "Cancel" link (key "chat.message.<clientId>
// .cancelUpload"). A cancel that finds the message already sent says so.
class UploadStatus final : public KitWidget {
  Q_OBJECT
 public:
  UploadStatus(ProviderContainer& container, QString clientId, QString label, bool outgoingColors,
               QWidget* parent = nullptr);

  std::optional<double> fraction() const { return fraction_; }
  // "Sending…" or "Sending… 37%".
  QString text() const;
  BubbleLink* cancelLink() const { return cancel_; }

  QSize sizeHint() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::ProgressBar; }
  QString accessibleLabel() const override { return label_; }
  QString accessibleValue() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void cancelUpload();
  QColor ink() const;

  ProviderContainer& container_;
  QString clientId_;
  QString label_;
  bool outgoingColors_;
  std::optional<double> fraction_;
  BubbleLink* cancel_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace talvio
