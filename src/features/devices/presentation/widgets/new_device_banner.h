#pragma once

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"
#include "features/devices/domain/device.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace talvio {

template <typename T>
class AsyncValue;
class TlScrollView;

// Announces a new device's request for approval above the conversation area.
// This backend offers no device approval, and a request carries nothing to
// present yet: the banner takes no space.
class NewDeviceBanner final : public QWidget {
  Q_OBJECT

 public:
  NewDeviceBanner(ProviderContainer& container, QMargins padding, QWidget* parent = nullptr);
  ~NewDeviceBanner() override;

  void setPending(const QList<DeviceApprovalRequest>& pending);
  QMargins padding() const { return padding_; }

 private:
  void refresh();

  bool approvalOffered_ = false;
  QList<DeviceApprovalRequest> pending_;
  QMargins padding_;
};

// Shows `child` alone while no approval request waits; otherwise a scroll view
// with the banner first and the child filling the rest (it keeps its own scrolling).
class WithNewDeviceBanner final : public QWidget {
  Q_OBJECT

 public:
  // The padding the chat screen and the empty chat pane use.
  static QMargins defaultPadding() { return QMargins(24, 16, 24, 0); }

  WithNewDeviceBanner(ProviderContainer& container, QWidget* child, QMargins padding = defaultPadding(),
                      QWidget* parent = nullptr);
  ~WithNewDeviceBanner() override;

  QWidget* child() const { return child_; }
  // Null while the child is shown alone.
  NewDeviceBanner* banner() const { return banner_; }

 private:
  void arrange(const QList<DeviceApprovalRequest>& pending);

  ProviderContainer& container_;
  QPointer<QWidget> child_;
  QMargins padding_;
  QVBoxLayout* layout_ = nullptr;
  // Holds the banner and the child while a request waits.
  TlScrollView* scroll_ = nullptr;
  bool arranged_ = false;
  NewDeviceBanner* banner_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace talvio
