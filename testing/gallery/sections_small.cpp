// Indicators, badges, logo, palette and type scale.
#include "gallery.h"

#include "core/theme/text_block.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/talvio_logo.h"
#include "core/widgets/tl_chip.h"
#include "core/widgets/tl_count_badge.h"
#include "core/widgets/tl_dots_text.h"
#include "core/widgets/tl_sending_clock.h"
#include "core/widgets/tl_spinner.h"
#include "core/widgets/tl_status_badge.h"

#include <QPainter>

#include <cmath>

namespace talvio::gallery {

namespace {

QWidget* buildIndicators() {
  auto* sheet = new Sheet(QStringLiteral("Looping indicators (at rest)"));
  // This spinner needs a call after its construction, so it is made ahead of the row, unlike the
  // three plain ones that are built in place.
  auto* coloured = new TlSpinner(32);
  // The colour is read once, while the sheet is being built, and handed over as a value. The
  // lookup is given no widget.
  coloured->setArcColor(TalvioColorsContext::colors(nullptr).danger);
  sheet->addRow(QStringLiteral("spinner"), {{QStringLiteral("16"), new TlSpinner(16)},
                                            {QStringLiteral("24"), new TlSpinner(24)},
                                            {QStringLiteral("48"), new TlSpinner(48)},
                                            {QStringLiteral("arc colour"), coloured}});
  // Both samples use the same main text, so the trailing sentence is the only difference between
  // them.
  auto* trailing = new TlDotsText(QStringLiteral("Connecting"));
  trailing->setTrailing(QStringLiteral(" Messages will send when you're back online."));
  sheet->addRow(QStringLiteral("dots text"), {{QStringLiteral("plain"), new TlDotsText(QStringLiteral("Connecting"))},
                                              {QStringLiteral("trailing"), trailing}});
  // QColor built from a plain number ignores the alpha byte and is opaque. 0x4F5D6F therefore
  // gives red 79, green 93 and blue 111 at full opacity, although its top byte is zero.
  sheet->addRow(QStringLiteral("sending clock"), {{QStringLiteral("ink"), new TlSendingClock(QColor(0x4F5D6F))},
                                                  {QStringLiteral("white"), new TlSendingClock(Qt::white)}});
  return sheet;
}

QWidget* buildBadges() {
  auto* sheet = new Sheet(QStringLiteral("Badges and logo"));
  // The values have one, two, three and four digits, with 999 and 1000 on either side of the last
  // step, so a change in how the badge treats width or long numbers shows up here.
  sheet->addRow(QStringLiteral("count"), {{QStringLiteral("1"), new TlCountBadge(1)},
                                          {QStringLiteral("42"), new TlCountBadge(42)},
                                          {QStringLiteral("999"), new TlCountBadge(999)},
                                          {QStringLiteral("1000"), new TlCountBadge(1000)},
                                          {QStringLiteral("muted"), new TlCountBadge(7, true)}});
  // The badge is built from either of two enums. This row uses the account states and the "device"
  // row below uses the device states, so the two samples named "pending" come from different enum
  // types.
  sheet->addRow(QStringLiteral("account"),
                {{QStringLiteral("active"), new TlStatusBadge(TlAccountStatus::active)},
                 {QStringLiteral("pending"), new TlStatusBadge(TlAccountStatus::pendingApproval)},
                 {QStringLiteral("not signed in"), new TlStatusBadge(TlAccountStatus::notSignedIn)},
                 {QStringLiteral("suspended"), new TlStatusBadge(TlAccountStatus::suspended)},
                 {QStringLiteral("deactivated"), new TlStatusBadge(TlAccountStatus::deactivated)}});
  // Text, selection and callback match the "not selected" sample in the row below, so the hover
  // state is all that sets the two apart.
  auto* hoveredChip = new TlChip(QStringLiteral("Missed"), false, [] {});
  hover(hoveredChip);
  sheet->addRow(QStringLiteral("chip"), {{QStringLiteral("selected"), new TlChip(QStringLiteral("All"), true, [] {})},
                                         {QStringLiteral("not selected"), new TlChip(QStringLiteral("Missed"), false, [] {})},
                                         {QStringLiteral("hovered"), hoveredChip},
                                         {QStringLiteral("page height"), new TlChip(QStringLiteral("All"), true, [] {}, 44)}});
  sheet->addRow(QStringLiteral("device"),
                {{QStringLiteral("this device"), new TlStatusBadge(TlDeviceStatus::thisDevice)},
                 {QStringLiteral("pending"), new TlStatusBadge(TlDeviceStatus::pendingApproval)}});
  // The white and the cropped logo keep the size of the plain one, 72, so that each differs from
  // it in one setting. The last sample changes the size instead.
  auto* white = new TalvioLogo(72);
  white->setWhite(true);
  auto* cropped = new TalvioLogo(72);
  cropped->setCropped(true);
  sheet->addRow(QStringLiteral("logo"), {{QStringLiteral("theme"), new TalvioLogo(72)},
                                         {QStringLiteral("white"), white},
                                         {QStringLiteral("cropped"), cropped},
                                         {QStringLiteral("32"), new TalvioLogo(32)}});
  return sheet;
}

// Every colour role as a swatch with its name.
class Swatches final : public KitWidget {
 public:
  // The hint has room for five columns and five rows, 850 by 280. The paint loop below draws every
  // token whatever the hint says: a 26th would start at y = 280, under the hinted area, so the row
  // count here has to grow with the palette.
  QSize sizeHint() const override { return {5 * 170, 5 * 56}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colours are fetched on each paint and not kept in the object, so a repaint uses whatever
    // colors() returns at that time.
    const auto c = colors();
    const auto tokens = c.tokens();
    for (int i = 0; i < int(tokens.size()); ++i) {
      // Cells fill row by row. Index 7 gives column 2 and row 1, so its cell starts at (340, 56).
      // A cell is 160 by 48 inside a step of 170 by 56, which leaves gaps of 10 across and 8 down.
      const QRectF cell((i % 5) * 170, (i / 5) * 56, 160, 48);
      painter.setPen(QPen(c.border, 1));
      painter.setBrush(tokens[i].second);
      // The half-pixel shift centres the one-pixel outline on whole pixels. Without it the
      // antialiased line would spread over two pixels and look blurred.
      painter.drawRoundedRect(QRectF(cell.left() + 0.5, cell.top() + 0.5, 40, 40), 8, 8);
      // The text area starts 48 from the left, just past the 40-wide swatch, and loses 8 at the
      // bottom. That leaves 112 by 40, the same height as the swatch.
      drawTextLine(painter, cell.adjusted(48, 0, 0, -8), tokens[i].first, TalvioTypography::small(), c.ink);
    }
  }
};

// The fixed styles, with tabular figures beside proportional ones.
class TypeScale final : public KitWidget {
 public:
  QSize sizeHint() const override { return {760, 300}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const auto c = colors();
    // The sizes and weights in these names are plain text, not read from the styles, so they must
    // be edited by hand when a style changes. The caption row adds digit groups in which the width
    // of the figures can be compared.
    const std::pair<const char*, TextStyle> rows[] = {
        {"page title 32/700", TalvioTypography::pageTitle()},
        {"section title 22/600", TalvioTypography::sectionTitle()},
        {"heading 17/600", TalvioTypography::heading()},
        {"strong body 15/600", TalvioTypography::strongBody()},
        {"body 15/400", TalvioTypography::body()},
        {"small 13/400", TalvioTypography::small()},
        {"caption 12/600 tabular 11:11 / 00:00", TalvioTypography::caption()}};
    double y = 0;
    for (const auto& [name, style] : rows) {
      // Each row gets the same Latin and Khmer tail, so every style is seen with both scripts. The
      // literals are UTF-8, hence fromUtf8.
      TextBlock block({{QString::fromUtf8(name) + QStringLiteral("  ·  Sous-titre ខ្មែរ"), std::nullopt}}, style);
      // The layout comes first because the drawing and the height read below both depend on the
      // width given here.
      block.layout(width());
      block.draw(painter, QPointF(0, y), c.ink);
      // Rows are stacked by their measured height plus a gap of 6, not by a fixed step, so a
      // taller style or a wrapped line pushes the later rows down and does not overlap them.
      y += block.size().height() + 6;
    }
  }
};

QWidget* buildTokens() {
  auto* sheet = new Sheet(QStringLiteral("Colour roles and type scale"));
  sheet->addRow(QStringLiteral("palette"), {{QString(), new Swatches}});
  sheet->addRow(QStringLiteral("type"), {{QString(), new TypeScale}});
  return sheet;
}

// The && chain registers the sections in this order and stops at the first call that returns
// false; the ones after it would then not be registered.
const bool registered = addSection({QStringLiteral("tokens"), &buildTokens}) &&
                        addSection({QStringLiteral("indicators"), &buildIndicators}) &&
                        addSection({QStringLiteral("badges"), &buildBadges});

}  // namespace

}  // namespace talvio::gallery
