/*
 * Turns styled spans into positioned text lines and paints them. A TextBlock joins its spans into
 * one string, builds a QTextLayout over it, shortens that when a line limit asks for "…", then
 * places each visible line in a box of the style's height. Setters only mark the result stale, and
 * size, drawing and hit testing lay out again when they find it so. At the end, drawTextLine() and
 * textWidth() keep finished one-line results in caches of their own for each thread, emptied after
 * a font change.
 */
#include "core/theme/text_block.h"

#include <QCache>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace talvio {

namespace {

// The finite line width used when a block has no width to wrap at. Alignment never uses it: run()
// computes free space only for widths of 0 or more.
constexpr double unbounded = 1e7;
const QString ellipsis = QStringLiteral("\u2026");

// Relaxed access is enough, since this is only a tally and no other data is published through it.
std::atomic<std::uint64_t> textBlockLines{0};

// ASCII digits only, because the cell width is measured from '0' to '9' alone.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// With no colour in the style the format gets no foreground, so the text takes the painter's pen,
// which draw() sets.
QTextCharFormat formatFor(const TextStyle& style) {
  QTextCharFormat format;
  format.setFont(style.font(), QTextCharFormat::FontPropertiesAll);
  if (style.color) format.setForeground(*style.color);
  return format;
}

// Tabular digits: each digit takes a cell as wide as the widest digit, its
// glyph centred by spacing split between it and the character before it. A
// leading digit has nothing before it: the half that would go there closes the
// run, so its width stays that of the cells. Kerning is off so that neighbours
// cannot shift the cells.
void appendRanges(QList<QTextLayout::FormatRange>& ranges, const QString& text, int start, int length,
                  const TextStyle& style) {
  // build() passes a negative length for a span that starts after the cut, and 0 for an empty one.
  if (length <= 0) return;
  if (!style.isTabular()) {
    ranges.append({start, length, formatFor(style)});
    return;
  }
  QFont font = style.font();
  font.setKerning(false);
  const QFontMetricsF metrics(font);
  double cell = 0;
  for (char d = '0'; d <= '9'; ++d) cell = std::max(cell, metrics.horizontalAdvance(QLatin1Char(d)));
  const int end = start + length;
  std::vector<double> extra(length, 0.0);
  for (int i = start; i < end; ++i) {
    if (!isDigit(text.at(i))) continue;
    // With a cell of 10 and a "1" of 6 the slack is 4: 2 goes after the "1" and 2 after the
    // character before it, which centres the digit. Letter spacing carried by the font is in both
    // widths, so it cancels out.
    const double slack = cell - metrics.horizontalAdvance(text.at(i));
    if (i == 0 || i == start) {
      extra[i - start] += slack / 2;
      extra[length - 1] += slack / 2;
    } else {
      extra[i - start] += slack / 2;
      extra[i - start - 1] += slack / 2;
    }
  }
  QTextCharFormat plain = formatFor(style);
  plain.setFont(font, QTextCharFormat::FontPropertiesAll);
  int runStart = start;
  for (int i = start; i < end; ++i) {
    // Characters without extra spacing gather into one plain range; each one with extra gets a
    // range of its own. The ranges stay in order, without gaps or overlaps.
    if (extra[i - start] == 0) continue;
    if (i > runStart) ranges.append({runStart, i - runStart, plain});
    QTextCharFormat spaced = plain;
    QFont spacedFont = font;
    // This replaces the font's letter spacing, so the style's own spacing has to be added back in.
    spacedFont.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing + extra[i - start]);
    spaced.setFont(spacedFont, QTextCharFormat::FontPropertiesAll);
    ranges.append({i, 1, spaced});
    runStart = i + 1;
  }
  if (end > runStart) ranges.append({runStart, end - runStart, plain});
}

}  // namespace

// What the block was given, and the results of the last run(). The results match the input only
// while laidOut is true.
struct TextBlock::State {
  std::vector<TextSpan> spans;
  TextStyle style;
  int maxLines = 0;
  TextOverflow overflow = TextOverflow::clip;
  Qt::Alignment alignment = Qt::AlignLeft;

  // Character indexes in this class count UTF-16 units of this string.
  QString fullText;
  std::vector<int> spanStarts;  // into fullText

  // Layout results.
  double width = -1;
  // The kept start of fullText, plus "…" if added. It keeps '\n', which is replaced only in the
  // string handed to the layout.
  QString shown;
  std::unique_ptr<QTextLayout> layout;
  // Tops of the line boxes from the block's top, one per visible line. The glyphs of a line may
  // start lower than its box.
  std::vector<double> lineTops;
  std::vector<double> lineHeights;
  // May be less than the layout's own line count, since clipped text keeps its extra lines there
  // undrawn.
  int visibleLines = 0;
  // Concerns maxLines only; a text cut at longestText does not set it.
  bool exceeded = false;
  bool laidOut = false;

  // Must run after spans change and before build(), which relies on one start per span.
  void joinSpans() {
    fullText.clear();
    spanStarts.clear();
    for (const auto& span : spans) {
      spanStarts.push_back(int(fullText.size()));
      fullText += span.text;
    }
  }

  // A span of -1, which spanOf() gives when there is no text, falls back to the block's style.
  const TextStyle& styleOf(int span) const { return span >= 0 && spans[span].style ? *spans[span].style : style; }

  // Searches from the back and skips empty spans, which share their start with the next one. For
  // "ab", "", "c" the starts are 0, 2, 2, so index 2 gives span 2. An index past the end gives the
  // last span with text.
  int spanOf(int index) const {
    for (int i = int(spans.size()) - 1; i >= 0; --i) {
      if (index >= spanStarts[i] && !spans[i].text.isEmpty()) return i;
    }
    return -1;
  }

  // Lays out the first `keep` characters of the full text, followed by "…" when asked.
  std::unique_ptr<QTextLayout> build(int keep, bool withEllipsis, QString& text) const {
    text = fullText.left(keep);
    if (withEllipsis) text += ellipsis;
    QString visual = text;
    // QTextLayout breaks lines at the separator, not at '\n'. One unit replaces one unit, so
    // indexes still match fullText.
    visual.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto result = std::make_unique<QTextLayout>(visual, style.font());
    QTextOption option;
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    result->setTextOption(option);
    QList<QTextLayout::FormatRange> ranges;
    for (int i = 0; i < int(spans.size()); ++i) {
      const int start = spanStarts[i];
      // With keep 5, a span of 4 starting at 3 gets length 2, and one starting at 7 gets -2 and is
      // dropped.
      const int length = std::min(int(spans[i].text.size()), keep - start);
      appendRanges(ranges, visual, start, length, styleOf(i));
    }
    // The "…" belongs to no span, so it takes the style of the last character kept.
    if (withEllipsis) appendRanges(ranges, visual, keep, 1, styleOf(spanOf(std::max(0, keep - 1))));
    result->setFormats(ranges);
    result->beginLayout();
    std::uint64_t lines = 0;
    for (QTextLine line = result->createLine(); line.isValid(); line = result->createLine()) {
      // The width decides how many characters this line takes, so it must be set before the next
      // line is created.
      line.setLineWidth(width < 0 ? unbounded : width);
      ++lines;
    }
    result->endLayout();
    textBlockLines.fetch_add(lines, std::memory_order_relaxed);
    return result;
  }

  // The block's own line height is the minimum: a span can make its line taller, never shorter.
  double lineHeightOf(const QTextLine& line, int textLength) const {
    double height = style.lineHeight();
    const int from = line.textStart();
    // A line of no characters counts as one, so it can still find the span it stands in, but never
    // past the end of the text.
    const int to = std::min(from + std::max(line.textLength(), 1), textLength);
    for (int i = 0; i < int(spans.size()); ++i) {
      const int s = spanStarts[i];
      const int e = s + int(spans[i].text.size());
      if (s < to && e > from) height = std::max(height, styleOf(i).lineHeight());
    }
    return height;
  }

  // How much of the full text is laid out: all of it up to longestText units,
  // never ending between the two halves of a surrogate pair.
  int laidOutLength() const {
    int length = int(fullText.size());
    if (length <= longestText) return length;
    length = longestText;
    // If unit 8191 is the first half of a pair, 8191 units are kept instead of 8192.
    if (fullText.at(length - 1).isHighSurrogate()) --length;
    return length;
  }

  void run() {
    QString text;
    const int length = laidOutLength();
    layout = build(length, length < int(fullText.size()), text);
    exceeded = maxLines > 0 && layout->lineCount() > maxLines;
    if (exceeded && overflow == TextOverflow::ellipsis) {
      const QTextLine last = layout->lineAt(maxLines - 1);
      const int lineStart = last.textStart();
      int keep = lineStart + last.textLength();
      // The first layout stays alive because its cursor positions are used to step back by whole
      // visible characters, not by single units.
      const auto full = std::move(layout);
      // Each round drops trailing white space, since a kept line break would push "…" onto another
      // line, then tries again one character shorter. If "hello " fills the last line, "hello…" is
      // tried first, then "hell…". It stops at the start of that line even if the result is still
      // too long.
      while (true) {
        while (keep > lineStart && fullText.at(keep - 1).isSpace()) keep = full->previousCursorPosition(keep);
        layout = build(keep, true, text);
        if (layout->lineCount() <= maxLines || keep <= lineStart) break;
        keep = full->previousCursorPosition(keep);
      }
    }
    shown = text;
    visibleLines = maxLines > 0 ? std::min(maxLines, layout->lineCount()) : layout->lineCount();
    lineTops.clear();
    lineHeights.clear();
    double top = 0;
    for (int i = 0; i < visibleLines; ++i) {
      QTextLine line = layout->lineAt(i);
      const double height = lineHeightOf(line, int(shown.size()));
      // With ascent 12, descent 4 and height 24 the baseline is at 18, so the glyphs start 6 below
      // the box top and leave 2 beneath.
      const double ascent = line.ascent();
      const double descent = line.descent();
      // The extra leading is shared between ascent and descent in proportion.
      const double baseline = ascent + descent > 0 ? top + ascent * height / (ascent + descent) : top;
      double x = 0;
      if (width >= 0) {
        // For a width of 100 and text of 60, right alignment gives x 40 and centring gives 20;
        // centring wins if both are set.
        const double free = width - line.naturalTextWidth();
        if (alignment & Qt::AlignRight) x = free;
        if (alignment & Qt::AlignHCenter) x = free / 2;
      }
      line.setPosition(QPointF(x, baseline - ascent));
      lineTops.push_back(top);
      lineHeights.push_back(height);
      top += height;
    }
    laidOut = true;
  }
};

TextBlock::TextBlock() : d_(std::make_unique<State>()) {}

TextBlock::TextBlock(QString text, TextStyle style)
    : TextBlock({TextSpan{std::move(text), std::nullopt}}, std::move(style)) {}

TextBlock::TextBlock(std::vector<TextSpan> spans, TextStyle style) : d_(std::make_unique<State>()) {
  d_->spans = std::move(spans);
  d_->style = std::move(style);
  d_->joinSpans();
}

// Defined here because unique_ptr needs the complete State to delete it.
TextBlock::~TextBlock() = default;
// Leaves the source without a State: it may only be destroyed or assigned to.
TextBlock::TextBlock(TextBlock&&) noexcept = default;
TextBlock& TextBlock::operator=(TextBlock&&) noexcept = default;

TextBlock::TextBlock(const TextBlock& other) : d_(std::make_unique<State>()) { *this = other; }

// A QTextLayout cannot be copied, so a copy of a laid-out block does the layout work again at the
// same width.
TextBlock& TextBlock::operator=(const TextBlock& other) {
  if (this == &other) return *this;
  auto copy = std::make_unique<State>();
  copy->spans = other.d_->spans;
  copy->style = other.d_->style;
  copy->maxLines = other.d_->maxLines;
  copy->overflow = other.d_->overflow;
  copy->alignment = other.d_->alignment;
  copy->joinSpans();
  const bool laidOut = other.d_->laidOut;
  const double width = other.d_->width;
  d_ = std::move(copy);
  if (laidOut) layout(width);
  return *this;
}

void TextBlock::setMaxLines(int maxLines) {
  d_->maxLines = std::max(0, maxLines);
  d_->laidOut = false;
}

void TextBlock::setOverflow(TextOverflow overflow) {
  d_->overflow = overflow;
  d_->laidOut = false;
}

void TextBlock::setAlignment(Qt::Alignment alignment) {
  d_->alignment = alignment;
  d_->laidOut = false;
}

void TextBlock::layout(double width) {
  d_->width = width;
  d_->run();
}

QSizeF TextBlock::size() const {
  // Layout is lazy, so even a const call may replace the results.
  if (!d_->laidOut) const_cast<TextBlock*>(this)->layout(d_->width);
  double widest = 0;
  for (int i = 0; i < d_->visibleLines; ++i) widest = std::max(widest, d_->layout->lineAt(i).naturalTextWidth());
  double height = 0;
  for (double h : d_->lineHeights) height += h;
  // Right-aligned and centred lines are placed against the full width, so the block reports all of
  // it.
  const bool fill =
      d_->width >= 0 && !(d_->alignment & Qt::AlignLeft) && d_->alignment & (Qt::AlignRight | Qt::AlignHCenter);
  // Rounded up to 1/100 px, so 41.233 becomes 41.24 and the reported width is not below the
  // measured one.
  return {fill ? d_->width : std::ceil(widest * 100) / 100, height};
}

// Measures a separate block without a line limit, leaving this layout untouched. Line breaks in
// the text still split it, so the widest line counts.
double TextBlock::naturalWidth() const {
  TextBlock single(d_->spans, d_->style);
  single.layout(-1);
  return single.size().width();
}

int TextBlock::lineCount() const {
  if (!d_->laidOut) const_cast<TextBlock*>(this)->layout(d_->width);
  return d_->visibleLines;
}

bool TextBlock::exceededMaxLines() const {
  if (!d_->laidOut) const_cast<TextBlock*>(this)->layout(d_->width);
  return d_->exceeded;
}

QString TextBlock::shownText() const {
  if (!d_->laidOut) const_cast<TextBlock*>(this)->layout(d_->width);
  return d_->shown;
}

QString TextBlock::text() const { return d_->fullText; }

void TextBlock::draw(QPainter& painter, QPointF topLeft, const QColor& color) const {
  if (!d_->laidOut) const_cast<TextBlock*>(this)->layout(d_->width);
  painter.save();
  // Spans whose format has a foreground override this pen.
  painter.setPen(d_->style.color.value_or(color));
  // Lines outside what is being painted cost nothing: a tall text scrolled
  // mostly out of view draws only the lines that show.
  const bool clipped = painter.hasClipping();
  const QRectF clip = clipped ? painter.clipBoundingRect() : QRectF();
  for (int i = 0; i < d_->visibleLines; ++i) {
    if (clipped) {
      const double top = topLeft.y() + d_->lineTops[i];
      if (top + d_->lineHeights[i] < clip.top() || top > clip.bottom()) continue;
    }
    d_->layout->lineAt(i).draw(&painter, topLeft);
  }
  painter.restore();
}

int TextBlock::hitTest(QPointF point) const {
  if (!d_->laidOut) const_cast<TextBlock*>(this)->layout(d_->width);
  for (int i = 0; i < d_->visibleLines; ++i) {
    // The bottom edge is excluded, so a point on the border of two lines belongs to the lower one.
    if (point.y() < d_->lineTops[i] || point.y() >= d_->lineTops[i] + d_->lineHeights[i]) continue;
    const QTextLine line = d_->layout->lineAt(i);
    if (point.x() < line.x() || point.x() >= line.x() + line.naturalTextWidth()) return -1;
    const int index = line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
    return index < int(d_->fullText.size()) ? index : -1;
  }
  return -1;
}

std::uint64_t TextBlock::linesLaidOut() { return textBlockLines.load(std::memory_order_relaxed); }

int TextBlock::spanAt(int index) const {
  // Checked first because spanOf() would give the last span for an index past the end.
  if (index < 0 || index >= int(d_->fullText.size())) return -1;
  return d_->spanOf(index);
}

std::vector<QRectF> TextBlock::spanRects(int span) const {
  if (!d_->laidOut) const_cast<TextBlock*>(this)->layout(d_->width);
  std::vector<QRectF> rects;
  if (span < 0 || span >= int(d_->spans.size())) return rects;
  const int start = d_->spanStarts[span];
  const int end = std::min(start + int(d_->spans[span].text.size()), int(d_->shown.size()));
  for (int i = 0; i < d_->visibleLines; ++i) {
    const QTextLine line = d_->layout->lineAt(i);
    const int from = std::max(start, line.textStart());
    const int to = std::min(end, line.textStart() + line.textLength());
    if (from >= to) continue;
    const double x1 = line.cursorToX(from);
    const double x2 = line.cursorToX(to);
    // In right-to-left text the start lies to the right of the end, hence the minimum and the
    // absolute value.
    rects.emplace_back(std::min(x1, x2), d_->lineTops[i], std::abs(x2 - x1), d_->lineHeights[i]);
  }
  return rects;
}

namespace {

// Labels, names and times are drawn and measured again on every paint of a
// list row, and a list repaints each row it shows at every scroll step: their
// one-line layouts are kept, shared by every widget, by text, style, width and
// alignment, so a row already seen costs no layout. Per thread: layouts are
// made on the thread that paints.
struct TextLineKey {
  QString text;
  TextStyle style;
  double width = -1;
  int alignment = 0;
  friend bool operator==(const TextLineKey&, const TextLineKey&) = default;
};

// Must cover no more than == compares. No colour and transparent black hash alike, which == then
// tells apart.
std::size_t qHash(const TextLineKey& key, std::size_t seed = 0) noexcept {
  QtPrivate::QHashCombine combine;
  seed = combine(seed, key.text);
  seed = combine(seed, key.style.size);
  seed = combine(seed, key.style.weight);
  seed = combine(seed, key.style.height);
  seed = combine(seed, key.style.letterSpacing);
  for (const FontFeature& feature : key.style.features) {
    seed = combine(seed, feature.tag);
    seed = combine(seed, feature.value);
  }
  seed = combine(seed, key.style.color ? key.style.color->rgba() : 0u);
  seed = combine(seed, key.width);
  return combine(seed, key.alignment);
}

// Entries cost their laid-out lines: a few hundred short lines is well under a megabyte.
constexpr qsizetype kTextLineCacheSize = 512;

// A layout made before a font was added or removed keeps the glyphs it had:
// the caches start over whenever the font database changes.
std::atomic<unsigned> textLineFontChanges{0};
std::atomic<QCoreApplication*> textLineWatchedApp{nullptr};

// Without an application it does nothing and a later call tries again. The second check under the
// lock keeps two threads from both connecting.
void watchTextLineFonts() {
  QGuiApplication* app = qGuiApp;
  if (!app || textLineWatchedApp.load(std::memory_order_acquire) == app) return;
  static std::mutex connecting;
  const std::lock_guard lock(connecting);
  if (textLineWatchedApp.load() == app) return;
  // Only counts the change: each thread empties its own caches at their next use, so none is
  // touched from another thread.
  QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [] { textLineFontChanges.fetch_add(1); });
  textLineWatchedApp.store(app, std::memory_order_release);
}

// Each cache has its own seenChanges, so each is cleared once per change. Clearing deletes the
// entries, so keep no pointer from an earlier call.
template <typename Cache>
Cache& currentTextLineCache(Cache& cache, unsigned& seenChanges) {
  watchTextLineFonts();
  const unsigned changes = textLineFontChanges.load(std::memory_order_relaxed);
  if (seenChanges != changes) {
    cache.clear();
    seenChanges = changes;
  }
  return cache;
}

// Never destroyed: its layouts hold fonts, which must not outlive the application's font database.
QCache<TextLineKey, TextBlock>& textLineLayouts() {
  static thread_local auto* layouts = new QCache<TextLineKey, TextBlock>(kTextLineCacheSize);
  static thread_local unsigned seen = 0;
  return currentTextLineCache(*layouts, seen);
}

QCache<TextLineKey, double>& textLineWidths() {
  static thread_local QCache<TextLineKey, double> widths(kTextLineCacheSize);
  static thread_local unsigned seen = 0;
  return currentTextLineCache(widths, seen);
}

}  // namespace

void drawTextLine(QPainter& painter, const QRectF& rect, const QString& text, const TextStyle& style,
                  const QColor& color, Qt::Alignment alignment) {
  // Vertical alignment only moves the finished line, so it stays out of the key, as does the
  // colour, which is applied when drawing.
  const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
  TextLineKey key{text, style, rect.width(), int(horizontal)};
  QCache<TextLineKey, TextBlock>& layouts = textLineLayouts();
  TextBlock* block = layouts.object(key);
  if (!block) {
    block = new TextBlock(text, style);
    block->setMaxLines(1);
    block->setOverflow(TextOverflow::ellipsis);
    block->setAlignment(horizontal);
    block->layout(rect.width());
    layouts.insert(std::move(key), block);  // held until a later insert pushes it out
  }
  const double height = block->size().height();
  double y = rect.top();
  // A line of 22 in a rect with top 10 and height 40 starts at 19 when centred and at 28 at the
  // bottom; bottom wins if both are set.
  if (alignment & Qt::AlignVCenter) y += (rect.height() - height) / 2;
  if (alignment & Qt::AlignBottom) y = rect.bottom() - height;
  block->draw(painter, QPointF(rect.left(), y), color);
}

double textWidth(const QString& text, const TextStyle& style) {
  TextLineKey key{text, style, -1, 0};
  QCache<TextLineKey, double>& widths = textLineWidths();
  if (const double* known = widths.object(key)) return *known;
  TextBlock block(text, style);
  block.layout(-1);
  const double width = block.size().width();
  // The cache owns the new double and deletes it on eviction, so the local value is returned.
  widths.insert(std::move(key), new double(width));
  return width;
}

}  // namespace talvio
