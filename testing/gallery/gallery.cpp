/*
 * Holds the list of gallery sections and the tools for building them. Sections are added during
 * static initialisation and read back by the program that renders them. A Sheet lays captioned
 * controls out in a grid, and hover and press put a control into a state by sending it events.
 */
#include "gallery.h"

#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/widgets/kit_widget.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace talvio::gallery {

namespace {

// A caption in the theme's muted ink.
class Caption final : public KitWidget {
 public:
  Caption(QString text, TextStyle style, QWidget* parent = nullptr)
      : KitWidget(parent), text_(std::move(text)), style_(style) {
    setMinimumHeight(int(style.lineHeight()));
  }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  TextStyle style_;
};

// The width is rounded up, with 2 pixels to spare: a text 40.2 wide asks for 43.
QSize Caption::sizeHint() const { return {int(std::ceil(textWidth(text_, style_))) + 2, int(style_.lineHeight())}; }

void Caption::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto c = colors();
  // Row labels ask for weight 600 and so get the full ink.
  drawTextLine(painter, QRectF(rect()), text_, style_, style_.weight >= 600 ? c.ink : c.inkMuted);
}

std::vector<Section>& registry() {
  // Built at the first call, so sections can register from other files' static initialisers,
  // whatever order those run in.
  static std::vector<Section> list;
  return list;
}

}  // namespace

bool addSection(Section section) {
  registry().push_back(std::move(section));
  return true;
}

const std::vector<Section>& sections() { return registry(); }

Sheet::Sheet(const QString& title) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(24, 24, 24, 24);
  grid->setHorizontalSpacing(20);
  grid->setVerticalSpacing(8);
  // The span of -1 lets the title run across to the last column.
  grid->addWidget(new Caption(title, TalvioTypography::sectionTitle()), 0, 0, 1, -1);
  rows_ = 1;
}

void Sheet::addRow(const QString& label, const std::vector<std::pair<QString, QWidget*>>& cells) {
  // The cast holds because the constructor installed a grid; the layout must not be replaced.
  auto* grid = static_cast<QGridLayout*>(layout());
  grid->addWidget(new Caption(label, TalvioTypography::small().withWeight(600)), rows_, 0,
                  Qt::AlignLeft | Qt::AlignVCenter);
  int column = 1;
  for (const auto& [caption, widget] : cells) {
    grid->addWidget(widget, rows_, column, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(new Caption(caption, TalvioTypography::caption()), rows_ + 1, column, Qt::AlignLeft | Qt::AlignTop);
    ++column;
  }
  // Each row takes two grid rows, controls above captions: the first uses 1 and 2, the next starts
  // at 3.
  rows_ += 2;
}

void hover(QWidget* widget) {
  const QPointF at(4, 4);
  QEnterEvent enter(at, at, widget->mapToGlobal(at));
  QCoreApplication::sendEvent(widget, &enter);
}

void press(QWidget* widget) {
  // The pointer enters before it presses, and no release follows, so the control is left pressed.
  hover(widget);
  const QPointF at(4, 4);
  QMouseEvent down(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &down);
}

}  // namespace talvio::gallery
