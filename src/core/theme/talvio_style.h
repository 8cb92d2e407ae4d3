#pragma once

#include <QProxyStyle>

class QApplication;

namespace talvio {

// Qt's stock controls drawn in the kit's look: buttons as the kit's button
// styles (primary for default buttons, secondary otherwise, with a 2 px focus
// border), fields with 10 px outlines, check boxes, radios, menus, tool tips
// and scroll bars in the theme's roles. Colours come from the nearest
// ThemeScope, so stock controls follow the theme switch too.
class TalvioStyle final : public QProxyStyle {
  Q_OBJECT

 public:
  TalvioStyle();

  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget = nullptr) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget = nullptr) const override;
  QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget = nullptr) const override;
};

// The app-wide look: bundled fonts in the font database must already be
// registered; sets TalvioStyle, the body font and the light palette.
void installTalvioLook(QApplication& app);

}  // namespace talvio
