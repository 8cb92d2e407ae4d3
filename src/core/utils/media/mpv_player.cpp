/*
 * Runs one libmpv instance behind a QObject and turns its events into signals, cached state and
 * awaited replies. An engine thread calls wakeUp(), which only queues drainEvents(); that empties
 * the event queue on the player's thread and passes each event to handleEvent(). Synchronous calls
 * go straight to the engine, while asynchronous ones carry a request id and wait on replies_ for
 * the reply with that id. A signal handler may destroy the player, so the event methods return
 * false once lifetime_ has ended, and draining stops without touching a member.
 */
#include "core/utils/media/mpv_player.h"

#include "core/utils/media/media_engine.h"
#include "core/utils/media/mpv_library.h"
#include "core/utils/process_memory.h"
#include "core/utils/reactive/stream_await.h"

#include <QtConcurrent>

#include <deque>
#include <list>

namespace talvio {

namespace {

// Only reached through a player, which exists once the library is open.
const MpvLibrary& engine() { return *MpvLibrary::loaded(); }

// Reply ids of the properties every player follows.
enum Observed : std::uint64_t {
  // Property changes carry one of these ids or one from nextObserverId_, and
  // handlePropertyChange() tests these first. The two ranges must not overlap, or an observed
  // property would be read as one of these.
  kTimePos = 1,
  kDuration,
  kPause,
  kEofReached,
  kWidth,
  kHeight,
};

// Copies the tree into Qt values, recursing through arrays and maps, so the result stays valid
// after the engine frees the node. MPV_FORMAT_NONE and formats not listed give an invalid
// QVariant.
QVariant toVariant(const mpv_node& node) {
  switch (node.format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
      return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
      return node.u.flag != 0;
    case MPV_FORMAT_INT64:
      return QVariant::fromValue<qint64>(node.u.int64);
    case MPV_FORMAT_DOUBLE:
      return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
      QVariantList list;
      for (int i = 0; i < node.u.list->num; ++i) list << toVariant(node.u.list->values[i]);
      return list;
    }
    case MPV_FORMAT_NODE_MAP: {
      QVariantMap map;
      for (int i = 0; i < node.u.list->num; ++i) {
        map.insert(QString::fromUtf8(node.u.list->keys[i]), toVariant(node.u.list->values[i]));
      }
      return map;
    }
    case MPV_FORMAT_BYTE_ARRAY:
      return QByteArray(static_cast<const char*>(node.u.ba->data), static_cast<qsizetype>(node.u.ba->size));
    default:
      return {};
  }
}

// Builds an mpv_node tree from a QVariant; owns every piece it points to.
class NodeBuilder {
 public:
  // The returned node points into this builder, which must outlive the engine call that reads it.
  // The type of the value matters: a bool becomes a flag, integers become an int64, and types not
  // listed go in as their text.
  mpv_node build(const QVariant& value) {
    mpv_node node{};
    switch (value.typeId()) {
      case QMetaType::Bool:
        node.format = MPV_FORMAT_FLAG;
        node.u.flag = value.toBool() ? 1 : 0;
        break;
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::Long:
      case QMetaType::LongLong:
      case QMetaType::ULong:
      case QMetaType::ULongLong:
      case QMetaType::Short:
      case QMetaType::UShort:
        node.format = MPV_FORMAT_INT64;
        node.u.int64 = value.toLongLong();
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        node.format = MPV_FORMAT_DOUBLE;
        node.u.double_ = value.toDouble();
        break;
      case QMetaType::QVariantList:
      case QMetaType::QStringList: {
        const QVariantList items = value.toList();
        mpv_node_list* list = newList(items.size(), false);
        // build() may append further lists while this one is being filled; lists_ is a std::list,
        // so this one keeps its address.
        for (qsizetype i = 0; i < items.size(); ++i) list->values[i] = build(items[i]);
        node.format = MPV_FORMAT_NODE_ARRAY;
        node.u.list = list;
        break;
      }
      case QMetaType::QVariantMap: {
        const QVariantMap items = value.toMap();
        mpv_node_list* list = newList(items.size(), true);
        int i = 0;
        for (auto it = items.begin(); it != items.end(); ++it, ++i) {
          list->keys[i] = text(it.key());
          list->values[i] = build(it.value());
        }
        node.format = MPV_FORMAT_NODE_MAP;
        node.u.list = list;
        break;
      }
      default:
        node.format = MPV_FORMAT_STRING;
        node.u.string = text(value.toString());
        break;
    }
    return node;
  }

 private:
  char* text(const QString& value) {
    strings_.push_back(value.toUtf8());
    return strings_.back().data();
  }
  mpv_node_list* newList(qsizetype size, bool withKeys) {
    auto& storage = lists_.emplace_back();
    storage.values.resize(static_cast<std::size_t>(size));
    if (withKeys) storage.keys.resize(static_cast<std::size_t>(size));
    storage.list.num = static_cast<int>(size);
    storage.list.values = storage.values.data();
    storage.list.keys = withKeys ? storage.keys.data() : nullptr;
    return &storage.list;
  }

  struct ListStorage {
    mpv_node_list list{};
    std::vector<mpv_node> values;
    std::vector<char*> keys;
  };
  std::deque<QByteArray> strings_;  // deque: growing never moves the byte arrays
  std::list<ListStorage> lists_;
};

// Owns the result node of a synchronous call.
struct NodeResult {
  // Zeroed means MPV_FORMAT_NONE, for which freeing does nothing, so the destructor may also run
  // after a call that failed.
  mpv_node node{};
  ~NodeResult() { engine().freeNodeContents(&node); }
};

std::chrono::microseconds fromSeconds(double seconds) {
  return std::chrono::microseconds(static_cast<std::int64_t>(std::llround(seconds * 1e6)));
}

QString secondsText(std::chrono::microseconds position) {
  // QString::number writes a dot in any locale, which the engine needs: 1500000 microseconds
  // become "1.500000".
  return QString::number(static_cast<double>(position.count()) / 1e6, 'f', 6);
}

MpvPlayer::EndFileReason toReason(int reason) {
  switch (reason) {
    case MPV_END_FILE_REASON_EOF:
      return MpvPlayer::EndFileReason::eof;
    case MPV_END_FILE_REASON_STOP:
      return MpvPlayer::EndFileReason::stop;
    case MPV_END_FILE_REASON_QUIT:
      return MpvPlayer::EndFileReason::quit;
    case MPV_END_FILE_REASON_REDIRECT:
      return MpvPlayer::EndFileReason::redirect;
    default:
      return MpvPlayer::EndFileReason::error;
  }
}

void check(int code, const char* operation) {
  if (code < 0) throw MpvError(code, QString::fromLatin1(operation));
}

}  // namespace

// The engine can explain a code only when the library is open. Before that the text is built from
// the number alone, such as "error -2", since engine() would dereference null.
MpvError::MpvError(int code, const QString& operation)
    : MpvError(code, operation,
               MpvLibrary::loaded() ? QString::fromUtf8(engine().errorString(code))
                                    : QStringLiteral("error %1").arg(code)) {}

MpvError::MpvError(int code, const QString& operation, const QString& detail)
    : std::runtime_error(QStringLiteral("mpv: %1: %2").arg(operation, detail).toStdString()), code_(code) {}

void MpvPlayer::HandleDeleter::operator()(mpv_handle* handle) const {
  // Under libmpv's own lock: once this returns, no wake-up is running or will come.
  engine().setWakeupCallback(handle, nullptr, nullptr);
  engine().terminateDestroy(handle);
}

MpvPlayer::MpvPlayer(MpvConfiguration configuration, QObject* parent)
    : QObject(parent), configuration_(std::move(configuration)) {
  // The first player opens the library; without it this throws.
  MpvLibrary::get();
  // libmpv refuses to start under a locale with another decimal separator.
  initialiseMediaEngine();
  // From here on handle_ owns the instance: if a later step throws, the member is destroyed and
  // HandleDeleter ends the engine, although ~MpvPlayer() does not run.
  handle_.reset(engine().create());
  if (!handle_) throw MpvError(MPV_ERROR_NOMEM, QStringLiteral("creating the player"));
  mpv_handle* mpv = handle_.get();
  for (const auto& [name, value] : configuration_.options) {
    const int code = engine().setOptionString(mpv, name.toUtf8().constData(), value.toUtf8().constData());
    if (code < 0) throw MpvError(code, QStringLiteral("setting the option ") + name);
  }
  check(engine().requestLogMessages(mpv, configuration_.logLevel.toUtf8().constData()), "choosing the log level");
  check(engine().initialize(mpv), "starting the engine");

  // The formats asked for here must match the casts in handlePropertyChange(): double for times,
  // int for flags, int64 for sizes.
  check(engine().observeProperty(mpv, kTimePos, "time-pos", MPV_FORMAT_DOUBLE), "observing");
  check(engine().observeProperty(mpv, kDuration, "duration", MPV_FORMAT_DOUBLE), "observing");
  check(engine().observeProperty(mpv, kPause, "pause", MPV_FORMAT_FLAG), "observing");
  check(engine().observeProperty(mpv, kEofReached, "eof-reached", MPV_FORMAT_FLAG), "observing");
  check(engine().observeProperty(mpv, kWidth, "width", MPV_FORMAT_INT64), "observing");
  check(engine().observeProperty(mpv, kHeight, "height", MPV_FORMAT_INT64), "observing");
  // Comes last because it hands out a raw pointer to this player: no step after it can throw.
  engine().setWakeupCallback(mpv, &MpvPlayer::wakeUp, this);
}

MpvPlayer::~MpvPlayer() {
  handle_.reset();
  // Pending async calls fail now; nothing below touches members afterwards.
  replies_.close();
}

void MpvPlayer::wakeUp(void* context) {
  // Runs on an engine thread: only post, once per batch of events.
  auto* self = static_cast<MpvPlayer*>(context);
  // exchange() lets only the first wake-up of a batch post: if three come before drainEvents()
  // runs, one call is queued.
  if (!self->wakeUpPending_.exchange(true)) {
    QMetaObject::invokeMethod(self, &MpvPlayer::drainEvents, Qt::QueuedConnection);
  }
}

void MpvPlayer::drainEvents() {
  // Cleared before the queue is read. Were it cleared after the loop, an event arriving between
  // the last waitEvent() and the clearing would post nothing and stay unread until a later
  // wake-up.
  wakeUpPending_.store(false);
  while (handle_) {
    // A timeout of 0 polls without blocking. The event belongs to the engine and is valid only
    // until the next waitEvent() on this handle.
    mpv_event* event = engine().waitEvent(handle_.get(), 0);
    if (!event || event->event_id == MPV_EVENT_NONE) return;
    if (!handleEvent(*event)) return;
  }
}

// Returns false once a signal handler has destroyed the player; the caller must then return
// without touching a member. The guard lives on the stack, so it can still be asked.
bool MpvPlayer::handleEvent(const mpv_event& event) {
  const LifetimeGuard alive = lifetime_.guard();
  switch (event.event_id) {
    case MPV_EVENT_START_FILE:
      active_ = true;
      if (!setCompleted(false)) return false;
      return updatePlaying();
    case MPV_EVENT_FILE_LOADED:
      fileLoaded_ = true;
      Q_EMIT fileLoaded();
      return bool(alive);
    case MPV_EVENT_END_FILE: {
      // Read first: a handler that spins an event loop may drain (and free) this event.
      const auto* end = static_cast<const mpv_event_end_file*>(event.data);
      const EndFileReason reason = toReason(end->reason);
      const int code = end->error;
      fileLoaded_ = false;
      active_ = false;
      if (!updatePlaying()) return false;
      Q_EMIT endFile(reason);
      if (!alive) return false;
      if (reason == EndFileReason::error) {
        Q_EMIT error(QString::fromUtf8(engine().errorString(code)));
        if (!alive) return false;
      }
      // Without keep-open a file that has played out ends here; with it the file stays loaded, and
      // completion is found through the pause property.
      if (reason == EndFileReason::eof) return setCompleted(true);
      return true;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
      return handlePropertyChange(event);
    case MPV_EVENT_COMMAND_REPLY: {
      const auto* command = static_cast<const mpv_event_command*>(event.data);
      QVariant result = command ? toVariant(command->result) : QVariant();
      replies_.add(Reply{event.reply_userdata, event.error, std::move(result)});
      return bool(alive);
    }
    case MPV_EVENT_SET_PROPERTY_REPLY:
      replies_.add(Reply{event.reply_userdata, event.error, {}});
      return bool(alive);
    case MPV_EVENT_GET_PROPERTY_REPLY: {
      const auto* property = static_cast<const mpv_event_property*>(event.data);
      QVariant value;
      // A failed read carries no usable data, so only the error code goes on, and awaitReply()
      // turns it into an MpvError.
      if (event.error >= 0 && property && property->format == MPV_FORMAT_NODE) {
        value = toVariant(*static_cast<const mpv_node*>(property->data));
      }
      replies_.add(Reply{event.reply_userdata, event.error, value});
      return bool(alive);
    }
    case MPV_EVENT_LOG_MESSAGE: {
      const auto* message = static_cast<const mpv_event_log_message*>(event.data);
      Q_EMIT engineMessage(QString::fromUtf8(message->prefix), QString::fromUtf8(message->level),
                           QString::fromUtf8(message->text).trimmed());
      return bool(alive);
    }
    default:
      return true;
  }
}

bool MpvPlayer::handlePropertyChange(const mpv_event& event) {
  const LifetimeGuard alive = lifetime_.guard();
  const auto* property = static_cast<const mpv_event_property*>(event.data);
  // An unavailable property, such as the duration with no file loaded, arrives as MPV_FORMAT_NONE.
  // The readers below then give false or 0, so cached values fall back instead of going stale.
  const bool present = property->format != MPV_FORMAT_NONE && property->data;
  auto flag = [&] { return present && *static_cast<const int*>(property->data) != 0; };
  auto real = [&] { return present ? *static_cast<const double*>(property->data) : 0.0; };
  auto integer = [&] { return present ? *static_cast<const std::int64_t*>(property->data) : 0; };

  switch (event.reply_userdata) {
    case kTimePos: {
      const auto position = fromSeconds(real());
      if (position == position_) return true;
      position_ = position;
      Q_EMIT positionChanged(position);
      return bool(alive);
    }
    case kDuration: {
      const auto duration = fromSeconds(real());
      if (duration == duration_) return true;
      duration_ = duration;
      Q_EMIT durationChanged(duration);
      return bool(alive);
    }
    case kPause: {
      const bool wasPaused = paused_;
      paused_ = flag();
      if (!updatePlaying()) return false;
      // With keep-open the engine pauses itself once the end has been played.
      // eof-reached alone comes too early: it is set when the last packet is
      // decoded, while the audio output may still hold a few hundred ms.
      if (!wasPaused && paused_ && eofReached_) return setCompleted(true);
      return true;
    }
    case kEofReached:
      eofReached_ = flag();
      if (!eofReached_) return setCompleted(false);  // sought back from the end
      return true;
    case kWidth:
    case kHeight: {
      (event.reply_userdata == kWidth ? videoWidth_ : videoHeight_) = static_cast<int>(integer());
      // Width and height arrive as separate events. From 0 by 0, a width of 1920 alone still gives
      // an invalid size and no signal; the height of 1080 then gives 1920 by 1080.
      const QSize size = videoWidth_ > 0 && videoHeight_ > 0 ? QSize(videoWidth_, videoHeight_) : QSize();
      if (size == videoSize_) return true;
      videoSize_ = size;
      Q_EMIT videoSizeChanged(size);
      return bool(alive);
    }
    default: {
      auto it = observed_.find(event.reply_userdata);
      if (it == observed_.end()) return true;
      QVariant value;
      if (present && property->format == MPV_FORMAT_NODE) {
        value = toVariant(*static_cast<const mpv_node*>(property->data));
      }
      Q_EMIT propertyChanged(it->second, value);
      return bool(alive);
    }
  }
}

bool MpvPlayer::setCompleted(bool completed) {
  if (completed == completed_) return true;
  completed_ = completed;
  const LifetimeGuard alive = lifetime_.guard();
  Q_EMIT completedChanged(completed);
  return bool(alive);
}

bool MpvPlayer::updatePlaying() {
  // Two sources feed this: the start and end of a file set active_, and the pause property sets
  // paused_. A change that leaves the result the same, such as pausing with no file, sends no
  // signal.
  const bool playing = active_ && !paused_;
  if (playing == playing_) return true;
  playing_ = playing;
  const LifetimeGuard alive = lifetime_.guard();
  Q_EMIT playingChanged(playing);
  return bool(alive);
}

mpv_handle* MpvPlayer::requireHandle(const char* operation) const {
  // handle_ is null during teardown, when failing a pending call can let its caller issue another;
  // that one gets an exception instead of passing null to the engine.
  if (!handle_) throw MpvError(MPV_ERROR_UNINITIALIZED, QString::fromLatin1(operation));
  return handle_.get();
}

void MpvPlayer::loadFile(const QString& urlOrPath, const LoadOptions& options) {
  mpv_handle* mpv = requireHandle("loading the file");
  const int pause = options.play ? 0 : 1;
  // Set before loadfile, so the new file starts in the wanted state instead of playing for a
  // moment.
  check(engine().setProperty(mpv, "pause", MPV_FORMAT_FLAG, const_cast<int*>(&pause)), "loading the file");
  QVariantMap command{{QStringLiteral("name"), QStringLiteral("loadfile")},
                      {QStringLiteral("url"), urlOrPath},
                      {QStringLiteral("flags"), QStringLiteral("replace")}};
  // Only a positive start is passed on: 90 s goes in as "90.000000", zero or less adds no option.
  if (options.start > std::chrono::microseconds::zero()) {
    command.insert(QStringLiteral("options"), QVariantMap{{QStringLiteral("start"), secondsText(options.start)}});
  }
  NodeBuilder builder;
  mpv_node arguments = builder.build(command);
  NodeResult result;
  // Success means the engine has taken the request; whether the file opens is told later by
  // fileLoaded or endFile.
  check(engine().commandNode(mpv, &arguments, &result.node), "loading the file");
}

// Only asks the engine: paused_ and playing_ change later, when the property event comes through
// drainEvents().
void MpvPlayer::play() { setMpvProperty(QStringLiteral("pause"), false); }

void MpvPlayer::pause() { setMpvProperty(QStringLiteral("pause"), true); }

void MpvPlayer::stop() { mpvCommand({QStringLiteral("stop")}); }

void MpvPlayer::seek(std::chrono::microseconds position) {
  mpvCommand({QStringLiteral("seek"), secondsText(position), QStringLiteral("absolute")});
}

void MpvPlayer::setVolume(double percent) { setMpvProperty(QStringLiteral("volume"), percent); }

QVariant MpvPlayer::mpvCommand(const QStringList& arguments) {
  mpv_handle* mpv = requireHandle("running a command");
  NodeBuilder builder;
  mpv_node node = builder.build(QVariant(arguments));
  NodeResult result;
  check(engine().commandNode(mpv, &node, &result.node), "running a command");
  return toVariant(result.node);
}

void MpvPlayer::setMpvProperty(const QString& name, const QVariant& value) {
  mpv_handle* mpv = requireHandle("setting a property");
  NodeBuilder builder;
  mpv_node node = builder.build(value);
  check(engine().setProperty(mpv, name.toUtf8().constData(), MPV_FORMAT_NODE, &node), "setting a property");
}

QVariant MpvPlayer::mpvProperty(const QString& name) const {
  mpv_handle* mpv = requireHandle("reading a property");
  NodeResult result;
  // An unavailable or unknown property gives an invalid QVariant, unlike a missing handle, which
  // throws.
  if (engine().getProperty(mpv, name.toUtf8().constData(), MPV_FORMAT_NODE, &result.node) < 0) return {};
  return toVariant(result.node);
}

QCoro::Task<MpvPlayer::Reply> MpvPlayer::awaitReply(std::uint64_t id, QString operation) {
  // Replies arrive through drainEvents(), a queued call, so listening after
  // the request was made cannot miss one.
  Reply reply;
  try {
    reply = co_await firstWhere(replies_.stream(), [id](const Reply& candidate) { return candidate.id == id; });
  } catch (const StreamEndedError&) {
    throw MpvError(MPV_ERROR_UNINITIALIZED, operation + QStringLiteral(" (the player was disposed)"));
  }
  if (reply.error < 0) throw MpvError(reply.error, operation);
  co_return reply;
}

// The arguments are taken by value because the coroutine frame must own them. A failure, even one
// found before the first wait, reaches the caller through the task.
QCoro::Task<QVariant> MpvPlayer::mpvCommandAsync(QStringList arguments) {
  mpv_handle* mpv = requireHandle("running a command");
  const std::uint64_t id = nextRequestId_++;
  NodeBuilder builder;
  mpv_node node = builder.build(QVariant(arguments));
  check(engine().commandNodeAsync(mpv, id, &node), "running a command");
  Reply reply = co_await awaitReply(id, QStringLiteral("running a command"));
  co_return reply.data;
}

QCoro::Task<> MpvPlayer::setMpvPropertyAsync(QString name, QVariant value) {
  mpv_handle* mpv = requireHandle("setting a property");
  const std::uint64_t id = nextRequestId_++;
  NodeBuilder builder;
  mpv_node node = builder.build(value);
  check(engine().setPropertyAsync(mpv, id, name.toUtf8().constData(), MPV_FORMAT_NODE, &node), "setting a property");
  co_await awaitReply(id, QStringLiteral("setting a property"));
}

// Unlike mpvProperty(), this fails with an MpvError for an unavailable property, as awaitReply()
// throws on a negative code.
QCoro::Task<QVariant> MpvPlayer::mpvPropertyAsync(QString name) {
  mpv_handle* mpv = requireHandle("reading a property");
  const std::uint64_t id = nextRequestId_++;
  check(engine().getPropertyAsync(mpv, id, name.toUtf8().constData(), MPV_FORMAT_NODE), "reading a property");
  Reply reply = co_await awaitReply(id, QStringLiteral("reading a property"));
  co_return reply.data;
}

void MpvPlayer::observeProperty(const QString& name) {
  mpv_handle* mpv = requireHandle("observing a property");
  // Each call takes a new id, so observing the same name twice sends propertyChanged twice per
  // change.
  const std::uint64_t id = nextObserverId_++;
  check(engine().observeProperty(mpv, id, name.toUtf8().constData(), MPV_FORMAT_NODE), "observing a property");
  observed_.emplace(id, name);
}

QFuture<void> MpvPlayer::disposeInBackground(std::unique_ptr<MpvPlayer> player) {
  if (!player) return QtFuture::makeReadyFuture();
  // Taking the handle out keeps ~MpvPlayer() from ending the engine on this thread. It also
  // bypasses HandleDeleter, so the wake-up callback must be removed here, before the player it
  // points to is deleted.
  mpv_handle* handle = player->handle_.release();
  if (handle) engine().setWakeupCallback(handle, nullptr, nullptr);
  player.reset();
  if (!handle) return QtFuture::makeReadyFuture();
  return QtConcurrent::run([handle] {
    // Needs nothing of the player, which is gone by now: the library table stays in place for the
    // life of the process.
    engine().terminateDestroy(handle);
    // Its decoded frames and buffers are free now, and mostly not given back otherwise.
    returnFreedMemory();
  });
}

}  // namespace talvio
