#pragma once

#include "core/widgets/kit_widget.h"

#include <vector>

namespace talvio {

// A `surface` card with a 1 px `border` outline and 16 px corners holding
// rows of (icon, title, text), with 1 px dividers between them. Each row is
// one node for assistive technology.
class DeleteAccountCard final : public QWidget {
  Q_OBJECT

 public:
  struct Row {
    QString icon;
    QString title;
    QString text;
  };

  explicit DeleteAccountCard(std::vector<Row> rows, QWidget* parent = nullptr);

  int rowCount() const { return rowCount_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int rowCount_ = 0;
};

}  // namespace talvio
