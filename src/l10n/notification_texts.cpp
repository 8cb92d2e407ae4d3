/*
 * Holds the wording for notifications, for their settings and for asking permission to show them.
 * Most methods return one constant string, and three take a flag that picks between two complete
 * sentences. The object keeps no state, so the caller has to know the layout, the permission and
 * the administrator's rule, and call the text that fits. The _s suffix comes from
 * Qt::StringLiterals and makes a QString over static data, so returning a text copies no
 * characters.
 */
#include "l10n/notification_texts.h"

namespace talvio {

using namespace Qt::StringLiterals;

QString NotificationL10n::reply() const { return u"Reply"_s; }
QString NotificationL10n::markAsRead() const { return u"Mark as read"_s; }
QString NotificationL10n::openApp() const { return u"Open Talvio"_s; }
QString NotificationL10n::newReaction() const { return u"New reaction to your message"_s; }
QString NotificationL10n::settingsTitle() const { return u"Notifications"_s; }
// Speaks of a computer, while the single-pane forms of noteForced() and noteCan() say "this
// device".
QString NotificationL10n::settingsDescription() const { return u"These settings apply to this computer."_s; }
QString NotificationL10n::enabledTitle() const { return u"Notifications"_s; }
QString NotificationL10n::enabledSubtitle() const { return u"Alert me when a new message arrives."_s; }
QString NotificationL10n::soundTitle() const { return u"Sound"_s; }
QString NotificationL10n::soundSubtitle() const { return u"Play a sound with each notification."_s; }
QString NotificationL10n::privacy() const { return u"Privacy"_s; }
QString NotificationL10n::previewTitle() const { return u"Show message preview"_s; }
// Describes the off position only. The quoted words tell the reader what a notification will show
// instead of the text, so they must match what is really shown.
QString NotificationL10n::previewSubtitle() const {
  return u"Off: notifications say \"New message\" and hide the text."_s;
}
QString NotificationL10n::senderTitle() const { return u"Show sender name"_s; }
QString NotificationL10n::senderSubtitle() const { return u"Off: notifications do not say who the message is from."_s; }
// The cause is known to be the connection, so the reader is sent there; saveFailed() names no
// cause.
QString NotificationL10n::saveOffline() const {
  return u"Talvio cannot connect. Check your internet connection and try again."_s;
}
QString NotificationL10n::saveFailed() const { return u"The change could not be saved. Try again."_s; }
// For a rule that is in force now. With singlePane true the sentence about the device comes first;
// with false only the administrator's sentence is returned.
QString NotificationL10n::noteForced(bool singlePane) const {
  return singlePane ? u"These settings apply to this device. Your administrator requires previews to stay hidden."_s
                    : u"Your administrator requires previews to stay hidden."_s;
}
// Same choice by layout as noteForced(), but it says "can require": the administrator has the
// power and previews are still the reader's to set.
QString NotificationL10n::noteCan(bool singlePane) const {
  return singlePane ? u"These settings apply to this device. Your administrator can require previews to stay hidden."_s
                    : u"Your administrator can require previews to stay hidden."_s;
}
QString NotificationL10n::systemOffTitle() const { return u"Notifications are off for Talvio"_s; }
// Sends the reader to Settings, so it belongs with openSettings(), whereas systemOffAsk() goes
// with turnOn().
QString NotificationL10n::systemOffBlocked() const {
  return u"To hear about new messages on this device, allow notifications for Talvio in Settings."_s;
}
QString NotificationL10n::systemOffAsk() const {
  return u"You will not hear about new messages on this device until you turn notifications on."_s;
}
QString NotificationL10n::openSettings() const { return u"Open Settings"_s; }
QString NotificationL10n::turnOn() const { return u"Turn on notifications"_s; }
QString NotificationL10n::previewHeader() const { return u"Preview"_s; }
// The sender, text and time of the example are constants, so showing it reveals no real contact or
// message.
QString NotificationL10n::exampleSender() const { return u"Nila Rowe"_s; }
QString NotificationL10n::exampleText() const { return u"Can we meet at 3 pm to go through it?"_s; }
QString NotificationL10n::exampleNow() const { return u"now"_s; }
// Puts the state of the example into words. Pass the same value that decides whether the example
// shows its text, or label and picture will disagree.
QString NotificationL10n::exampleLabel(bool textShown) const {
  return textShown ? u"Example notification with the message text shown"_s
                   : u"Example notification with the message text hidden"_s;
}
QString NotificationL10n::askTitle() const { return u"Turn on notifications"_s; }
QString NotificationL10n::askBody() const {
  return u"Talvio uses notifications to tell you about new messages. You can hide the message text later in Settings."_s;
}
QString NotificationL10n::deniedTitle() const { return u"Notifications are off"_s; }
// Offers another try from here, so it fits only while the app can still ask; blockedBody() is for
// when only Settings can help.
QString NotificationL10n::deniedBody() const {
  return u"Talvio cannot tell you about new messages while notifications are off. You can try again now, or later in Settings."_s;
}
QString NotificationL10n::blockedTitle() const { return u"Notifications are off for Talvio"_s; }
QString NotificationL10n::blockedBody() const {
  return u"To hear about new messages, allow notifications for Talvio in Settings."_s;
}
QString NotificationL10n::tryAgain() const { return u"Try again"_s; }
QString NotificationL10n::notNow() const { return u"Not now"_s; }

}  // namespace talvio
