#pragma once

#include "core/widgets/kit_container.h"
#include "core/widgets/tl_tap_target.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <vector>

class QMenu;

namespace talvio {

// A row whose value is picked from a drop-down menu: the title at the start
// and a select field showing the current option's label. Options are values
// compared with ==; labelFor and optionKey name and key each one. Without
// onChanged the field is faded and takes no taps. The field is one button
// node labelled with the title, with the current label as its value.
class TlSelectRow : public KitContainer {
  Q_OBJECT

 public:
  struct Params {
    QString title;
    QVariant value;
    std::vector<QVariant> options;
    std::function<QString(const QVariant&)> labelFor;
    std::function<void(const QVariant&)> onChanged;
    QString fieldKey;
    std::function<QString(const QVariant&)> optionKey;
  };

  explicit TlSelectRow(Params params, QWidget* parent = nullptr);

  TlTapTarget* field() const { return field_; }
  // The open menu, or nullptr.
  QMenu* menu() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Field;
  void toggleMenu();

  Params params_;
  TlTapTarget* field_ = nullptr;
  QPointer<QMenu> menu_;
};

}  // namespace talvio
