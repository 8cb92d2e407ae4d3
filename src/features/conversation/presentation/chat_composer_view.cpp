/*
 * Connects the message box of one chat with drafts, replies, edits, group mentions, voice
 * recording, stickers and the typing signal. Text changes run through onText(), which saves the
 * draft, reports typing and refreshes the buttons and the mention picker. Mode changes come from
 * the provider into onModeChanged(), which fills or restores the field and sets the banner; send()
 * reads the mode to edit a message or send a new one. Text set by the program goes in under
 * settingText_, so it does not count as typing. Recording states arrive in onVoiceState(), which
 * shows the recording bar and takes the focus.
 */
#include "features/conversation/presentation/chat_composer_view.h"

#include "core/theme/talvio_icons.h"
#include "features/chats/application/chat_providers.h"
#include "features/media/presentation/attach_flow.h"

#include "core/router/app_router.h"
#include "core/router/app_router_provider.h"
#include "features/stickers/application/sticker_providers.h"
#include "features/stickers/presentation/sticker_panel.h"

#include "core/di/di.h"
#include "core/domain/message_text.h"
#include "core/domain/text_length_limit_formatter.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_composer.h"
#include "core/widgets/tl_composer_banner.h"
#include "core/widgets/tl_text.h"
#include "core/theme/talvio_typography.h"
#include "features/groups/application/group_providers.h"
#include "features/messages/application/chat_thread.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"
#include "features/conversation/presentation/reply_thumbnail.h"
#include "features/people/application/current_user_provider.h"
#include "features/voice/application/voice_recording.h"
#include "features/voice/presentation/voice_actions.h"
#include "l10n/voice_texts.h"
#include "l10n/app_localizations.h"
#include "l10n/conversation_texts.h"
#include "shared/l10n/message_labels.h"

#include <QApplication>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace talvio {

namespace {

// One member offered by the picker.
class MentionOption final : public QWidget {
 public:
  // Without a job title the row has one line and the accessible name is the name alone; with one,
  // it reads as name, comma, title.
  MentionOption(const QString& userId, const QString& name, const QString& jobTitle, bool online, bool highlighted,
                std::function<void()> onPick)
      : onPick_(std::move(onPick)) {
    setObjectName(QStringLiteral("mention.option.") + userId);
    setMinimumHeight(52);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(jobTitle.isEmpty() ? name : name + QStringLiteral(", ") + jobTitle);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);
    row->addWidget(new TlAvatar(name, TlAvatarSize::sm, false, online));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    auto* label = new TlText(name, TalvioTypography::body(), ColorRole::ink);
    label->setMaxLines(1);
    lines->addWidget(label);
    if (!jobTitle.isEmpty()) {
      auto* job = new TlText(jobTitle, TalvioTypography::small(), ColorRole::inkMuted);
      job->setMaxLines(1);
      job->setObjectName(QStringLiteral("mention.option.job"));
      lines->addWidget(job);
    }
    row->addLayout(lines, 1);
    setAutoFillBackground(highlighted);
    if (highlighted) {
      QPalette palette = this->palette();
      // Black with alpha 20 of 255, about 8 %, darkens whatever lies behind the row instead of
      // replacing its colour.
      palette.setColor(QPalette::Window, QColor(0, 0, 0, 20));
      setPalette(palette);
    }
  }

 protected:
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onPick_) onPick_();
  }

 private:
  std::function<void()> onPick_;
};

// Blank text is refused, and the limit is inclusive. The length is taken from the untrimmed text,
// the same text that send() passes on.
bool canSend(const QString& text) {
  return !text.trimmed().isEmpty() && messageTextLength(text) <= ChatComposerView::textLimit;
}

}  // namespace

ChatComposerView::ChatComposerView(ProviderContainer& container, QString chatId, QWidget* parent)
    : QWidget(parent), container_(container), chatId_(std::move(chatId)) {
  setObjectName(QStringLiteral("chat.composerView.") + chatId_);
  // The view owns the document and shares it with the composer's editor, so the methods here read
  // the text straight from it.
  document_ = new QTextDocument(this);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  composer_ = new TlComposer(document_);
  composer_->setObjectName(QStringLiteral("chat.composer"));
  column_->addWidget(composer_);

  const ConversationTexts& words = AppLocalizations::ofOrEnglish(this).conversation();
  composer_->setHintText(words.composerHint());
  composer_->setSendOnEnter(true);
  composer_->setFooterHint(words.keyHint());
  composer_->setFieldKey(QStringLiteral("chat.composer.field"));
  composer_->setSendKey(QStringLiteral("chat.composer.send"));
  composer_->setStickersLabel(words.stickersLabel());
  composer_->setAttachLabel(words.attachLabel());
  composer_->setOnAttach([this](QRect anchor) {
    lifetime_.run(openAttachMenu(this, container_, chatId_, anchor), [] {});
  });
  composer_->setRecordLabel(words.recordLabel());
  composer_->setInputFormatters({std::make_shared<TextLengthLimitFormatter>(textLimit)});
  composer_->setOnKey([this](const QKeyEvent& event, bool) -> KeyEventResult {
    // The picker exists just while candidates_ is not empty, so count is at least 1 below and the
    // remainders are well defined.
    if (!picker_ || event.type() != QEvent::KeyPress) return KeyEventResult::ignored;
    const int count = int(candidates_.size());
    switch (event.key()) {
      case Qt::Key_Up:
        // Adding count keeps the value from going negative: with 3 candidates, index 0 becomes (0
        // - 1 + 3) % 3 = 2, the last row.
        pickerIndex_ = (pickerIndex_ - 1 + count) % count;
        updatePicker();
        return KeyEventResult::handled;
      case Qt::Key_Down:
        pickerIndex_ = (pickerIndex_ + 1) % count;
        updatePicker();
        return KeyEventResult::handled;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Tab:
        choose(candidates_.value(std::clamp(pickerIndex_, 0, count - 1)));
        return KeyEventResult::handled;
      case Qt::Key_Escape:
        // Remembers where the dismissed mention starts. updatePicker() stays closed for that
        // position, while a mention starting elsewhere opens the picker again.
        if (const auto query = activeMentionQuery(fieldValue())) dismissedQueryStart_ = query->start;
        updatePicker();
        return KeyEventResult::handled;
      default:
        return KeyEventResult::ignored;
    }
  });

  // Typing goes only to the chat on screen: it stops with the window's focus and with the view.
  std::weak_ptr<MessageRepository> repository = container_.read(messageRepositoryProvider);
  // The weak pointer keeps this signal from holding the repository alive; once the repository is
  // gone, nothing is sent.
  typing_ = std::make_unique<TypingSignal>([repository, chatId = chatId_](bool typing) {
    if (auto repo = repository.lock()) spawn(repo->setTyping(chatId, typing));
  });

  // Put back before the mode listener is added, so an edit already under way stashes this draft
  // and not an empty field. The document's signal is not connected yet, so setFieldText() calling
  // onText() itself matters here.
  const QString draft = container_.read(chatDraftsProvider.notifier())->of(chatId_);
  if (!draft.isEmpty()) setFieldText(draft);
  lifetime_ += container_.listen(chatDraftsProvider, [this](const QHash<QString, QString>& drafts) {
    // Drafts read from the store after the view opened fill a field still untouched.
    if (touched_ || !document_->isEmpty() || !std::holds_alternative<ComposerWriting>(mode_)) return;
    const QString stored = drafts.value(chatId_);
    if (!stored.isEmpty()) setFieldText(stored);
  });
  lifetime_ += container_.listen(
      composerModeOfProvider(chatId_), [this](const ComposerMode& mode) { onModeChanged(mode); }, true);
  lifetime_ += container_.listen(
      composerNoticeProvider(chatId_), [this](const std::optional<QString>& notice) { composer_->setNotice(notice); },
      true);
  lifetime_ += container_.listen(
      currentUserIdProvider,
      [this](const AsyncValue<std::optional<QString>>& value) {
        const auto* id = value.valueOrNull();
        // Without a known user me_ is empty, and no sender or member is then taken for the user.
        me_ = id ? *id : std::nullopt;
      },
      true);
  lifetime_ += container_.listen(
      openChatProvider(chatId_),
      [this](const AsyncValue<std::optional<Chat>>& value) {
        const auto* chat = value.valueOrNull();
        chat_ = chat ? *chat : std::nullopt;
        // Chat updates may come repeatedly. Once member ids are known they stop here, so the
        // listeners below are not added again.
        if (!isGroup() || !memberIds_.isEmpty()) return;
        // Job titles and who is online, for the picker's rows.
        lifetime_ += container_.listen(
            groupMemberViewsProvider(chatId_),
            [this](const AsyncValue<QList<GroupMemberView>>& views) {
              const auto* list = views.valueOrNull();
              if (!list) return;
              // Filled from scratch each time, so a removed job title or a person gone offline
              // does not linger.
              jobs_.clear();
              online_.clear();
              for (const GroupMemberView& view : *list) {
                const QString& id = view.member.userId;
                if (view.person && !view.person->jobTitle.trimmed().isEmpty()) jobs_.insert(id, view.person->jobTitle);
                // The user counts as online without any presence entry.
                if (view.isMe || (view.presence && view.presence->isOnline)) online_.insert(id);
              }
              // Titles and presence change how the rows look, not who is offered, so a closed
              // picker needs no update.
              if (picker_) updatePicker();
            },
            true);
        lifetime_ += container_.listen(
            chatMembersProvider(chatId_),
            [this](const AsyncValue<QList<GroupMember>>& members) {
              const auto* list = members.valueOrNull();
              if (!list) return;
              memberIds_.clear();
              for (const GroupMember& member : *list) {
                memberIds_.append(member.userId);
                // One name listener per member, however often the member list arrives. The names
                // of people who left stay in names_, but memberIds_ decides who is offered.
                if (askedNames_.contains(member.userId)) continue;
                askedNames_.insert(member.userId);
                lifetime_ += container_.listen(
                    chatPersonProvider(member.userId),
                    [this, id = member.userId](const AsyncValue<std::optional<Person>>& person) {
                      const auto* value = person.valueOrNull();
                      if (!value || !*value) return;
                      names_.insert(id, (*value)->name);
                      // Names arrive one by one, and a member without a name is not offered, so
                      // each arrival may add a row.
                      updatePicker();
                    },
                    true);
              }
              updatePicker();
            },
            true);
      },
      true);

  // Click focus lets the view hold the keyboard focus without becoming a stop for the Tab key.
  setFocusPolicy(Qt::ClickFocus);
  // It holds the focus while a recording replaces the message box: named like the box.
  setAccessibleName(AppLocalizations::ofOrEnglish(this).conversation().composerHint());
  lifetime_ += container_.listen(
      voiceRecordingProvider, [this](const VoiceRecordingState& state) { onVoiceState(state); }, true);

  connect(document_, &QTextDocument::contentsChanged, this, [this] { onText(); });
  // Moving the cursor alone can enter or leave a mention, so the picker follows the cursor as well
  // as the text.
  connect(composer_->editor(), &QTextEdit::cursorPositionChanged, this, [this] { updatePicker(); });
  updateControls();
}

ChatComposerView::~ChatComposerView() {
  lifetime_.end();
  if (typing_) typing_->stop();
  // A recording of this chat does not outlive its composer; discarded once
  // the views are taken down.
  if (!recording_) return;
  std::weak_ptr<VoiceRecording> voice;
  try {
    voice = container_.read(voiceRecordingProvider.notifier());
  } catch (...) {
    // A container already taken apart stopped its recorder itself.
    return;
  }
  // The queued call runs later from the event loop, when this view is gone. It therefore captures
  // a weak pointer and a copy of the chat id, not the view.
  QMetaObject::invokeMethod(
      qApp,
      [voice, chatId = chatId_] {
        if (auto recording = voice.lock()) recording->discardIn(chatId);
      },
      Qt::QueuedConnection);
}

// byTap is true for the record button and false for press and hold. Editing refuses a recording;
// otherwise the notice, the sticker panel and the typing signal are ended before it starts.
void ChatComposerView::record(bool byTap) {
  if (editing()) return;
  container_.read(composerNoticeProvider(chatId_).notifier())->clear();
  if (stickers_) toggleStickers();
  stopTyping();
  lifetime_.run(startVoiceRecording(this, container_, chatId_, byTap), [] {});
}

// The view holds the focus during a recording, so it goes back to the text field once finishing is
// done; discardRecording() does the same.
void ChatComposerView::finishRecording() {
  lifetime_.run(finishVoiceRecording(this, container_), [this] { focusField(); });
}

void ChatComposerView::discardRecording() {
  auto voice = container_.read(voiceRecordingProvider.notifier());
  lifetime_.run(voice->discard(), [this](const VoiceFinishOutcome&) { focusField(); });
}

void ChatComposerView::onVoiceState(const VoiceRecordingState& state) {
  const auto* active = std::get_if<VoiceRecordingActive>(&state);
  // The recording state is shared between chats, so one that belongs to another chat counts here
  // as no recording.
  const bool mine = active && active->chatId == chatId_;
  // True for the first state of a recording only. Later states, such as a new elapsed time, update
  // the bar without taking the focus again.
  const bool started = mine && !recording_;
  recording_ = mine;
  // Kept for the end of a hold, where updateControls() has its handler choose between discarding
  // and sending.
  overDiscard_ = mine && active->overDiscard;
  if (!mine) {
    composer_->setRecording(std::nullopt);
    return;
  }
  TlComposerRecording bar;
  bar.elapsed = formatMediaDuration(active->elapsed);
  bar.statusLabel = AppLocalizations::ofOrEnglish(this).voice().recording();
  bar.discardLabel = AppLocalizations::ofOrEnglish(this).voice().discardRecording();
  bar.sendLabel = AppLocalizations::ofOrEnglish(this).voice().sendVoice();
  bar.onDiscard = [this] { discardRecording(); };
  bar.onSend = [this] { finishRecording(); };
  bar.overDiscard = active->overDiscard;
  composer_->setRecording(bar);
  // The recording's keys work from here on.
  if (started) setFocus(Qt::OtherFocusReason);
}

bool ChatComposerView::event(QEvent* event) {
  // During a recording Enter and Escape are the recording's, before the screen's shortcuts.
  if (event->type() == QEvent::ShortcutOverride && recording_) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Accepting a ShortcutOverride makes Qt deliver the key as a normal key press instead of
      // triggering a shortcut; keyPressEvent() then acts on it.
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

void ChatComposerView::keyPressEvent(QKeyEvent* event) {
  if (recording_) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      finishRecording();
      return;
    }
    if (event->key() == Qt::Key_Escape) {
      discardRecording();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void ChatComposerView::focusField() { composer_->editor()->setFocus(); }

bool ChatComposerView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window() && event->type() == QEvent::WindowDeactivate) stopTyping();
  // The window's event is merely observed: the base class decides the result, so the window still
  // handles its deactivation.
  return QWidget::eventFilter(watched, event);
}

void ChatComposerView::stopTyping() {
  if (typing_) typing_->stop();
}

bool ChatComposerView::isGroup() const { return chat_ && chat_->kind.is<GroupChatKind>(); }

bool ChatComposerView::editing() const { return std::holds_alternative<ComposerEditing>(mode_); }

MentionFieldValue ChatComposerView::fieldValue() const {
  const QTextCursor cursor = composer_->editor()->textCursor();
  return MentionFieldValue{document_->toPlainText(), cursor.selectionStart(), cursor.selectionEnd()};
}

// The flag covers the onText() call that the document's change sets off. typedText_ is then the
// new text, so the second call at the end does not count it as typing either.
void ChatComposerView::setFieldText(const QString& text) {
  settingText_ = true;
  document_->setPlainText(text);
  // What the program puts in the field is where the user's typing starts from,
  // also before the document's changes reach onText (a draft put back while the
  // view is built).
  typedText_ = document_->toPlainText();
  settingText_ = false;
  QTextCursor cursor = composer_->editor()->textCursor();
  cursor.movePosition(QTextCursor::End);
  composer_->editor()->setTextCursor(cursor);
  // Called again because the document's signal came before the cursor was moved, and the mention
  // under the cursor depends on its position.
  onText();
}

void ChatComposerView::onText() {
  const QString text = document_->toPlainText();
  if (!settingText_ && window() && !window()->property("talvio.composerFilter").toBool()) {
    window()->installEventFilter(this);
    window()->setProperty("talvio.composerFilter", true);
  }
  // A notice disappears as soon as there is text; emptying the field, as sending does, leaves it
  // alone.
  if (!text.isEmpty()) container_.read(composerNoticeProvider(chatId_).notifier())->clear();
  const auto query = activeMentionQuery(fieldValue());
  // A dismissal lasts while the cursor is in the same mention. If Escape was pressed for one
  // starting at 5 and the text changes with the cursor in one starting at 12, or in none, it is
  // forgotten.
  if (!query || query->start != dismissedQueryStart_) dismissedQueryStart_.reset();
  if (!query) pickerIndex_ = 0;
  // While editing, the field holds the text of an existing message. Saving it would overwrite the
  // draft, so neither the draft nor the typing signal is touched.
  if (!editing()) {
    container_.read(chatDraftsProvider.notifier())->save(chatId_, text);
    // Only the user's own edits are typing: a draft put back in the field is not,
    // nor a change of the document's look (fonts, a theme) that leaves the text as it is.
    if (!settingText_ && text != typedText_) {
      touched_ = true;
      typing_->textChanged(text.trimmed().isEmpty());
    }
    typedText_ = text;
  }
  updateControls();
  updatePicker();
}

void ChatComposerView::updateControls() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const ConversationTexts& words = texts.conversation();
  const QString text = document_->toPlainText();
  const int length = messageTextLength(text);
  const int left = textLimit - length;
  composer_->setSendLabel(editing() ? words.saveChanges() : words.send());
  // Neither a tap nor a hold can start a recording during an edit, in line with the check in
  // record().
  if (editing()) {
    composer_->setOnRecord(nullptr);
    composer_->setHold(std::nullopt);
  } else {
    composer_->setOnRecord([this] { record(true); });
    TlComposerHold hold;
    hold.onStart = [this] { record(false); };
    hold.onMove = [this](double dx) {
      // A drag counts as over discard from 120 to the left: -119 does not, -120 does. A NaN offset
      // counts as not over it.
      container_.read(voiceRecordingProvider.notifier())->setOverDiscard(!std::isnan(dx) && dx <= -120);
    };
    hold.onEnd = [this] {
      // The choice rests on the last state onVoiceState() received, not on the pointer's position
      // at release.
      if (recording_ && overDiscard_) {
        discardRecording();
      } else {
        finishRecording();
      }
    };
    hold.onCancel = [this] { discardRecording(); };
    composer_->setHold(hold);
  }
  // No stickers while editing: the panel hides (and comes back after the edit), the button goes.
  if (stickersOffered_ == editing()) {
    stickersOffered_ = !editing();
    composer_->setOnStickers(stickersOffered_ ? std::function<void()>([this] { toggleStickers(); })
                                              : std::function<void()>());
    if (stickers_) stickers_->setVisible(stickersOffered_);
    composer_->setStickersOpen(stickers_ && stickersOffered_);
  }
  // An empty handler means there is nothing to send; it is chosen anew after each text change.
  composer_->setOnSend(canSend(text) ? std::function<void()>([this] { send(); }) : std::function<void()>());
  // With 201 characters left there is no counter, from 200 down to 1 the number shows, and at 0 or
  // below the limit text. The last line's test is true exactly when left is 0 or less.
  if (left > 200) {
    composer_->setCounter(std::nullopt);
  } else if (left > 0) {
    composer_->setCounter(texts.composerCharactersLeft(left));
  } else {
    composer_->setCounter(texts.composerCharacterLimitReached());
  }
  composer_->setCounterAtLimit(length > textLimit - 1);
}

// Chats that are not groups have no mentions. Members whose name is not known yet are left out;
// previous carries the mentions an edited message already had and is empty for a new one.
std::set<QString> ChatComposerView::mentionsIn(const QString& text, const std::set<QString>& previous) const {
  if (!isGroup()) return {};
  MentionNames names;
  for (const QString& id : memberIds_) {
    const QString name = names_.value(id);
    if (!name.trimmed().isEmpty()) names.append({id, name});
  }
  return resolveMentions(text, pickedMentions_, me_, names, previous);
}

void ChatComposerView::send() {
  const QString text = document_->toPlainText();
  if (!canSend(text)) return;
  container_.read(composerNoticeProvider(chatId_).notifier())->clear();
  auto modes = container_.read(composerModeOfProvider(chatId_).notifier());
  auto thread = container_.read(chatThreadProvider(chatId_).notifier());
  if (const auto* edit = std::get_if<ComposerEditing>(&mode_)) {
    // Copied, and the mentions worked out, before the mode is cleared: clearing leads to
    // onModeChanged(), which replaces mode_, empties pickedMentions_ and puts the draft back in
    // the field.
    const Message message = edit->message;
    const QString before = message.content.ownText().value_or(QString()).trimmed();
    const std::set<QString> mentions = mentionsIn(text, message.mentions);
    modes->clear();
    // An edit that changes nothing but outer spaces ends without a request: " hello " equals
    // "hello" here.
    if (text.trimmed() == before) return;
    const QString failed = AppLocalizations::ofOrEnglish(this).conversation().editFailed();
    const QString offline = AppLocalizations::ofOrEnglish(this).conversation().noConnection();
    // The callback gets the messenger and the texts instead of the view. The QPointer turns null
    // if the messenger is destroyed before the result arrives.
    QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(this);
    lifetime_.run(thread->edit(message, text, mentions), [messenger, failed, offline](const Result<void>& result) {
      const Err* err = result.err();
      // Success and a revoked session show no message; a network failure gets the offline text and
      // the rest the general one.
      if (!err || !messenger || err->failure.is<AppFailureSessionRevoked>()) return;
      messenger->hideCurrentSnackBar();
      messenger->showSnackBar(SnackBar{err->failure.is<AppFailureNetwork>() ? offline : failed,
                                       std::chrono::milliseconds(4000), QString()});
    });
    return;
  }
  const std::set<QString> mentions = mentionsIn(text, {});
  if (const auto* reply = std::get_if<ComposerReplying>(&mode_)) {
    // Sent before the mode is cleared, because reply points into mode_.
    thread->sendText(text, mentions, reply->message);
    modes->clear();
  } else {
    thread->sendText(text, mentions, std::nullopt);
  }
  setFieldText(QString());
  // Emptied after the mentions were resolved, so that these picks do not carry over to the next
  // message.
  pickedMentions_.clear();
  stopTyping();
  container_.read(chatDraftsProvider.notifier())->save(chatId_, QString());
}

void ChatComposerView::onModeChanged(const ComposerMode& mode) {
  // The former mode is needed further down, to tell whether an edit is being left.
  const ComposerMode previous = mode_;
  mode_ = mode;
  pickedMentions_.clear();
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const ConversationTexts& words = texts.conversation();
  auto modes = [this] { return container_.read(composerModeOfProvider(chatId_).notifier()); };
  if (const auto* edit = std::get_if<ComposerEditing>(&mode)) {
    // Stashed on entering the first edit only. Going straight from editing one message to another
    // keeps the user's draft and not the first message's text.
    if (!stashedDraft_) stashedDraft_ = document_->toPlainText();
    stopTyping();
    // mode_ is already the edit at this point, so onText() does not save the message's text as the
    // draft.
    setFieldText(edit->message.content.ownText().value_or(QString()));
    auto* banner = new TlComposerBanner(
        tlIcon("pencil"), words.editMessage(), messagePreviewText(edit->message.content, texts),
        words.cancelEditing(), [modes] { modes()->clear(); }, QStringLiteral("chat.composer.cancelEdit"));
    banner->setObjectName(QStringLiteral("chat.composer.editBanner"));
    composer_->setBanner(banner);
  } else {
    if (std::holds_alternative<ComposerEditing>(previous)) {
      const QString restored = stashedDraft_.value_or(QString());
      stashedDraft_.reset();
      mode_ = mode;
      // mode_ is no longer an edit, so onText() also saves the restored text as the chat's draft
      // again.
      setFieldText(restored);
    }
    if (const auto* reply = std::get_if<ComposerReplying>(&mode)) {
      const Message& message = reply->message;
      QString name;
      if (me_ && message.senderId == *me_) {
        name = words.you();
      } else {
        // The person is read once and not listened to: a name that loads later does not change a
        // banner already shown.
        const auto person = container_.read(chatPersonProvider(message.senderId));
        const Person* known = person.valueOrNull() && *person.valueOrNull() ? &**person.valueOrNull() : nullptr;
        name = displayPersonName(senderNameIn(chat_ ? &*chat_ : nullptr, message.senderId, known), texts);
      }
      auto* banner = new TlComposerBanner(
          tlIcon("arrow-back-up"), texts.composerReplyTo(name), messagePreviewText(message.content, texts),
          words.cancelReply(), [modes] { modes()->clear(); }, QStringLiteral("chat.composer.cancelReply"),
          replyThumbnail(&container_, message.content));
      banner->setObjectName(QStringLiteral("chat.composer.replyBanner"));
      composer_->setBanner(banner);
    } else {
      composer_->setBanner(nullptr);
    }
  }
  // Starting or cancelling a reply leaves the text alone, so onText() does not run and the
  // controls have to be refreshed here.
  updateControls();
}

// Works out the candidates and rebuilds the picker from scratch, on text and cursor changes, arrow
// keys and new member data. There is none outside groups, without a mention at the cursor or after
// Escape.
void ChatComposerView::updatePicker() {
  QStringList next;
  const auto query = activeMentionQuery(fieldValue());
  if (isGroup() && query && query->start != dismissedQueryStart_) {
    const QString key = query->query.trimmed().toLower();
    for (const QString& id : memberIds_) {
      if (me_ && id == *me_) continue;
      const QString name = names_.value(id);
      if (name.trimmed().isEmpty()) continue;
      // The query matches anywhere in the name, whatever the case; an empty query keeps everybody
      // with a known name except the user.
      if (!key.isEmpty() && !name.toLower().contains(key)) continue;
      next.append(id);
    }
    // Stable, so members whose names compare as equal keep the order of the member list.
    std::stable_sort(next.begin(), next.end(), [this, &query](const QString& a, const QString& b) {
      return compareMentionMatches(names_.value(a), names_.value(b), query->query) < 0;
    });
  }
  candidates_ = next;
  if (picker_) {
    // Deleted later and not at once, since a click on one of its own rows leads here through
    // choose() and onText().
    picker_->deleteLater();
    picker_ = nullptr;
  }
  if (candidates_.isEmpty()) return;
  // A shorter list can leave the index past its end: index 4 with 2 candidates becomes 1.
  pickerIndex_ = std::clamp(pickerIndex_, 0, int(candidates_.size()) - 1);
  // A list as high as its rows, up to 260 px (grown with the text size) and 40 % of the
  // window; more rows scroll, and the highlighted one is kept in view.
  auto* picker = new QScrollArea;
  picker->setObjectName(QStringLiteral("mention.picker"));
  picker->setAccessibleName(AppLocalizations::ofOrEnglish(this).mentionPickerLabel(query->query));
  picker->setFrameShape(QFrame::NoFrame);
  picker->setWidgetResizable(true);
  picker->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  QWidget* highlighted = nullptr;
  for (int i = 0; i < candidates_.size(); ++i) {
    const QString id = candidates_[i];
    auto* option = new MentionOption(id, names_.value(id), jobs_.value(id), (me_ && id == *me_) || online_.contains(id),
                                     i == pickerIndex_, [this, id] { choose(id); });
    if (i == pickerIndex_) highlighted = option;
    rows->addWidget(option);
  }
  picker->setWidget(list);
  // Body text of 15 px or less gives 1.0. At 30 px the scale is 2.0 and the bound 520, which a
  // window 1000 px high lowers to 400.
  const double scale = std::max(1.0, QFontInfo(TalvioTypography::body().font()).pixelSize() / 15.0);
  const int windowHeight = window() ? window()->height() : 0;
  int bound = int(260 * scale);
  if (windowHeight > 0) bound = std::min(bound, int(windowHeight * 0.4));
  picker->setFixedHeight(std::min(list->sizeHint().height(), bound));
  // Position 0 puts the picker above the composer, and above the sticker panel when that is open.
  column_->insertWidget(0, picker);
  picker_ = picker;
  if (highlighted) picker->ensureWidgetVisible(highlighted, 0, 0);
}

// The mention is read afresh, because the cursor may have moved since the row was built; without a
// mention or an id nothing happens.
void ChatComposerView::choose(const QString& userId) {
  const auto query = activeMentionQuery(fieldValue());
  if (!query || userId.isEmpty()) return;
  // The text holds just the name, so the id is kept for resolveMentions() to know who was picked.
  pickedMentions_.insert(userId);
  pickerIndex_ = 0;
  const MentionFieldValue next = insertMention(fieldValue(), *query, names_.value(userId));
  settingText_ = true;
  document_->setPlainText(next.text);
  settingText_ = false;
  QTextCursor cursor = composer_->editor()->textCursor();
  cursor.setPosition(int(next.selectionEnd));
  composer_->editor()->setTextCursor(cursor);
  // The document's signal already ran onText() before the cursor was placed behind the name. This
  // second run judges the mention at the final position, and since typedText_ is up to date, a
  // pick does not count as typing.
  onText();
  focusField();
}

void ChatComposerView::toggleStickers() {
  if (stickers_) {
    // The panel's sticker callback ends in this branch, so the panel has to outlive the call.
    stickers_->deleteLater();
    stickers_ = nullptr;
    composer_->setStickersOpen(false);
    return;
  }
  ProviderContainer* container = &container_;
  auto* panel = new StickerPanel(
      container_, StickerPanelLayout::desktop,
      [this](const Sticker& sticker) {
        auto modes = container_.read(composerModeOfProvider(chatId_).notifier());
        // The replied-to message is copied out before the mode is cleared below, and goes with the
        // sticker. Without a reply the mode is left alone.
        std::optional<Message> replyTo;
        if (const auto* reply = std::get_if<ComposerReplying>(&mode_)) replyTo = reply->message;
        container_.read(recentStickersProvider.notifier())->send(chatId_, sticker, replyTo);
        if (replyTo) modes->clear();
        // One sticker per opening: the panel closes and typing goes on in the field.
        toggleStickers();
        focusField();
      },
      [container](const QString& location) { container->read(appRouterProvider)->go(location); });
  panel->setFixedHeight(320);
  stickers_ = panel;
  // Inserted at the composer's position, so the panel sits directly above it and below an open
  // mention picker.
  column_->insertWidget(column_->indexOf(composer_), panel);
  composer_->setStickersOpen(true);
}

}  // namespace talvio
