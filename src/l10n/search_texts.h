/*
 * Supplies the labels, state messages and error texts for a pane of search results. The people and
 * message searches have separate failure texts, so one can fail while the other still shows its
 * results. The methods hold no state and return constants that a subclass can replace.
 */
#pragma once

#include <QString>

namespace talvio {

// The fixed English texts of the global search's results pane.
class SearchTexts {
 public:
  virtual ~SearchTexts() = default;

  virtual QString filterAll() const { return QStringLiteral("All"); }
  virtual QString filterPeople() const { return QStringLiteral("People"); }
  virtual QString filterMessages() const { return QStringLiteral("Messages"); }
  virtual QString filterMedia() const { return QStringLiteral("Media"); }
  virtual QString filterFiles() const { return QStringLiteral("Files"); }
  // Same word as filterPeople(), but a separate method, so heading and filter can be reworded
  // independently.
  virtual QString headerPeople() const { return QStringLiteral("People"); }
  virtual QString headerChats() const { return QStringLiteral("Chats"); }
  // Being offline stops only the people search, so the text says what still works; peopleFailed()
  // mentions neither.
  virtual QString peopleOffline() const {
    return QStringLiteral("People search needs a connection. Messages saved on this device are still searched.");
  }
  virtual QString messagesFailed() const { return QStringLiteral("Messages could not be searched."); }
  virtual QString peopleFailed() const { return QStringLiteral("People could not be searched."); }
  virtual QString moreFailed() const { return QStringLiteral("More results could not be loaded."); }
  virtual QString loadingMore() const { return QStringLiteral("Loading more"); }
  virtual QString searching() const { return QStringLiteral("Searching\u2026"); }
  virtual QString tryAgain() const { return QStringLiteral("Try again"); }
  virtual QString noResultsBody() const { return QStringLiteral("Check the spelling or try a different word."); }
  // The closing space belongs to the text, so a message can be appended directly: "Hello" gives
  // "You: Hello".
  virtual QString youPrefix() const { return QStringLiteral("You: "); }
  virtual QString video() const { return QStringLiteral("Video"); }
  virtual QString photo() const { return QStringLiteral("Photo"); }
};

}  // namespace talvio
