#pragma once

#include "core/widgets/kit_container.h"

#include <functional>

namespace talvio {

class TlButton;
class TlText;

// The reply or edit banner above the composer's field: an icon in
// `brand-600`, an optional leading control (a thumbnail), the title (at most
// two lines) over the subtitle (one line), and a plain round close button
// whose tooltip and spoken label is `dismissLabel`. Texts are plain.
// Key: setObjectName("area.part").
class TlComposerBanner : public KitContainer {
  Q_OBJECT

 public:
  // Takes ownership of `leading`.
  TlComposerBanner(QString icon, QString title, QString subtitle, QString dismissLabel, std::function<void()> onDismiss,
                   QString dismissKey, QWidget* leading = nullptr, QWidget* parent = nullptr);

  QString icon() const { return icon_; }
  TlText* title() const { return title_; }
  TlText* subtitle() const { return subtitle_; }
  TlButton* dismissButton() const { return dismiss_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  QWidget* iconBox_ = nullptr;
  TlText* title_ = nullptr;
  TlText* subtitle_ = nullptr;
  TlButton* dismiss_ = nullptr;
};

}  // namespace talvio
