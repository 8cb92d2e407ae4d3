#pragma once

// Checks of what a list row shows, as a user sees it: a text is not cut by
// the widgets around it, a bubble paints its whole box with its last line and
// its time, and a row is as tall as what it holds (no blank gap below).

#include <QColor>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

class QWidget;

namespace talvio {

class TlMessageBubble;

// `widget`'s rectangle in `ancestor`'s coordinates.
QRect rectIn(const QWidget& widget, const QWidget& ancestor);

// `widget` and every widget from it up to `row` lie inside their parents and
// are at least as tall as their height for their width: nothing of it is
// clipped or cut short. What a scroll area's viewport holds may reach past it.
::testing::AssertionResult shownWhole(const QWidget& widget, const QWidget& row);

// The lowest shown widget inside `row` (with the row's layout margin below it)
// ends at the row's bottom edge: no blank gap under the content.
::testing::AssertionResult endsAtItsContent(const QWidget& row);

// What `row` paints itself with its children, on a transparent image: pixels
// nothing painted stay transparent.
QImage paintedImage(QWidget& row);

// Some pixel of `rect` is painted (not transparent).
::testing::AssertionResult paintedIn(const QImage& image, const QRect& rect);
// `rect` holds ink on a fill: at least two clearly different opaque colours.
::testing::AssertionResult inkIn(const QImage& image, const QRect& rect);

// A message bubble inside `row`, as painted in `image` (paintedImage(row)):
// shown whole, its box painted down to its bottom corners, the last line of
// each of its texts and its meta line (the time) drawn.
::testing::AssertionResult bubblePaintedWhole(const QImage& image, const QWidget& row, const TlMessageBubble& bubble);

// Every bubble and every text inside `row` shown whole and painted, and the
// row as tall as its content.
::testing::AssertionResult rowPaintedWhole(QWidget& row);

// The part of `widget` that the widgets around it up to `area` let show, in
// `area`'s coordinates.
QRect visibleIn(const QWidget& widget, const QWidget& area);

// Every text inside `area` (a screen, a pane) shown whole, and the last line
// of each one in view drawn; at least one text shows.
::testing::AssertionResult textsPaintedWhole(QWidget& area);

// The contrast ratio of two opaque colours by their relative luminance, as
// WCAG defines them: 1 for the same colour, 21 for black on white.
double contrastRatio(const QColor& a, const QColor& b);

// A text that `text` draws in `colour` within `band` (its own coordinates;
// its whole rectangle when null), as `shot` (a grab of `root`) shows it: its
// glyphs are painted there in about that colour, and every pixel around them
// (off the glyphs by 2 to 6 pixels) contrasts with `colour` by at least
// `ratio`, whatever lies behind.
::testing::AssertionResult legibleIn(const QImage& shot, const QWidget& root, QWidget& text, const QColor& colour,
                                     double ratio = 4.5, QRect band = {});

}  // namespace talvio
