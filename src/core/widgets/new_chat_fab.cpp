/*
 * Wraps a primary, medium button with an edit icon in a widget that adds no margins of its own.
 */
#include "core/widgets/new_chat_fab.h"

#include "core/theme/talvio_icons.h"
#include "core/widgets/tl_button.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>

namespace talvio {

NewChatFab::NewChatFab(std::function<void()> onPressed, QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* button = new TlButton(QString(), std::move(onPressed), TlButtonVariant::primary, TlButtonSize::medium, this);
  // With the label removed, the translated wording is carried by the tooltip set below.
  button->setLabel(std::nullopt);
  button->setIcon(tlIcon("edit"));
  button->setTooltip(AppLocalizations::ofOrEnglish(this).shellNewChat());
  button->setKey(QStringLiteral("shell.fab.newChat"));
  layout->addWidget(button);
}

}  // namespace talvio
