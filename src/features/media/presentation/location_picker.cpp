/*
 * Asks the device for its position and lets the user send it to the chat as a pin. ask() clears
 * fix_, starts a request and stores the reply; render() then rebuilds the map, the texts and the
 * single button from the stored state. That button sends, asks again or opens a settings page,
 * depending on the reply. Coming back from the settings starts a new request, and a number given
 * to each request keeps a late reply from replacing a newer one.
 */
#include "features/media/presentation/location_picker.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_top_bar.h"
#include "features/media/application/attach_notices.h"
#include "features/media/application/media_sender.h"
#include "features/media/presentation/map_card.h"
#include "features/messages/application/conversation_state.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace talvio {

namespace {

// Where the map is centred until a position is found. The pin stays hidden meanwhile, so this
// place isn't taken for the user's own.
constexpr double kLocationDefaultLatitude = 11.5564;
constexpr double kLocationDefaultLongitude = 104.9282;

// Keeps pointers to the screen's icon name and brand flag, not copies. A new value therefore shows
// only after update(), which render() calls once it has set both.
class LocationStateIcon final : public QWidget {
 public:
  explicit LocationStateIcon(LocationPickerScreen* screen, const QString* icon, const bool* brand)
      : QWidget(screen), icon_(icon), brand_(brand) {
    setFixedSize(48, 48);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const TalvioColors c = TalvioColorsContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(*brand_ ? c.brand600 : c.surfaceSunken);
    painter.drawEllipse(QRectF(rect()));
    TalvioIcons::paint(painter, QRectF(rect()), *icon_, *brand_ ? c.onBrand : c.inkMuted, 24);
  }

 private:
  const QString* icon_;
  const bool* brand_;
};

}  // namespace

LocationPickerScreen::LocationPickerScreen(ProviderContainer& container, QString chatId, QWidget* parent)
    : TlRouteContent(parent), container_(container), chatId_(std::move(chatId)) {
  setObjectName(QStringLiteral("location.picker"));
  setAccessibleRole(QAccessible::Dialog);
  setAccessibleName(AppLocalizations::ofOrEnglish(this).mediaScreen().sendLocationTitle());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar =
      new TlTopBar(TlTopBar::Params{AppLocalizations::ofOrEnglish(this).mediaScreen().sendLocationTitle(), true});
  bar->setOnBack(lifetime_.bind([this] { TlModalRoute::closeFrom(this); }));
  column->addWidget(bar);

  MapCard::Config config;
  config.latitude = kLocationDefaultLatitude;
  config.longitude = kLocationDefaultLongitude;
  config.pinSize = 48;
  config.showPin = false;
  map_ = new MapCard(config);
  map_->setKey(QStringLiteral("location.map"));
  column->addWidget(map_, 1);
  // A child of the map and in no layout, so render() has to place it by hand.
  coordinates_ = new TlText(QString(), TalvioTypography::small().withWeight(600).tabular(), ColorRole::inkMuted, map_);
  coordinates_->setAlignment(Qt::AlignHCenter);
  coordinates_->setExcludedFromAccessibility(true);
  coordinates_->setKey(QStringLiteral("location.coordinates"));

  auto* panel = new QWidget;
  // paintEvent() finds the panel by this name; if the two differ, its surface and top border are
  // not painted.
  panel->setObjectName(QStringLiteral("location.panel"));
  auto* content = new QVBoxLayout(panel);
  content->setContentsMargins(16, 16, 16, 16);
  content->setSpacing(12);
  auto* state = new QHBoxLayout;
  state->setSpacing(12);
  stateIcon_ = new LocationStateIcon(this, &stateIconName_, &stateIconBrand_);
  state->addWidget(stateIcon_, 0, Qt::AlignTop);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  title_ = new TlText(QString(), TalvioTypography::strongBody(), ColorRole::ink);
  title_->setLiveRegion(true);
  title_->setKey(QStringLiteral("location.title"));
  line_ = new TlText(QString(), TalvioTypography::small(), ColorRole::inkMuted);
  line_->setKey(QStringLiteral("location.line"));
  words->addWidget(title_);
  words->addWidget(line_);
  state->addLayout(words, 1);
  content->addLayout(state);
  button_ = new TlButton(AppLocalizations::ofOrEnglish(this).mediaScreen().sendThisLocation(), {},
                         TlButtonVariant::primary, TlButtonSize::large);
  button_->setFullWidth(true);
  content->addWidget(button_);
  auto* footnote = new TlText(AppLocalizations::ofOrEnglish(this).mediaScreen().oneFixedPin(),
                              TalvioTypography::small(), ColorRole::inkMuted);
  footnote->setAlignment(Qt::AlignHCenter);
  content->addWidget(footnote);
  column->addWidget(panel);
  // Has to stay last: ask() calls render() straight away, and that uses the map, the labels and
  // the button without null checks.
  ask();
}

LocationPickerScreen::~LocationPickerScreen() { lifetime_.end(); }

// Renders once before the reply, to show the searching state, and once after it. lastFound_ is
// kept, so an earlier pin stays on the map during a new request.
void LocationPickerScreen::ask() {
  fix_.reset();
  render();
  const quint64 request = ++request_;
  const std::shared_ptr<DeviceLocation> device = container_.read(deviceLocationProvider);
  lifetime_.run(device->current(), [this, request](const LocationFix& fix) {
    // With two requests under way, request_ is 2; the reply to the first carries 1 and is dropped,
    // whichever comes in first.
    if (request != request_) return;
    fix_ = fix;
    // Only a found position replaces lastFound_; a failed request leaves the previous one in
    // place.
    if (const auto* found = std::get_if<LocationFound>(&fix)) lastFound_ = *found;
    render();
  });
}

void LocationPickerScreen::retry() { ask(); }

void LocationPickerScreen::openSettings(LocationSettings settings) {
  // Set before the page opens, so an activation change that arrives during the call already
  // counts, and taken back if nothing was opened.
  sentToSettings_ = true;
  const std::shared_ptr<DeviceLocation> device = container_.read(deviceLocationProvider);
  if (!device->open(settings)) sentToSettings_ = false;
}

void LocationPickerScreen::changeEvent(QEvent* event) {
  // Back from the settings: the position is asked again with what changed there.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && sentToSettings_) {
    sentToSettings_ = false;
    ask();
  }
  TlRouteContent::changeEvent(event);
}

void LocationPickerScreen::send(const LocationFound& found) {
  // The reply target is read before the composer is cleared, as clearing ends the reply. Without a
  // target the composer's mode is left alone. The screen then closes without looking at any
  // outcome of the sending.
  const std::optional<QString> replyTo = composerReplyTo(container_, chatId_);
  container_.read(mediaSenderProvider)->sendLocation(chatId_, found, replyTo);
  if (replyTo) container_.read(composerModeOfProvider(chatId_).notifier())->clear();
  TlModalRoute::closeFrom(this);
}

// The map follows lastFound_ while the panel follows fix_. After a found position and then a
// failed retry, the old pin is still drawn, but the panel explains the failure and its button no
// longer sends.
void LocationPickerScreen::render() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  MapCard::Config config = map_->config();
  if (lastFound_) {
    config.latitude = lastFound_->latitude;
    config.longitude = lastFound_->longitude;
    config.showPin = true;
    config.label = texts.locationMapLabel(formatCoordinate(lastFound_->latitude) + QStringLiteral(", ") +
                                          formatCoordinate(lastFound_->longitude));
    coordinates_->setText(formatCoordinate(lastFound_->latitude) + QStringLiteral(", ") +
                          formatCoordinate(lastFound_->longitude));
    // Leaves 16 px on both sides: a map 360 px wide gives a label of 328. The max() keeps the
    // width from going negative on a very narrow map.
    coordinates_->setGeometry(16, 16, std::max(0, map_->width() - 32), 20);
    coordinates_->show();
  } else {
    config.showPin = false;
    config.label.reset();
    coordinates_->hide();
  }
  map_->setConfig(config);

  struct Panel {
    QString icon;
    bool brand;
    QString title;
    QString line;
    QString button;
    QString key;
    std::function<void()> action;
    // The settings page the button opens, if it opens one.
    std::optional<LocationSettings> settings = std::nullopt;
  };
  Panel panel;
  if (!fix_) {
    // Still searching: the button already carries its sending label but has no action, so there is
    // nothing to send yet.
    panel = {QStringLiteral("current-location"),
             true,
             texts.mediaScreen().finding(),
             QString(),
             texts.mediaScreen().sendThisLocation(),
             QStringLiteral("location.send"),
             {}};
  } else if (const auto* found = std::get_if<LocationFound>(&*fix_)) {
    // Rounded to whole metres, so 12.6 becomes 13. Without a known accuracy the line is empty and
    // gets hidden below.
    const QString accuracy = found->accuracyMeters
                                 ? texts.locationAccuracy(int(std::lround(*found->accuracyMeters)))
                                 : QString();
    // Copied for the callback, which runs after this function has returned and must not point into
    // fix_, as ask() resets that. What is sent is the position this panel was built from.
    const LocationFound fixFound = *found;
    panel = {QStringLiteral("map-pin"),
             true,
             texts.mediaScreen().currentLocation(),
             accuracy,
             texts.mediaScreen().sendThisLocation(),
             QStringLiteral("location.send"),
             lifetime_.bind([this, fixFound] { send(fixFound); })};
  } else if (std::holds_alternative<LocationServicesOff>(*fix_)) {
    // A way out only where this desktop has a page to open; none is shown
    // rather than one that does nothing.
    panel = {QStringLiteral("map-pin-off"),
             false,
             texts.mediaScreen().offTitle(),
             texts.mediaScreen().offLine(),
             texts.mediaScreen().turnOn(),
             QStringLiteral("location.turnOn"),
             lifetime_.bind([this] { openSettings(LocationSettings::location); }),
             LocationSettings::location};
  } else if (std::holds_alternative<LocationDeniedForever>(*fix_)) {
    // Asking again is not offered here; the way out is the app's own settings page, so the button
    // depends on that page being available.
    panel = {QStringLiteral("map-pin-off"),
             false,
             texts.mediaScreen().cannotSeeTitle(),
             texts.mediaScreen().deniedForeverLine(),
             texts.mediaScreen().openSettings(),
             QStringLiteral("location.settings"),
             lifetime_.bind([this] { openSettings(LocationSettings::app); }),
             LocationSettings::app};
  } else if (std::holds_alternative<LocationDenied>(*fix_)) {
    // Unlike the permanent refusal, this one is answered by asking again. No settings page is
    // involved, so the button is always shown.
    panel = {QStringLiteral("map-pin-off"),        false,
             texts.mediaScreen().cannotSeeTitle(), texts.mediaScreen().deniedLine(),
             texts.mediaScreen().allowLocation(),  QStringLiteral("location.allow"),
             lifetime_.bind([this] { retry(); })};
  } else {
    panel = {QStringLiteral("map-pin-off"),       false,
             texts.mediaScreen().notFoundTitle(), texts.mediaScreen().notFoundLine(),
             texts.mediaScreen().tryAgain(),      QStringLiteral("location.retry"),
             lifetime_.bind([this] { retry(); })};
  }
  stateIconName_ = panel.icon;
  stateIconBrand_ = panel.brand;
  // The icon reads the two members above when it repaints, so they have to be set by then.
  stateIcon_->update();
  title_->setText(panel.title);
  line_->setText(panel.line);
  line_->setVisible(!panel.line.isEmpty());
  const std::shared_ptr<DeviceLocation> device = container_.read(deviceLocationProvider);
  // A panel without a settings page always shows its button; one with a page shows it only if the
  // device says it can open that page.
  const bool offered = !panel.settings || device->canOpen(*panel.settings);
  button_->setLabel(panel.button);
  button_->setKey(panel.key);
  // Label, key and action are replaced together, so an action from an earlier state can't remain
  // under a new label.
  button_->setOnPressed(panel.action);
  button_->setVisible(offered);
}

void LocationPickerScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TalvioColors c = TalvioColorsContext::colors(this);
  // Painted from back to front: the background everywhere, the surface over the panel's area, then
  // a 1 px line along the panel's top edge.
  painter.fillRect(rect(), c.bg);
  if (auto* panel = findChild<QWidget*>(QStringLiteral("location.panel"))) {
    const QRect r = panel->geometry();
    painter.fillRect(r, c.surface);
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), c.border);
  }
}

// Finishes at once without a context widget. Otherwise it waits until the page closes and returns
// nothing, so a caller can't tell from it whether a pin was sent. The screen keeps a reference to
// the container, which must outlive it.
QCoro::Task<> openLocationPicker(QWidget* context, ProviderContainer& container, QString chatId) {
  if (!context) co_return;
  auto* route = TlModalRoute::open(context, new LocationPickerScreen(container, chatId));
  auto waiting = route->result();
  co_await std::move(waiting);
}

}  // namespace talvio
