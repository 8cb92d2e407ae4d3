/*
 * Lets the user tick chats for a message and hands the chosen ids back through the modal route.
 * Targets arrive from a provider into targets_, and new targets, search text and job titles all
 * end in renderList(), which gives the virtual list its chat ids; the list then asks buildRow()
 * for each row it needs. A tap goes to toggle(), which changes selected_ and has just that row
 * built again. finish() closes the route with the result, and showForwardPicker(), which has been
 * waiting for it, turns it back into an optional list.
 */
#include "features/chats/presentation/forward/forward_picker.h"

#include "core/theme/talvio_icons.h"
#include "core/di/di.h"
#include "core/domain/width_class.h"
#include "core/theme/talvio_colors.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_bubble_attachment.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_spinner.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_text_field.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/chats/application/chat_list_entry.h"
#include "features/chats/application/forward_targets.h"
#include "features/chats/presentation/forward/forward_row.h"
#include "features/messages/application/conversation_state.h"
#include "l10n/app_localizations.h"
#include "l10n/message_action_texts.h"
#include "shared/l10n/message_labels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace talvio {

namespace {

// What is forwarded: a text as it reads, anything else as its kind's label.
QWidget* forwardBody(const Message& message, const AppLocalizations& texts) {
  // Every kind except text goes through this; only files pass a detail as well.
  const auto labelled = [&](const QString& icon, std::optional<QString> detail = std::nullopt) -> QWidget* {
    return new TlBubbleAttachment(icon, messagePreviewText(message.content, texts), std::move(detail));
  };
  return message.content.visit(Overloaded{
      [](const TextContent& c) -> QWidget* {
        auto* body = new TlText(c.text, TalvioTypography::body(), ColorRole::ink);
        body->setObjectName(QStringLiteral("forward.preview.text"));
        // Caps a long text so that the preview leaves room for the list of chats.
        body->setMaxLines(3);
        return body;
      },
      [&](const ImageContent&) { return labelled(tlIcon("photo")); },
      [&](const VideoContent&) { return labelled(tlIcon("video")); },
      [&](const AlbumContent&) { return labelled(tlIcon("library-photo")); },
      [&](const FileContent& c) { return labelled(tlIcon("file"), fileDetails(c.attachment)); },
      [&](const VoiceContent&) { return labelled(tlIcon("microphone")); },
      [&](const StickerContent&) { return labelled(tlIcon("sticker")); },
      [&](const LocationContent&) { return labelled(tlIcon("map-pin")); },
      // Never forwarded: they cannot be sent.
      [&](const OneOf<CallLogContent, SystemContent> auto&) { return labelled(tlIcon("message-circle")); },
  });
}

QWidget* forwardPreview(const QString& sourceName, const Message& message, const AppLocalizations& texts) {
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("forward.preview"));
  box->setFrameShape(QFrame::StyledPanel);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(4);
  column->addWidget(new TlText(texts.forwardFrom(sourceName), TalvioTypography::small().withWeight(600),
                               ColorRole::brand600));
  column->addWidget(forwardBody(message, texts));
  return box;
}

}  // namespace

ForwardPicker::ForwardPicker(ProviderContainer& container, QString sourceName, Message message, bool asDialog,
                             QWidget* parent)
    : TlRouteContent(parent), container_(container), message_(std::move(message)), asDialog_(asDialog) {
  const MessageActionTexts& words = AppLocalizations::ofOrEnglish(this).messageActions();
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  setObjectName(asDialog ? QStringLiteral("forward.dialog") : QStringLiteral("forward.screen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget;
  header->setMinimumHeight(56);
  auto* headerRow = new QHBoxLayout(header);
  // The dialog starts with its title and needs the wider inset; the page starts with the back
  // button, which brings its own padding to the edge.
  headerRow->setContentsMargins(asDialog ? 20 : 8, 0, 8, 0);
  auto* title = new TlText(words.forwardTo(), TalvioTypography::heading(), ColorRole::ink);
  title->setHeading(true);
  auto* dismiss = new TlButton;
  dismiss->setIcon(asDialog ? tlIcon("x") : tlIcon("arrow-left"));
  dismiss->setLabel(std::nullopt);
  dismiss->setVariant(TlButtonVariant::plain);
  dismiss->setTooltip(asDialog ? words.close() : words.cancel());
  // Only the dialog has a Cancel button in the footer, and that one carries "forward.cancel"
  // there. On the page the header arrow takes the key, so it stays unique in both forms.
  dismiss->setKey(asDialog ? QStringLiteral("forward.close") : QStringLiteral("forward.cancel"));
  dismiss->setOnPressed([this] { finish(std::nullopt); });
  if (asDialog) {
    headerRow->addWidget(title, 1);
    headerRow->addWidget(dismiss);
  } else {
    headerRow->addWidget(dismiss);
    headerRow->addWidget(title, 1);
  }
  column->addWidget(header);

  auto* top = new QWidget;
  auto* topColumn = new QVBoxLayout(top);
  topColumn->setContentsMargins(16, 0, 16, 8);
  topColumn->setSpacing(8);
  // Reads the member, because the parameter was moved from in the initializer list.
  topColumn->addWidget(forwardPreview(sourceName, message_, texts));
  auto* search = new TlTextField;
  search->setKey(QStringLiteral("forward.search"));
  search->setSearch(true);
  search->setHint(words.forwardSearch());
  search->setSemanticsLabel(words.forwardSearch());
  search->setOnChanged([this](const QString& text) { setQuery(text); });
  topColumn->addWidget(search);
  column->addWidget(top);

  list_ = new TlVirtualList;
  list_->setObjectName(QStringLiteral("forward.list"));
  list_->setDelegate({.build = [this](const QString& chatId) { return buildRow(chatId); }});
  column->addWidget(list_, 1);
  // While the chats load.
  spinner_ = new TlSpinner;
  // List and spinner both sit in the column with the same stretch; renderList() shows exactly one
  // of them.
  column->addWidget(spinner_, 1, Qt::AlignCenter);

  auto* footer = new QWidget;
  footer->setObjectName(QStringLiteral("forward.footer"));
  auto* footerRow = new QHBoxLayout(footer);
  footerRow->setContentsMargins(16, 12, 16, 12);
  count_ = new TlText(texts.forwardSelectedCount(0), TalvioTypography::small(), ColorRole::inkMuted);
  count_->setObjectName(QStringLiteral("forward.count"));
  footerRow->addWidget(count_, 1);
  if (asDialog) {
    auto* cancel = new TlButton(words.cancel(), [this] { finish(std::nullopt); }, TlButtonVariant::secondary,
                                TlButtonSize::desktop);
    cancel->setKey(QStringLiteral("forward.cancel"));
    footerRow->addWidget(cancel);
  }
  // Starts without an action; showCount() gives it one as soon as a chat is ticked.
  send_ = new TlButton(words.forward(), {}, TlButtonVariant::primary,
                       asDialog ? TlButtonSize::desktop : TlButtonSize::large);
  send_->setIcon(tlIcon("arrow-forward-up"));
  send_->setKey(QStringLiteral("forward.send"));
  footerRow->addWidget(send_);
  column->addWidget(footer);

  // Registered last, since the callback runs renderList(), which uses the list, spinner, count and
  // send button created above.
  lifetime_ += container_.listen(
      forwardTargetsProvider,
      [this](const AsyncValue<QList<Chat>>& value) {
        // When an update carries no value, the targets received earlier stay on show.
        if (const auto* chats = value.valueOrNull()) targets_ = *chats;
        renderList();
      },
      true);
}

// Both subscriptions end while the members are still whole, because their callbacks capture this.
// The targets go first, as rendering them can add subscriptions for people.
ForwardPicker::~ForwardPicker() {
  lifetime_.end();
  peopleLifetime_.end();
}

QRect ForwardPicker::placeIn(const QSize& window) const {
  if (!asDialog_) return {QPoint(), window};
  // Keeps at least 24 pixels free on each side. In a 1000 by 600 window the dialog is 420 wide at
  // x = 290, and its height shrinks from 640 to 600 - 48 = 552 at y = 24.
  const int width = qMin(420, window.width() - 48);
  const int height = qMin(sizeHint().height(), window.height() - 48);
  return {(window.width() - width) / 2, (window.height() - height) / 2, width, height};
}

void ForwardPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = TalvioColorsContext::colors(this);
  painter.setPen(Qt::NoPen);
  painter.setBrush(c.surface);
  painter.drawRoundedRect(rect(), cardRadius(), cardRadius());
}

QStringList ForwardPicker::shownChatIds() const {
  QStringList ids;
  if (!targets_) return ids;
  // Matches anywhere in the title and ignores case and outer spaces: " An " finds both "Anna" and
  // "Joanna". A blank query keeps all targets, in the provider's order.
  const QString needle = query_.trimmed().toLower();
  for (const Chat& chat : *targets_) {
    if (needle.isEmpty() || chatTitleOf(chat).toLower().contains(needle)) ids.append(chat.id);
  }
  return ids;
}

// Leaves selected_ alone, so a ticked chat that the search hides still counts and is still
// forwarded to.
void ForwardPicker::setQuery(const QString& query) {
  query_ = query;
  renderList();
}

// New ticks go to the end, which keeps selected_ in the order of ticking: ticking A, then B, then
// A off and on again gives B, A. The timer is bound to this and is dropped if the picker is
// destroyed first.
void ForwardPicker::toggle(const QString& chatId) {
  if (selected_.contains(chatId)) {
    selected_.removeAll(chatId);
  } else {
    selected_.append(chatId);
  }
  // Rebuilt after the tap that asked for it has finished.
  QTimer::singleShot(0, this, [this, chatId] {
    showCount();
    list_->updateKeys({chatId});
  });
}

void ForwardPicker::showCount() {
  count_->setText(AppLocalizations::ofOrEnglish(this).forwardSelectedCount(int(selected_.size())));
  // The handler holds its own copy of the choice, so this method has to run after every change to
  // selected_. With nothing ticked the button gets an empty function.
  const QStringList chosen = selected_;
  send_->setOnPressed(chosen.isEmpty() ? std::function<void()>{} : [this, chosen] { finish(chosen); });
}

void ForwardPicker::renderList() {
  showCount();
  // The spinner stands for targets that have not arrived yet; a loaded but empty result shows the
  // empty list instead.
  spinner_->setVisible(!targets_);
  list_->setVisible(targets_.has_value());
  const QStringList shown = shownChatIds();
  list_->setKeys(shown);
  // Job titles may have arrived: the kept rows are built again.
  list_->updateKeys(shown);
}

QWidget* ForwardPicker::buildRow(const QString& chatId) {
  // A key with no matching chat gets an empty widget, so the list never receives a null row.
  if (!targets_) return new QWidget;
  const auto at = std::find_if(targets_->begin(), targets_->end(), [&](const Chat& chat) { return chat.id == chatId; });
  if (at == targets_->end()) return new QWidget;
  const Chat& chat = *at;
  std::optional<QString> jobTitle;
  if (const auto* direct = chat.kind.as<DirectChatKind>()) {
    const QString peer = direct->peerId;
    if (jobTitles_.contains(peer)) {
      jobTitle = jobTitles_.value(peer);
    } else {
      // The empty entry goes in before listening, so each peer is subscribed to once however often
      // its row is built, and the callback can compare against it. This first row has no job
      // title; later builds read the stored value, where an empty one gives no subtitle.
      jobTitles_.insert(peer, QString());
      peopleLifetime_ += container_.listen(
          chatPersonProvider(peer),
          [this, peer](const AsyncValue<std::optional<Person>>& value) {
            const auto* person = value.valueOrNull();
            // An unchanged title needs no new rows. That includes a person without a job title,
            // whose empty string equals the placeholder.
            if (!person || !*person || jobTitles_.value(peer) == (*person)->jobTitle) return;
            jobTitles_.insert(peer, (*person)->jobTitle);
            // Not from inside a build of the list.
            QTimer::singleShot(0, this, [this] { renderList(); });
          },
          true);
    }
  }
  // The tick is fixed when the row is made; a tap reaches toggle(), which has the list build a
  // replacement.
  return new ForwardRow(chat, selected_.contains(chatId), jobTitle, [this, chatId] { toggle(chatId); });
}

// Cancelling closes the route with an invalid QVariant, a choice with a QStringList; the waiting
// coroutine tells them apart by type. Outside a modal route nothing happens.
void ForwardPicker::finish(std::optional<QStringList> chosen) {
  auto* route = TlModalRoute::of(this);
  if (!route) return;
  route->close(chosen ? QVariant(*chosen) : QVariant());
}

// The picker keeps a reference to the container, which must stay alive until the route has closed.
QCoro::Task<std::optional<QStringList>> showForwardPicker(QWidget* opener, ProviderContainer& container,
                                                          QString sourceName, Message message) {
  const bool dialog = WidthClassContext::isTwoPane(*opener);
  auto* picker = new ForwardPicker(container, std::move(sourceName), std::move(message), dialog);
  auto* route = TlModalRoute::open(opener, picker);
  auto task = route->result();
  const QVariant result = co_await std::move(task);
  if (result.typeId() != QMetaType::QStringList) co_return std::nullopt;
  const QStringList chosen = result.toStringList();
  // An empty list counts as cancelled, so a caller that gets a value has at least one chat id.
  if (chosen.isEmpty()) co_return std::nullopt;
  co_return chosen;
}

}  // namespace talvio
