#pragma once

#include "core/theme/talvio_colors.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace talvio {

class TlTopBar;
class WidthClassWatcher;

// The frame of every settings page. Narrow windows: a top bar with the title,
// the description and the body items in a scrolling list, the footer pinned
// to the bottom. Two-pane windows: a heading and the description, then the
// body items and the footer in one scrolling column at most 672 px wide on
// `bg`. The caller's key (setObjectName) is the page's key. The page keeps
// the caller's widgets when the window crosses the two-pane width.
class SettingsPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int itemGap = 16;
  static constexpr int twoPaneMaxWidth = 672;
  static constexpr int twoPanePadding = 24;

  struct Params {
    QString title;
    std::optional<QString> description;
    int pagePadding = 16;
    // Narrow widths: `surface` behind the page, else `bg`.
    bool surfaceOnNarrow = false;
  };

  // Takes ownership of the body items and the footer.
  SettingsPage(Params params, std::vector<QWidget*> body, QWidget* footer = nullptr, QWidget* parent = nullptr);
  ~SettingsPage() override;

  // The narrow top bar's back button; the bar shows none without it.
  void setOnBack(std::function<void()> onBack);
  // Replaces the description (a page whose text depends on a value still loading).
  void setDescription(std::optional<QString> description);

  const Params& params() const { return params_; }
  bool isTwoPane() const;
  // The narrow top bar; null on two-pane widths.
  TlTopBar* topBar() const { return topBar_; }
  // The background role painted now.
  ColorRole background() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  void buildNarrow(QWidget* host);
  void buildTwoPane(QWidget* host);
  void park();

  Params params_;
  std::vector<QPointer<QWidget>> body_;
  QPointer<QWidget> footer_;
  std::function<void()> onBack_;
  WidthClassWatcher* watcher_ = nullptr;
  QWidget* frame_ = nullptr;
  TlTopBar* topBar_ = nullptr;
  std::optional<bool> builtTwoPane_;
};

// An explanatory note in 13 px `ink-muted`; `indented` moves it 4 px in at both sides.
class SettingsNote : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsNote(const QString& text, bool indented = false, QWidget* parent = nullptr);

  QString text() const;
  bool indented() const { return indented_; }

 private:
  bool indented_;
};

}  // namespace talvio
