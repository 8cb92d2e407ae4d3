/*
 * Draws the gallery page for buttons: one row for each variant, with a cell for each state, and a
 * last row that compares the sizes. Each cell has a button of its own, since its state must last
 * until the picture is taken. The page is registered during static initialisation, and its builder
 * runs later, once for each theme.
 */
#include "gallery.h"

#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_button.h"

namespace talvio::gallery {

namespace {

QString variantName(TlButtonVariant variant) {
  switch (variant) {
    case TlButtonVariant::primary:
      return QStringLiteral("primary");
    case TlButtonVariant::secondary:
      return QStringLiteral("secondary");
    case TlButtonVariant::ghost:
      return QStringLiteral("ghost");
    case TlButtonVariant::danger:
      return QStringLiteral("danger");
    case TlButtonVariant::dangerGhost:
      return QStringLiteral("dangerGhost");
    case TlButtonVariant::dangerText:
      return QStringLiteral("dangerText");
    case TlButtonVariant::plain:
      return QStringLiteral("plain");
  }
  // Reached only by a value outside the enumerators; the row label is then empty.
  return {};
}

TlButton* button(TlButtonVariant variant, const QString& label = QStringLiteral("Continue"),
                 TlButtonSize size = TlButtonSize::medium) {
  // The callback does nothing but is not empty, which sets these buttons apart from the disabled
  // one below.
  return new TlButton(
      label, [] {}, variant, size);
}

QWidget* buildButtons() {
  auto* sheet = new Sheet(QStringLiteral("Buttons"));
  // Counts through the enum's values, so plain must stay the last variant and the values must run
  // from 0 without gaps. A variant added after plain would get no row.
  for (int v = 0; v <= int(TlButtonVariant::plain); ++v) {
    const auto variant = TlButtonVariant(v);
    auto* hovered = button(variant);
    hover(hovered);
    auto* pressed = button(variant);
    press(pressed);
    auto* disabled = button(variant);
    // An empty callback is what makes the disabled cell; no separate flag is set.
    disabled->setOnPressed({});
    auto* busy = button(variant);
    busy->setBusy(true);
    auto* focused = button(variant);
    // Set on the ring itself, because the window holds the real focus and several cells must show
    // a ring at once.
    focused->focusRing()->setFocused(true);
    auto* withIcon = button(variant, QStringLiteral("Send"));
    withIcon->setIcon(QStringLiteral("send"));
    // Built without a label, so the variant and the callback are set one by one.
    auto* iconOnly = new TlButton;
    iconOnly->setIcon(QStringLiteral("x"));
    iconOnly->setTooltip(QStringLiteral("Close"));
    iconOnly->setOnPressed([] {});
    iconOnly->setVariant(variant);
    sheet->addRow(variantName(variant), {{QStringLiteral("rest"), button(variant)},
                                         {QStringLiteral("hover"), hovered},
                                         {QStringLiteral("pressed"), pressed},
                                         {QStringLiteral("disabled"), disabled},
                                         {QStringLiteral("busy"), busy},
                                         {QStringLiteral("keyboard focus"), focused},
                                         {QStringLiteral("icon"), withIcon},
                                         {QStringLiteral("icon only"), iconOnly}});
  }
  sheet->addRow(QStringLiteral("sizes"),
                {{QStringLiteral("large 48"), button(TlButtonVariant::primary, "Large", TlButtonSize::large)},
                 {QStringLiteral("medium 44"), button(TlButtonVariant::primary, "Medium", TlButtonSize::medium)},
                 {QStringLiteral("desktop 40"), button(TlButtonVariant::primary, "Desktop", TlButtonSize::desktop)},
                 {QStringLiteral("small 32"), button(TlButtonVariant::primary, "Small", TlButtonSize::small)},
                 {QStringLiteral("adaptive"), button(TlButtonVariant::primary, "Adaptive", TlButtonSize::adaptive)}});
  return sheet;
}

// The name also becomes part of the file names, as in buttons-light.png.
const bool registered = addSection({QStringLiteral("buttons"), &buildButtons});

}  // namespace

}  // namespace talvio::gallery
