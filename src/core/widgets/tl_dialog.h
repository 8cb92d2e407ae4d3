#pragma once

#include "core/widgets/tl_modal_route.h"

#include <vector>

namespace talvio {

class TlScrollView;
class TlText;
class TlWrap;

// The small alert card behind yes/no questions: title, body and a footer of
// buttons aligned to the end. In a short window the texts scroll and the
// buttons take at most half of the height. Announced as an alert dialog
// named by its title.
class TlDialog : public TlRouteContent {
  Q_OBJECT

 public:
  static constexpr int maxWidth = 400;

  // Takes ownership of the actions.
  TlDialog(QString title, QString body, std::vector<QWidget*> actions, QWidget* parent = nullptr);

  // A vertical scroll view around `child`, clipping hard: what the dialog and
  // the mute dialog use for parts that may have to scroll.
  static TlScrollView* scrolling(QWidget* child);

  // The outer margin: 24 in two-pane windows, else 16.
  static int outerMargin(const QSize& window);

  QRect placeIn(const QSize& window) const override;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

  TlScrollView* textsView() const { return texts_; }
  TlScrollView* actionsView() const { return actions_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int textsHeight(int innerWidth) const;
  int actionsHeight(int innerWidth) const;

  TlText* title_ = nullptr;
  TlText* body_ = nullptr;
  TlWrap* wrap_ = nullptr;
  TlScrollView* texts_ = nullptr;
  TlScrollView* actions_ = nullptr;
};

}  // namespace talvio
