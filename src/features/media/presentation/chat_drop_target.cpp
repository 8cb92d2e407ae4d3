/*
 * Turns files dragged onto a conversation widget into a media preview or direct sends. An event
 * filter on that widget shows the overlay when a drag carrying URLs enters and passes a drop to
 * drop(). That method sorts the URLs into regular files and refused entries, shows a note for the
 * refused ones and starts the run() coroutine with the rest. busy_ is set while a preview is open;
 * until it is cleared, no overlay appears and further drops are ignored.
 */
#include "features/media/presentation/chat_drop_target.h"

#include "core/diagnostics/developer_log.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/widgets/snack_bar_messenger.h"
#include "features/chats/application/chat_list_entry.h"
#include "features/chats/application/chat_providers.h"
#include "features/media/application/media_preview_selection.h"
#include "features/media/presentation/attach_flow.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/presentation/message_notes.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>

#include <sys/stat.h>

namespace talvio {

namespace {

enum class DroppedKind { regular, folder, special, missing };

// A stat() that fails for another reason, such as a folder that may not be searched, also counts
// as missing, so that entry is skipped without a note.
DroppedKind droppedKindOf(const QString& path) {
  struct stat info {};
  // Follows links: a link to a regular file is that file.
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return DroppedKind::missing;
  if (S_ISDIR(info.st_mode)) return DroppedKind::folder;
  if (!S_ISREG(info.st_mode)) return DroppedKind::special;
  return DroppedKind::regular;
}

// Judges by the file name alone and doesn't read the content: a text file named a.png counts as a
// PNG image, and a name with no known extension becomes application/octet-stream.
QString droppedMimeOf(const QString& path) {
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  if (type.isValid() && !type.isDefault()) return type.name();
  return QStringLiteral("application/octet-stream");
}

}  // namespace

DroppedFiles droppedFilesOf(const QList<QUrl>& urls) {
  DroppedFiles dropped;
  for (const QUrl& url : urls) {
    // Web links are passed over without being counted, so a drop of nothing but links ends with no
    // note and no files.
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (path.isEmpty()) continue;
    // Inside this switch, continue moves on to the next URL; only a regular file breaks out and
    // reaches the code below.
    switch (droppedKindOf(path)) {
      case DroppedKind::missing:
        continue;
      case DroppedKind::folder:
        ++dropped.folders;
        continue;
      case DroppedKind::special:
        ++dropped.specials;
        continue;
      case DroppedKind::regular:
        break;
    }
    LocalFile file;
    file.path = path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    const QString tail = slash >= 0 ? path.mid(slash + 1) : QString();
    file.fileName = !tail.isEmpty() ? tail : QFileInfo(path).fileName();
    file.mimeType = droppedMimeOf(path);
    file.sizeBytes = QFileInfo(path).size();
    dropped.files.append(file);
  }
  return dropped;
}

// Gives one note per drop, folders first: two folders and a socket yield only the folder note.
QString droppedRefusalNote(const DroppedFiles& dropped, const MediaScreenTexts& words) {
  if (dropped.folders > 0) return words.droppedFolder();
  if (dropped.specials > 0) return words.droppedSpecial();
  return {};
}

DropOverlay::DropOverlay(QString chatName, QWidget* parent) : KitWidget(parent), chatName_(std::move(chatName)) {
  setKey(QStringLiteral("drop.overlay"));
  setLiveRegion(true);
  // The overlay lies over most of the screen widget, so mouse events have to pass through to what
  // is beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString DropOverlay::title() const { return AppLocalizations::ofOrEnglish(this).dropTitle(chatName_); }

void DropOverlay::paintEvent(QPaintEvent*) {
  const TalvioColors c = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  QPainterPath shape;
  shape.addRoundedRect(box, 16, 16);
  painter.fillPath(shape, withAlphaFactor(c.brand100, 0.95));
  QPen dashes(c.brand600, 2);
  // Dash lengths count in pen widths: with the 2 px pen, dashes are 8 px and gaps 6 px.
  dashes.setDashPattern({4, 3});
  painter.setPen(dashes);
  painter.setBrush(Qt::NoBrush);
  // Drawn 1 px inside the box, half the pen's width, so the stroke isn't cut off at the widget's
  // edge.
  painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 16, 16);
  // Badge and both text lines take 140 px, starting 80 above the centre. At height 300 the top is
  // 150 - 80 = 70; at height 160 it would be 0, so the minimum of 24 applies.
  const double top = std::max(24.0, box.center().y() - 80);
  const QRectF badge(box.center().x() - 36, top, 72, 72);
  painter.setPen(Qt::NoPen);
  painter.setBrush(c.surface);
  painter.drawEllipse(badge);
  TalvioIcons::paint(painter, badge, tlIcon("file"), c.brand600, 28);
  drawTextLine(painter, QRectF(24, badge.bottom() + 16, box.width() - 48, 28), title(), TalvioTypography::heading(),
               c.ink, Qt::AlignCenter);
  drawTextLine(painter, QRectF(24, badge.bottom() + 48, box.width() - 48, 20),
               AppLocalizations::ofOrEnglish(this).mediaScreen().attachLimits(), TalvioTypography::small(), c.inkMuted,
               Qt::AlignCenter);
}

// The screen is the QObject parent and so deletes this target with itself. The container is held
// by reference and must outlive it, and `enabled` must be callable, as it is called without a
// check.
ChatDropTarget::ChatDropTarget(QWidget* screen, ProviderContainer& container, QString chatId,
                               std::function<bool()> enabled)
    : QObject(screen), screen_(screen), container_(container), chatId_(std::move(chatId)), enabled_(std::move(enabled)) {
  screen->setAcceptDrops(true);
  screen->installEventFilter(this);
}

ChatDropTarget::~ChatDropTarget() { lifetime_.end(); }

QString ChatDropTarget::chatName() const {
  const auto* chat = container_.read(openChatProvider(chatId_)).valueOrNull();
  const QString name = chat && *chat ? chatTitleOf(**chat) : QString();
  return displayPersonName(name, AppLocalizations::ofOrEnglish(screen_));
}

// Does nothing when the overlay is already in the wanted state, so repeated calls are harmless.
// While busy_ is set, a request to show counts as a request to hide.
void ChatDropTarget::setOver(bool over) {
  const bool wanted = over && !busy_;
  if (wanted == isOver() || !screen_) return;
  if (wanted) {
    if (!overlay_) overlay_ = new DropOverlay(chatName(), screen_);
    // Leaves 12 px at the left, right and bottom and 68 px at the top: a 400 x 600 screen gives
    // 376 x 520. The Resize case in eventFilter() repeats these numbers, so change both together.
    overlay_->setGeometry(12, 68, std::max(0, screen_->width() - 24), std::max(0, screen_->height() - 80));
    overlay_->raise();
    overlay_->show();
  } else if (overlay_) {
    overlay_->hide();
    overlay_->deleteLater();
    // Cleared at once, because deleteLater() leaves the object alive until the event loop runs.
    // The next drag then builds a fresh overlay with the chat name of that moment.
    overlay_ = nullptr;
  }
}

// Returning true keeps the event from the screen widget; false lets the widget handle it as usual.
bool ChatDropTarget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != screen_) return false;
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto* drag = static_cast<QDragEnterEvent*>(event);
      if (!enabled_() || !drag->mimeData()->hasUrls()) return false;
      drag->acceptProposedAction();
      setOver(true);
      return true;
    }
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // Asked again on each move, since `enabled` may change its answer in the middle of a drag.
      if (!enabled_() || !drag->mimeData()->hasUrls()) return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::DragLeave:
      setOver(false);
      return false;
    case QEvent::Drop: {
      auto* dropped = static_cast<QDropEvent*>(event);
      if (!enabled_() || !dropped->mimeData()->hasUrls()) return false;
      dropped->acceptProposedAction();
      drop(dropped->mimeData()->urls());
      return true;
    }
    case QEvent::Resize:
      if (overlay_) {
        overlay_->setGeometry(12, 68, std::max(0, screen_->width() - 24), std::max(0, screen_->height() - 80));
      }
      return false;
    default:
      return false;
  }
}

void ChatDropTarget::drop(const QList<QUrl>& urls) {
  setOver(false);
  // Checked here as well as in eventFilter(), because this method is public and can be called
  // directly.
  if (busy_ || !enabled_()) return;
  DroppedFiles dropped;
  try {
    dropped = droppedFilesOf(urls);
  } catch (const std::exception&) {
    developerLog(QStringLiteral("talvio.media"), LogLevel::warning, QStringLiteral("drop failed: "),
                 std::current_exception());
    return;
  }
  const QString note = droppedRefusalNote(dropped, AppLocalizations::ofOrEnglish(screen_).mediaScreen());
  if (!note.isEmpty() && screen_) showMessageNote(SnackBarMessenger::of(screen_), note);
  // A refusal doesn't stop the rest: a folder dropped with two photos shows the note and the
  // photos still go on.
  if (dropped.files.isEmpty()) return;
  lifetime_.run(run(dropped.files), [] {});
}

// Takes the list by value, since the coroutine can outlive the caller's copy. Only the preview
// branch sets busy_, so another drop can start while files are being sent directly.
QCoro::Task<> ChatDropTarget::run(QList<LocalFile> files) {
  const LifetimeGuard alive = lifetime_.guard();
  if (isPreviewable(files)) {
    if (!screen_) co_return;
    busy_ = true;
    try {
      auto previewing = openMediaPreview(screen_, container_, chatId_, files);
      co_await std::move(previewing);
    } catch (const std::exception&) {
      developerLog(QStringLiteral("talvio.media"), LogLevel::warning, QStringLiteral("drop failed: "),
                   std::current_exception());
    }
    // This object may have been destroyed while the preview was open, so the member is touched
    // only if the guard still holds. A caught exception also ends up here, so a failed preview
    // doesn't block later drops.
    if (alive) busy_ = false;
    co_return;
  }
  auto sending = sendAttachedFiles(screen_, container_, chatId_, files, false);
  co_await std::move(sending);
}

}  // namespace talvio
