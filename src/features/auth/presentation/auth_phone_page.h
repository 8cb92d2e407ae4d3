#pragma once

#include <QMargins>
#include <QWidget>

#include <vector>

namespace talvio {

// The narrow-window frame of the gate screens: a vertical scroll region whose
// page is at least as tall as the view, the children in one column with
// `padding` around them. A null child is a flexible space, which pushes what
// follows it to the bottom while the content is shorter than the view.
class AuthPhonePage : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of the children.
  AuthPhonePage(const std::vector<QWidget*>& children, QMargins padding, QWidget* parent = nullptr);

  // An empty child `height` px tall: a fixed gap between two others.
  static QWidget* gap(int height);
};

}  // namespace talvio
