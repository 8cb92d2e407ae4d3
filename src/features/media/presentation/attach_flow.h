#pragma once

#include "features/media/domain/local_file.h"

#include <QCoroTask>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class QWidget;

namespace talvio {

class ProviderContainer;
class TlRouteContent;

enum class AttachChoice { gallery, takePhoto, recordVideo, file, location };

// Shows the preview of photos and videos for a chat, then sends what the
// user confirmed as albums. Completes once the preview closed and the send ended.
QCoro::Task<> openMediaPreview(QWidget* context, ProviderContainer& container, QString chatId, QList<LocalFile> files);
// The send of a confirmed preview: albums with the caption and the composer's
// reply target, then the composer's notice in the catalogue of `context`.
QCoro::Task<> sendPreviewedMedia(QWidget* context, ProviderContainer& container, QString caption, QString chatId,
                                 QList<LocalFile> files);
// Sends files at once, one message each (all as files with `asFiles`).
QCoro::Task<> sendAttachedFiles(QWidget* context, ProviderContainer& container, QString chatId, QList<LocalFile> files,
                                bool asFiles);

// The composer's attach button: a popover above the button in two-pane
// windows ("Photo or video", "File"), a sheet otherwise (camera, gallery,
// file, location), then the picker and the preview or an immediate send.
// `anchor` is the button's rectangle in window coordinates.
QCoro::Task<> openAttachMenu(QWidget* context, ProviderContainer& container, QString chatId,
                             std::optional<QRect> anchor);
QCoro::Task<> runAttachChoice(QWidget* context, ProviderContainer& container, QString chatId, AttachChoice choice);

// Where the popover's card goes in a window of `window` size, above the
// attach button's rectangle and 8 px inside every edge.
QPoint attachPopoverPosition(const std::optional<QRect>& anchor, const QSize& card, const QSize& window);

}  // namespace talvio
