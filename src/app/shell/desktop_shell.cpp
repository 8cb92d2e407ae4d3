#include "app/shell/desktop_shell.h"

#include "core/theme/talvio_icons.h"
#include "app/shell/desktop_menu.h"
#include "app/shell/shell_hooks.h"
#include "core/router/app_branch.h"
#include "core/router/app_router.h"
#include "core/router/stateful_navigation_shell.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/layout_clearing.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "features/settings/presentation/desktop_settings_nav.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace talvio {

namespace {

// A pane on the surface colour with a border line on one side.
class Pane final : public QWidget {
 public:
  Pane(bool borderAtEnd, QWidget* parent) : QWidget(parent), borderAtEnd_(borderAtEnd) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const auto c = TalvioColorsContext::colors(this);
    painter.fillRect(rect(), c.surface);
    painter.fillRect(QRect(borderAtEnd_ ? width() - 1 : 0, 0, 1, height()), c.border);
  }

 private:
  bool borderAtEnd_;
};

// The line under the pane's header.
class HeaderRow final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), TalvioColorsContext::colors(this).border);
  }
};

TlButton* iconButton(const QString& icon, const QString& tooltip, const QString& key, std::function<void()> onPressed,
                     QWidget* parent) {
  auto* button = new TlButton(QString(), std::move(onPressed), TlButtonVariant::plain, TlButtonSize::medium, parent);
  button->setLabel(std::nullopt);
  button->setIcon(icon);
  button->setTooltip(tooltip);
  button->setKey(key);
  return button;
}

}  // namespace

std::optional<QString> selectedChatOf(const QString& locationPath) {
  const QUrl url(locationPath, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
  if (!segments.isEmpty() && segments.first().isEmpty()) segments.removeFirst();
  if (segments.size() < 2 || segments[0] != QLatin1String("chats")) return std::nullopt;
  const QString second = QUrl::fromPercentEncoding(segments[1].toUtf8());
  if (second.isEmpty() || second == QLatin1String("new") || second == QLatin1String("new-group")) return std::nullopt;
  if (second == QLatin1String("people") && segments.size() > 2) return std::nullopt;
  return second;
}

DesktopChatsPane::DesktopChatsPane(ProviderContainer& container, AppRouter& router, std::function<void()> openMenu,
                                   QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("shell.desktop.chatsPane"));
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  auto& hooks = shellHooks();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 1, 0);
  column->setSpacing(0);

  auto* header = new HeaderRow(this);
  header->setFixedHeight(56);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(8, 0, 8, 1);
  row->setSpacing(4);
  // While searching, "Close search" takes the place of the menu and "New chat" goes;
  // the field itself stays, with its text and focus.
  auto* menuButton = iconButton(tlIcon("menu-2"), texts.shellMenu(), QStringLiteral("shell.desktop.menu"),
                                std::move(openMenu), header);
  row->addWidget(menuButton);
  auto* closeSearch = iconButton(
      tlIcon("x"), texts.shellCloseSearch(), QStringLiteral("search.close"),
      [&container] {
        if (shellHooks().closeChatSearch) shellHooks().closeChatSearch(container);
      },
      header);
  row->addWidget(closeSearch);
  if (hooks.chatSearchField) {
    row->addWidget(hooks.chatSearchField(container, router), 1);
  } else {
    auto* title = new TlText(texts.navChats(), TalvioTypography::heading(), ColorRole::ink, header);
    title->setHeading(true);
    row->addWidget(title, 1);
  }
  TlButton* newChat = nullptr;
  if (hooks.openNewChat) {
    newChat = iconButton(
        tlIcon("edit"), texts.shellNewChat(), QStringLiteral("shell.desktop.newChat"),
        [this, &container, &router] { shellHooks().openNewChat(this, container, router); }, header);
    row->addWidget(newChat);
  }
  column->addWidget(header);
  lifetime_ += container.listen(
      shellChatSearchingProvider,
      [menuButton, closeSearch, newChat](const bool& searching) {
        menuButton->setVisible(!searching);
        closeSearch->setVisible(searching);
        if (newChat) newChat->setVisible(!searching);
      },
      true);

  if (hooks.chatListPane) {
    column->addWidget(hooks.chatListPane(container, router), 1);
    return;
  }
  auto* empty = new QWidget(this);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->setContentsMargins(24, 24, 24, 24);
  auto* note = new TlText(texts.shellChatsEmptyBody(), TalvioTypography::small(), ColorRole::inkMuted, empty);
  note->setObjectName(QStringLiteral("shell.desktop.chatsEmpty"));
  note->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(note);
  emptyColumn->addStretch(1);
  column->addWidget(empty, 1);
}

DesktopShell::DesktopShell(StatefulNavigationShell& shell, ProviderContainer& container, QWidget* parent)
    : QWidget(parent), shell_(shell), container_(container) {
  setObjectName(QStringLiteral("shell.desktop"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  listPane_ = new Pane(true, this);
  listPane_->setObjectName(QStringLiteral("shell.desktop.listPane"));
  listPane_->setFixedWidth(listPaneWidth);
  auto* listLayout = new QVBoxLayout(listPane_);
  listLayout->setContentsMargins(0, 0, 0, 0);
  row->addWidget(listPane_);

  detailPane_ = new QWidget(this);
  detailPane_->setObjectName(QStringLiteral("shell.desktop.detailPane"));
  auto* detailLayout = new QVBoxLayout(detailPane_);
  detailLayout->setContentsMargins(0, 0, 0, 0);
  detailLayout->addWidget(&shell_);
  shell_.show();
  row->addWidget(detailPane_, 1);

  menu_ = new DesktopMenu(container_, shell_.router(), this);
  connect(&shell_, &StatefulNavigationShell::changed, this, &DesktopShell::follow);
  follow();
}

DesktopShell::~DesktopShell() = default;

void DesktopShell::release(QWidget* owner) {
  disconnect(&shell_, nullptr, this, nullptr);
  detailPane_->layout()->removeWidget(&shell_);
  shell_.setParent(owner);
}

void DesktopShell::openMenu() { menu_->open(); }

void DesktopShell::follow() {
  const bool settings = shell_.currentIndex() == AppBranch::settings;
  if (showingSettings_ != settings) {
    showingSettings_ = settings;
    QWidget* old = listContent_;
    if (settings) {
      auto* nav = new DesktopSettingsNav(
          container_, shell_.router(), [this] { shell_.goBranch(AppBranch::chats); }, listPane_);
      settingsNav_ = nav;
      listContent_ = nav;
    } else {
      listContent_ = new DesktopChatsPane(
          container_, shell_.router(), [this] { openMenu(); }, listPane_);
    }
    listPane_->layout()->addWidget(listContent_);
    if (old) {
      // The focus goes straight to the new pane (Escape out of Settings lands
      // on Menu), never through the rest of the window on the way.
      handFocusOver(old, listContent_);
      // Out of the pane at once, deleted later: a click inside it may have led here.
      old->hide();
      old->setParent(nullptr);
      old->deleteLater();
    }
  }
  if (settingsNav_) settingsNav_->setCurrentPath(shell_.locationPath());
}

void DesktopShell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (menu_->isOpen()) menu_->setGeometry(rect());
}

void DesktopShell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), TalvioColorsContext::colors(this).bg);
}

}  // namespace talvio
