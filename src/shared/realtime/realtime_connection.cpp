/*
 * Runs a Socket.IO session inside Engine.IO frames. connectAttempt opens the socket, onFrame reads
 * the outer packet, onSocketPacket the inner one, and onEvent turns application packets into typed
 * events. Losses meet in drop, which schedules another attempt or, given a session problem, ends
 * the run; deliberate stops go through halt. Both raise generation_ before closing the socket, so
 * callbacks holding the older number do nothing. Stream listeners may call start or stop while
 * being notified, which is why fields are updated before a state is published.
 */
#include "shared/realtime/realtime_connection.h"

#include "core/network/realtime/engine_packet.h"
#include "shared/realtime/realtime_event_parser.h"
#include "core/network/realtime/socket_packet.h"

#include <random>

namespace talvio {

namespace {

QString typeOf(std::exception_ptr error) { return errorTypeName(std::move(error)); }

// The code of an "error" event: a string member "code", or a number's decimal text.
std::optional<QString> errorCode(const Json* payload) {
  // A null payload, a non-object and a missing code all give none; {"code": 401} and {"code":
  // "401"} both give "401".
  if (!payload || !payload->is_object()) return std::nullopt;
  const auto it = payload->find("code");
  if (it == payload->end()) return std::nullopt;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number()) return QString::fromStdString(it->dump());
  return std::nullopt;
}

// The message of a connect refusal: data.message when it is a string, else the data when it is one.
std::optional<QString> refusalMessage(const std::optional<Json>& data) {
  if (!data) return std::nullopt;
  if (data->is_object()) {
    const auto it = data->find("message");
    if (it != data->end() && it->is_string()) return QString::fromStdString(it->get<std::string>());
    return std::nullopt;
  }
  if (data->is_string()) return QString::fromStdString(data->get<std::string>());
  return std::nullopt;
}

// The engine sits behind a shared pointer, so copies of the returned function continue one
// sequence instead of each repeating it.
std::function<double()> defaultRandom() {
  auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
  return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

}  // namespace

RealtimeConnection::RealtimeConnection(HeaderSource headers, std::shared_ptr<RealtimeTransport> transport, QUrl url)
    : RealtimeConnection(std::move(headers), std::move(transport), std::move(url), Settings{}) {}

RealtimeConnection::RealtimeConnection(HeaderSource headers, std::shared_ptr<RealtimeTransport> transport, QUrl url,
                                       Settings settings)
    : headers_(std::move(headers)),
      transport_(std::move(transport)),
      url_(std::move(url)),
      settings_(std::move(settings)) {
  // log() and scheduleReconnect() call these functions without a test, so empty ones are replaced
  // here.
  if (!settings_.log) settings_.log = [](const QString& message, int level) { realtimeLog(message, level); };
  if (!settings_.random) settings_.random = defaultRandom();
}

RealtimeConnection::~RealtimeConnection() { dispose(); }

// The same token while running changes nothing, so a pending reconnect keeps its delay. Another
// token ends the current run first; halt() clears token_ and running_, hence the assignments after
// it.
void RealtimeConnection::start(const QString& token) {
  if (disposed_) return;
  if (token.isEmpty()) {
    stop();
    return;
  }
  if (running_ && token_ == token) return;
  if (running_) log(QStringLiteral("restarting with another session"), LogLevel::info);
  halt();
  token_ = token;
  running_ = true;
  attempts_ = 0;
  log(QStringLiteral("starting"), LogLevel::info);
  connectAttempt();
}

void RealtimeConnection::stop() {
  if (!running_) return;
  log(QStringLiteral("stopping"), LogLevel::info);
  halt();
}

// halt() runs before the streams close so that listeners still receive the final disconnected
// state.
void RealtimeConnection::dispose() {
  if (disposed_) return;
  halt();
  disposed_ = true;
  states_.close();
  events_.close();
  problems_.close();
  reconnected_.close();
}

// A new listener gets the current state at once, then the changes. The stream may outlive the
// connection, so alive_ is tested before state_ is read; after destruction a listener is told at
// once that the stream is done.
Stream<RealtimeState> RealtimeConnection::watchState() const {
  std::weak_ptr<int> alive = alive_;
  return Stream<RealtimeState>([this, alive, changes = states_.stream()](Listener<RealtimeState> out) {
    if (alive.expired()) {
      out.onDone();
      return Subscription();
    }
    out.onData(state_);
    return changes.listen(std::move(out));
  });
}

// True means the frame was handed to the socket, not that the server received it.
bool RealtimeConnection::emitTyping(const QString& chatId, bool isTyping) {
  if (state_ != RealtimeState::connected) return false;
  const auto packet =
      SocketPacket::event(QStringLiteral("typing"), {{"chatId", chatId.toStdString()}, {"isTyping", isTyping}});
  return sendFrame(packet.toFrame());
}

QString RealtimeConnection::toString() const { return QStringLiteral("RealtimeConnection(%1)").arg(nameOf(state_)); }

// Makes one attempt. After each await the connection may be gone or the attempt replaced, so alive
// is tested before any member is touched, and the generation after that.
QCoro::Task<> RealtimeConnection::connectAttempt() {
  const int generation = ++generation_;
  setState(RealtimeState::connecting);
  // Started before the headers are read, so one limit covers the headers, the socket, the
  // Engine.IO open and the Socket.IO connect. onConnected clears it.
  handshakeTimer_ = clock().startTimer(settings_.handshakeTimeout,
                                       [this, generation] { drop(generation, QStringLiteral("handshake timed out")); });
  const std::weak_ptr<int> alive = alive_;

  // Copies keep what the awaits use alive even if the connection goes meanwhile.
  const auto source = headers_;
  RealtimeHeaders headers;
  std::exception_ptr failure;
  try {
    headers = co_await source();
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.expired()) co_return;
  // Missing headers don't end the attempt: it goes on with default ones. The failure is cleared
  // because the connect below reuses the variable and would otherwise look failed.
  if (failure) {
    log(QStringLiteral("client headers unavailable (%1)").arg(typeOf(failure)), LogLevel::warning);
    failure = nullptr;
  }
  if (generation != generation_) co_return;

  const auto transport = transport_;
  std::unique_ptr<RealtimeSocket> socket;
  try {
    socket = co_await transport->connect(url_, headers);
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.expired()) co_return;  // the socket, if any, closes as it goes
  if (failure) {
    drop(generation, QStringLiteral("could not connect (%1)").arg(typeOf(failure)));
    co_return;
  }
  // A socket that arrives for a replaced attempt was never stored in socket_, so it must be closed
  // here.
  if (generation != generation_ || disposed_) {
    try {
      socket->close();
    } catch (...) {
    }
    co_return;
  }
  socket_ = std::move(socket);
  // An error followed by the end of the stream causes one drop: the first raises the generation
  // and the second is then stale.
  frames_ = socket_->frames().listen([this, generation](const QString& frame) { onFrame(generation, frame); },
                                     [this, generation](std::exception_ptr error) {
                                       drop(generation, QStringLiteral("socket failed (%1)").arg(typeOf(error)));
                                     },
                                     [this, generation] { drop(generation, QStringLiteral("socket closed")); });
}

void RealtimeConnection::onFrame(int generation, const QString& frame) {
  if (generation != generation_) return;
  const auto packet = EnginePacket::tryParse(frame);
  if (!packet) {
    log(QStringLiteral("ignored an unreadable frame"), LogLevel::warning);
    return;
  }
  if (!opened_ && packet->type != EnginePacketType::open) {
    log(QStringLiteral("ignored %1 before the open packet").arg(nameOf(packet->type)), LogLevel::warning);
    return;
  }
  switch (packet->type) {
    case EnginePacketType::open:
      onOpen(generation, packet->data);
      break;
    case EnginePacketType::ping:
      // Armed before the pong, because a failed send drops the attempt and clears this timer;
      // arming afterwards would set it again for a closed socket.
      armPingDeadline(generation);
      sendFrame(EnginePacket{EnginePacketType::pong, {}}.encode());
      break;
    case EnginePacketType::message:
      onSocketPacket(generation, packet->data);
      break;
    case EnginePacketType::close:
      // Treated as an ordinary loss that leads to a reconnect, unlike a Socket.IO disconnect,
      // which is a session problem.
      drop(generation, QStringLiteral("server closed the transport"));
      break;
    case EnginePacketType::pong:
    case EnginePacketType::upgrade:
    case EnginePacketType::noop:
      break;
  }
}

// Opens the Engine.IO layer and asks for the Socket.IO connect. The state stays connecting until
// the server answers that request; a second open packet is ignored.
void RealtimeConnection::onOpen(int generation, const QString& data) {
  if (opened_) return;
  opened_ = true;
  deadAfter_ = EngineHandshake::parse(data).deadAfter();
  armPingDeadline(generation);
  if (!token_) {
    drop(generation, QStringLiteral("no session"));
    return;
  }
  SocketPacket connect;
  connect.type = SocketPacketType::connect;
  connect.data = Json{{"token", token_->toStdString()}};
  sendFrame(connect.toFrame());
}

// Replaces the previous deadline, so the time counts from the open packet or the latest ping. The
// logged seconds are rounded down: 45500 ms reads as 45 s.
void RealtimeConnection::armPingDeadline(int generation) {
  pingTimer_ = clock().startTimer(deadAfter_, [this, generation] {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadAfter_).count();
    drop(generation, QStringLiteral("no ping for %1 s").arg(seconds));
  });
}

void RealtimeConnection::onSocketPacket(int generation, const QString& data) {
  const auto packet = SocketPacket::tryParse(data);
  if (!packet) {
    log(QStringLiteral("ignored an unreadable Socket.IO packet"), LogLevel::warning);
    return;
  }
  if (packet->nsp != QLatin1String("/")) {
    log(QStringLiteral("ignored %1 for another namespace").arg(nameOf(packet->type)), LogLevel::warning);
    return;
  }
  switch (packet->type) {
    case SocketPacketType::connect:
      onConnected(generation);
      break;
    case SocketPacketType::disconnect:
      // Passing a problem makes drop end the run, so whoever listens to sessionProblems() decides
      // whether to start again.
      drop(generation, QStringLiteral("server disconnect"), RealtimeServerDisconnect{});
      break;
    case SocketPacketType::connectError:
      drop(generation, QStringLiteral("connect refused"), RealtimeConnectRefused{refusalMessage(packet->data)});
      break;
    case SocketPacketType::event:
      onEvent(generation, *packet);
      break;
    case SocketPacketType::ack:
      break;
    case SocketPacketType::binaryEvent:
    case SocketPacketType::binaryAck:
      log(QStringLiteral("ignored a binary %1").arg(nameOf(packet->type)), LogLevel::warning);
      break;
  }
}

// A repeated connect packet finds the state already connected and is ignored.
void RealtimeConnection::onConnected(int generation) {
  if (state_ != RealtimeState::connecting) return;
  handshakeTimer_.reset();
  setState(RealtimeState::connected);
  if (generation != generation_) return;  // a listener of the state stopped us
  // Skipped for the first connect of this object. The flag survives stop(), so a later start, even
  // with another token, also counts as a reconnect.
  if (connectedBefore_) reconnected_.add(std::monostate{});
  connectedBefore_ = true;
  if (generation != generation_) return;
  // The back-off starts over only after the connection has lasted stableTime. A server that
  // accepts and soon drops therefore still faces growing delays.
  stableTimer_ = clock().startTimer(settings_.stableTime, [this, generation] {
    if (generation == generation_) attempts_ = 0;
  });
}

void RealtimeConnection::onEvent(int generation, const SocketPacket& packet) {
  if (state_ != RealtimeState::connected) {
    log(QStringLiteral("ignored an event before the connect"), LogLevel::warning);
    return;
  }
  const auto name = packet.eventName();
  if (!name) {
    log(QStringLiteral("dropped an event without a name"), LogLevel::warning);
    return;
  }
  const Json* payload = packet.eventPayload();
  // A server "error" event ends the run rather than reaching events().
  if (*name == QLatin1String("error")) {
    drop(generation, QStringLiteral("error event"), RealtimeSessionError{errorCode(payload)});
    return;
  }
  // Stands in for a missing payload, so the parser gets a valid reference to a null value.
  static const Json none;
  auto event = parseRealtimeEvent(*name, payload ? *payload : none, settings_.log);
  if (event) events_.add(std::move(*event));
}

// A throwing send drops the current attempt, so after false the socket may be closed and the
// generation changed.
bool RealtimeConnection::sendFrame(const QString& frame) {
  if (!socket_) return false;
  try {
    socket_->send(frame);
    return true;
  } catch (...) {
    log(QStringLiteral("could not send (%1)").arg(typeOf(std::current_exception())), LogLevel::warning);
    drop(generation_, QStringLiteral("send failed"));
    return false;
  }
}

// Ends the attempt that the generation names; a stale one changes nothing. The number is raised
// first so that anything the closing sets off is ignored.
void RealtimeConnection::drop(int generation, const QString& reason, std::optional<RealtimeSessionProblem> problem) {
  if (generation != generation_ || disposed_) return;
  ++generation_;
  closeSocket(false);
  if (!problem) {
    setState(RealtimeState::disconnected);
    log(QStringLiteral("dropped: ") + reason, LogLevel::warning);
    // Read after the state was published, since a listener may have called stop().
    if (running_) scheduleReconnect();
    return;
  }
  log(QStringLiteral("session problem: %1; stopped").arg(reason), LogLevel::warning);
  // The run is fully ended before the state and then the problem are published, so a listener can
  // call start() again from its callback.
  running_ = false;
  token_.reset();
  reconnectTimer_.reset();
  setState(RealtimeState::disconnected);
  problems_.add(*problem);
}

// Uses the count before raising it: the first loss asks for delayFor(0, ...) and logs attempt 1,
// the next asks for delayFor(1, ...) and logs attempt 2.
void RealtimeConnection::scheduleReconnect() {
  const auto delay = settings_.backoff.delayFor(attempts_, settings_.random());
  ++attempts_;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(delay);
  log(QStringLiteral("reconnecting in %1 ms (attempt %2)").arg(ms.count()).arg(attempts_), LogLevel::info);
  reconnectTimer_ = clock().startTimer(ms, [this] {
    if (running_ && !disposed_) connectAttempt();
  });
}

// Clears what belongs to one attempt and leaves reconnectTimer_ to the callers. Frames are
// cancelled before the close so that it isn't reported back as a loss.
void RealtimeConnection::closeSocket(bool sendDisconnect) {
  handshakeTimer_.reset();
  pingTimer_.reset();
  stableTimer_.reset();
  opened_ = false;
  frames_.cancel();
  // Taken out of the member first, so a call made during the closing finds no socket to use.
  const auto socket = std::move(socket_);
  if (!socket) return;
  if (sendDisconnect) {
    try {
      SocketPacket leave;
      leave.type = SocketPacketType::disconnect;
      // Sent directly, since sendFrame would answer a failure with drop(), which can schedule a
      // reconnect.
      socket->send(leave.toFrame());
    } catch (...) {
      log(QStringLiteral("could not send the disconnect (%1)").arg(typeOf(std::current_exception())), LogLevel::info);
    }
  }
  try {
    socket->close();
  } catch (...) {
    log(QStringLiteral("close failed (%1)").arg(typeOf(std::current_exception())), LogLevel::info);
  }
}

// Also works when nothing runs, as start() relies on. Raising the generation makes an attempt that
// is still awaiting give up.
void RealtimeConnection::halt() {
  running_ = false;
  token_.reset();
  ++generation_;
  reconnectTimer_.reset();
  // The server is told only if the Socket.IO connect was completed, so this must read state_
  // before it changes below.
  closeSocket(state_ == RealtimeState::connected);
  setState(RealtimeState::disconnected);
}

// Stores the state before publishing it, so a listener that asks state() sees the new value.
// Repeated states are not published.
void RealtimeConnection::setState(RealtimeState state) {
  if (state_ == state) return;
  state_ = state;
  log(QStringLiteral("state: ") + nameOf(state), LogLevel::info);
  if (!states_.isClosed()) states_.add(state);
}

}  // namespace talvio
