#pragma once

#include "core/router/router_configuration.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QVariantAnimation;

namespace talvio {

// One navigator: a stack of pages of which the top one is shown. Pages keep
// their widgets while they stay in the stack (also while covered), so going
// back finds a page as it was left; a page that leaves the stack is destroyed.
class NavigatorView final : public QWidget {
  Q_OBJECT

 public:
  // Makes the widget of a page; the navigator owns it.
  using PageFactory = std::function<QWidget*(const PageSpec&)>;

  NavigatorView(const QString& navigatorKey, PageFactory factory, QWidget* parent = nullptr);
  ~NavigatorView() override;

  // Shows `pages`, bottom first: widgets of pages whose key stays are kept.
  void setPages(const std::vector<PageSpec>& pages);

  QWidget* topPage() const;
  QWidget* pageFor(const QString& key) const;
  int pageCount() const { return static_cast<int>(entries_.size()); }

  // The property holding a page widget's key.
  static constexpr const char* pageKeyProperty = "talvio.pageKey";
  // Marks the control that takes the keyboard focus when its page comes to
  // the top and the focus was lost (the chat list); without one, the page's
  // first stop of the Tab order takes it.
  static void markInitialFocus(QWidget* control);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QString key;
    QPointer<QWidget> widget;
    PageKind kind = PageKind::plain;
  };

  // Slides `moving` in over `beneath` (entering) or out of the way (leaving).
  void slide(QWidget* moving, QWidget* beneath, bool entering);
  void finishTransition();
  void layoutPages();
  static void discard(QWidget* page);
  // Gives a page that came to the top the focus the old page took with it;
  // a marked control that is still being built gets it once it shows, unless
  // the user has moved the focus meanwhile. A newer settling ends an older one.
  void settleFocus(int attempt = 0, quint64 run = 0);
  // Moves the focus on the user's behalf, which is not a move of the user's.
  void placeFocus(QWidget* control);
  void watchForUserFocus(bool on);

  PageFactory factory_;
  std::vector<Entry> entries_;
  QPointer<QVariantAnimation> transition_;
  QPointer<QWidget> leaving_;
  // Where settleFocus put the focus while the marked control was not there yet.
  QPointer<QWidget> settled_;
  // The settling whose retries may still move the focus; 0 after the user moved it.
  quint64 settling_ = 0;
  quint64 runs_ = 0;
  bool placing_ = false;
  bool watching_ = false;
};

}  // namespace talvio
