/*
 * Builds a static page of an icon, two texts and one button that sends the router to the chats.
 * The constructor does all the work: it makes the widgets, stacks them in a column and centres
 * that column both ways. Colours come from the theme and the palette roles.
 */
#include "core/router/not_found_screen.h"

#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {

constexpr int kNotFoundScreenIconSize = 48;

// The page's icon, drawn in the muted ink of the theme it sits in.
class StateIcon final : public QWidget {
 public:
  explicit StateIcon(QWidget* parent) : QWidget(parent) { setFixedSize(kNotFoundScreenIconSize, kNotFoundScreenIconSize); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The ink is looked up on each paint, so a repaint after a theme change uses the new colour.
    TalvioIcons::paint(painter, rect(), tlIcon("compass-off"), TalvioColorsContext::colors(this).inkMuted,
                       kNotFoundScreenIconSize);
  }
};

QLabel* centredText(const QString& text, const QString& key, const TextStyle& style, QPalette::ColorRole role,
                    QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(key);
  // Left to itself QLabel guesses the format and could read a text with tags as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setFont(style.font());
  label->setForegroundRole(role);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

}  // namespace

NotFoundScreen::NotFoundScreen(AppRouter& router, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("router.notFound"));
  // The theme's page colour ("bg").
  setBackgroundRole(QPalette::Window);
  // A plain child widget paints no background by default; what lies behind would show through.
  setAutoFillBackground(true);
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);

  auto* icon = new StateIcon(nullptr);
  auto* title = centredText(texts.notFoundTitle(), QStringLiteral("router.notFound.title"),
                            TalvioTypography::sectionTitle(), QPalette::WindowText, this);
  auto* body = centredText(texts.notFoundBody(), QStringLiteral("router.notFound.body"), TalvioTypography::body(),
                           QPalette::PlaceholderText, this);
  // The handler keeps a reference, so the router must outlive this page.
  auto* back = new TlButton(
      texts.notFoundBackToChats(), [&router] { router.go(AppRoutes::chats); }, TlButtonVariant::primary,
      TlButtonSize::adaptive, this);
  back->setKey(QStringLiteral("router.notFound.back"));

  // The content keeps to a readable measure and centres in a wide window.
  auto* content = new QWidget(this);
  content->setMaximumWidth(420);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  column->addWidget(title);
  column->addWidget(body);
  column->addSpacing(16);
  column->addWidget(back, 0, Qt::AlignHCenter);

  // In a page 1000 wide the margins leave 952: the content stops at 420 and the stretches share
  // the other 532, 266 each. In a narrow page the factor 100 against 1 gives the content nearly
  // everything.
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(content, 100);
  row->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->addStretch();
  layout->addLayout(row);
  layout->addStretch();
}

}  // namespace talvio
