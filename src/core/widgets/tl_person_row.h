#pragma once

#include "core/theme/text_block.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_text_range.h"

#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace talvio {

class FocusRing;
class TlAvatar;
class TlCheckMark;

// Row height and avatar size of a person row, roomiest first.
enum class TlPersonRowDensity { regular, dense, compact };

// The values a person row is built from; the caller owns them all.
struct TlPersonRowConfig {
  QString name{};
  // Second line; an empty text counts as absent.
  QString subtitle{};
  // The name the initials come from; the display name when absent.
  std::optional<QString> avatarName{};
  bool online = false;
  std::vector<TlTextRange> nameHighlights{};
  std::vector<TlTextRange> subtitleHighlights{};
  // Shown after the texts; the row takes ownership.
  QWidget* trailing = nullptr;
  QString semanticsExtra{};
  // Given: a selection row showing a check mark in this state.
  std::optional<bool> selected{};
  bool enabled = true;
  std::function<void()> onTap{};
  std::function<void()> onLongPress{};
  std::function<void(QPoint)> onSecondaryTap{};
  TlPersonRowDensity density = TlPersonRowDensity::regular;
  // The row surface; `surface` when absent.
  std::optional<QColor> background{};
};

// One person in a people list: avatar, name and optional second line with
// search matches highlighted, an optional trailing control and, in selection
// lists, a check mark. One node for assistive technology labelled by describe().
class TlPersonRow : public KitWidget {
  Q_OBJECT

 public:
  explicit TlPersonRow(TlPersonRowConfig config, QWidget* parent = nullptr);

  // The spoken label: name, "Online", subtitle and extra words joined by ", ".
  static QString describe(const AppLocalizations& texts, const QString& name, bool online, const QString& subtitle,
                          const QString& extra);
  // `text` cut into plain and highlighted runs: ranges are walked in order and
  // clamped so that text is never repeated or reordered.
  static std::vector<TextSpan> highlightSpans(const QString& text, const std::vector<TlTextRange>& ranges,
                                              const TextStyle& highlighted);
  static int minimumHeight(TlPersonRowDensity density);

  const TlPersonRowConfig& config() const { return config_; }
  bool tappable() const { return config_.enabled && bool(config_.onTap); }
  TlAvatar* avatar() const { return avatar_; }
  TlCheckMark* checkMark() const { return checkMark_; }
  FocusRing* focusRing() const { return ring_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

  QAccessible::Role accessibleRole() const override;
  QString accessibleLabel() const override;
  QAccessible::State accessibleState() const override;
  bool accessiblePress() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Texts {
    TextBlock name;
    std::optional<TextBlock> subtitle;
    double height = 0;
  };
  Texts layoutTexts(double width) const;
  double textsWidth(int rowWidth) const;
  void placeChildren();

  TlPersonRowConfig config_;
  TlAvatar* avatar_;
  TlCheckMark* checkMark_ = nullptr;
  FocusRing* ring_;
  QTimer longPress_;
  bool hovered_ = false;
  bool pressed_ = false;
  bool longPressed_ = false;
};

}  // namespace talvio
