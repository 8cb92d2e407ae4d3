#pragma once

#include <QString>

namespace talvio {

// The fixed English texts of the sticker panel, pack views and settings.
struct StickerTexts {
  static QString stickers() { return QStringLiteral("Stickers"); }
  static QString recent() { return QStringLiteral("Recent"); }
  static QString sticker() { return QStringLiteral("Sticker"); }
  static QString loading() { return QStringLiteral("Loading stickers"); }
  static QString loadFailed() { return QStringLiteral("Stickers could not be loaded."); }
  static QString noPacks() {
    return QStringLiteral("No sticker packs are in your panel. Choose which ones show in Settings.");
  }
  static QString settingsButton() { return QStringLiteral("Sticker settings"); }
  static QString recentEmpty() { return QStringLiteral("Stickers you send show here."); }
  static QString packGone() { return QStringLiteral("This sticker pack is no longer available."); }
  static QString settingsIntro() {
    return QStringLiteral("Your organisation provides these sticker packs. Choose which ones appear in your sticker panel.");
  }
  static QString packsFailed() { return QStringLiteral("Sticker packs could not be loaded."); }
  static QString tryAgain() { return QStringLiteral("Try again"); }
  static QString noPacksYet() { return QStringLiteral("Your organisation has not added any sticker packs yet."); }
  static QString adminNoteClick() {
    return QStringLiteral("Only administrators can add or remove packs. Click a pack to see all of its stickers.");
  }
  static QString adminNoteTap() {
    return QStringLiteral("Only administrators can add or remove packs. Tap a pack to see all of its stickers.");
  }
  static QString noConnection() {
    return QStringLiteral("Talvio cannot connect. Check your internet connection and try again.");
  }
  static QString notSaved() { return QStringLiteral("The change could not be saved. Try again."); }
  static QString showTitle() { return QStringLiteral("Show in my sticker panel"); }
  static QString showSubtitle() { return QStringLiteral("Turn off to hide this pack."); }
  static QString packHint() { return QStringLiteral("Shows all of its stickers"); }
};

}  // namespace talvio
