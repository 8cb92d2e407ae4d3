#pragma once

#include <QString>

namespace talvio {

class AppLocalizations;

// The English texts the UI kit's own controls show: dialog buttons, mute
// choices, status badges, delivery ticks and the people picker's states.
class KitTexts {
 public:
  static const KitTexts& of(const AppLocalizations& texts);

  QString back() const;
  QString cancel() const;
  QString close() const;
  QString dismiss() const;
  QString tryAgain() const;

  // The composer's controls.
  QString composerHint() const;
  QString composerSend() const;
  QString composerStickers() const;
  QString composerAttach() const;
  QString composerRecord() const;

  // A chat row's states, for assistive technology.
  QString chatRowPinned() const;
  QString chatRowMuted() const;

  // The mute choice.
  QString muteForOneHour() const;
  QString muteForEightHours() const;
  QString muteForTwoDays() const;
  QString muteForever() const;
  QString muteConfirm() const;
  QString muteNote() const;

  // Status badges of accounts and devices.
  QString statusActive() const;
  QString statusPendingApproval() const;
  QString statusNotSignedIn() const;
  QString statusSuspended() const;
  QString statusDeactivated() const;
  QString statusThisDevice() const;

  // Delivery ticks.
  QString tickSending() const;
  QString tickSent() const;
  QString tickRead() const;
  QString tickNotSent() const;

  // The people picker.
  QString pickerChosenPeople() const;
  QString pickerSearchHint() const;
  QString pickerSearchLabel() const;
  QString pickerAlreadyInGroup() const;
  QString pickerLoading() const;
  QString pickerNoResultsBody() const;
  QString pickerOfflineTitle() const;
  QString pickerOfflineBody() const;
  QString pickerFailedTitle() const;
  QString pickerFailedBody() const;
};

}  // namespace talvio
