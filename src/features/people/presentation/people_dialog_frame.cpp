/*
 * Builds the people dialog on TlFramedDialog and, when onBack is given, puts a Back button first
 * in the inherited header row.
 */
#include "features/people/presentation/people_dialog_frame.h"

#include "core/theme/talvio_icons.h"
#include "core/widgets/tl_button.h"
#include "l10n/app_localizations.h"

#include <QBoxLayout>

namespace talvio {

PeopleDialogFrame::PeopleDialogFrame(Params params, QWidget* child, QWidget* parent)
    : TlFramedDialog(
          {params.title, params.onClose, 420, params.height, params.keyPrefix + QStringLiteral(".close"), std::nullopt},
          child, {}, parent) {
  if (!params.onBack) return;
  auto* row = qobject_cast<QBoxLayout*>(header()->layout());
  // The button needs a box layout to be inserted into; with another kind of layout, or without
  // onBack, backButton() stays null.
  if (!row) return;
  back_ = new TlButton(header());
  back_->setIcon(tlIcon("arrow-left"));
  back_->setTooltip(AppLocalizations::ofOrEnglish(this).peopleBack());
  back_->setVariant(TlButtonVariant::plain);
  back_->setSize(TlButtonSize::medium);
  back_->setKey(params.keyPrefix + QStringLiteral(".back"));
  // The constructor owns params and onBack was tested above, so it can be moved out now.
  back_->setOnPressed(std::move(params.onBack));
  row->insertWidget(0, back_, 0, Qt::AlignVCenter);
  row->setContentsMargins(4, 0, 4, 1);
}

}  // namespace talvio
