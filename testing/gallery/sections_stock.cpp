// Qt's stock controls under the kit's style.
#include "gallery.h"

#include "core/widgets/shadow_painter.h"
#include "core/widgets/kit_widget.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace talvio::gallery {

namespace {

QPushButton* stockButton(const QString& text, bool isDefault, bool flat = false) {
  auto* button = new QPushButton(text);
  // Both flags are set on every button, so the samples differ only in what the caller passes, and
  // a style can tell them apart by these properties.
  button->setDefault(isDefault);
  button->setFlat(flat);
  return button;
}

// A raised surface with the large and the small shadow.
class ShadowCard final : public KitWidget {
 public:
  explicit ShadowCard(bool large) : large_(large) {}
  // The card drawn below is 160 by 80 at (30, 20). The hint leaves 30 at each side, 20 above and
  // 40 below it for the shadow, which would otherwise be cut off at the widget's edge.
  QSize sizeHint() const override { return {220, 140}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto c = colors();
    const QRectF box(30, 20, 160, 80);
    // The shadow has to be painted before the surface, which then covers the part of it that lies
    // under the card. Both use the same box and the radius 16, so their corners line up.
    ShadowPainter::paint(painter, box, 16, large_ ? shadows().large : shadows().small);
    painter.setPen(QPen(c.border, 1));
    painter.setBrush(c.surfaceRaised);
    // Moving each edge in by half a pixel keeps the one-pixel border sharp and inside the box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  }

 private:
  bool large_;
};

QWidget* buildStock() {
  auto* sheet = new Sheet(QStringLiteral("Stock controls and shadows"));
  auto* disabled = stockButton(QStringLiteral("Disabled"), false);
  disabled->setEnabled(false);
  auto* focused = stockButton(QStringLiteral("Focused"), false);
  focused->setFocus();
  sheet->addRow(QStringLiteral("push button"),
                {{QStringLiteral("default"), stockButton(QStringLiteral("Save"), true)},
                 {QStringLiteral("normal"), stockButton(QStringLiteral("Cancel"), false)},
                 {QStringLiteral("flat"), stockButton(QStringLiteral("Learn more"), false, true)},
                 {QStringLiteral("disabled"), disabled}});
  auto* field = new QLineEdit;
  field->setPlaceholderText(QStringLiteral("Phone number"));
  auto* error = new QLineEdit(QStringLiteral("12"));
  // QLineEdit declares no such property, so Qt stores it as a dynamic one. It is found only by
  // this exact string, and the compiler does not check the spelling.
  error->setProperty("talvioError", true);
  auto* off = new QLineEdit(QStringLiteral("Read only"));
  // The field is disabled, whatever its text says; Qt's separate read-only mode is not used here.
  off->setEnabled(false);
  sheet->addRow(QStringLiteral("line edit"),
                {{QStringLiteral("hint"), field}, {QStringLiteral("error"), error}, {QStringLiteral("disabled"), off}});
  auto* checked = new QCheckBox(QStringLiteral("Checked"));
  checked->setChecked(true);
  auto* radio = new QRadioButton(QStringLiteral("Selected"));
  radio->setChecked(true);
  sheet->addRow(QStringLiteral("marks"), {{QStringLiteral("check"), new QCheckBox(QStringLiteral("Unchecked"))},
                                          {QStringLiteral("checked"), checked},
                                          {QStringLiteral("radio"), radio}});
  auto* progress = new QProgressBar;
  progress->setRange(0, 100);
  // On the range 0 to 100 this is the 60 % named in the caption of the row.
  progress->setValue(60);
  // The bar is only 4 high, which leaves no room for the percentage text, so the text is switched
  // off below.
  progress->setFixedSize(200, 4);
  progress->setTextVisible(false);
  auto* bar = new QScrollBar(Qt::Vertical);
  bar->setRange(0, 100);
  // Qt sizes the handle by page step over range plus page step: 30 / (100 + 30), a little under a
  // quarter of the groove.
  bar->setPageStep(30);
  bar->setFixedHeight(120);
  sheet->addRow(QStringLiteral("progress"), {{QStringLiteral("60 %"), progress}, {QStringLiteral("scroll bar"), bar}});
  sheet->addRow(QStringLiteral("shadows"),
                {{QStringLiteral("small"), new ShadowCard(false)}, {QStringLiteral("large"), new ShadowCard(true)}});
  return sheet;
}

// The section registers itself when this constant is initialised.
const bool registered = addSection({QStringLiteral("stock"), &buildStock});

}  // namespace

}  // namespace talvio::gallery
