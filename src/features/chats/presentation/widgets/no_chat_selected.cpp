/*
 * Builds a centred placeholder of logo, title and short text, and paints its own background.
 */
#include "features/chats/presentation/widgets/no_chat_selected.h"

#include "core/theme/talvio_typography.h"
#include "core/widgets/talvio_logo.h"
#include "core/widgets/tl_text.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"

#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

NoChatSelected::NoChatSelected(QWidget* parent) : KitWidget(parent) {
  setKey(QStringLiteral("desktop.noChatSelected"));
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(8);
  // This stretch and the one at the end share the spare height equally, which keeps the content in
  // the vertical middle.
  column->addStretch();
  auto* logo = new TalvioLogo(160);
  logo->setCropped(true);
  column->addWidget(logo, 0, Qt::AlignHCenter);
  TextStyle titleStyle = TalvioTypography::sectionTitle();
  auto* title = new TlText(texts.chats().noChatSelectedTitle(), titleStyle, ColorRole::ink);
  title->setAlignment(Qt::AlignHCenter);
  title->setAccessibleDescription(QStringLiteral("heading"));
  column->addWidget(title, 0, Qt::AlignHCenter);
  auto* body = new TlText(texts.chats().noChatSelectedBody(), TalvioTypography::body(), ColorRole::inkMuted);
  body->setAlignment(Qt::AlignHCenter);
  // Limits the line length on wide panes: the text wraps within 360 px and takes up to four lines.
  body->setMaximumWidth(360);
  body->setMaxLines(4);
  column->addWidget(body, 0, Qt::AlignHCenter);
  column->addStretch();
}

// The colour is looked up at each paint instead of being stored, so a repaint uses whatever
// colors() gives by then.
void NoChatSelected::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), colors().bg);
}

}  // namespace talvio
