/*
 * Paints and measures Qt's stock widgets in the kit's look, on top of the Fusion style. Qt calls
 * polish() once a widget takes the style, then asks for sizes and sub-rectangles, and then for
 * drawing. Each drawing call looks up the colours for its widget afresh, so nothing is cached
 * between calls. Push buttons are measured and painted through one shared button style, and the
 * paddings, icon sizes and gaps used in sizing are repeated in drawing, so the two sides must
 * change together. Whatever a switch doesn't handle goes on to Fusion.
 */
#include "core/theme/talvio_style.h"

#include "core/theme/talvio_button_style.h"
#include "core/theme/text_block.h"
#include "core/theme/theme_scope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

namespace talvio {

namespace {

// A label's "&" marks its shortcut key and "&&" stands for "&"; no underline is drawn.
QString withoutMnemonics(const QString& text) {
  QString plain;
  plain.reserve(text.size());
  // "Save && E&xit" becomes "Save & Exit": a doubled "&" adds one and skips its partner, while a
  // single one, even at the very end, is dropped.
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) {
      plain += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
      plain += text[++i];
    }
  }
  return plain;
}

constexpr const char* variantProperty = "talvioVariant";
constexpr const char* errorProperty = "talvioError";
constexpr int stockButtonHeight = 44;

TalvioColors colorsOf(const QWidget* widget) { return TalvioColorsContext::colors(widget); }

// The first match decides: the widget's own property, then its being a tool button, then the
// option's flags. The property must hold the integer value of a TlButtonVariant, since it is cast
// without a range check. A button that is both default and flat comes out as primary.
TlButtonVariant stockVariant(const QWidget* widget, const QStyleOption* option) {
  if (widget) {
    const QVariant explicitVariant = widget->property(variantProperty);
    if (explicitVariant.isValid()) return TlButtonVariant(explicitVariant.toInt());
    if (qobject_cast<const QToolButton*>(widget)) return TlButtonVariant::plain;
  }
  if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
    if (button->features & QStyleOptionButton::DefaultButton) return TlButtonVariant::primary;
    if (button->features & QStyleOptionButton::Flat) return TlButtonVariant::ghost;
  }
  return TlButtonVariant::secondary;
}

// Frame, label and size all start here, so they agree on variant and text style. `option` must not
// be null; `widget` may be null as far as choosing the variant goes.
TalvioButtonStyle stockButtonStyle(const QStyleOption* option, const QWidget* widget, bool iconOnly) {
  ButtonState state;
  // Hovered, pressed and checked buttons share one active look, which is either fully on or off
  // here.
  state.active = (option->state & (QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On)) ? 1 : 0;
  state.focused = option->state & QStyle::State_HasFocus;
  state.disabled = !(option->state & QStyle::State_Enabled);
  ButtonStyleFlags flags;
  flags.focusSide = true;
  flags.iconOnly = iconOnly;
  return talvioButtonStyle(colorsOf(widget), stockVariant(widget, option), stockButtonHeight, flags, state);
}

void strokeRounded(QPainter* painter, const QRectF& rect, double radius, const QColor& fill, const QColor& line,
                   double width) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path, so the path moves in by half the width to keep the stroke inside
  // `rect`. With width 2 and radius 10 the path is inset by 1 and has radius 9, which puts the
  // outer edge back at radius 10.
  const QRectF inner = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
  painter->setBrush(fill.alpha() ? QBrush(fill) : Qt::NoBrush);
  painter->setPen(line.alpha() && width > 0 ? QPen(line, width) : Qt::NoPen);
  painter->drawRoundedRect(inner, std::max(0.0, radius - width / 2), std::max(0.0, radius - width / 2));
  painter->restore();
}

// Read at paint time from a dynamic property, so a changed value shows at the widget's next
// repaint.
bool hasError(const QWidget* widget) { return widget && widget->property(errorProperty).toBool(); }

}  // namespace

// QProxyStyle takes ownership of the Fusion style passed to it.
TalvioStyle::TalvioStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
  setObjectName(QStringLiteral("talvio"));
}

void TalvioStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  // Dialogs, menus and tool tips take the palette of the window that opened them.
  if (widget->isWindow()) widget->setAttribute(Qt::WA_WindowPropagation);
  // With WA_Hover Qt repaints the widget when the pointer enters or leaves; without it the hover
  // look could appear late or stay behind.
  if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QMenu*>(widget)) widget->setAttribute(Qt::WA_Hover);
  // Rounded menus need the corners outside their panel left clear.
  if (qobject_cast<QMenu*>(widget)) widget->setAttribute(Qt::WA_TranslucentBackground);
  // QTipLabel is a private Qt class, so it can only be recognised by its class name.
  if (widget->inherits("QTipLabel")) widget->setFont(TalvioTypography::small().font());
}

void TalvioStyle::unpolish(QWidget* widget) { QProxyStyle::unpolish(widget); }

void TalvioStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
  const auto c = colorsOf(widget);
  const bool enabled = option->state & State_Enabled;
  const bool focused = option->state & State_HasFocus;
  switch (element) {
    case PE_FrameFocusRect:
      return;  // Focus shows as the kit's rings and focus borders.
    case PE_PanelButtonCommand:
    case PE_PanelButtonTool:
    case PE_PanelButtonBevel: {
      // Tool buttons are treated as icon-only here, as they are in drawComplexControl(), so both
      // paths give the same frame.
      const bool iconOnly = qobject_cast<const QToolButton*>(widget) != nullptr;
      stockButtonStyle(option, widget, iconOnly).paintFrame(*painter, QRectF(option->rect));
      return;
    }
    case PE_PanelLineEdit:
    case PE_FrameLineEdit: {
      // A line edit with its frame switched off, such as one embedded in another control, gets
      // neither fill nor outline from here.
      if (element == PE_PanelLineEdit && qobject_cast<const QLineEdit*>(widget) &&
          !static_cast<const QLineEdit*>(widget)->hasFrame()) {
        return;
      }
      QColor line = c.borderStrong;
      double width = 1;
      // An error outranks the disabled and focused looks, so the outline stays in the danger
      // colour, and focus then only widens it from 1 to 2 px. The stroke grows inwards, so the
      // field keeps its outer size.
      if (hasError(widget)) {
        line = c.danger;
        width = focused ? 2 : 1;
      } else if (!enabled) {
        line = withAlphaFactor(c.borderStrong, disabledAlpha);
      } else if (focused) {
        line = c.focus;
        width = 2;
      }
      // The panel fills and outlines the field; the frame element only outlines it, which keeps
      // whatever is already painted inside.
      strokeRounded(painter, option->rect, 10, element == PE_PanelLineEdit ? c.surface : QColor(Qt::transparent), line,
                    width);
      return;
    }
    case PE_IndicatorCheckBox: {
      // A partly checked box counts as on for its fill and border; only the mark differs, a dash
      // instead of a tick.
      const bool on = option->state & (State_On | State_NoChange);
      const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
      QColor side = focused ? c.focus : (on ? c.brand600 : c.borderStrong);
      QColor fill = on ? c.brand600 : QColor(Qt::transparent);
      // Fading comes after the colour choice, so it applies equally to the focus, brand and plain
      // border colours.
      if (!enabled) {
        side = withAlphaFactor(side, disabledAlpha);
        fill = withAlphaFactor(fill, disabledAlpha);
      }
      strokeRounded(painter, box, 6, fill, side, 2);
      if (on) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(c.onBrand, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // In a 20 px indicator `box` is 18 px wide, and 22% off each side, 3.96 px, leaves about
        // 10 px for the mark.
        const QRectF r =
            box.adjusted(box.width() * 0.22, box.height() * 0.22, -box.width() * 0.22, -box.height() * 0.22);
        if (option->state & State_NoChange) {
          painter->drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        } else {
          // The tick runs from the middle of the left edge down to a point 38% across, then up to
          // the right edge. The points must stay in this order, as they are joined one after the
          // other.
          const QPointF points[] = {{r.left(), r.center().y()},
                                    {r.left() + r.width() * 0.38, r.bottom() - r.height() * 0.1},
                                    {r.right(), r.top() + r.height() * 0.12}};
          painter->drawPolyline(points, 3);
        }
        painter->restore();
      }
      return;
    }
    case PE_IndicatorRadioButton: {
      const bool on = option->state & State_On;
      QColor mark = on ? c.brand600 : c.borderStrong;
      // Focus recolours the ring only; the dot below keeps the brand colour.
      if (focused) mark = c.focus;
      if (!enabled) mark = withAlphaFactor(mark, disabledAlpha);
      const QRectF outer = QRectF(option->rect).adjusted(1, 1, -1, -1);
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(QPen(mark, 2));
      painter->setBrush(Qt::NoBrush);
      // The extra 1 px inset is half the pen's width, so the ring's outer edge lies on `outer`.
      painter->drawEllipse(outer.adjusted(1, 1, -1, -1));
      if (on) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(enabled ? c.brand600 : withAlphaFactor(c.brand600, disabledAlpha));
        // For a 20 px indicator `outer` is 18 px, so the inset is 5.04 px and the dot is about 8
        // px across.
        const double inset = outer.width() * 0.28;
        painter->drawEllipse(outer.adjusted(inset, inset, -inset, -inset));
      }
      painter->restore();
      return;
    }
    case PE_PanelMenu:
    case PE_FrameMenu:
      // Only the panel element fills. The frame element leaves the middle transparent so that it
      // can't cover the items.
      strokeRounded(painter, option->rect, 16, element == PE_PanelMenu ? c.surfaceRaised : QColor(Qt::transparent),
                    c.border, 1);
      return;
    case PE_PanelTipLabel:
      // The ground is the ink colour, which pairs with the surface colour that the theme's palette
      // gives to tool tip text.
      strokeRounded(painter, option->rect, 6, c.ink, Qt::transparent, 0);
      return;
    case PE_Widget:
      // Only dialogs get the raised surface; other widgets break out of the switch and reach
      // Fusion.
      if (qobject_cast<const QDialog*>(widget)) {
        painter->fillRect(option->rect, c.surfaceRaised);
        return;
      }
      break;
    default:
      break;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TalvioStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
  const auto c = colorsOf(widget);
  switch (element) {
    case CE_PushButtonBevel:
      drawPrimitive(PE_PanelButtonCommand, option, painter, widget);
      return;
    case CE_PushButtonLabel: {
      const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
      if (!button) break;
      const auto style = stockButtonStyle(option, widget, false);
      // The rect is already the contents rect, inside the button's margins.
      const QRectF content(option->rect);
      painter->save();
      double textLeft = content.left();
      const QString label = withoutMnemonics(button->text);
      const double textWidthPx = textWidth(label, style.textStyle);
      double total = textWidthPx;
      // An icon takes 20 px and a gap of 8. With a 60 px label the group is 88 px wide and starts
      // 44 px left of the centre, and the text begins 28 px later. sizeFromContents() adds the
      // same 28.
      if (!button->icon.isNull()) total += 20 + 8;
      textLeft = content.center().x() - total / 2;
      if (!button->icon.isNull()) {
        const QPixmap icon =
            button->icon.pixmap(20, 20, (option->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled);
        // The source rectangle is in the pixmap's own pixels, so a high-density pixmap is scaled
        // to 20 logical pixels and not cropped.
        painter->drawPixmap(QRectF(textLeft, content.center().y() - 10, 20, 20), icon, QRectF(icon.rect()));
        textLeft += 28;
      }
      drawTextLine(*painter, QRectF(textLeft, content.top(), content.right() - textLeft, content.height()), label,
                   style.textStyle, style.foreground);
      painter->restore();
      return;
    }
    case CE_MenuItem: {
      const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
      if (!item) break;
      if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        // A separator row is 9 px high, see sizeFromContents(), so the 1 px line has 4 px on
        // either side.
        const int y = option->rect.center().y();
        painter->fillRect(QRect(option->rect.left(), y, option->rect.width(), 1), c.border);
        return;
      }
      const bool highlighted = option->state & (State_Selected | State_Sunken);
      const bool enabled = option->state & State_Enabled;
      // A disabled item can still be selected with the keyboard, but it gets no highlight.
      if (highlighted && enabled) painter->fillRect(option->rect, c.surfaceSunken);
      QRectF content = QRectF(option->rect).adjusted(16, 0, -16, 0);
      const QColor ink = enabled ? c.ink : withAlphaFactor(c.ink, disabledAlpha);
      if (!item->icon.isNull()) {
        const QPixmap icon = item->icon.pixmap(20, 20, enabled ? QIcon::Normal : QIcon::Disabled);
        painter->drawPixmap(QRectF(content.left(), content.center().y() - 10, 20, 20), icon, QRectF(icon.rect()));
        // This is the 20 px icon and a gap of 12, the same 32 that sizeFromContents() adds for an
        // icon.
        content.setLeft(content.left() + 32);
      }
      QString text = item->text;
      QString shortcut;
      // Qt puts the shortcut after a tab in the item's text. Both parts are drawn in the same
      // rectangle, the shortcut against its right edge.
      if (const int tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
        shortcut = text.mid(tab + 1);
        text = text.left(tab);
      }
      drawTextLine(*painter, content, withoutMnemonics(text), TalvioTypography::body(), ink);
      if (!shortcut.isEmpty()) {
        drawTextLine(*painter, content, shortcut, TalvioTypography::small(), c.inkMuted,
                     Qt::AlignRight | Qt::AlignVCenter);
      }
      return;
    }
    // The menu panel has already painted this area.
    case CE_MenuEmptyArea:
      return;
    case CE_ProgressBarGroove: {
      strokeRounded(painter, option->rect, std::min(option->rect.height(), option->rect.width()) / 2.0, c.surfaceSunken,
                    Qt::transparent, 0);
      return;
    }
    case CE_ProgressBarContents: {
      const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
      // An empty range, which Qt uses for a busy bar, goes to Fusion; this also keeps the division
      // below from dividing by zero.
      if (!bar || bar->maximum <= bar->minimum) break;
      const double fraction = double(bar->progress - bar->minimum) / (bar->maximum - bar->minimum);
      QRectF filled = option->rect;
      // A bar that was reset reports one less than its minimum, so for 0 to 100 the fraction is
      // -0.01 and clamps to 0. At 25 a 200 px bar is filled for 50 px.
      filled.setWidth(filled.width() * std::clamp(fraction, 0.0, 1.0));
      strokeRounded(painter, filled, std::min(option->rect.height(), option->rect.width()) / 2.0, c.brand600,
                    Qt::transparent, 0);
      return;
    }
    case CE_ProgressBarLabel:
      return;
    default:
      break;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void TalvioStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const {
  if (control == CC_ScrollBar) {
    const auto c = colorsOf(widget);
    // Only the handle is painted, with no groove or arrows. Its place comes from subControlRect(),
    // the geometry that Qt's mouse handling uses too.
    const QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
    const bool hot =
        (option->activeSubControls & SC_ScrollBarSlider) && (option->state & (State_MouseOver | State_Sunken));
    // Qt limits a corner radius to half the side, so 999 gives fully round ends at any thickness.
    strokeRounded(painter, handle, 999, hot ? c.borderStrong : c.border, Qt::transparent, 0);
    return;
  }
  if (control == CC_ToolButton) {
    const auto style = stockButtonStyle(option, widget, true);
    style.paintFrame(*painter, QRectF(option->rect));
    // An icon wins over the text, which is drawn only when there is no icon.
    if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option); tool && !tool->icon.isNull()) {
      const QPixmap icon = tool->icon.pixmap(20, 20, (option->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled);
      painter->drawPixmap(QRectF(QPointF(option->rect.center()) - QPointF(10, 10), QSizeF(20, 20)), icon,
                          QRectF(icon.rect()));
    } else if (tool) {
      drawTextLine(*painter, option->rect, tool->text, style.textStyle, style.foreground, Qt::AlignCenter);
    }
    return;
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// The drawing code relies on several of these: icons are painted at 20 px, indicators are inset
// from a 20 px square, and subControlRect() asks for the shortest handle. The horizontal menu
// margins are 0 so that a highlight spans the full width; the 16 px side padding belongs to each
// item.
int TalvioStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_ScrollBarExtent:
      return 6;
    case PM_ScrollBarSliderMin:
      return 24;
    case PM_ButtonMargin:
      return 16;
    case PM_DefaultFrameWidth:
      if (qobject_cast<const QLineEdit*>(widget)) return 2;
      break;
    case PM_ButtonIconSize:
    case PM_SmallIconSize:
    case PM_ToolBarIconSize:
      return 20;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      return 20;
    case PM_MenuVMargin:
      return 8;
    case PM_MenuHMargin:
    case PM_MenuPanelWidth:
      return 0;
    case PM_ToolTipLabelFrameWidth:
      return 4;
    default:
      break;
  }
  return QProxyStyle::pixelMetric(metric, option, widget);
}

int TalvioStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_ToolTip_WakeUpDelay:
      return 500;
    case SH_ScrollBar_ContextMenu:
    case SH_Menu_FlashTriggeredItem:
      return 0;
    case SH_DialogButtonBox_ButtonsHaveIcons:
      return 0;
    case SH_Widget_Animation_Duration:
      return TalvioButtonStyle::stateAnimationMs;
    default:
      break;
  }
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QSize TalvioStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                    const QWidget* widget) const {
  switch (type) {
    case CT_PushButton: {
      const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
      const auto style = stockButtonStyle(option, widget, false);
      double width = button ? textWidth(withoutMnemonics(button->text), style.textStyle) : size.width();
      if (button && !button->icon.isNull()) width += 28;
      // Rounding up keeps a fraction of a pixel from cutting the label: 60.3 px of text with an
      // icon is 88.3, so 89 plus the padding on both sides.
      return QSize(int(std::ceil(width)) + 2 * style.horizontalPadding, stockButtonHeight);
    }
    case CT_ToolButton:
      return QSize(stockButtonHeight, stockButtonHeight);
    case CT_LineEdit:
      // 13 px above and below a 22 px line.
      return QSize(std::max(size.width(), 120), 48);
    case CT_MenuItem: {
      const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
      if (item && item->menuItemType == QStyleOptionMenuItem::Separator) return QSize(size.width(), 9);
      const QString text = withoutMnemonics(item ? item->text : QString());
      // Only the part before the tab is measured, plus 16 px of padding on each side. An icon adds
      // 32 and a shortcut a fixed 48, so a 100 px label with both asks for 212 px.
      double width = textWidth(text.section(QLatin1Char('\t'), 0, 0), TalvioTypography::body()) + 32;
      if (item && !item->icon.isNull()) width += 32;
      if (text.contains(QLatin1Char('\t'))) width += 48;
      return QSize(int(std::ceil(width)), 48);
    }
    default:
      break;
  }
  return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect TalvioStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                  const QWidget* widget) const {
  if (control == CC_ScrollBar) {
    // No arrow buttons: the groove is the whole bar.
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (bar) {
      const QRect r = option->rect;
      const bool horizontal = bar->orientation == Qt::Horizontal;
      const int length = horizontal ? r.width() : r.height();
      const int range = bar->maximum - bar->minimum;
      // The handle covers the visible share of the content: a range of 300 with a page of 100 on a
      // 200 px bar gives 50 px. With nothing to scroll it fills the bar. The product is taken as a
      // double because it could overflow an int.
      int slider = range > 0 ? int(double(bar->pageStep) * length / (range + bar->pageStep)) : length;
      // The lower limit is cut to `length` because std::clamp needs its limits in order, and a bar
      // can be shorter than the 24 px minimum.
      slider = std::clamp(slider, std::min(length, pixelMetric(PM_ScrollBarSliderMin, option, widget)), length);
      // The handle can travel over `length - slider`. In the example above that is 150 px, so
      // position 150 of 300 starts it at 75, and the page areas before and after it are 75 px
      // each. The three parts always add up to the whole bar.
      const int start =
          sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - slider, bar->upsideDown);
      switch (sub) {
        case SC_ScrollBarAddLine:
        case SC_ScrollBarSubLine:
          return {};
        case SC_ScrollBarGroove:
          return r;
        case SC_ScrollBarSlider:
          return horizontal ? QRect(r.left() + start, r.top(), slider, r.height())
                            : QRect(r.left(), r.top() + start, r.width(), slider);
        case SC_ScrollBarSubPage:
          return horizontal ? QRect(r.left(), r.top(), start, r.height()) : QRect(r.left(), r.top(), r.width(), start);
        case SC_ScrollBarAddPage:
          return horizontal ? QRect(r.left() + start + slider, r.top(), length - start - slider, r.height())
                            : QRect(r.left(), r.top() + start + slider, r.width(), length - start - slider);
        default:
          break;
      }
    }
  }
  return QProxyStyle::subControlRect(control, option, sub, widget);
}

QRect TalvioStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
  if (element == SE_LineEditContents) {
    // 12 px of padding beside the text.
    return option->rect.adjusted(12, 0, -12, 0);
  }
  return QProxyStyle::subElementRect(element, option, widget);
}

void installTalvioLook(QApplication& app) {
  // Reads the platform's own palette before ours replaces it.
  DesktopAppearance::instance();
  // QApplication takes ownership of the style.
  QApplication::setStyle(new TalvioStyle);
  app.setFont(TalvioTypography::body().font());
  app.setPalette(talvioLightTheme().palette());
}

}  // namespace talvio
