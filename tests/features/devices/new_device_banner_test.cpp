/*
 * Checks how WithNewDeviceBanner arranges its child depending on the list of pending approvals.
 * Wrapped builds the widget over a container whose provider a test can replace, shows it and pumps
 * the event loop once, so the widget tree can be inspected right after construction. Without a
 * request the child fills the wrapper directly; with one, a scroll view takes in the banner and
 * the child.
 */
#include "core/di/di.h"
#include "core/widgets/tl_scroll.h"
#include "features/devices/application/device_providers.h"
#include "features/devices/presentation/widgets/new_device_banner.h"
#include "support/ui_kit.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using Pending = QList<DeviceApprovalRequest>;

// The wrapper with the pending list given by `pending`.
struct Wrapped {
  // A null function leaves the provider as the container defines it, which is the API backend's
  // case.
  explicit Wrapped(std::function<Stream<Pending>(Ref&)> pending)
      : container(pending ? std::vector<Override>{pendingDeviceApprovalsProvider.overrideWith(std::move(pending))}
                          : std::vector<Override>{}) {
    ensureUiKit();
    child = new QWidget;
    wrapper = std::make_unique<WithNewDeviceBanner>(container, child);
    wrapper->resize(400, 300);
    wrapper->show();
    QCoreApplication::processEvents();
  }
  ~Wrapped() {
    // The wrapper was built on the container, so it goes first and the container is disposed of
    // after it.
    wrapper.reset();
    container.dispose();
  }

  ProviderContainer container;
  // Not owned here: the wrapper becomes its ancestor and Qt deletes it along with the wrapper.
  QWidget* child = nullptr;
  std::unique_ptr<WithNewDeviceBanner> wrapper;
};

TEST(NewDeviceBanner, TheApiBackendAndALoadingListShowTheViewAlone) {
  for (const bool loading : {false, true}) {
    // A stream that never emits keeps the provider in its loading state.
    Wrapped wrapped(loading ? std::function<Stream<Pending>(Ref&)>([](Ref&) { return Stream<Pending>::never(); })
                            : nullptr);
    EXPECT_EQ(wrapped.child->parentWidget(), wrapped.wrapper.get()) << loading;
    EXPECT_EQ(wrapped.child->geometry(), wrapped.wrapper->rect()) << loading;
    EXPECT_EQ(wrapped.wrapper->banner(), nullptr) << loading;
    EXPECT_EQ(wrapped.wrapper->findChild<TlScrollView*>(), nullptr) << loading;
  }
}

TEST(NewDeviceBanner, AWaitingRequestPutsTheBannerFirstInAScrollView) {
  Wrapped wrapped([](Ref&) { return Stream<Pending>::of({Pending{DeviceApprovalRequest{}}}); });
  auto* scroll = wrapped.wrapper->findChild<TlScrollView*>();
  ASSERT_NE(scroll, nullptr);
  ASSERT_NE(wrapped.wrapper->banner(), nullptr);
  EXPECT_EQ(wrapped.wrapper->banner()->padding(), QMargins(24, 16, 24, 0));
  EXPECT_TRUE(scroll->page()->isAncestorOf(wrapped.child));
  // This backend defines nothing to show for a request: the banner takes no space.
  EXPECT_EQ(wrapped.wrapper->banner()->height(), 0);
}

}  // namespace
}  // namespace talvio
