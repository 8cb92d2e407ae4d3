/*
 * Shows either the one-pane chat list page or the idle right-hand pane of a two-pane window, and
 * swaps between them by throwing away one content widget and building another. Width changes and
 * the search query both lead to rebuild(), which does nothing unless the pane count or search mode
 * has flipped. Connection changes take a lighter path: updateTitle() exchanges just the top bar.
 * The new-chat button floats over the content instead of sitting in the layout, so its position is
 * worked out again after each full one-pane build and on every resize.
 */
#include "features/chats/presentation/chats_home_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/di/api_providers.h"
#include "core/domain/width_class.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/branch_home_parts.h"
#include "core/router/screen_registry.h"
#include "core/widgets/new_chat_fab.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_top_bar.h"
#include "features/chats/application/chat_list_providers.h"
#include "features/chats/presentation/chat_list/chat_list_connection_banner.h"
#include "features/chats/presentation/chat_list/chat_list_search_field.h"
#include "features/chats/presentation/widgets/chat_list_area.h"
#include "features/chats/presentation/widgets/no_chat_selected.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {

constexpr int kFabSize = 56;
constexpr int kFabMargin = 16;

// The lambda keeps a pointer to the router because navigation happens long after the request has
// been handled; the router must therefore outlive the screen.
const ScreenRegistration chatsHomeRegistration{
    "chats", [](const ScreenRequest& request) -> QWidget* {
      AppRouter* router = &request.router;
      return new ChatsHomeScreen(request.container, [router](const QString& location) { router->go(location); });
    }};

// A header row on the surface with a one-pixel rule under it.
class SearchHeader final : public KitWidget {
 public:
  explicit SearchHeader(QWidget* parent = nullptr) : KitWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), colors().surface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), colors().border);
  }
};

}  // namespace

ChatsHomeScreen::ChatsHomeScreen(ProviderContainer& container, std::function<void(const QString&)> navigate,
                                 QWidget* parent)
    : QWidget(parent), container_(container), navigate_(std::move(navigate)) {
  setObjectName(QStringLiteral("chats.home"));
  setLayout(new QVBoxLayout);
  layout()->setContentsMargins(0, 0, 0, 0);
  layout()->setSpacing(0);
  widthClass_ = new WidthClassWatcher(this);
  connect(widthClass_, &WidthClassWatcher::changed, this, [this] { rebuild(); });
  lifetime_ += container_.listen(
      chatListQueryProvider,
      [this](const QString& query) {
        // A query of spaces counts as blank. Only a flip between blank and non-blank rebuilds, so
        // going from "a" to "an" keeps the field being typed in.
        const bool search = !query.trimmed().isEmpty();
        if (search == searchMode_) return;
        searchMode_ = search;
        rebuild();
      },
      true);
  lifetime_ +=
      container_.listen(connectionStatusProvider, [this](const AsyncValue<ConnectionStatus>&) { updateTitle(); });
  // With a blank query the listener above returns before building, so the first build is made
  // here. If a query has already caused one, the guard in rebuild() turns this call into a no-op.
  rebuild();
}

void ChatsHomeScreen::rebuild() {
  const bool twoPane = widthClass_->isTwoPane();
  if (built_ && twoPane == builtTwoPane_ && searchMode_ == builtSearch_) return;
  built_ = true;
  builtTwoPane_ = twoPane;
  builtSearch_ = searchMode_;
  // Deletion is deferred because a rebuild can start from a child's own handler, such as the
  // search back button. The floating button is a child of the screen, not of the content, and
  // needs its own deletion.
  if (content_) content_->deleteLater();
  if (fab_) fab_->deleteLater();
  // The guarded pointers would clear themselves only once the widgets are really gone; until then
  // updateTitle() and placeFab() would work with parts of the old page.
  topBar_ = nullptr;
  area_ = nullptr;
  navBar_ = nullptr;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  content_ = content;
  layout()->addWidget(content);
  if (twoPane) {
    QWidget* idle = new NoChatSelected;
    if (branchHomeParts().withRunningTip) idle = branchHomeParts().withRunningTip(container_, idle);
    column->addWidget(idle, 1);
    return;
  }
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  if (!searchMode_) {
    topBar_ = new TlTopBar(TlTopBar::Params{texts.chats().chatsTitle(), false, false, true, false});
    column->addWidget(topBar_);
    // Needs content_ set and the bar already in its column, since updateTitle() looks the bar up
    // in that layout to replace it.
    updateTitle();
  }
  auto* header = new SearchHeader;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(8);
  if (searchMode_) {
    auto* back = new TlButton;
    back->setKey(QStringLiteral("search.back"));
    back->setIcon(tlIcon("arrow-left"));
    back->setLabel(std::nullopt);
    back->setTooltip(texts.chats().chatsSearchBack());
    back->setVariant(TlButtonVariant::plain);
    back->setOnPressed([this] { endSearch(); });
    row->addWidget(back);
  }
  auto* search = new ChatListSearchField(container_, TlTextFieldSize::medium);
  row->addWidget(search, 1);
  column->addWidget(header);
  column->addWidget(new ChatListConnectionBanner(container_, false));
  // While searching, the area shows the global search's results in place of the list.
  area_ = new ChatListArea(
      container_, false, std::nullopt, [this](const QString& chatId) { navigate_(AppRoutes::chat(chatId)); },
      [this](const QString& location) { navigate_(location); });
  column->addWidget(area_, 1);
  // Search mode ends here, without navigation bar or new-chat button. The field the user was
  // typing in went with the old content, so the new one has to take the focus.
  if (searchMode_) {
    search->field()->editor()->setFocus();
    return;
  }
  if (branchHomeParts().phoneNavBar) {
    navBar_ = branchHomeParts().phoneNavBar(AppBranch::chats, container_, nullptr);
    column->addWidget(navBar_);
  }
  fab_ = new NewChatFab([this] { navigate_(AppRoutes::newChat); }, this);
  // A child added to a parent that is already visible stays hidden until it is shown explicitly.
  fab_->show();
  placeFab();
}

void ChatsHomeScreen::updateTitle() {
  // There is no bar in two-pane or search mode.
  if (!topBar_) return;
  const ConnectionStatus status = container_.read(connectionMonitorProvider)->status();
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const TlTopBar::Params params{chatListTitleFor(status, texts), false, status != ConnectionStatus::online, true,
                                false};
  if (topBar_->params().title == params.title && topBar_->params().busy == params.busy) return;
  auto* next = new TlTopBar(params);
  // replaceWidget() hands back the old layout item, which the caller must delete; the old bar
  // itself is a separate object and is deleted below. A null result means the bar was not found,
  // so the unused replacement is dropped.
  QLayoutItem* old = content_->layout()->replaceWidget(topBar_, next);
  if (!old) {
    delete next;
    return;
  }
  delete old;
  topBar_->deleteLater();
  topBar_ = next;
}

void ChatsHomeScreen::placeFab() {
  if (!fab_) return;
  // Above the bottom navigation, against the end edge.
  const QSize size = fab_->sizeHint().isValid() ? fab_->sizeHint() : QSize(kFabSize, kFabSize);
  fab_->resize(size);
  const int below = navBar_ ? navBar_->sizeHint().height() : 0;
  // In a 400 by 800 screen with a 56-pixel button and a 64-pixel navigation bar, this gives x =
  // 400 - 56 - 16 = 328 and y = 800 - 56 - 16 - 64 = 664.
  fab_->move(width() - size.width() - kFabMargin, height() - size.height() - kFabMargin - below);
  fab_->raise();
}

void ChatsHomeScreen::endSearch() {
  // searchMode_ is not touched here: clearing the query reaches the listener from the constructor,
  // which flips the mode and rebuilds.
  container_.read(chatListQueryProvider.notifier())->clear();
  if (QWidget* focused = focusWidget()) focused->clearFocus();
}

void ChatsHomeScreen::keyPressEvent(QKeyEvent* event) {
  // The back key is consumed only while searching; otherwise it goes on to the default handling.
  if (searchMode_ && event->key() == Qt::Key_Back) {
    endSearch();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ChatsHomeScreen::mouseReleaseEvent(QMouseEvent* event) {
  if (searchMode_ && event->button() == Qt::BackButton) {
    endSearch();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void ChatsHomeScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFab();
}

}  // namespace talvio
