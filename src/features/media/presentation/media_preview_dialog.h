#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/tl_framed_dialog.h"
#include "features/media/application/media_preview_selection.h"
#include "features/media/domain/local_file.h"

#include <QPlainTextEdit>

#include <memory>
#include <optional>

namespace talvio {

class TlButton;
class TlText;

// What a confirmed preview sends: the files in order and the caption as typed.
struct MediaPreviewSend {
  QList<LocalFile> files;
  QString caption;
};

// The caption field of the previews: at most 4096 code points, Enter sends
// on the desktop (Shift+Enter makes a line; an input method's composition is
// left alone).
class PreviewCaptionEdit final : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit PreviewCaptionEdit(QWidget* parent = nullptr);
  void setSend(std::function<void()> send) { send_ = std::move(send); }
  bool isComposing() const { return composing_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  std::function<void()> send_;
  bool composing_ = false;
};

// A picture of a file on disk decoded no larger than asked, on a worker thread.
class PreviewPicture final : public QWidget {
  Q_OBJECT
 public:
  PreviewPicture(LocalFile file, int decodeSide, bool cover, QWidget* parent = nullptr);
  ~PreviewPicture() override;
  bool hasPicture() const { return !picture_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  bool cover_;
  Lifetime lifetime_;
};

// The media preview of wide windows: the photos and videos as tiles to remove
// or add to, one caption, Cancel and Send. Escape cancels; a click outside
// does not.
class MediaPreviewDialog final : public TlFramedDialog {
  Q_OBJECT
 public:
  MediaPreviewDialog(ProviderContainer& container, QString chatId, QList<LocalFile> files,
                     std::shared_ptr<std::optional<MediaPreviewSend>> outcome, QWidget* parent = nullptr);
  ~MediaPreviewDialog() override;

  MediaPreviewSelection* selection() const { return selection_; }
  PreviewCaptionEdit* caption() const { return caption_; }
  TlButton* sendButton() const { return send_; }
  bool canSend() const;
  void send();
  void cancel();
  void addMore();

  bool dismissible() const override { return false; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  QString chatName() const;

  ProviderContainer& container_;
  QString chatId_;
  std::shared_ptr<std::optional<MediaPreviewSend>> outcome_;
  MediaPreviewSelection* selection_ = nullptr;
  QWidget* tiles_ = nullptr;
  TlText* note_ = nullptr;
  TlText* counter_ = nullptr;
  TlText* footnote_ = nullptr;
  PreviewCaptionEdit* caption_ = nullptr;
  TlButton* send_ = nullptr;
  bool picking_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
