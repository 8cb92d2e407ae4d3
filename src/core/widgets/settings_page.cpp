/*
 * Builds a settings page in one of two frames, narrow or two-pane, and swaps them when the width
 * class changes. The frame, with its bar, heading and description, is thrown away on each swap,
 * while the body items and footer are moved over. `rebuild` drives this: it parks the caller's
 * widgets, deletes the old frame, builds the new one and shows the widgets again. `builtTwoPane_`
 * records which frame stands, and clearing it forces a new build of the same kind.
 */
#include "core/widgets/settings_page.h"

#include "core/domain/width_class.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_top_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

SettingsPage::SettingsPage(Params params, std::vector<QWidget*> body, QWidget* footer, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), footer_(footer) {
  for (QWidget* item : body) {
    if (!item) continue;
    item->setParent(this);
    item->hide();
    // Held through QPointer, so an item deleted elsewhere turns null and the loops over `body_`
    // skip it.
    body_.emplace_back(item);
  }
  if (footer_) {
    footer_->setParent(this);
    footer_->hide();
  }
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  watcher_ = new WidthClassWatcher(this);
  connect(watcher_, &WidthClassWatcher::changed, this, &SettingsPage::rebuild);
  rebuild();
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::setOnBack(std::function<void()> onBack) {
  onBack_ = std::move(onBack);
  // The back button belongs to the bar's build: rebuild the narrow frame.
  if (builtTwoPane_ == false) {
    builtTwoPane_.reset();
    rebuild();
  }
}

void SettingsPage::setDescription(std::optional<QString> description) {
  const bool shownBefore = params_.description.has_value();
  params_.description = std::move(description);
  // An existing description is changed in place, which keeps the frame and its scroll position. A
  // rebuild is needed just when the description appears or disappears, because each frame creates
  // the label only if there is a text.
  auto* text = findChild<TlText*>(QStringLiteral("settings.description"));
  if (text && params_.description) {
    text->setText(*params_.description);
  } else if (shownBefore != params_.description.has_value()) {
    builtTwoPane_.reset();
    rebuild();
  }
}

bool SettingsPage::isTwoPane() const { return watcher_->isTwoPane(); }

ColorRole SettingsPage::background() const {
  return !isTwoPane() && params_.surfaceOnNarrow ? ColorRole::surface : ColorRole::bg;
}

void SettingsPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), TalvioColorsContext::colors(this).role(background()));
}

// Takes the caller's widgets back before the frame that holds them goes.
void SettingsPage::park() {
  for (auto& item : body_) {
    if (!item) continue;
    item->hide();
    item->setParent(this);
  }
  if (footer_) {
    footer_->hide();
    footer_->setParent(this);
  }
}

void SettingsPage::rebuild() {
  const bool twoPane = watcher_->isTwoPane();
  // An empty `builtTwoPane_` equals neither true nor false, so the first call and any call after a
  // reset go through.
  if (builtTwoPane_ == twoPane) return;
  builtTwoPane_ = twoPane;
  // Parking has to come before the delete: the items are children of the frame by now and would be
  // destroyed with it. The bar does go with the frame, so its pointer is cleared below.
  park();
  delete frame_;
  topBar_ = nullptr;
  frame_ = new QWidget(this);
  layout()->addWidget(frame_);
  if (twoPane) {
    buildTwoPane(frame_);
  } else {
    buildNarrow(frame_);
  }
  // `park` hid the items explicitly, and adding them to a layout does not undo that.
  for (auto& item : body_) {
    if (item) item->show();
  }
  if (footer_) footer_->show();
  update();
}

void SettingsPage::buildNarrow(QWidget* host) {
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  topBar_ = new TlTopBar({params_.title, static_cast<bool>(onBack_)}, {}, host);
  if (onBack_) topBar_->setOnBack(onBack_);
  column->addWidget(topBar_);

  const int pad = params_.pagePadding;
  auto* scroll = new TlScrollView(host);
  auto* page = new QWidget;
  auto* list = new QVBoxLayout(page);
  // With a footer the gap below the list comes from the footer's own top margin, so the list adds
  // none.
  list->setContentsMargins(pad, pad, pad, footer_ ? 0 : pad);
  list->setSpacing(itemGap);
  if (params_.description) {
    auto* description = new TlText(*params_.description, TalvioTypography::body(), ColorRole::inkMuted, page);
    description->setObjectName(QStringLiteral("settings.description"));
    list->addWidget(description);
  }
  for (auto& item : body_) {
    if (!item) continue;
    item->setParent(page);
    list->addWidget(item);
  }
  list->addStretch(1);
  scroll->setPage(page);
  column->addWidget(scroll, 1);

  if (footer_) {
    auto* bottom = new QVBoxLayout;
    // Without a description or body items there is nothing to keep `itemGap` from, so the footer
    // takes the page padding at its top instead.
    const bool bodyEmpty = !params_.description && body_.empty();
    bottom->setContentsMargins(pad, bodyEmpty ? pad : itemGap, pad, pad);
    footer_->setParent(host);
    bottom->addWidget(footer_);
    column->addLayout(bottom);
  }
}

void SettingsPage::buildTwoPane(QWidget* host) {
  auto* outer = new QVBoxLayout(host);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new TlScrollView(host);
  outer->addWidget(scroll);

  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(twoPanePadding, twoPanePadding, twoPanePadding, twoPanePadding);
  auto* content = new QWidget(page);
  content->setMaximumWidth(twoPaneMaxWidth);
  // The content wins the room up to its limit; what is left stays at the end.
  row->addWidget(content, 1000);
  row->addStretch(1);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  // Spacing is off because the gaps differ: 4 px between heading and description, `itemGap` before
  // each item.
  column->setSpacing(0);
  auto* heading = new TlText(params_.title, TalvioTypography::sectionTitle(), ColorRole::ink, content);
  heading->setHeading(true);
  heading->setObjectName(QStringLiteral("settings.heading"));
  column->addWidget(heading);
  if (params_.description) {
    column->addSpacing(4);
    auto* description = new TlText(*params_.description, TalvioTypography::body(), ColorRole::inkMuted, content);
    description->setObjectName(QStringLiteral("settings.description"));
    column->addWidget(description);
  }
  auto addItem = [&](QWidget* item) {
    column->addSpacing(itemGap);
    item->setParent(content);
    column->addWidget(item);
  };
  for (auto& item : body_) {
    if (item) addItem(item);
  }
  if (footer_) addItem(footer_);
  column->addStretch(1);
  scroll->setPage(page);
}

SettingsNote::SettingsNote(const QString& text, bool indented, QWidget* parent) : QWidget(parent), indented_(indented) {
  auto* layout = new QVBoxLayout(this);
  const int inset = indented ? 4 : 0;
  layout->setContentsMargins(inset, 0, inset, 0);
  auto* label = new TlText(text, TalvioTypography::small(), ColorRole::inkMuted, this);
  label->setObjectName(QStringLiteral("settings.note.text"));
  layout->addWidget(label);
}

// Relies on the object name given in the constructor; renaming one without the other would make
// this lookup return null.
QString SettingsNote::text() const { return findChild<TlText*>(QStringLiteral("settings.note.text"))->text(); }

}  // namespace talvio
