/*
 * Shows a voice message as a button, a waveform and a time, and connects them to the shared
 * playback. A listener narrows the playback state to what concerns one message, and
 * VoiceMessageBody::show hands the result to the three child widgets. In the other direction, a
 * press or a drag calls back into the body, which asks the playback notifier to toggle or seek;
 * the widgets then change when the state does. Failures of those requests go to a messenger note.
 * The same toggle is also offered as a plain action for assistive technology, without needing the
 * body widget.
 */
#include "features/voice/presentation/voice_message_body.h"

#include "core/di/di.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_spinner.h"
#include "core/widgets/tl_text.h"
#include "features/messages/presentation/message_notes.h"
#include "features/voice/application/voice_playback.h"
#include "features/voice/domain/waveform_bars.h"
#include "shared/l10n/message_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/voice_texts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace talvio {

namespace {

// Zero stands for a message without voice content, so callers need no null check of their own.
std::chrono::microseconds storedVoiceLength(const Message& message) {
  const auto* voice = message.content.as<VoiceContent>();
  return voice ? voice->duration : std::chrono::microseconds(0);
}

}  // namespace

// Only the current message takes over the flags and the position; for another message they keep
// their defaults, so its result does not change while something else plays.
VoiceProgress voiceProgressOf(const VoicePlaybackState& state, const Message& message) {
  VoiceProgress progress;
  progress.current = state.isCurrent(message);
  if (progress.current) {
    progress.playing = state.playing;
    progress.loading = state.loading;
    progress.position = state.position;
  }
  // The player's length wins once it is at least one microsecond; until then the stored one is
  // used, so the length does not drop to zero while the player has none to report.
  progress.duration =
      progress.current && state.duration >= std::chrono::microseconds(1) ? state.duration : storedVoiceLength(message);
  return progress;
}

bool WaveformLook::operator==(const WaveformLook& other) const {
  if (progress != other.progress || barCount != other.barCount || played != other.played || rest != other.rest ||
      rightToLeft != other.rightToLeft) {
    return false;
  }
  // Copies of a QList share one buffer until one is modified, so the same pointer and size settle
  // the question without reading the values.
  if (levels.constData() == other.levels.constData() && levels.size() == other.levels.size()) return true;
  // Must come before the loop, which indexes both lists by the size of this one.
  if (levels.size() != other.levels.size()) return false;
  for (qsizetype i = 0; i < levels.size(); ++i) {
    // A NaN never equals anything, itself included.
    if (!(levels[i] == other.levels[i])) return false;
  }
  return true;
}

void paintWaveform(QPainter& painter, const QRectF& box, const WaveformLook& look) {
  // The width decides the final count, so a narrow box gets fewer bars that still cover the whole
  // message: 45 px fits 48 / 6 = 8 of 15.
  const int count = waveformBarsFitting(look.barCount, box.width());
  const QList<double> values = resampleWaveform(look.levels, count);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < count; ++i) {
    const double raw = values[i];
    // A NaN would pass through clamp unchanged and spoil the bar's geometry, so it is drawn as
    // silence. It can arrive when the list has exactly `count` levels, as resampling then returns
    // it untouched.
    const double value = std::isnan(raw) ? 0.0 : std::clamp(raw, 0.0, 1.0);
    // Only the position is mirrored, while `i` stays in playing order: with 15 bars read from
    // right to left, the first one is drawn in slot 14.
    const int slot = look.rightToLeft ? count - 1 - i : i;
    const double height = value * 20 + 4;
    const QRectF bar(box.left() + slot * kWaveformBarPitch, box.center().y() - height / 2, kWaveformBarWidth, height);
    // A bar counts as played once progress reaches its middle: with 15 bars at 0.5, bar 7 gives
    // 7.5 / 15 = 0.5 and is the eighth played one. At 0 none is.
    const bool played = (i + 0.5) / count <= look.progress;
    painter.setBrush(played ? look.played : look.rest);
    painter.drawRoundedRect(bar, 1.5, 1.5);
  }
}

VoicePlayButton::VoicePlayButton(bool outgoing, std::function<void()> onPress, QWidget* parent)
    : KitWidget(parent), outgoing_(outgoing), onPress_(std::move(onPress)) {
  setFixedSize(44, 44);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // The button is the spinner's parent and so deletes it. An 18 px spinner in a 44 px button
  // starts at (44 - 18) / 2 = 13 px.
  spinner_ = new TlSpinner(18, this);
  spinner_->move((44 - 18) / 2, (44 - 18) / 2);
  spinner_->hide();
}

void VoicePlayButton::setProgress(bool playing, bool loading) {
  if (playing == playing_ && loading == loading_) return;
  // Taken before the fields are overwritten. The accessible label depends on `playing_` alone, so
  // a change of loading repaints without announcing anything.
  const bool labelChanged = playing != playing_;
  playing_ = playing;
  loading_ = loading;
  spinner_->setVisible(loading_);
  if (labelChanged) notifyAccessibleChange();
  update();
}

QString VoicePlayButton::accessibleLabel() const {
  return playing_ ? AppLocalizations::ofOrEnglish(this).voice().pause()
                  : AppLocalizations::ofOrEnglish(this).voice().play();
}

// Reports the press as handled even when no callback was given.
bool VoicePlayButton::accessiblePress() {
  if (onPress_) onPress_();
  return true;
}

void VoicePlayButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = colors();
  const QColor fill = outgoing_ ? c.onBubbleOut : c.brand600;
  const QColor glyph = outgoing_ ? c.bubbleOut : c.onBrand;
  // Set on each paint, so the spinner follows the same current colours as the circle beneath it.
  spinner_->setArcColor(glyph);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawEllipse(rect());
  if (hasFocus()) {
    painter.setPen(QPen(c.focus, 2));
    painter.setBrush(Qt::NoBrush);
    // A 2 px pen is centred on its path, so the ring is drawn 1 px inside; on the edge itself its
    // outer half would be cut off.
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  // While loading, the spinner child takes the place of the icon.
  if (loading_) return;
  TalvioIcons::paint(painter, rect(), playing_ ? tlIcon("player-pause") : tlIcon("player-play"), glyph);
}

void VoicePlayButton::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

// The press is the button's: the bubble around it never sees it as the start of a long press.
void VoicePlayButton::mousePressEvent(QMouseEvent* event) { event->accept(); }

void VoicePlayButton::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the button cancels the press, as the action belongs to the release and not
  // to the press.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPress_) onPress_();
}

void VoicePlayButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (onPress_) onPress_();
    // Returning here keeps the handled keys from the base class; the others still reach it.
    return;
  }
  KitWidget::keyPressEvent(event);
}

VoiceWaveform::VoiceWaveform(bool outgoing, std::function<void(double)> onSeek, QWidget* parent)
    : KitWidget(parent), outgoing_(outgoing), onSeek_(std::move(onSeek)) {
  setExcludedFromAccessibility(true);
  setFixedHeight(28);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
}

void VoiceWaveform::setLook(QList<double> levels, int barCount, double progress) {
  // Starts from the current look, so the colours and direction set by the last paint are equal on
  // both sides and only the three arguments can make a difference.
  WaveformLook next = look_;
  next.levels = std::move(levels);
  // At least one bar keeps sizeHint positive: 1 * 6 - 3 = 3 px.
  next.barCount = std::max(1, barCount);
  next.progress = progress;
  if (next == look_) return;
  // Compared before `look_` is overwritten. The size hint is derived from the bar count, so the
  // layout must be told when it changes: 15 bars ask for 87 px, 20 for 117.
  const bool resized = next.barCount != look_.barCount;
  look_ = std::move(next);
  if (resized) updateGeometry();
  update();
}

void VoiceWaveform::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = colors();
  // Colours and direction are filled in while painting, so a change of theme or layout direction
  // shows at the next paint without another setLook.
  look_.played = outgoing_ ? c.onBubbleOut : c.brand600;
  QColor rest = outgoing_ ? c.onBubbleOut : c.inkMuted;
  if (outgoing_) rest.setAlphaF(0.55);
  look_.rest = rest;
  look_.rightToLeft = layoutDirection() == Qt::RightToLeft;
  paintWaveform(painter, rect(), look_);
}

// Turns a horizontal position into a fraction of the message. Positions beyond the edges clamp to
// 0 or 1, and right-to-left layouts are mirrored: x = 25 of 100 px gives 0.25, or 0.75 when
// mirrored.
void VoiceWaveform::seekAt(double x) {
  if (width() <= 0 || !onSeek_) return;
  double fraction = std::clamp(x / width(), 0.0, 1.0);
  if (layoutDirection() == Qt::RightToLeft) fraction = 1.0 - fraction;
  onSeek_(fraction);
}

void VoiceWaveform::mousePressEvent(QMouseEvent* event) {
  // The press only arms the drag; seeking happens on moves and on the release, so a plain click
  // seeks once. The event is accepted for other buttons too, which keeps the press from the
  // widgets around it.
  if (event->button() == Qt::LeftButton) dragging_ = true;
  event->accept();
}

void VoiceWaveform::mouseMoveEvent(QMouseEvent* event) {
  // Qt keeps sending moves to the pressed widget even outside its bounds, and seekAt clamps those
  // positions.
  if (dragging_) seekAt(event->position().x());
}

void VoiceWaveform::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  // Cleared before the callback runs, so the drag is over whatever the seek leads to.
  dragging_ = false;
  seekAt(event->position().x());
}

// Messenger and text are fetched at once and `context` is not kept, so the returned function may
// outlive that widget. It does nothing once the messenger has gone.
std::function<void(const AppFailure&)> voiceFailureNote(QWidget* context) {
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(context);
  const QString notPlayed = AppLocalizations::ofOrEnglish(context).voice().notPlayed();
  return [messenger, notPlayed](const AppFailure& failure) {
    if (messenger) showMessageFailure(messenger, failure, notPlayed);
  };
}

VoiceMessageBody::VoiceMessageBody(ProviderContainer& container, Message message, bool outgoing, QWidget* parent)
    : QWidget(parent), container_(container), message_(std::move(message)) {
  const auto* voice = message_.content.as<VoiceContent>();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(12);
  // Without voice content the body takes no space, the three child pointers stay null and no
  // listener is added. `show` relies on this, as it uses the content and the children unchecked.
  if (!voice) {
    setFixedSize(0, 0);
    return;
  }
  // The callbacks capture `this`, which holds because the layout makes the button and the waveform
  // children of this body, and they go with it.
  button_ = new VoicePlayButton(outgoing, [this] { toggle(); });
  button_->setKey(QStringLiteral("voice.play.") + message_.clientId);
  waveform_ = new VoiceWaveform(outgoing, [this](double fraction) { seek(fraction); });
  waveform_->setKey(QStringLiteral("voice.waveform.") + message_.clientId);
  time_ = new TlText(QString(), TalvioTypography::caption(), outgoing ? ColorRole::onBubbleOut : ColorRole::inkMuted);
  time_->setObjectName(QStringLiteral("voice.time.") + message_.clientId);
  row->addWidget(button_);
  // Only the waveform stretches, so spare width goes to the bars and not to the button or the
  // time.
  row->addWidget(waveform_, 1);
  row->addWidget(time_);
  // The selector carries its own copy of the message, while the listener captures `this`.
  // `lifetime_` keeps the subscription and is the last member, so it is destroyed before the
  // members the listener uses.
  lifetime_ += container_.listen(
      voicePlaybackProvider.select(
          [message = message_](const VoicePlaybackState& state) { return voiceProgressOf(state, message); }),
      [this](const VoiceProgress& progress) { show(progress); }, true);
}

void VoiceMessageBody::show(const VoiceProgress& progress) {
  const auto* voice = message_.content.as<VoiceContent>();
  // The stored length is preferred, and the one in `progress` only fills in when none was stored.
  std::chrono::microseconds shown =
      voice->duration < std::chrono::microseconds(1) ? progress.duration : voice->duration;
  // At position zero the full length stays visible; the elapsed time replaces it once playback has
  // moved on.
  if (progress.current && progress.position > std::chrono::microseconds(0)) shown = progress.position;
  time_->setText(formatMediaDuration(shown));
  const auto d = std::chrono::duration_cast<std::chrono::milliseconds>(progress.duration).count();
  const auto p = std::chrono::duration_cast<std::chrono::milliseconds>(progress.position).count();
  // The test for `d > 0` avoids a division by zero, also for lengths under one millisecond, which
  // truncate to 0. At 3 s of 12 s the fraction is 3000 / 12000 = 0.25.
  const double fraction = progress.current && d > 0 ? std::clamp(double(p) / double(d), 0.0, 1.0) : 0.0;
  // The bar count follows the stored length and not the player's, so the waveform keeps its width
  // when playback starts: 64 s gives 64 / 8 + 12 = 20 bars.
  waveform_->setLook(voice->waveform, voiceBarCount(voice->duration), fraction);
  button_->setProgress(progress.playing, progress.loading);
}

// Empty for a message without voice content, where no time label was created.
QString VoiceMessageBody::timeText() const { return time_ ? time_->text() : QString(); }

void VoiceMessageBody::toggle() {
  auto note = voiceFailureNote(this);
  auto playback = container_.read(voicePlaybackProvider.notifier());
  // This second way of reporting has no failure to pass on, so it shows the unknown one; a failure
  // in the result below is shown with its own details.
  auto later = [note] { note(AppFailure::unknown()); };
  lifetime_.run(playback->toggle(message_, later), [note](const Result<void>& result) {
    if (const Err* err = result.err()) note(err->failure);
  });
}

// `fraction` comes from VoiceWaveform::seekAt, so it already lies in 0..1 and counts from the
// start of the message in both layout directions.
void VoiceMessageBody::seek(double fraction) {
  auto note = voiceFailureNote(this);
  auto playback = container_.read(voicePlaybackProvider.notifier());
  auto later = [note] { note(AppFailure::unknown()); };
  lifetime_.run(playback->seek(message_, fraction, later), [note](const Result<void>& result) {
    if (const Err* err = result.err()) note(err->failure);
  });
}

namespace {

// Named and with every argument a value of its own: the failure callback
// lives in the frame, never in a temporary of the awaited expression.
QCoro::Task<> toggleVoiceFrom(std::shared_ptr<VoicePlayback> playback, Message message,
                              std::function<void(const AppFailure&)> note) {
  std::function<void()> later = [note] { note(AppFailure::unknown()); };
  auto toggling = playback->toggle(std::move(message), std::move(later));
  const Result<void> result = co_await std::move(toggling);
  if (const Err* err = result.err()) note(err->failure);
}

}  // namespace

// The returned functions keep a plain pointer to the container, which must outlive them, but a
// guarded one to the widget and a copy of the message.
VoiceSemanticsAction voiceSemanticsAction(QWidget* context, ProviderContainer& container, const Message& message) {
  ProviderContainer* c = &container;
  const QPointer<QWidget> where(context);
  VoiceSemanticsAction action;
  // The state is read at each call, so the same function answers with the right word after
  // playback has started or stopped.
  action.label = [c, where, message] {
    const bool playing = voiceProgressOf(c->read(voicePlaybackProvider), message).playing;
    const VoiceTexts& words = AppLocalizations::ofOrEnglish(where).voice();
    return playing ? words.pause() : words.play();
  };
  action.run = [c, where, message] {
    // The messenger is looked up now: the row may have moved since it was built.
    auto note = voiceFailureNote(where);
    auto playback = c->read(voicePlaybackProvider.notifier());
    // The coroutine receives its own copies of the playback pointer, the message and the note, so
    // it depends on neither this lambda nor the row.
    spawn(toggleVoiceFrom(playback, message, note));
  };
  return action;
}

}  // namespace talvio
