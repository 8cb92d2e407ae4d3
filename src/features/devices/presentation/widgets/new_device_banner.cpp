/*
 * Keeps a child widget on show and puts a banner above it while approval requests wait. The
 * wrapper listens to the pending requests and hands each list to arrange(), which rebuilds the
 * layout or just passes the list on to the banner it already has. The child is moved between the
 * two layouts, not recreated, so it keeps its own state.
 */
#include "features/devices/presentation/widgets/new_device_banner.h"

#include "core/network/backend_capabilities.h"
#include "core/widgets/tl_scroll.h"
#include "features/devices/application/device_providers.h"

#include <QVBoxLayout>

namespace talvio {

NewDeviceBanner::NewDeviceBanner(ProviderContainer& container, QMargins padding, QWidget* parent)
    : QWidget(parent), approvalOffered_(container.read(backendCapabilitiesProvider).deviceApproval), padding_(padding) {
  setObjectName(QStringLiteral("devices.newDeviceBanner"));
  refresh();
}

NewDeviceBanner::~NewDeviceBanner() = default;

void NewDeviceBanner::setPending(const QList<DeviceApprovalRequest>& pending) {
  pending_ = pending;
  refresh();
}

void NewDeviceBanner::refresh() {
  // Nothing to present: without approval on offer or a request, and also with
  // one, whose content this backend does not define.
  setFixedHeight(0);
  setVisible(approvalOffered_ && !pending_.isEmpty());
}

WithNewDeviceBanner::WithNewDeviceBanner(ProviderContainer& container, QWidget* child, QMargins padding,
                                         QWidget* parent)
    : QWidget(parent), container_(container), child_(child), padding_(padding) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  arrange({});
  lifetime_ += container_.listen(
      pendingDeviceApprovalsProvider,
      [this](const AsyncValue<QList<DeviceApprovalRequest>>& pending) {
        // Loading or failed counts as none pending: the child alone, no placeholder.
        arrange(pending.valueOrNull() ? *pending.valueOrNull() : QList<DeviceApprovalRequest>{});
      },
      true);
}

WithNewDeviceBanner::~WithNewDeviceBanner() = default;

void WithNewDeviceBanner::arrange(const QList<DeviceApprovalRequest>& pending) {
  if (!child_) return;
  const bool withBanner = !pending.isEmpty();
  // Rebuilds only when the banner has to come or go: when one request becomes two, the scroll view
  // stays and only the banner's list changes.
  if (arranged_ && withBanner == (scroll_ != nullptr)) {
    if (banner_) banner_->setPending(pending);
    return;
  }
  arranged_ = true;
  layout_->removeWidget(child_);
  // The child has to leave the scroll view before that is deleted, because a QWidget deletes its
  // children with it. The banner does go that way, so its pointer is only reset.
  child_->setParent(this);
  delete scroll_;
  scroll_ = nullptr;
  banner_ = nullptr;
  if (!withBanner) {
    layout_->addWidget(child_);
  } else {
    scroll_ = new TlScrollView;
    scroll_->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    banner_ = new NewDeviceBanner(container_, padding_);
    banner_->setPending(pending);
    column->addWidget(banner_);
    column->addWidget(child_, 1);
    scroll_->setPage(page);
    layout_->addWidget(scroll_);
  }
  // QWidget::setParent() hides the widget, so the child has to be shown again in both layouts.
  child_->show();
}

}  // namespace talvio
