#pragma once

#include "core/domain/text_field_value.h"
#include "core/widgets/key_event_result.h"
#include "core/widgets/kit_container.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QTextDocument;
class QTextEdit;
class QVBoxLayout;

namespace talvio {

class FocusRing;
class TlComposerBanner;

// A voice message being recorded: the time shown (already formatted), the
// texts, the discard and send actions, and whether the current hold has been
// dragged far enough to discard on release.
struct TlComposerRecording {
  QString elapsed;
  QString statusLabel;
  QString discardLabel;
  QString sendLabel;
  std::function<void()> onDiscard;
  std::function<void()> onSend;
  bool overDiscard = false;
};

// The callbacks of a hold on the record button. onMove gets the horizontal
// offset in logical pixels since the hold began, negative toward the start
// edge of the text direction.
struct TlComposerHold {
  std::function<void()> onStart;
  std::function<void(double)> onMove;
  std::function<void()> onEnd;
  std::function<void()> onCancel;
};

// What the round button at the end of the composer does.
enum class TrailingMode { record, send, sendVoice };

// The bar at the bottom of a conversation: an optional warning notice and
// reply or edit banner, the message field (or, while recording, the recording
// bar) with its sticker and attach buttons, the round trailing button (send,
// record or send the voice message) and a footer with a hint and a length
// counter. It keeps no state of its own: the caller owns the text (the
// controller document), the focus, every value and callback, and sets them
// again when they change. Key handling: every key event of the field goes to
// onKey first; then, with sendOnEnter, Enter and numpad Enter without Shift
// send (or do nothing when nothing can be sent) unless an input method is
// composing. Key: setKey("chat.composer").
class TlComposer : public KitContainer {
  Q_OBJECT

 public:
  // Given every key event of the field first (presses, repeats and releases),
  // with whether an input method is composing; handled stops it there.
  using KeyHook = std::function<KeyEventResult(const QKeyEvent& event, bool composing)>;

  class Editor;
  class Field;
  class FieldButton;
  class TrailingButton;
  class RecordingBar;
  class RecordingDot;
  class Notice;
  class Footer;

  // `controller` holds the message text; it stays the caller's.
  explicit TlComposer(QTextDocument* controller, QWidget* parent = nullptr);
  ~TlComposer() override;

  void setHintText(const QString& hint);
  void setSendLabel(const QString& label);
  // Present only while the text can be sent.
  void setOnSend(std::function<void()> onSend);
  // Takes ownership; nullptr removes the banner.
  void setBanner(TlComposerBanner* banner);
  void setNotice(std::optional<QString> notice);
  void setSendOnEnter(bool sendOnEnter);
  void setFooterHint(std::optional<QString> hint);
  void setCounter(std::optional<QString> counter);
  void setCounterAtLimit(bool atLimit);
  void setInputFormatters(std::vector<std::shared_ptr<const TextInputFormatter>> formatters);
  void setFieldKey(const QString& key);
  void setSendKey(const QString& key);
  void setStickersLabel(const QString& label);
  void setAttachLabel(const QString& label);
  void setRecordLabel(const QString& label);
  void setStickersOpen(bool open);
  // Absent hides the sticker button.
  void setOnStickers(std::function<void()> onStickers);
  // Absent hides the attach button; called with the button's rectangle in window coordinates.
  void setOnAttach(std::function<void(QRect)> onAttach);
  void setOnRecord(std::function<void()> onRecord);
  void setHold(std::optional<TlComposerHold> hold);
  void setRecording(std::optional<TlComposerRecording> recording);
  void setOnKey(KeyHook onKey);

  // The text field; it takes the focus the caller gives the composer.
  QTextEdit* editor() const;
  QTextDocument* controller() const { return controller_; }
  FocusRing* fieldRing() const;
  TrailingButton* trailingButton() const { return trailing_; }
  TrailingMode trailingMode() const;
  bool isRecording() const { return recording_.has_value(); }
  // True while an input method composes text in the field.
  bool composing() const;
  TlComposerBanner* banner() const { return banner_; }

  bool sendOnEnter() const { return sendOnEnter_; }
  const std::function<void()>& onSend() const { return onSend_; }
  const std::function<void()>& onStickers() const { return onStickers_; }
  const std::optional<TlComposerHold>& hold() const { return hold_; }
  const std::optional<TlComposerRecording>& recording() const { return recording_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The Enter rule; true when the event is taken.
  bool handleKey(QKeyEvent* event);
  void rebuild();

  QTextDocument* controller_;
  std::function<void()> onSend_;
  bool sendOnEnter_ = false;
  std::optional<QString> footerHint_;
  std::optional<QString> counter_;
  bool counterAtLimit_ = false;
  QString sendKey_ = QStringLiteral("chat.composer.send");
  QString sendLabel_;
  QString recordLabel_;
  std::function<void()> onRecord_;
  std::function<void()> onStickers_;
  std::function<void(QRect)> onAttach_;
  bool stickersOpen_ = false;
  std::optional<TlComposerHold> hold_;
  std::optional<TlComposerRecording> recording_;
  KeyHook onKey_;

  QVBoxLayout* column_ = nullptr;
  Notice* notice_ = nullptr;
  TlComposerBanner* banner_ = nullptr;
  QWidget* row_ = nullptr;
  Field* field_ = nullptr;
  RecordingBar* recordingBar_ = nullptr;
  TrailingButton* trailing_ = nullptr;
  Footer* footer_ = nullptr;
};

}  // namespace talvio
