#pragma once

#include <QString>

namespace talvio {

class AppLocalizations;

// The English texts the UI kit's own controls show: dialog buttons, mute
// choices, status badges, delivery ticks and the people picker's states.
class KitTexts {
 public:
  virtual ~KitTexts() = default;

  virtual QString back() const;
  virtual QString cancel() const;
  virtual QString close() const;
  virtual QString dismiss() const;
  virtual QString tryAgain() const;

  // The composer's controls.
  virtual QString composerHint() const;
  virtual QString composerSend() const;
  virtual QString composerStickers() const;
  virtual QString composerAttach() const;
  virtual QString composerRecord() const;

  // A chat row's states, for assistive technology.
  virtual QString chatRowPinned() const;
  virtual QString chatRowMuted() const;

  // The mute choice.
  virtual QString muteForOneHour() const;
  virtual QString muteForEightHours() const;
  virtual QString muteForTwoDays() const;
  virtual QString muteForever() const;
  virtual QString muteConfirm() const;
  virtual QString muteNote() const;

  // Status badges of accounts and devices.
  virtual QString statusActive() const;
  virtual QString statusPendingApproval() const;
  virtual QString statusNotSignedIn() const;
  virtual QString statusSuspended() const;
  virtual QString statusDeactivated() const;
  virtual QString statusThisDevice() const;

  // Delivery ticks.
  virtual QString tickSending() const;
  virtual QString tickSent() const;
  virtual QString tickRead() const;
  virtual QString tickNotSent() const;

  // The people picker.
  virtual QString pickerChosenPeople() const;
  virtual QString pickerSearchHint() const;
  virtual QString pickerSearchLabel() const;
  virtual QString pickerAlreadyInGroup() const;
  virtual QString pickerLoading() const;
  virtual QString pickerNoResultsBody() const;
  virtual QString pickerOfflineTitle() const;
  virtual QString pickerOfflineBody() const;
  virtual QString pickerFailedTitle() const;
  virtual QString pickerFailedBody() const;
};

}  // namespace talvio
