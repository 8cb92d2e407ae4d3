/*
 * Builds the rows of a results list for message hits, chats and people, and paints text with its
 * matched parts marked. The message and person widgets are shells that swap in a fresh inner row
 * when a provider delivers a change, while a chat row is built once from the values passed in. A
 * tap ends in the navigation callback with a chat route: a message hit first sets search state in
 * the container, and a person first has a direct chat opened asynchronously. Match ranges are
 * offsets into one particular string, so text put in front of that string means shifting them.
 */
#include "features/search/presentation/search_result_rows.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/width_class.h"
#include "core/router/app_routes.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/theme/theme_scope.h"
#include "core/utils/clock.h"
#include "core/utils/file_names.h"
#include "core/utils/overloaded.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_person_row.h"
#include "features/chats/application/chat_providers.h"
#include "features/chats/presentation/chat_list/chat_list_labels.h"
#include "features/messages/application/chat_search.h"
#include "features/messages/application/conversation_state.h"
#include "features/chats/application/conversation_actions.h"
#include "features/people/application/current_user_provider.h"
#include "features/people/application/person_profile_providers.h"
#include "features/people/presentation/person_search_match.h"
#include "features/search/application/global_search.h"
#include "l10n/app_localizations.h"
#include "shared/l10n/message_labels.h"
#include "l10n/search_texts.h"

#include <QFontMetricsF>
#include <algorithm>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace talvio {

namespace {

constexpr int kSearchRowMinHeight = 64;
constexpr int kSearchRowPadding = 16;
constexpr int kSearchLeadingGap = 12;

// Decides from the system's short time format, where an AP marker stands for a 12-hour clock:
// "h:mm AP" gives false and "HH:mm" gives true. The comparison ignores case because Qt also writes
// the marker in lower case.
bool searchUses24HourClock() {
  const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  return !format.contains(QLatin1String("AP"), Qt::CaseInsensitive);
}

QString searchTimeLabel(const QDateTime& time, const AppLocalizations& texts) {
  // An invalid time becomes an empty label. Callers store that as a present but empty trailing
  // text, which is why the row's paint code tests for both.
  if (!time.isValid()) return {};
  return chatListTimeLabel(time, texts.localeName(), Clock::current().now(), searchUses24HourClock());
}

// Drops empty parts before joining, so a missing chat name leaves no stray separator: an empty
// name and "Photo" give "Photo", without a dot in front.
QString searchJoinedParts(const QStringList& parts, const QString& glue) {
  QStringList kept;
  for (const QString& part : parts) {
    if (!part.isEmpty()) kept.append(part);
  }
  return kept.join(glue);
}

// A 48 px rounded square in brand-100 with a 24 px icon in brand-700.
class SearchIconWell final : public KitWidget {
 public:
  explicit SearchIconWell(QString icon) : icon_(std::move(icon)) {
    // The icon is decoration; the row around it supplies the spoken label.
    setExcludedFromAccessibility(true);
    setFixedSize(48, 48);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TalvioColors c = colors();
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, c.brand100);
    // The inset of 12 centres the icon in the square: (48 - 24) / 2.
    TalvioIcons::paint(painter, QRectF(12, 12, 24, 24), icon_, c.brand700, 24);
  }

 private:
  QString icon_;
};

// Turns 64-bit matches into int ranges for a string of the given length. A match that ends past
// the length is dropped whole, not trimmed: with length 10, a match from 8 to 12 disappears while
// one from 4 to 10 stays.
QList<SearchRange> searchRangesWithin(const QList<TextMatch>& matches, qint64 length) {
  QList<SearchRange> ranges;
  for (const TextMatch& match : matches) {
    if (match.end <= length) ranges.append(SearchRange{int(match.start), int(match.end)});
  }
  return ranges;
}

}  // namespace

void paintMarkedText(QPainter& painter, const QRectF& rect, const QString& text, const QList<SearchRange>& ranges,
                     const TextStyle& style, const QColor& color, const TalvioColors& colors) {
  const QFont plainFont = style.font();
  const TextStyle markedStyle = style.withWeight(600);
  const QFont markedFont = markedStyle.font();
  // Cut at the end with an ellipsis, measured in the plain face.
  QString shown = QFontMetricsF(plainFont).elidedText(text, Qt::ElideRight, rect.width());
  // elidedText returns its input unchanged when it fits, so a difference means that the end was
  // cut.
  const bool cut = shown != text;
  // The last character of a cut string is the ellipsis, so keep counts the source characters
  // before it: "Quarterly…" has 10 and keep is 9. The lower bound covers a rect so narrow that
  // nothing is left.
  const int keep = cut ? std::max(0, int(shown.size()) - 1) : int(text.size());
  // Offsets past keep belong to characters that are not drawn, so the ranges are limited by the
  // same bound.
  const QList<SearchRange> clamped = clampedSearchRanges(ranges, keep);
  painter.save();
  double x = rect.left();
  int at = 0;
  // Draws one run at x and moves x on by its full width. Semibold runs can be wider than the plain
  // face used for the elision, so the box is limited to the room left, and a run that would start
  // at or past the right edge is skipped.
  auto drawPart = [&](const QString& part, bool marked) {
    if (part.isEmpty()) return;
    const QFont& font = marked ? markedFont : plainFont;
    const double width = QFontMetricsF(font).horizontalAdvance(part);
    const double room = rect.right() - x;
    if (room <= 0) return;
    const QRectF box(x, rect.top(), std::min(width, room), rect.height());
    if (marked) painter.fillRect(box, colors.warning100);
    painter.setFont(font);
    painter.setPen(marked ? colors.ink : color);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, part);
    x += width;
  };
  // Alternates plain gaps and marked ranges, with at as the end of what is already drawn; this
  // needs the ranges in ascending order without overlap. For "Annual report" with the range 7 to
  // 13 it draws "Annual " plain and "report" marked, and the empty tail is skipped by drawPart.
  for (const SearchRange& range : clamped) {
    drawPart(text.mid(at, range.start - at), false);
    drawPart(text.mid(range.start, range.end - range.start), true);
    at = range.end;
  }
  drawPart(text.mid(at, keep - at), false);
  if (cut) drawPart(QString(QChar(0x2026)), false);
  painter.restore();
}

SearchResultRow::SearchResultRow(SearchResultRowConfig config, QWidget* parent)
    : TlTapTarget(parent, FocusRingOptions{0, true, 0, true}), config_(std::move(config)) {
  setMinimumHeight(kSearchRowMinHeight);
  // Fixed vertically, so a layout keeps the row at the height of its size hint and stretches it
  // sideways.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (config_.leading) {
    // The row becomes the owner of the leading widget. Reparenting hides a widget in Qt, so the
    // show() below is needed for it to appear.
    config_.leading->setParent(this);
    // Mouse events fall through to the row, so a press on the avatar or icon counts as a tap on
    // the row.
    config_.leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    config_.leading->show();
  }
  if (config_.onTap) {
    setOnTap(config_.onTap);
    setCursor(Qt::PointingHandCursor);
  }
}

QSize SearchResultRow::sizeHint() const { return {320, kSearchRowMinHeight}; }

// The strip to the right of the leading widget. In a row 400 px wide with a 48 px avatar it starts
// at 16 + 48 + 12 = 76 and is 400 - 76 - 16 = 308 wide; without a leading widget it starts at 16.
// The width stops at zero in a very narrow row.
QRectF SearchResultRow::textArea() const {
  double left = kSearchRowPadding;
  if (config_.leading) left += config_.leading->width() + kSearchLeadingGap;
  return QRectF(left, 0, std::max(0.0, width() - left - kSearchRowPadding), height());
}

void SearchResultRow::resizeEvent(QResizeEvent* event) {
  TlTapTarget::resizeEvent(event);
  // A leading widget without a valid size hint keeps its present size. It is centred vertically,
  // so 48 px in a 64 px row lands at y = 8. textArea reads the width set here.
  if (config_.leading) {
    const QSize size = config_.leading->sizeHint().isValid() ? config_.leading->sizeHint() : config_.leading->size();
    config_.leading->resize(size);
    config_.leading->move(kSearchRowPadding, (height() - size.height()) / 2);
  }
}

void SearchResultRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const TalvioColors c = colors();
  // Painted first so that the text lies on top of the highlight.
  paintHighlight(painter, rect());
  const QRectF area = textArea();
  const TextStyle titleStyle = TalvioTypography::strongBody();
  const TextStyle subtitleStyle = TalvioTypography::small();
  const TextStyle trailingStyle = TalvioTypography::small().tabular();
  const bool twoLines = !config_.subtitle.isEmpty();
  // Title and subtitle are centred as one block with a 2 px gap. If the line heights were 20 and
  // 16, the block would be 38 high and start at 13 in a 64 px row; without a subtitle the title
  // alone is centred.
  const double total = titleStyle.lineHeight() + (twoLines ? subtitleStyle.lineHeight() + 2 : 0);
  const double top = area.top() + (area.height() - total) / 2;
  double titleRight = area.right();
  if (config_.trailing && !config_.trailing->isEmpty()) {
    const double width = textWidth(*config_.trailing, trailingStyle);
    drawTextLine(painter, QRectF(area.right() - width, top, width, titleStyle.lineHeight()), *config_.trailing,
                 trailingStyle, c.inkMuted, Qt::AlignRight | Qt::AlignVCenter);
    // The time shares the title's line, so the title gives up its width and an 8 px gap. The
    // subtitle keeps the full width.
    titleRight -= width + 8;
  }
  paintMarkedText(painter, QRectF(area.left(), top, std::max(0.0, titleRight - area.left()), titleStyle.lineHeight()),
                  config_.title, config_.titleRanges, titleStyle, c.ink, c);
  if (twoLines) {
    paintMarkedText(painter,
                    QRectF(area.left(), top + titleStyle.lineHeight() + 2, area.width(), subtitleStyle.lineHeight()),
                    config_.subtitle, config_.subtitleRanges, subtitleStyle, c.inkMuted, c);
  }
}

QWidget* searchIconWell(const QString& icon) { return new SearchIconWell(icon); }

void openSearchHit(QWidget* from, const SearchNavigation& navigation, const MessageSearchHit& hit,
                   const QString& query) {
  // Without a message id there is nothing to jump to, so the tap does nothing.
  if (!hit.message.id || !navigation.container) return;
  ProviderContainer& container = *navigation.container;
  const QString chatId = hit.message.chatId;
  const QString messageId = *hit.message.id;
  // The widget is needed to find out the layout it sits in; a null one takes the single-pane
  // branch. In both branches the state is set before navigating, so it is already in the container
  // when the chat's route is requested.
  if (from && WidthClassContext::isTwoPane(*from)) {
    container.read(searchOpenedChatProvider.notifier())->open(chatId, query, messageId);
    container.read(chatJumpProvider(chatId).notifier())->jumpTo(messageId, hit.message.seq);
  } else {
    container.read(chatSearchProvider(chatId).notifier())->open(query, messageId);
  }
  if (navigation.go) navigation.go(AppRoutes::chat(chatId));
}

// ---- hit ------------------------------------------------------------------------------------

SearchHitResult::SearchHitResult(SearchNavigation navigation, MessageSearchHit hit, QString query, QWidget* parent)
    : QWidget(parent), navigation_(std::move(navigation)), hit_(std::move(hit)), query_(std::move(query)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  ProviderContainer* container = navigation_.container;
  // The constructor adds no row itself. The first one comes from a listener calling rebuild, and
  // until then row() is null.
  lifetime_ += container->listen(
      currentUserIdProvider,
      [this](const AsyncValue<std::optional<QString>>& me) {
        const std::optional<QString>* value = me.valueOrNull();
        // With no value to read, the signed-in user is cleared, and the hit is shown as someone
        // else's message.
        me_ = value ? *value : std::nullopt;
        rebuild();
      },
      true);
  lifetime_ += container->listen(
      openChatProvider(hit_.message.chatId),
      [this, container](const AsyncValue<std::optional<Chat>>& chat) {
        const std::optional<Chat>* value = chat.valueOrNull();
        const std::optional<Chat> before = chat_;
        chat_ = value ? *value : std::nullopt;
        // Subscribes to the sender or the peer when the chat first becomes known or its kind
        // changes. An update that leaves the kind equal, such as a new name, adds no further
        // listener.
        if (chat_ && !(before && before->kind == chat_->kind)) {
          if (chat_->kind.is<GroupChatKind>()) {
            lifetime_ += container->listen(
                chatPersonProvider(hit_.message.senderId),
                [this](const AsyncValue<std::optional<Person>>& person) {
                  const std::optional<Person>* found = person.valueOrNull();
                  // Two levels can be empty: the pointer while there is no value, and the optional
                  // inside when no person was found. Both leave the sender unnamed.
                  senderName_ = found && *found ? std::optional<QString>((*found)->name) : std::nullopt;
                  rebuild();
                },
                true);
          } else if (const auto* direct = chat_->kind.as<DirectChatKind>()) {
            // In a direct chat it is the peer's presence that matters, for the avatar, whoever
            // sent the message.
            lifetime_ += container->listen(
                personPresenceProvider(direct->peerId),
                [this](const AsyncValue<std::optional<Presence>>& presence) {
                  const std::optional<Presence>* value = presence.valueOrNull();
                  online_ = value && *value && (*value)->isOnline;
                  rebuild();
                },
                true);
          }
        }
        // Runs even when the kind is unchanged, so a renamed chat still reaches the row.
        rebuild();
      },
      true);
}

// Builds a complete configuration from the cached fields and replaces the inner row, so the
// listeners can call it in whatever order their values arrive. Until the chat is known its name is
// empty and it is treated as not being a group.
void SearchHitResult::rebuild() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const Message& message = hit_.message;
  const QString chatName = chat_ ? searchChatName(*chat_) : QString();
  const bool group = chat_ && chat_->kind.is<GroupChatKind>();
  const bool mine = me_ && message.senderId == *me_;
  const QString text = message.content.searchableText().value_or(QString());
  const QList<SearchRange> ranges = searchRangesWithin(hit_.matches, text.size());
  SearchResultRowConfig config;
  // A hit on words someone wrote: the chat, then the sender and the words.
  const auto wordsRow = [&](const QString& words, const QList<SearchRange>& found) {
    const bool dense = navigation_.dense;
    config.leading = new TlAvatar(chatName, dense ? TlAvatarSize::md : TlAvatarSize::list, group, !group && online_);
    config.title = chatName;
    QString prefix;
    // Own messages get the "you" prefix even in a group. A group sender whose name is not known
    // yet gets no prefix, and neither does the other side of a direct chat.
    if (mine) {
      prefix = texts.search().youPrefix();
    } else if (group && senderName_) {
      prefix = texts.chatListPreviewFrom(firstNameOf(*senderName_), QString());
    }
    const SearchSnippet snippet = searchSnippet(words, found);
    config.subtitle = prefix + snippet.text;
    // Snippet ranges count from the start of the snippet, so they move right by the prefix: with 5
    // characters in front, 3 to 7 becomes 8 to 12.
    for (const SearchRange& range : snippet.ranges) {
      config.subtitleRanges.append(SearchRange{range.start + int(prefix.size()), range.end + int(prefix.size())});
    }
  };
  // A hit on a photo or video: its caption over the chat and the kind.
  const auto mediaRow = [&](const QString& icon, const QString& kind) {
    config.leading = searchIconWell(icon);
    const SearchSnippet snippet = searchSnippet(text, ranges);
    config.title = snippet.text;
    config.titleRanges = snippet.ranges;
    config.subtitle = searchJoinedParts({chatName, kind}, QStringLiteral(" · "));
  };
  message.content.visit(Overloaded{
      [&](const TextContent&) { wordsRow(text, ranges); },
      [&](const ImageContent&) { mediaRow(tlIcon("photo"), texts.search().photo()); },
      [&](const VideoContent&) { mediaRow(tlIcon("video"), texts.search().video()); },
      [&](const AlbumContent& album) {
        // One photo is enough for the photo icon. An album without photos, even an empty one, gets
        // the video icon.
        const bool anyPhoto = std::any_of(album.items.begin(), album.items.end(),
                                          [](const Attachment& item) { return item.isImage(); });
        mediaRow(anyPhoto ? tlIcon("library-photo") : tlIcon("video"), albumKindText(album, texts));
      },
      [&](const FileContent& file) {
        config.leading = searchIconWell(tlIcon("file"));
        config.title = shownFileName(file.attachment.fileName);
        config.titleRanges = searchRangesWithin(hit_.matches, file.attachment.fileName.size());
        config.subtitle = searchJoinedParts({chatName, fileDetails(file.attachment)}, QStringLiteral(" · "));
      },
      // Search finds none of these (they have no words to match); shown, they read as their preview.
      [&](const OneOf<VoiceContent, StickerContent, LocationContent, CallLogContent, SystemContent> auto&) {
        wordsRow(messagePreviewText(message.content, texts), {});
      },
  });
  config.trailing = searchTimeLabel(message.sentAt, texts);
  // The trailing text was set just above, so it can be dereferenced here; an empty time drops out
  // of the label.
  config.accessibilityLabel = searchJoinedParts({config.title, config.subtitle, *config.trailing}, QStringLiteral(", "));
  const MessageSearchHit hit = hit_;
  const QString query = query_;
  const SearchNavigation navigation = navigation_;
  // The handler holds its own copies of the hit, query and navigation. It also uses this widget
  // for the layout lookup, which works because the row that holds the handler is its child.
  config.onTap = [this, navigation, hit, query] { openSearchHit(this, navigation, hit, query); };
  auto* row = new SearchResultRow(std::move(config));
  if (row_) {
    layout()->replaceWidget(row_, row);
    // Deletion waits for the event loop, so a rebuild during the old row's own event handling does
    // not destroy it midway.
    row_->deleteLater();
  } else {
    layout()->addWidget(row);
  }
  row_ = row;
}

// ---- chats and people -----------------------------------------------------------------------

QWidget* searchChatResult(const SearchNavigation& navigation, const Chat& chat, const QString& query,
                          const AppLocalizations& texts) {
  const QString name = searchChatName(chat);
  const bool group = chat.kind.is<GroupChatKind>();
  SearchResultRowConfig config;
  config.leading = new TlAvatar(name, navigation.dense ? TlAvatarSize::md : TlAvatarSize::list, group, false);
  config.title = name;
  for (const TlTextRange& range : PersonSearchMatch::nameRanges(name, query)) {
    config.titleRanges.append(SearchRange{range.start, range.end});
  }
  // A group shows its member count and other chats their last message. A chat with neither has no
  // subtitle and is drawn as a single centred line.
  if (const auto* kind = chat.kind.as<GroupChatKind>()) {
    config.subtitle = texts.chatHeaderMembers(int(kind->memberCount));
  } else if (chat.lastMessage) {
    config.subtitle = messagePreviewText(chat.lastMessage->content, texts);
  }
  config.trailing = searchTimeLabel(chat.updatedAt, texts);
  config.accessibilityLabel = searchJoinedParts({name, config.subtitle, *config.trailing}, QStringLiteral(", "));
  const QString chatId = chat.id;
  // The callback and the id are copied because the row outlives this call and its reference
  // parameters.
  auto go = navigation.go;
  config.onTap = [go, chatId] {
    if (go) go(AppRoutes::chat(chatId));
  };
  return new SearchResultRow(std::move(config));
}

PersonResult::PersonResult(SearchNavigation navigation, Person person, const QString& query, bool online,
                           QWidget* parent, bool followPresence)
    : QWidget(parent), navigation_(std::move(navigation)), person_(std::move(person)), query_(query) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Shows a row at once from the presence passed in, before a listener has delivered a value.
  showRow(online);
  // The people filter's rows follow presence as it changes; the overview passes it in.
  if (followPresence && navigation_.container) {
    lifetime_ += navigation_.container->listen(
        personPresenceProvider(person_.id),
        [this](const AsyncValue<std::optional<Presence>>& presence) {
          const std::optional<Presence>* value = presence.valueOrNull();
          // While presence has no value the row keeps its last state; a value that holds no
          // presence counts as offline.
          if (value) showRow(*value && (*value)->isOnline);
        },
        true);
  }
}

TlPersonRow* PersonResult::row() const { return row_.data(); }

void PersonResult::showRow(bool online) {
  // Rebuilds just on a change of state. The test for a row lets the first call through, since
  // online_ already starts as false.
  if (row_ && online == online_) return;
  online_ = online;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const PersonSearchMatch match = PersonSearchMatch::of(person_, query_, texts);
  TlPersonRowConfig config;
  config.name = person_.name;
  config.subtitle = match.subtitle;
  if (online) {
    config.subtitle = match.subtitle.isEmpty() ? texts.personOnline() : texts.searchPersonOnline(match.subtitle);
  }
  config.nameHighlights = match.nameHighlights;
  config.subtitleHighlights = match.subtitleHighlights;
  config.online = online;
  config.density = navigation_.dense ? TlPersonRowDensity::dense : TlPersonRowDensity::regular;
  config.onTap = [this] { open(); };
  auto* row = new TlPersonRow(std::move(config), this);
  if (row_) {
    // replaceWidget hands the old layout item back to the caller, who has to delete it; the old
    // widget is separate and goes through deleteLater.
    delete layout()->replaceWidget(row_, row);
    row_->deleteLater();
  } else {
    layout()->addWidget(row);
  }
  row_ = row;
}

// Sets the flag before the coroutine starts, so a second tap returns early until openChat clears
// it.
void PersonResult::open() {
  if (opening_ || !navigation_.container) return;
  opening_ = true;
  spawn(openChat());
}

QCoro::Task<> PersonResult::openChat() {
  // Taken before the first suspension. The row can be destroyed while the chat is being opened, so
  // the guard is checked after the await, before a member is touched.
  const LifetimeGuard alive = lifetime_.guard();
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(this);
  const auto actions = navigation_.container->read(conversationActionsProvider);
  auto opening = actions->openDirectChat(person_.id);
  const Result<Chat> chat = co_await std::move(opening);
  if (!alive) co_return;
  // Cleared ahead of the branches, so the row can be tapped again after success and failure alike.
  opening_ = false;
  if (const auto* ok = chat.ok()) {
    if (navigation_.go) navigation_.go(AppRoutes::chat(ok->value.id));
    co_return;
  }
  const AppFailure& failure = chat.err()->failure;
  // A revoked session gets no note here, and without a messenger there is nowhere to show one.
  if (failure.is<AppFailureSessionRevoked>() || !messenger) co_return;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  // Forbidden and not found are told as the person being unavailable; other failures get the
  // general text.
  const QString note = failure.is<AppFailureForbidden>() || failure.is<AppFailureNotFound>()
                           ? texts.newChatPersonUnavailable(displayPersonName(person_.name, texts))
                           : texts.newChatOpenFailed();
  messenger->hideCurrentSnackBar();
  messenger->showSnackBar(SnackBar{note, std::chrono::milliseconds(4000), {}});
}

QWidget* searchPersonResult(const SearchNavigation& navigation, const Person& person, const QString& query,
                            bool online, bool followPresence) {
  return new PersonResult(navigation, person, query, online, nullptr, followPresence);
}

}  // namespace talvio
