#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace talvio::gallery {

// One page of the gallery: builds the controls of one family in their states.
// It is rendered once under the light and once under the dark theme.
struct Section {
  QString name;
  std::function<QWidget*()> build;
};

// Sections register themselves from their own files:
//   static const bool registered = addSection({"buttons", &buildButtons});
bool addSection(Section section);
const std::vector<Section>& sections();

// Helpers for laying a section out: a titled grid of cells.
class Sheet : public QWidget {
 public:
  explicit Sheet(const QString& title);
  // A row label followed by cells, each with a caption under it.
  void addRow(const QString& label, const std::vector<std::pair<QString, QWidget*>>& cells);

 private:
  int rows_ = 0;
};

// The state a control shows in a cell: hover and press fed as real events.
void hover(QWidget* widget);
void press(QWidget* widget);

}  // namespace talvio::gallery
