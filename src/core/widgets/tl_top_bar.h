#pragma once

#include <QWidget>

#include <functional>
#include <vector>

namespace talvio {

class TlButton;

// The kit's 56 px top bar on `surface`: an optional back button ("Back",
// key "topBar.back"), a title (17 px, or 22 px for top-level pages), a
// spinner and pulsing dots while busy, and trailing actions. A large bar
// never shows the back button. Optional 1 px `border` line at its bottom.
class TlTopBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int barHeight = 56;

  struct Params {
    QString title;
    bool showBack = false;
    bool busy = false;
    bool large = false;
    bool divider = false;
  };

  // Takes ownership of the actions.
  explicit TlTopBar(Params params, std::vector<QWidget*> actions = {}, QWidget* parent = nullptr);

  // Where the back button goes: the page's router closes the current route
  // when it can go back. Without it the button does nothing.
  void setOnBack(std::function<void()> onBack) { onBack_ = std::move(onBack); }

  const Params& params() const { return params_; }
  TlButton* backButton() const { return back_; }
  QWidget* titleWidget() const { return title_; }

  QSize sizeHint() const override { return {360, barHeight}; }
  QSize minimumSizeHint() const override { return {0, barHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Params params_;
  std::function<void()> onBack_;
  TlButton* back_ = nullptr;
  QWidget* title_ = nullptr;
};

}  // namespace talvio
