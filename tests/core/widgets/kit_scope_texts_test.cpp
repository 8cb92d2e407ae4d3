/*
 * Shows that kit widgets take their state words from the catalogue installed on an ancestor. A
 * small catalogue rewords four of them and inherits the rest, so each widget built under the root
 * reveals which source it read. Widgets without a parent fall back to English.
 */
#include "core/widgets/tl_chat_list_item.h"
#include "core/widgets/tl_message_tick.h"
#include "core/widgets/tl_mute_option.h"
#include "core/widgets/tl_status_badge.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_scope.h"
#include "l10n/kit_texts.h"
#include "support/ui_kit.h"

#include <gtest/gtest.h>

#include <memory>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace Qt::StringLiterals;

// A language that words the kit's states its own way and leaves the rest English.
class PlainKitTexts final : public KitTexts {
 public:
  QString tickSent() const override { return u"Gone"_s; }
  QString statusActive() const override { return u"Live"_s; }
  QString statusThisDevice() const override { return u"Here"_s; }
  QString muteForOneHour() const override { return u"An hour"_s; }
};

class PlainCatalogue final : public AppLocalizations {
 public:
  PlainCatalogue() : AppLocalizations(u"en"_s) {}
  const KitTexts& kit() const override { return kit_; }

 private:
  PlainKitTexts kit_;
};

class KitScopeTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiKit();
    // Installed before the tests create their widgets, so the words are already in place when
    // those are built.
    installAppLocalizations(&root_, std::make_shared<PlainCatalogue>());
  }

  // Outlives the widgets that a test puts on the stack with this as parent; they detach themselves
  // first, so the parent does not delete them a second time.
  QWidget root_;
};

TEST_F(KitScopeTextsTest, StateWordsComeFromTheCatalogueOfTheScope) {
  TlMessageTickMark sent(TlMessageTick::sent, QColor(Qt::red), &root_);
  EXPECT_EQ(sent.accessibleLabel(), u"Gone"_s);
  TlMessageTickMark read(TlMessageTick::read, QColor(Qt::red), &root_);
  EXPECT_EQ(read.accessibleLabel(), u"Read"_s) << "a word the language leaves alone stays English";

  EXPECT_EQ(TlStatusBadge(TlAccountStatus::active, &root_).text(), u"Live"_s);
  EXPECT_EQ(TlStatusBadge(TlDeviceStatus::thisDevice, &root_).text(), u"Here"_s);
  // Same status as above but no parent, hence no scope to search.
  EXPECT_EQ(TlStatusBadge(TlAccountStatus::active).text(), u"Active"_s) << "outside any scope: English";

  MuteOption hour(MuteDuration::oneHour, false, {}, false, &root_);
  EXPECT_EQ(hour.accessibleLabel(), u"An hour"_s);

  TlChatListItemConfig config;
  config.title = u"Ana"_s;
  config.tick = TlMessageTick::sent;
  TlChatListItem row(config, &root_);
  // The row's label joins the title and the tick's word, so the reworded text has to reach
  // composed labels too.
  EXPECT_EQ(row.accessibleLabel(), u"Ana, Gone"_s);
}

}  // namespace
}  // namespace talvio
