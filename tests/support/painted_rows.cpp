/*
 * Checks how widgets look by two routes: their geometry against the height they ask for, and the
 * pixels of an offscreen rendering. rowPaintedWhole and textsPaintedWhole render once with
 * paintedImage, then pass that image to the smaller checks along with rectangles mapped by rectIn
 * or lastLineOf. This works because the image has one pixel per widget unit, with its origin at
 * the row's top left. The checks stop at the first failure and explain it in the AssertionResult.
 * legibleIn stands apart: it compares a grab made by the caller with a separate rendering of one
 * text.
 */
#include "support/painted_rows.h"

#include "core/widgets/tl_bubble_text.h"
#include "core/widgets/tl_message_bubble.h"
#include "core/widgets/tl_text.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QLayout>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

QString describe(const QWidget& widget) {
  QString name = QString::fromLatin1(widget.metaObject()->className());
  if (!widget.objectName().isEmpty()) name += QLatin1Char(' ') + widget.objectName();
  return name;
}

QString describe(const QRect& r) {
  return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A text of nothing but spaces counts as hidden, since it could never pass a check for ink.
// isVisibleTo asks whether the widget would show if the row did, so the row itself need not be on
// screen.
bool shownIn(const QWidget& widget, const QWidget& row) {
  if (auto* text = qobject_cast<const TlText*>(&widget); text && text->text().trimmed().isEmpty()) return false;
  if (auto* text = qobject_cast<const TlBubbleText*>(&widget); text && text->text().trimmed().isEmpty()) return false;
  return widget.isVisibleTo(&row);
}

// A scroll area's viewport shows part of what it holds by design.
bool scrollsItsContent(const QWidget& parent) {
  // The cast in the first half also rejects a missing parent, which is why the second half can use
  // static_cast.
  return qobject_cast<const QAbstractScrollArea*>(parent.parentWidget()) &&
         static_cast<const QAbstractScrollArea*>(parent.parentWidget())->viewport() == &parent;
}

// Looks at direct children only. Child windows such as dialogs or menus take no room inside the
// widget, so they do not count.
bool hasShownChildren(const QWidget& widget) {
  for (QObject* child : widget.children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && !w->isWindow() && w->isVisibleTo(&widget)) return true;
  }
  return false;
}

// The texts a row shows: they must show whole and paint their last line.
bool isText(const QWidget& widget) {
  return qobject_cast<const TlBubbleText*>(&widget) || qobject_cast<const TlText*>(&widget);
}

// The bottom of the last line of a text: where its ink must be. A text laid
// out taller than its lines draws them from its top.
QRect lastLineOf(const QWidget& text, const QWidget& row) {
  // For a text 60 high whose lines need 36, the strip is 20 high and starts 16 below the top. A
  // text only 14 high gives its whole rectangle.
  const QRect r = rectIn(text, row);
  const int lines = text.hasHeightForWidth() ? std::min(r.height(), text.heightForWidth(text.width())) : r.height();
  const int strip = std::min(lines, 20);
  return QRect(r.left(), r.top() + lines - strip, r.width(), strip);
}

}  // namespace

// The ancestor must really be a parent at some level, as mapTo requires. The size is the full one,
// with nothing clipped; visibleIn does the clipping.
QRect rectIn(const QWidget& widget, const QWidget& ancestor) {
  return QRect(widget.mapTo(&ancestor, QPoint(0, 0)), widget.size());
}

::testing::AssertionResult shownWhole(const QWidget& widget, const QWidget& row) {
  if (!shownIn(widget, row)) return ::testing::AssertionFailure() << describe(widget).toStdString() << " is hidden";
  // Every level up to the row is checked, because a container in between can cut the widget even
  // when its direct parent does not.
  for (const QWidget* w = &widget; w && w != &row; w = w->parentWidget()) {
    const QWidget* parent = w->parentWidget();
    // Running out of parents means the walk never met the row.
    if (!parent) return ::testing::AssertionFailure() << describe(widget).toStdString() << " is not inside the row";
    // geometry() is in the parent's coordinates, so it compares directly with the parent's rect().
    if (!scrollsItsContent(*parent) && !parent->rect().contains(w->geometry())) {
      return ::testing::AssertionFailure()
             << describe(*w).toStdString() << " at " << describe(w->geometry()).toStdString() << " is cut by "
             << describe(*parent).toStdString() << " " << describe(parent->rect()).toStdString() << " (showing "
             << describe(widget).toStdString() << ")";
    }
    // Being inside the parent is not enough: a wrapped text squeezed to 40 high when its width
    // calls for 54 fits its parent and still loses a line.
    if (w->hasHeightForWidth() && w->height() < w->heightForWidth(w->width())) {
      return ::testing::AssertionFailure() << describe(*w).toStdString() << " is " << w->height()
                                           << " high, its content needs " << w->heightForWidth(w->width())
                                           << " at width " << w->width() << " (showing "
                                           << describe(widget).toStdString() << ")";
    }
  }
  // The loop stops before the row, so its own height is checked here.
  if (row.hasHeightForWidth() && row.height() < row.heightForWidth(row.width())) {
    return ::testing::AssertionFailure() << "the row " << describe(row).toStdString() << " is " << row.height()
                                         << " high, its content needs " << row.heightForWidth(row.width());
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult endsAtItsContent(const QWidget& row) {
  // One past the last pixel used, so it compares directly with a height.
  int bottom = 0;
  const QWidget* lowest = nullptr;
  for (QWidget* child : row.findChildren<QWidget*>()) {
    if (child->isWindow() || !shownIn(*child, row)) continue;
    // A bubble's box with its outline margin is its content; its parts lie inside it.
    const bool paints = qobject_cast<TlMessageBubble*>(child) || !hasShownChildren(*child);
    // A container with shown children is skipped, as its own rectangle may include the very gap
    // this check looks for.
    if (!paints) continue;
    // QRect::bottom() is the last row inside. A child at y 10, 30 high, has bottom() 39 and ends
    // at 40; with a bottom margin of 8 the row must be 48 high.
    const int end = rectIn(*child, row).bottom() + 1;
    if (end > bottom) {
      bottom = end;
      lowest = child;
    }
  }
  if (!lowest) return ::testing::AssertionFailure() << "the row " << describe(row).toStdString() << " shows nothing";
  const int margin = row.layout() ? row.layout()->contentsMargins().bottom() : 0;
  // Unequal in either direction fails: a taller row has a gap, a shorter one cuts its content.
  if (bottom + margin != row.height()) {
    return ::testing::AssertionFailure() << "the row " << describe(row).toStdString() << " is " << row.height()
                                         << " high, its content (lowest: " << describe(*lowest).toStdString()
                                         << ") ends at " << bottom + margin;
  }
  return ::testing::AssertionSuccess();
}

QImage paintedImage(QWidget& row) {
  // Style and fonts must be applied before painting, even for a row that was never shown.
  row.ensurePolished();
  QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // DrawChildren without DrawWindowBackground keeps the row's background out, so unpainted places
  // stay transparent for paintedIn.
  row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image.convertToFormat(QImage::Format_ARGB32);
}

::testing::AssertionResult paintedIn(const QImage& image, const QRect& rect) {
  // Clipping keeps pixel() within the image. A rectangle wholly outside leaves nothing to loop
  // over, and the check fails.
  const QRect inside = rect & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 0) return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "nothing is painted in " << describe(rect).toStdString();
}

::testing::AssertionResult inkIn(const QImage& image, const QRect& rect) {
  const QRect inside = rect & image.rect();
  // The most common colour is what the ink is drawn on (a fill, or nothing).
  QHash<QRgb, int> counts;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
  }
  if (counts.isEmpty()) return ::testing::AssertionFailure() << describe(rect).toStdString() << " is outside the row";
  // The ink must therefore cover less of the rectangle than its ground does, or the two swap
  // roles.
  const QRgb ground = std::max_element(counts.constKeyValueBegin(), counts.constKeyValueEnd(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; })
                          ->first;
  int inked = 0;
  for (auto it = counts.constKeyValueBegin(); it != counts.constKeyValueEnd(); ++it) {
    const QRgb pixel = it->first;
    // The sum over four channels. On opaque white, a grey of 215 differs by 3 x 40 = 120 and
    // counts as ink; one of 230 differs by 75 and does not. Opaque black on a transparent ground
    // differs by 255 through alpha alone.
    const int difference = std::abs(qRed(pixel) - qRed(ground)) + std::abs(qGreen(pixel) - qGreen(ground)) +
                           std::abs(qBlue(pixel) - qBlue(ground)) + std::abs(qAlpha(pixel) - qAlpha(ground));
    if (difference > 96) inked += it->second;
  }
  // Asking for three pixels keeps one or two stray ones from passing as text.
  if (inked >= 3) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no ink is painted in " << describe(rect).toStdString();
}

::testing::AssertionResult bubblePaintedWhole(const QImage& image, const QWidget& row, const TlMessageBubble& bubble) {
  if (auto whole = shownWhole(bubble, row); !whole) return whole;
  // The bubble's parts are in its own coordinates; this offset moves them into the row's, which
  // are the image's.
  const QPoint at = bubble.mapTo(&row, QPoint(0, 0));
  const TlMessageBubble::Parts parts = bubble.parts();
  if (!bubble.config().bare) {
    // The box's bottom edge, between its rounded corners.
    const QRect box = parts.box.toAlignedRect().translated(at);
    // Eight pixels wide and two high, ending one row above the box's last: with box.bottom() at 39
    // it covers rows 37 and 38. toAlignedRect rounds outwards, so the last row may be only partly
    // covered.
    const QRect bottomEdge(box.center().x() - 4, box.bottom() - 2, 8, 2);
    if (auto painted = paintedIn(image, bottomEdge); !painted) {
      return ::testing::AssertionFailure() << "the bubble's box " << describe(box).toStdString()
                                           << " is not painted down to its bottom: " << painted.message();
    }
  }
  if (!parts.meta.isNull()) {
    const QRect meta = parts.meta.toAlignedRect().translated(at);
    // paintedIn would not do here: the fill of the box already makes these pixels opaque, with or
    // without the time.
    if (auto time = inkIn(image, meta); !time) {
      return ::testing::AssertionFailure() << "the bubble's time line " << describe(meta).toStdString()
                                           << " is not drawn: " << time.message();
    }
  }
  for (const TlBubbleText* text : bubble.findChildren<TlBubbleText*>()) {
    if (!shownIn(*text, row)) continue;
    if (auto whole = shownWhole(*text, row); !whole) return whole;
    if (auto last = inkIn(image, lastLineOf(*text, row)); !last) {
      return ::testing::AssertionFailure() << "the last line of the text \"" << text->text().left(40).toStdString()
                                           << "\" is not drawn: " << last.message();
    }
  }
  return ::testing::AssertionSuccess();
}

// Each widget on the way up narrows the rectangle. A text at y 90 and 40 high in a viewport 100
// high keeps 10 rows; one scrolled out entirely gives an empty rectangle.
QRect visibleIn(const QWidget& widget, const QWidget& area) {
  QRect shown = rectIn(widget, area);
  for (const QWidget* w = widget.parentWidget(); w && w != &area; w = w->parentWidget()) shown &= rectIn(*w, area);
  return shown & area.rect();
}

double contrastRatio(const QColor& a, const QColor& b) {
  // Turns an sRGB channel from 0 to 1 into linear light, which the weights below expect.
  const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const auto luminance = [&](const QColor& c) {
    // The colour may be held in another model such as HSV. Its alpha is ignored.
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  // Taking the larger over the smaller makes the order of the arguments irrelevant, and 0.05 keeps
  // black from dividing by zero: white on black is 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

::testing::AssertionResult legibleIn(const QImage& shot, const QWidget& root, QWidget& text, const QColor& colour,
                                     double ratio, QRect band) {
  if (band.isNull()) band = text.rect();
  // Where the glyphs are: the text painted alone on a transparent image.
  QImage glyphs(text.size(), QImage::Format_ARGB32_Premultiplied);
  glyphs.fill(Qt::transparent);
  // render() puts the region's top left at the given offset, so passing the band's own corner
  // keeps glyph pixels at the same coordinates as in the text.
  text.render(&glyphs, band.topLeft(), QRegion(band), QWidget::DrawChildren);
  // The bounds test lets nearGlyph ask about places beyond the edge.
  const auto isGlyph = [&](int x, int y) { return glyphs.rect().contains(x, y) && qAlpha(glyphs.pixel(x, y)) != 0; };
  QRect drawn;
  for (int y = band.top(); y <= band.bottom(); ++y) {
    for (int x = band.left(); x <= band.right(); ++x) {
      if (isGlyph(x, y)) drawn |= QRect(x, y, 1, 1);
    }
  }
  if (drawn.isEmpty()) return ::testing::AssertionFailure() << describe(text).toStdString() << " draws nothing";
  // The shot is read at this offset plus the text's coordinates, so it needs one pixel per unit of
  // root, and root must be an ancestor of the text.
  const QPoint at = text.mapTo(&root, QPoint(0, 0));
  // Its solid glyph pixels show the text's colour: nothing is painted over it.
  int solid = 0;
  int inColour = 0;
  for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
    for (int x = drawn.left(); x <= drawn.right(); ++x) {
      // Partly transparent pixels at a glyph's edge blend with what lies behind and say nothing
      // about the text's colour.
      if (qAlpha(glyphs.pixel(x, y)) != 255) continue;
      ++solid;
      if (contrastRatio(shot.pixelColor(at + QPoint(x, y)), colour) < 1.5) ++inColour;
    }
  }
  // Half is enough: 50 of 100 passes, 49 does not. When thin glyphs have no solid pixel, only the
  // contrast below decides.
  if (inColour * 2 < solid) {
    return ::testing::AssertionFailure() << describe(text).toStdString() << ": " << inColour << " of " << solid
                                         << " solid glyph pixels show " << colour.name().toStdString();
  }
  // Leaves out the glyphs and two pixels around them, where smoothed edges would be taken for a
  // poor background.
  const auto nearGlyph = [&](int x, int y) {
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        if (isGlyph(x + dx, y + dy)) return true;
      }
    }
    return false;
  };
  // The highest ratio there is, so a background pixel can only lower it. If the band leaves none
  // to look at, the check passes.
  double lowest = 21;
  QPoint worst;
  const QRect around = drawn.adjusted(-6, -6, 6, 6) & band;
  for (int y = around.top(); y <= around.bottom(); ++y) {
    for (int x = around.left(); x <= around.right(); ++x) {
      if (nearGlyph(x, y)) continue;
      const double r = contrastRatio(shot.pixelColor(at + QPoint(x, y)), colour);
      if (r < lowest) {
        lowest = r;
        worst = QPoint(x, y);
      }
    }
  }
  // One bad pixel decides. Grey #777777 on white gives about 4.48 and fails the default of 4.5.
  if (lowest < ratio) {
    return ::testing::AssertionFailure() << describe(text).toStdString() << ": "
                                         << colour.name().toStdString() << " on "
                                         << shot.pixelColor(at + worst).name().toStdString() << " at ("
                                         << worst.x() << "," << worst.y() << ") contrasts " << lowest << ":1";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult textsPaintedWhole(QWidget& area) {
  const QImage image = paintedImage(area);
  // Counts the texts really looked at, so an area with no text, or with all of it scrolled away,
  // cannot pass unnoticed.
  int checked = 0;
  for (const QWidget* text : area.findChildren<QWidget*>()) {
    if (!isText(*text) || !shownIn(*text, area)) continue;
    if (auto whole = shownWhole(*text, area); !whole) return whole;
    const QRect last = lastLineOf(*text, area);
    // Scrolled out of view: nothing of it to see.
    if (!visibleIn(*text, area).contains(last)) continue;
    // Reached only when the whole last-line strip is in view; a strip cut by scrolling is skipped
    // too.
    ++checked;
    if (auto inked = inkIn(image, last); !inked) {
      return ::testing::AssertionFailure() << "the last line of " << describe(*text).toStdString()
                                           << " is not drawn: " << inked.message();
    }
  }
  if (checked == 0) return ::testing::AssertionFailure() << "no text shows in " << describe(area).toStdString();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult rowPaintedWhole(QWidget& row) {
  const QImage image = paintedImage(row);
  // The texts bubblePaintedWhole has already checked, so the second loop does not repeat them. A
  // TlText inside a bubble is not among them and is still checked there.
  QSet<const QWidget*> inBubbles;
  for (const TlMessageBubble* bubble : row.findChildren<TlMessageBubble*>()) {
    if (!shownIn(*bubble, row)) continue;
    if (auto whole = bubblePaintedWhole(image, row, *bubble); !whole) return whole;
    for (const TlBubbleText* text : bubble->findChildren<TlBubbleText*>()) inBubbles.insert(text);
  }
  for (const QWidget* text : row.findChildren<QWidget*>()) {
    if (!isText(*text) || inBubbles.contains(text) || !shownIn(*text, row)) continue;
    if (auto whole = shownWhole(*text, row); !whole) return whole;
    if (auto last = inkIn(image, lastLineOf(*text, row)); !last) {
      return ::testing::AssertionFailure() << "the last line of " << describe(*text).toStdString()
                                           << " is not drawn: " << last.message();
    }
  }
  return endsAtItsContent(row);
}

}  // namespace talvio
