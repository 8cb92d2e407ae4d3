#pragma once

#include "core/widgets/tl_message_bubble.h"
#include "core/widgets/tl_text_range.h"
#include "features/messages/domain/message.h"
#include "l10n/app_localizations.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace talvio {

class ProviderContainer;

// What the body of a photo, video, file, album or location message is drawn from.
struct MediaBodyInputs {
  Message message;
  // Sent by the signed-in user.
  bool outgoing = false;
  // The widest the bubble may be; none in the pinned list.
  std::optional<int> maxWidth;
  // Taps, the download button and links are live.
  bool interactive = true;
  // Search hits over the content's searchable text.
  QList<TlTextRange> highlights;
  // The row's retry, handed to a failed album.
  std::function<void()> onRetry;
  bool twoPane = true;
};

// Tile widths: photo, video and location; album; file row.
int mediaTileWidth(bool twoPane, std::optional<int> maxWidth);
int mediaAlbumWidth(bool twoPane, std::optional<int> maxWidth);
int mediaFileRowWidth(bool twoPane, std::optional<int> maxWidth);
// The height of a picture tile of `width`: from the picture's own proportions
// when known, else a default, clamped, so the row's height never waits for
// the picture.
int tileHeight(const Attachment& attachment, bool twoPane, int width);
// The icon of a file by its mime type, then its (last) extension.
QString fileIconOf(const QString& mimeType, const QString& fileName);

// Search hits of a file split between its name and its caption (its
// searchable text is the name, one separator, then the caption).
struct FileHighlights {
  QList<TlTextRange> name;
  QList<TlTextRange> caption;
};
FileHighlights splitFileHighlights(const QList<TlTextRange>& highlights, qsizetype nameLength);

// The bubble's media style for a media message; none for other contents.
std::optional<TlBubbleMediaStyle> mediaBubbleStyle(const Message& message, bool outgoing);

// The accessibility actions of a media message, in order.
struct MediaSemanticsAction {
  QString label;
  std::function<void()> run;
};
QList<MediaSemanticsAction> mediaSemanticsActions(QWidget* context, ProviderContainer& container,
                                                  const Message& message);
// "Save": asks where, then saves the attachment's original (saveAttachment).
MediaSemanticsAction mediaSaveAction(const QPointer<QWidget>& where, ProviderContainer* container,
                                     const Attachment& attachment);

// The body of a photo, video, file, album or location message; nullptr for
// any other content.
QWidget* mediaMessageBody(ProviderContainer& container, const MediaBodyInputs& inputs, const AppLocalizations& texts);

}  // namespace talvio
