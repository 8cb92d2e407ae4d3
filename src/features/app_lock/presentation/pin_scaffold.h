#pragma once

#include <QWidget>

#include <optional>

class QSpacerItem;

namespace talvio {

class PinPad;
class TalvioLogo;
class TlButton;
class TlScrollView;
class TlText;

// The frame of the PIN screens on `surface`: the logo, the title, one message
// line (the message when there is one, else the subtitle), the pad and an
// optional footer at the bottom, scrolling when the window is too short. An
// optional back button sits over the top start corner. The caller's key is
// the frame's key.
class PinScaffold final : public QWidget {
  Q_OBJECT

 public:
  // Below this height the paddings shrink.
  static constexpr int shortHeight = 700;

  // Takes ownership of the pad, the footer and the back button.
  PinScaffold(PinPad* pad, QWidget* footer = nullptr, TlButton* back = nullptr, QWidget* parent = nullptr);

  void setTexts(const QString& title, const QString& subtitle, const std::optional<QString>& message,
                bool messageIsError);

  PinPad* pad() const { return pad_; }
  TlText* title() const { return title_; }
  TlText* messageLine() const { return message_; }
  TlButton* back() const { return back_; }
  TlScrollView* scroll() const { return scroll_; }
  bool isShort() const { return height() < shortHeight; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class LogoBand;
  void applyPaddings();

  PinPad* pad_;
  TlButton* back_;
  TlScrollView* scroll_ = nullptr;
  QWidget* page_ = nullptr;
  TalvioLogo* logo_ = nullptr;
  TlText* title_ = nullptr;
  TlText* message_ = nullptr;
  QSpacerItem* padGap_ = nullptr;
  bool short_ = false;
};

}  // namespace talvio
