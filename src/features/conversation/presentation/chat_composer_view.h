#pragma once

#include "core/utils/lifetime.h"
#include "features/chats/domain/chat.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/mentions.h"
#include "features/messages/application/typing_signal.h"
#include "features/voice/domain/voice_recording_state.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>

class QTextDocument;
class QVBoxLayout;

namespace talvio {

class ProviderContainer;
class TlComposer;

// The bottom bar of a conversation where the user writes: the chat's draft,
// writing, replying and editing, the length limit, the typing signal, and
// the mention picker in groups.
class ChatComposerView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int textLimit = 4096;

  ChatComposerView(ProviderContainer& container, QString chatId, QWidget* parent = nullptr);
  ~ChatComposerView() override;

  TlComposer* composer() const { return composer_; }
  // The sticker panel while it is open (hidden while editing).
  QWidget* stickerPanel() const { return stickers_; }
  QTextDocument* document() const { return document_; }
  void focusField();
  // The picker's candidates as shown now (user ids), empty without a picker.
  QStringList pickerCandidates() const { return candidates_; }
  // The mention picker while it shows.
  QWidget* picker() const { return picker_; }
  // Sends like the send button; nothing when the text cannot be sent.
  void send();
  // Starts a voice message as the record button's click (byTap) or hold does.
  void record(bool byTap);
  // True while a voice message of this chat is being recorded.
  bool recording() const { return recording_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Member {
    QString userId;
    QString name;
  };

  void onText();
  void onModeChanged(const ComposerMode& mode);
  void updateControls();
  void updatePicker();
  void choose(const QString& userId);
  std::set<QString> mentionsIn(const QString& text, const std::set<QString>& previous) const;
  MentionFieldValue fieldValue() const;
  void setFieldText(const QString& text);
  bool isGroup() const;
  bool editing() const;
  void stopTyping();
  // Shows or hides the sticker panel above the field; a picked sticker is sent at once.
  void toggleStickers();
  void onVoiceState(const VoiceRecordingState& state);
  void finishRecording();
  void discardRecording();

  ProviderContainer& container_;
  QString chatId_;
  QTextDocument* document_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  TlComposer* composer_ = nullptr;
  QPointer<QWidget> picker_;
  QPointer<QWidget> stickers_;
  // Whether the stickers button is offered (not while editing).
  bool stickersOffered_ = false;
  ComposerMode mode_ = ComposerWriting{};
  std::optional<QString> stashedDraft_;
  QSet<QString> pickedMentions_;
  std::optional<qsizetype> dismissedQueryStart_;
  int pickerIndex_ = 0;
  QStringList candidates_;
  QList<QString> memberIds_;
  QHash<QString, QString> names_;
  QHash<QString, QString> jobs_;
  QSet<QString> online_;
  QSet<QString> askedNames_;
  std::optional<QString> me_;
  std::optional<Chat> chat_;
  bool recording_ = false;
  bool overDiscard_ = false;
  bool touched_ = false;
  bool settingText_ = false;
  // The field's text as last seen, to tell an edit from another change of the document.
  QString typedText_;
  std::unique_ptr<TypingSignal> typing_;
  Lifetime lifetime_;
};

}  // namespace talvio
