#include "l10n/notification_texts.h"

namespace talvio::NotificationL10n {

using namespace Qt::StringLiterals;

QString reply() { return u"Reply"_s; }
QString markAsRead() { return u"Mark as read"_s; }
QString openApp() { return u"Open Talvio"_s; }
QString newReaction() { return u"New reaction to your message"_s; }
QString settingsTitle() { return u"Notifications"_s; }
QString settingsDescription() { return u"These settings apply to this computer."_s; }
QString enabledTitle() { return u"Notifications"_s; }
QString enabledSubtitle() { return u"Alert me when a new message arrives."_s; }
QString soundTitle() { return u"Sound"_s; }
QString soundSubtitle() { return u"Play a sound with each notification."_s; }
QString privacy() { return u"Privacy"_s; }
QString previewTitle() { return u"Show message preview"_s; }
QString previewSubtitle() { return u"Off: notifications say \"New message\" and hide the text."_s; }
QString senderTitle() { return u"Show sender name"_s; }
QString senderSubtitle() { return u"Off: notifications do not say who the message is from."_s; }
QString saveOffline() { return u"Talvio cannot connect. Check your internet connection and try again."_s; }
QString saveFailed() { return u"The change could not be saved. Try again."_s; }
QString noteForced(bool singlePane) {
  return singlePane ? u"These settings apply to this device. Your administrator requires previews to stay hidden."_s
                    : u"Your administrator requires previews to stay hidden."_s;
}
QString noteCan(bool singlePane) {
  return singlePane ? u"These settings apply to this device. Your administrator can require previews to stay hidden."_s
                    : u"Your administrator can require previews to stay hidden."_s;
}
QString systemOffTitle() { return u"Notifications are off for Talvio"_s; }
QString systemOffBlocked() {
  return u"To hear about new messages on this device, allow notifications for Talvio in Settings."_s;
}
QString systemOffAsk() {
  return u"You will not hear about new messages on this device until you turn notifications on."_s;
}
QString openSettings() { return u"Open Settings"_s; }
QString turnOn() { return u"Turn on notifications"_s; }
QString previewHeader() { return u"Preview"_s; }
QString exampleSender() { return u"Nila Rowe"_s; }
QString exampleText() { return u"Can we meet at 3 pm to go through it?"_s; }
QString exampleNow() { return u"now"_s; }
QString exampleLabel(bool textShown) {
  return textShown ? u"Example notification with the message text shown"_s
                   : u"Example notification with the message text hidden"_s;
}
QString askTitle() { return u"Turn on notifications"_s; }
QString askBody() {
  return u"Talvio uses notifications to tell you about new messages. You can hide the message text later in Settings."_s;
}
QString deniedTitle() { return u"Notifications are off"_s; }
QString deniedBody() {
  return u"Talvio cannot tell you about new messages while notifications are off. You can try again now, or later in Settings."_s;
}
QString blockedTitle() { return u"Notifications are off for Talvio"_s; }
QString blockedBody() { return u"To hear about new messages, allow notifications for Talvio in Settings."_s; }
QString tryAgain() { return u"Try again"_s; }
QString notNow() { return u"Not now"_s; }

}  // namespace talvio::NotificationL10n
