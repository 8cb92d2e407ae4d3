#pragma once

#include <QString>

namespace talvio {

// The fixed English texts of the global search's results pane.
struct SearchTexts {
  static QString filterAll() { return QStringLiteral("All"); }
  static QString filterPeople() { return QStringLiteral("People"); }
  static QString filterMessages() { return QStringLiteral("Messages"); }
  static QString filterMedia() { return QStringLiteral("Media"); }
  static QString filterFiles() { return QStringLiteral("Files"); }
  static QString headerPeople() { return QStringLiteral("People"); }
  static QString headerChats() { return QStringLiteral("Chats"); }
  static QString peopleOffline() {
    return QStringLiteral("People search needs a connection. Messages saved on this device are still searched.");
  }
  static QString messagesFailed() { return QStringLiteral("Messages could not be searched."); }
  static QString peopleFailed() { return QStringLiteral("People could not be searched."); }
  static QString moreFailed() { return QStringLiteral("More results could not be loaded."); }
  static QString loadingMore() { return QStringLiteral("Loading more"); }
  static QString searching() { return QStringLiteral("Searching\u2026"); }
  static QString tryAgain() { return QStringLiteral("Try again"); }
  static QString noResultsBody() { return QStringLiteral("Check the spelling or try a different word."); }
  static QString youPrefix() { return QStringLiteral("You: "); }
  static QString video() { return QStringLiteral("Video"); }
  static QString photo() { return QStringLiteral("Photo"); }
};

}  // namespace talvio
