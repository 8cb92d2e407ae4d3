/*
 * Supplies the wording for browsing stickers and for choosing which packs appear in the panel.
 * Empty states and failures have texts of their own, so a caller has to tell "nothing there" from
 * "did not load" before it picks one. The methods take no arguments and the class keeps no state.
 */
#pragma once

#include <QString>

namespace talvio {

// The fixed English texts of the sticker panel, pack views and settings.
class StickerTexts {
 public:
  virtual ~StickerTexts() = default;

  virtual QString stickers() const { return QStringLiteral("Stickers"); }
  virtual QString recent() const { return QStringLiteral("Recent"); }
  virtual QString sticker() const { return QStringLiteral("Sticker"); }
  virtual QString loading() const { return QStringLiteral("Loading stickers"); }
  virtual QString loadFailed() const { return QStringLiteral("Stickers could not be loaded."); }
  // For a panel without packs, which the reader can change in Settings. noPacksYet() is for an
  // organisation that has added none, where Settings would not help.
  virtual QString noPacks() const {
    return QStringLiteral("No sticker packs are in your panel. Choose which ones show in Settings.");
  }
  virtual QString settingsButton() const { return QStringLiteral("Sticker settings"); }
  virtual QString recentEmpty() const { return QStringLiteral("Stickers you send show here."); }
  // Offers no retry, unlike loadFailed() with tryAgain(), because the pack itself is gone.
  virtual QString packGone() const { return QStringLiteral("This sticker pack is no longer available."); }
  virtual QString settingsIntro() const {
    return QStringLiteral("Your organisation provides these sticker packs. Choose which ones appear in your sticker panel.");
  }
  virtual QString packsFailed() const { return QStringLiteral("Sticker packs could not be loaded."); }
  virtual QString tryAgain() const { return QStringLiteral("Try again"); }
  virtual QString noPacksYet() const {
    return QStringLiteral("Your organisation has not added any sticker packs yet.");
  }
  // Differs from adminNoteTap() only in "Click" against "Tap". The caller chooses by input style,
  // and a change to one should be made to both.
  virtual QString adminNoteClick() const {
    return QStringLiteral("Only administrators can add or remove packs. Click a pack to see all of its stickers.");
  }
  virtual QString adminNoteTap() const {
    return QStringLiteral("Only administrators can add or remove packs. Tap a pack to see all of its stickers.");
  }
  virtual QString noConnection() const {
    return QStringLiteral("Talvio cannot connect. Check your internet connection and try again.");
  }
  virtual QString notSaved() const { return QStringLiteral("The change could not be saved. Try again."); }
  virtual QString showTitle() const { return QStringLiteral("Show in my sticker panel"); }
  // Turning the switch off hides the pack from this reader's panel; removing packs is left to
  // administrators.
  virtual QString showSubtitle() const { return QStringLiteral("Turn off to hide this pack."); }
  virtual QString packHint() const { return QStringLiteral("Shows all of its stickers"); }
};

}  // namespace talvio
