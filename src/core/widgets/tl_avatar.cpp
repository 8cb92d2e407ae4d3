/*
 * Paints a disc, or a rounded square for a group, with initials taken from a display name and an
 * optional online dot. The initials are derived once in the constructor, by grapheme rather than
 * by code unit, with separate handling for Khmer. The disc and dot rectangles are computed from
 * the size and the layout direction whenever they are needed, and the dot's position builds on the
 * disc's.
 */
#include "core/widgets/tl_avatar.h"

#include "core/theme/text_block.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace talvio {

namespace {

// A grapheme ending in this sign is unfinished: the consonant after it belongs underneath.
constexpr char16_t kCoeng = 0x17D2;

// The user-perceived characters of `text`.
QStringList graphemes(const QString& text) {
  QStringList parts;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  while (finder.toNextBoundary() != -1) {
    const qsizetype end = finder.position();
    // Skips empty pieces, so the first entry, if there is one, holds text.
    if (end > start) parts.append(text.mid(start, end - start));
    start = end;
  }
  return parts;
}

QString firstGrapheme(const QString& word) {
  const QStringList parts = graphemes(word);
  return parts.isEmpty() ? QString() : parts.first();
}

// The first character and every character stacked under it with coeng.
QString firstKhmerSyllable(const QString& word) {
  const QStringList parts = graphemes(word);
  if (parts.isEmpty()) return {};
  QString syllable = parts.first();
  // Given the parts ខ្, មែ and រ, the first ends in coeng and takes the second; the result no
  // longer does, so រ is left out.
  for (qsizetype i = 1; i < parts.size() && syllable.endsWith(QChar(kCoeng)); ++i) syllable += parts[i];
  return syllable;
}

}  // namespace

// initials_ is computed from the member name_, not the moved-from parameter, so name_ must stay
// declared before it in the class.
TlAvatar::TlAvatar(QString name, TlAvatarSize size, bool group, bool online, QWidget* parent)
    : KitWidget(parent),
      name_(std::move(name)),
      initials_(initialsFor(name_)),
      size_(size),
      group_(group),
      online_(online) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setExcludedFromAccessibility(!showsDot());
}

int TlAvatar::diameter(TlAvatarSize size) {
  switch (size) {
    case TlAvatarSize::sm:
      return 32;
    case TlAvatarSize::md:
      return 40;
    case TlAvatarSize::list:
      return 48;
    case TlAvatarSize::lg:
      return 56;
    case TlAvatarSize::xl:
      return 72;
    case TlAvatarSize::xxl:
      return 96;
    case TlAvatarSize::call:
      return 120;
  }
  return 40;
}

double TlAvatar::initialsFontSize(TlAvatarSize size) {
  switch (size) {
    case TlAvatarSize::sm:
      return 12;
    case TlAvatarSize::md:
      return 14;
    case TlAvatarSize::list:
      return 17;
    case TlAvatarSize::lg:
      return 20;
    case TlAvatarSize::xl:
      return 26;
    case TlAvatarSize::xxl:
      return 35;
    case TlAvatarSize::call:
      return 44;
  }
  return 14;
}

// 14 px from the list size (48) upwards, 12 px for the two smaller ones.
int TlAvatar::dotDiameter(TlAvatarSize size) { return diameter(size) >= 48 ? 14 : 12; }

bool TlAvatar::isKhmer(const QString& text) {
  if (text.isEmpty()) return false;
  // Decoding to UCS-4 compares a whole code point even when the text starts with a surrogate pair;
  // the empty check above guards constFirst.
  const char32_t first = text.toUcs4().constFirst();
  return (first >= 0x1780 && first <= 0x17FF) || (first >= 0x19E0 && first <= 0x19FF);
}

// "anna maria berg" gives "AB" and "anna" gives "A". A name of blanks gives an empty string, and
// paintEvent then draws no text.
QString TlAvatar::initialsFor(const QString& name) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
  if (words.isEmpty()) return {};
  const QString first = firstGrapheme(words.first());
  if (isKhmer(first)) return firstKhmerSyllable(words.first());
  if (words.size() == 1) return first.toUpper();
  const QString last = firstGrapheme(words.last());
  // A Khmer last word adds nothing after a first word in another script, so the two scripts are
  // not mixed.
  if (isKhmer(last)) return first.toUpper();
  return (first + last).toUpper();
}

QRectF TlAvatar::discRect() const {
  const int d = diameter(size_);
  // The spare pixel for the dot lies on the end side.
  const double x = layoutDirection() == Qt::RightToLeft ? 1 : 0;
  return {x, 0, double(d), double(d)};
}

QRectF TlAvatar::dotRect() const {
  const QRectF disc = discRect();
  const double dot = dotDiameter(size_);
  // For a 40 px disc the 12 px dot starts at 40 + 1 - 12 = 29 and ends at 41, the widget's full
  // size.
  const double y = disc.bottom() + 1 - dot;
  // Right to left, the disc starts at 1, so the dot begins at 0 and reaches past the left edge
  // instead.
  const double x = layoutDirection() == Qt::RightToLeft ? disc.left() - 1 : disc.right() + 1 - dot;
  return {x, y, dot, dot};
}

QSize TlAvatar::sizeHint() const {
  // The extra pixel is the one the dot reaches into; without it the dot's edge would be cut off.
  const int d = diameter(size_) + 1;
  return {d, d};
}

QString TlAvatar::accessibleLabel() const { return showsDot() ? texts().online() : QString(); }

void TlAvatar::changeEvent(QEvent* event) {
  // The size stays the same when the direction flips, but disc and dot change places, so a repaint
  // is enough.
  if (event->type() == QEvent::LayoutDirectionChange) update();
  KitWidget::changeEvent(event);
}

void TlAvatar::paintEvent(QPaintEvent*) {
  const auto c = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF disc = discRect();
  QPainterPath shape;
  if (group_) {
    shape.addRoundedRect(disc, 16, 16);
  } else {
    shape.addEllipse(disc);
  }
  painter.fillPath(shape, c.brand100);

  const QString& initials = initials_;
  if (!initials.isEmpty()) {
    const double fontSize = initialsFontSize(size_);
    TextStyle style;
    style.size = fontSize;
    style.weight = 600;
    // Khmer stacks signs above and below the base letter and gets a taller line than other
    // initials.
    style.height = isKhmer(initials) ? 22.0 / 15.0 : 1.0;
    painter.save();
    // Wide initials are cut at the edge of the shape rather than spilling over it.
    painter.setClipPath(shape);
    drawTextLine(painter, disc, initials, style, c.brand700, Qt::AlignCenter);
    painter.restore();
  }

  if (showsDot()) {
    // The 2 px border is drawn inside the dot's box.
    const QRectF dot = dotRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.surface);
    painter.drawEllipse(dot);
    painter.setBrush(c.success);
    // The surface-coloured circle stays visible as a ring: a 14 px dot has a 10 px coloured
    // centre.
    painter.drawEllipse(dot.adjusted(2, 2, -2, -2));
  }
}

}  // namespace talvio
