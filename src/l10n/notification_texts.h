#pragma once

#include <QString>

namespace talvio {

// The English texts of notifications, their settings and the permission page.
namespace NotificationL10n {
QString reply();
QString markAsRead();
QString openApp();
QString newReaction();
QString settingsTitle();
QString settingsDescription();
QString enabledTitle();
QString enabledSubtitle();
QString soundTitle();
QString soundSubtitle();
QString privacy();
QString previewTitle();
QString previewSubtitle();
QString senderTitle();
QString senderSubtitle();
QString saveOffline();
QString saveFailed();
QString noteForced(bool singlePane);
QString noteCan(bool singlePane);
QString systemOffTitle();
QString systemOffBlocked();
QString systemOffAsk();
QString openSettings();
QString turnOn();
QString previewHeader();
QString exampleSender();
QString exampleText();
QString exampleNow();
QString exampleLabel(bool textShown);
QString askTitle();
QString askBody();
QString deniedTitle();
QString deniedBody();
QString blockedTitle();
QString blockedBody();
QString tryAgain();
QString notNow();
}  // namespace NotificationL10n

}  // namespace talvio
