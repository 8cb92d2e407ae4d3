/*
 * Follows the signed-in person's calls on the backend and turns the call objects it reads into
 * signals and call log entries. Objects from realtime events, polls, the active-call read and a
 * started call go through enqueue() to apply(), which takes them one at a time and drops outdated
 * ones. Starting, accepting and closing post to the API directly and mark the tracked call, so
 * that apply() can tell this device's doing from another's. Closes that did not get through wait
 * in pendingCloses_ for the next poll, recovery or start. reset() raises generation_, and work
 * suspended under the old number stops at its next check.
 */
#include "features/calls/data/api/api_call_signaling_repository.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/json/json.h"
#include "core/utils/json/json_errors.h"
#include "core/utils/overloaded.h"
#include "core/utils/wait_at_most.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace talvio {

namespace {

const QString kCallsApiLog = QStringLiteral("talvio.calls.api");
const QString kCallsApiBase = QStringLiteral("/api/v1/mobile");
// The longest a signal or a log entry waits for a person's name before kCallFallbackName stands in
// for it.
constexpr auto kCallNameLimit = std::chrono::seconds(3);
// The pause before the next poll round: 3 s while a live call is not accepted yet or a close is
// waiting, 10 s when the live calls are all accepted.
constexpr auto kCallPollRinging = std::chrono::seconds(3);
constexpr auto kCallPollAccepted = std::chrono::seconds(10);
const QString kCallFallbackName = QStringLiteral("Talvio");
// Declines and ends kept for the backend at most; the oldest goes first.
constexpr int kPendingCallCloseLimit = 32;

// Whether a decline or an end that failed is sent again: only when the backend
// may not have heard it. A refusal (the call is over, not ours, gone) is final.
bool callCloseWorthRetrying(const AppFailure& failure) {
  // Each failure type is named in one of the two branches, so a type added to AppFailure does not
  // compile here until it is put in one of them.
  return std::visit(
      Overloaded{
          [](const OneOf<AppFailureNetwork, AppFailureRateLimited, AppFailureUnknown> auto&) { return true; },
          [](const OneOf<AppFailureSessionRevoked, AppFailureForbidden, AppFailureNotFound, AppFailureValidation,
                         AppFailureConflict, AppFailureFileTooLarge> auto&) { return false; },
      },
      failure.variant());
}

// A name of nothing but spaces counts as none, so the fallback name is used. A usable name is
// returned as it came, untrimmed.
std::optional<QString> callUsableName(const std::optional<QString>& name) {
  if (!name || name->trimmed().isEmpty()) return std::nullopt;
  return name;
}

// Throws for an array, a bare value or null, so the parsers below start from an object. The
// reference points into the response and must not outlive it.
const nlohmann::json& callObjectBody(const ApiResponse& response) {
  const nlohmann::json& body = response.body();
  if (!body.is_object()) throw JsonFormatError(QStringLiteral("expected a JSON object"));
  return body;
}

CallJoinDto callJoinOf(const ApiResponse& response) { return CallJoinDto::fromJson(Json(callObjectBody(response))); }

CallDto callOf(const ApiResponse& response) { return CallDto::fromJson(Json(callObjectBody(response))); }

// No "call" key or a null one means that there is no active call; any other value that is not an
// object throws, so a malformed answer is not mistaken for "no call".
std::optional<CallDto> activeCallOf(const ApiResponse& response) {
  const nlohmann::json& body = callObjectBody(response);
  const auto it = body.find("call");
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_object()) throw JsonFormatError(QStringLiteral("call"));
  return CallDto::fromJson(Json(*it));
}

// Builds the hook that gives the API client a typed failure for the call codes. None means that
// the code is not one of them, and leaves the error to the client.
template <typename T>
ApiRecover<T> callRecover() {
  return [](const ApiError& error) -> std::optional<Result<T>> {
    if (auto failure = callFailureOf(error)) return Result<T>(Err{*failure});
    return std::nullopt;
  };
}

}  // namespace

QString CallApiPaths::call(const QString& callId) { return kCallsApiBase + apiPath({QStringLiteral("calls"), callId}); }
QString CallApiPaths::start(const QString& chatId) {
  return kCallsApiBase + apiPath({QStringLiteral("chats"), chatId, QStringLiteral("calls")});
}
QString CallApiPaths::accept(const QString& callId) { return call(callId) + QStringLiteral("/accept"); }
QString CallApiPaths::decline(const QString& callId) { return call(callId) + QStringLiteral("/decline"); }
QString CallApiPaths::end(const QString& callId) { return call(callId) + QStringLiteral("/end"); }
QString CallApiPaths::active() { return kCallsApiBase + QStringLiteral("/calls/active"); }

// The first candidate code known here decides. Other methods depend on the results: start()
// compares the messages "peer_busy" and "already_in_call", and accept() takes a conflict to mean
// that the call has already moved on without this device. Changing a text or a kind here changes
// those paths too.
std::optional<AppFailure> callFailureOf(const ApiError& error) {
  for (const QString& code : error.candidateCodes()) {
    if (code == QLatin1String("PEER_BUSY")) return AppFailure::validation(QStringLiteral("call"), QStringLiteral("peer_busy"));
    if (code == QLatin1String("ALREADY_IN_CALL")) {
      return AppFailure::validation(QStringLiteral("call"), QStringLiteral("already_in_call"));
    }
    if (code == QLatin1String("CALLS_UNAVAILABLE")) {
      return AppFailure::validation(QStringLiteral("call"), QStringLiteral("calls_unavailable"));
    }
    if (code == QLatin1String("NOT_PRIVATE_CHAT")) {
      return AppFailure::validation(QStringLiteral("chatId"), QStringLiteral("not_private"));
    }
    if (code == QLatin1String("CALL_STATE_CHANGED")) return AppFailure::conflict();
    if (code == QLatin1String("PEER_UNAVAILABLE")) return AppFailure::forbidden();
  }
  return std::nullopt;
}

// Nothing is subscribed here: weak_from_this() works only once a shared_ptr owns the object, so
// listening waits for attach(). The realtime feed and the foreground signal may be null; attach()
// then skips them.
ApiCallSignalingRepository::ApiCallSignalingRepository(std::shared_ptr<ApiClient> api, WhoIsSignedIn whoIsSignedIn,
                                                       std::shared_ptr<ForegroundSignal> foreground,
                                                       NameLookup nameLookup, ChatForPeer chatForPeer,
                                                       std::shared_ptr<RealtimeFeed> realtime,
                                                       Stream<bool> sessionChanges, BearerToken bearerToken)
    : api_(std::move(api)),
      whoIsSignedIn_(std::move(whoIsSignedIn)),
      foreground_(std::move(foreground)),
      nameLookup_(std::move(nameLookup)),
      chatForPeer_(std::move(chatForPeer)),
      realtime_(std::move(realtime)),
      sessionChanges_(std::move(sessionChanges)),
      bearerToken_(std::move(bearerToken)) {}

ApiCallSignalingRepository::~ApiCallSignalingRepository() { dispose(); }

void ApiCallSignalingRepository::logWarning(const QString& message) {
  developerLog(kCallsApiLog, LogLevel::warning, message);
}

// Must run once, after a shared_ptr owns the repository; before that the weak pointer is empty and
// the handlers would do nothing, and a second run would handle each event twice. The handlers hold
// the repository weakly, so its own subscriptions do not keep it alive.
void ApiCallSignalingRepository::attach() {
  const std::weak_ptr<ApiCallSignalingRepository> weak = weak_from_this();
  subscriptions_ += sessionChanges_.listen([weak](bool saved) {
    auto self = weak.lock();
    if (!self || self->disposed_) return;
    if (saved) {
      spawn(self->onSessionSaved());
    } else {
      self->reset(false);
    }
  });
  if (realtime_) {
    subscriptions_ += realtime_->events().listen([weak](const RealtimeEvent& event) {
      auto self = weak.lock();
      if (!self || self->disposed_) return;
      if (const auto* call = std::get_if<CallRealtimeEvent>(&event.value())) {
        // Copied, because the queued job may run after this event is gone. The job holds the
        // repository strongly until it has run.
        const CallDto dto = call->call;
        self->enqueue([self, dto]() { return self->apply(dto, false); });
      }
    });
    // Events sent while the connection was down are not waited for; the state is read from the
    // backend instead. The same holds for a return to the foreground below.
    subscriptions_ += realtime_->reconnected().listen([weak](const std::monostate&) {
      if (auto self = weak.lock()) spawn(self->recover());
    });
  }
  if (foreground_) {
    subscriptions_ += foreground_->watch().listen([weak](bool foreground) {
      if (auto self = weak.lock(); self && foreground) spawn(self->recover());
    });
  }
}

// Tells which calls are still worth polling, and protects them from being pushed out by track(). A
// caller's call counts once start() has stored its media access, a callee's once it has been
// announced or is being accepted here. An end, a close made here or a call that is gone rules it
// out first.
bool ApiCallSignalingRepository::isLive(const Tracked& t) const {
  if (t.ended || t.gone || t.closedHere) return false;
  if (t.role == Role::caller) return t.access.has_value();
  return t.announced || t.acceptingHere;
}

ApiCallSignalingRepository::TrackedPtr ApiCallSignalingRepository::find(const QString& callId) const {
  for (const TrackedPtr& t : tracked_) {
    if (t->callId == callId) return t;
  }
  return nullptr;
}

// Gives the call already tracked under this id, if there is one, and then ignores the role passed
// in. A new one may push out the oldest call that is not live.
ApiCallSignalingRepository::TrackedPtr ApiCallSignalingRepository::track(const QString& callId, Role role) {
  if (TrackedPtr existing = find(callId)) return existing;
  auto added = std::make_shared<Tracked>();
  added->callId = callId;
  added->role = role;
  tracked_.push_back(added);
  if (static_cast<int>(tracked_.size()) > kTrackedLimit) {
    // The call just added is not live yet (nothing was announced): it stays,
    // or a ringing call would ring again with its next object.
    const auto old = std::find_if(tracked_.begin(), std::prev(tracked_.end()),
                                  [this](const TrackedPtr& t) { return !isLive(*t); });
    // When no older call can go, the list is allowed to grow past the limit: losing a live call
    // would stop its polling and its signals.
    if (old != std::prev(tracked_.end())) tracked_.erase(old);
  }
  return added;
}

// Runs jobs strictly one after another: each waits for the load that was the tail when it was
// queued. A job must never wait for another one that it queues itself, since that one waits for
// this one and neither would finish. The returned load lets a caller wait until its job is done.
std::shared_ptr<SharedLoad<bool>> ApiCallSignalingRepository::enqueue(std::function<QCoro::Task<>()> job) {
  auto previous = chainTail_;
  auto mine = std::make_shared<SharedLoad<bool>>([previous, job = std::move(job)]() -> QCoro::Task<bool> {
    if (previous) {
      auto waiting = previous->get();
      co_await std::move(waiting);
    }
    try {
      auto running = job();
      // Whatever the job throws stops here, so one failed update does not fail the jobs chained
      // behind it.
      co_await std::move(running);
    } catch (...) {
      developerLog(kCallsApiLog, LogLevel::warning,
                   QStringLiteral("a call update failed: ") + errorTypeName(std::current_exception()));
    }
    co_return true;
  });
  // The tail moves before the job starts, so a job queued from within this one lines up behind it.
  chainTail_ = mine;
  auto started = mine->get();
  // The wrapper drops the bool, giving spawn() a task without a value. The task is a parameter and
  // not a capture, because captures die with the temporary lambda while its coroutine may still be
  // suspended.
  spawn([](QCoro::Task<bool> task) -> QCoro::Task<> { co_await std::move(task); }(std::move(started)));
  return mine;
}

// Askers that overlap share one read, and a person found is kept in signedIn_ until reset(). A
// read that throws counts as nobody signed in. knownPerson_ is the copy that onSessionSaved()
// compares with.
QCoro::Task<std::optional<QString>> ApiCallSignalingRepository::signedInUser() {
  auto self = shared_from_this();
  if (!signedIn_) {
    auto ask = whoIsSignedIn_;
    signedIn_ = std::make_shared<SharedLoad<std::optional<QString>>>([ask]() { return ask(); });
  }
  auto load = signedIn_;
  std::optional<QString> who;
  try {
    auto answer = load->get();
    who = co_await std::move(answer);
  } catch (...) {
    who = std::nullopt;
  }
  // Nobody signed in is not kept: the next ask reads again.
  if (!who && signedIn_ == load) signedIn_.reset();
  if (who) knownPerson_ = who;
  co_return who;
}

// Takes one call object and brings the tracked call, the signals and the log up to it. rerun is
// set by start() alone: an accepted or ended object may come by realtime before the answer to the
// start request, when there is no media access to signal with, and the rerun lets the same object
// signal once access is stored.
QCoro::Task<> ApiCallSignalingRepository::apply(CallDto call, bool rerun) {
  auto self = shared_from_this();
  // Noted before the first suspension and tested after the waits, so an object read for one person
  // is not applied after a sign-out or a change of person.
  const int generation = generation_;
  auto asking = signedInUser();
  const std::optional<QString> me = co_await std::move(asking);
  if (!me || stale(generation)) co_return;
  Role role;
  if (*me == call.callerId) {
    role = Role::caller;
  } else if (*me == call.calleeId) {
    role = Role::callee;
  } else {
    logWarning(QStringLiteral("a call event for another chat or person was dropped"));
    co_return;
  }
  TrackedPtr existing = find(call.id);
  if (existing && existing->call &&
      (existing->call->callerId != call.callerId || existing->call->calleeId != call.calleeId ||
       existing->call->chatId != call.chatId)) {
    // A call keeps its first parties and chat.
    logWarning(QStringLiteral("a call event for another chat or person was dropped"));
    co_return;
  }
  // An incoming call seen for the first time must pass the chat check, if one is set, before it is
  // tracked or rings. Calls already tracked are not asked about again.
  if (!existing && role == Role::callee && directChatCheck_) {
    auto checking = directChatCheck_(call.chatId, call.callerId);
    const bool direct = co_await std::move(checking);
    if (stale(generation)) co_return;
    if (!direct) {
      logWarning(QStringLiteral("a call event for another chat or person was dropped"));
      co_return;
    }
  }
  TrackedPtr tracked = track(call.id, role);
  if (tracked->ended && !rerun) co_return;
  // Relies on the order of the CallStatusDto values as the order of a call's progress. After an
  // accepted object a late ringing one compares lower and is dropped; an equal status passes and
  // refreshes the stored object.
  const bool arrivingIsNewest = !tracked->call || call.status >= tracked->call->status;
  if (!arrivingIsNewest && !rerun) co_return;
  if (arrivingIsNewest) tracked->call = call;
  const CallDto& newest = *tracked->call;
  switch (newest.status) {
    case CallStatusDto::ended: {
      const bool wasEnded = tracked->ended;
      tracked->ended = true;
      // The backend has it over: nothing left to tell it.
      forgetPendingClose(tracked->callId);
      // The first ended object signals. A rerun may signal again only where endSignal() held back
      // for want of media access, which leaves endSignalled false; the log entry below is written
      // for the first one alone.
      if (!wasEnded || (rerun && !tracked->endSignalled)) endSignal(*tracked);
      if (!wasEnded) {
        auto logging = logEnded(tracked, generation);
        co_await std::move(logging);
      }
      break;
    }
    case CallStatusDto::accepted:
      acceptedSignal(*tracked);
      break;
    case CallStatusDto::ringing:
      if (tracked->role == Role::callee && !tracked->announced && !tracked->closedHere) {
        // Set before the name is awaited: the lookup can take up to 3 s, and the call must already
        // count as live meanwhile. It also keeps later ringing objects from announcing the call
        // again.
        tracked->announced = true;
        auto naming = nameOf(tracked, true, generation);
        const QString name = co_await std::move(naming);
        if (stale(generation)) co_return;
        signals_.add(IncomingCallSignal{newest.id, CallPeer{newest.callerId, name, newest.chatId}, newest.kind});
      }
      break;
  }
  // The status may have changed whether and how often to poll, so the timer is planned anew.
  if (!stale(generation)) replan();
}

// Signals an acceptance at most once per call. On the called side an accepted object means another
// device took the call, unless this one is accepting it, in which case accept() returns the media
// access itself. Example: a call rings here and is taken on another device; the accepted object
// finds announced true and acceptingHere false, so "answered elsewhere" goes out and gone ends the
// polling.
void ApiCallSignalingRepository::acceptedSignal(Tracked& t) {
  if (t.acceptedSignalled || !t.call) return;
  if (t.role == Role::callee) {
    if (t.acceptingHere || !t.announced || t.closedHere || t.gone) return;
    t.acceptedSignalled = true;
    t.gone = true;
    signals_.add(CallAnsweredElsewhereSignal{t.callId, false});
    return;
  }
  // Without access nothing is marked as signalled, so the rerun from start() can still do it.
  if (!t.access || t.closedHere) return;
  t.acceptedSignalled = true;
  signals_.add(CallAcceptedSignal{t.callId, *t.access, t.call->kind});
}

// Picks the signal for an ended call by side and outcome. A call closed here or already gone stays
// silent, since its end is known. A call counts as answered if it was completed or has an
// acceptance time, so one with an unknown outcome but an acceptedAt still reads as ended and not
// as cancelled.
void ApiCallSignalingRepository::endSignal(Tracked& t) {
  if (t.closedHere || t.gone || !t.call) return;
  const CallOutcomeDto outcome = t.call->outcome.value_or(CallOutcomeDto::unknown);
  const bool answered = outcome == CallOutcomeDto::completed || t.call->acceptedAt.has_value();
  const bool declined = outcome == CallOutcomeDto::declined;
  if (t.role == Role::caller) {
    // Returns with endSignalled still false, which is what lets apply() try again on the rerun.
    if (!t.access) return;
    t.endSignalled = true;
    if (declined) {
      signals_.add(CallDeclinedSignal{t.callId});
    } else if (answered) {
      signals_.add(CallEndedSignal{t.callId});
    } else {
      signals_.add(CallCancelledSignal{t.callId});
    }
    return;
  }
  if (t.acceptingHere || t.acceptedSignalled) {
    if (answered) {
      signals_.add(CallEndedSignal{t.callId});
    } else {
      signals_.add(CallCancelledSignal{t.callId});
    }
    return;
  }
  if (!t.announced) return;
  // A decline made here has set closedHere and never gets this far, so this one came from another
  // device; the true flag tells it from an answer elsewhere.
  if (declined) {
    signals_.add(CallAnsweredElsewhereSignal{t.callId, true});
  } else if (answered) {
    signals_.add(CallAnsweredElsewhereSignal{t.callId, false});
  } else {
    signals_.add(CallCancelledSignal{t.callId});
  }
}

// Gives the name of the caller or of the called person and never fails: a lookup that throws,
// finds nothing usable or takes longer than kCallNameLimit ends in the fallback name. A name found
// is kept on the tracked call for its later signals and log entries.
QCoro::Task<QString> ApiCallSignalingRepository::nameOf(TrackedPtr tracked, bool caller, int generation) {
  auto self = shared_from_this();
  std::optional<QString>& kept = caller ? tracked->callerName : tracked->calleeName;
  if (kept) co_return QString(*kept);  // a copy: the name stays on the tracked call
  if (!tracked->call) co_return kCallFallbackName;
  const QString personId = caller ? tracked->call->callerId : tracked->call->calleeId;
  auto lookup = nameLookup_;
  // Everything the lookup needs is passed as a parameter, because it may go on after the time
  // limit, when this lambda and the locals around it are gone. The tracked call is held strongly
  // so that its name slot still exists then.
  auto looking = [](NameLookup lookup, QString personId, QString chatId, TrackedPtr tracked, bool caller,
                    std::weak_ptr<ApiCallSignalingRepository> weak) -> QCoro::Task<std::optional<QString>> {
    std::optional<QString> found;
    try {
      auto asking = lookup(personId, chatId);
      found = callUsableName(co_await std::move(asking));
    } catch (...) {
      developerLog(kCallsApiLog, LogLevel::warning,
                   QStringLiteral("no name for a call: ") + errorTypeName(std::current_exception()));
    }
    // A late answer still serves later entries of the call.
    if (found && weak.lock()) {
      std::optional<QString>& slot = caller ? tracked->callerName : tracked->calleeName;
      if (!slot) slot = found;
    }
    co_return found;
  }(lookup, personId, tracked->call->chatId, tracked, caller, weak_from_this());
  auto limited = valueWithin(std::move(looking), kCallNameLimit);
  // The outer optional is empty when time ran out, the inner one when the lookup ended without a
  // usable name.
  const std::optional<std::optional<QString>> inTime = co_await std::move(limited);
  if (!inTime) {
    logWarning(QStringLiteral("no name for a call in time"));
    co_return kCallFallbackName;
  }
  Q_UNUSED(generation);
  co_return inTime->value_or(kCallFallbackName);
}

// Writes the entry of a call that the backend reports as ended, naming the other person: the
// called one for an outgoing call, the caller for an incoming one. An ended call without an
// outcome gets no entry here.
QCoro::Task<> ApiCallSignalingRepository::logEnded(TrackedPtr tracked, int generation) {
  auto self = shared_from_this();
  if (!tracked->call || !tracked->call->outcome) co_return;
  const CallDto call = *tracked->call;
  const bool caller = tracked->role == Role::caller;
  auto naming = nameOf(tracked, !caller, generation);
  const QString name = co_await std::move(naming);
  if (stale(generation)) co_return;
  const CallResult result = resultOf(*call.outcome);
  CallHistoryEntry entry{call.id,
                         caller ? call.calleeId : call.callerId,
                         name,
                         call.kind,
                         caller ? CallDirection::outgoing : CallDirection::incoming,
                         result,
                         call.createdAt.value_or(Clock::current().now().toUTC()),
                         std::nullopt,
                         call.chatId};
  if (result == CallResult::answered) entry.length = call.duration();
  // Keeps logClosedHere() from adding its own entry if it runs after this one.
  tracked->logged = true;
  callLog_.add(entry);
}

// Writes an entry as soon as the backend has taken a close made here, without waiting for the
// ended object. The result is judged from this side: an unanswered call is missed for its caller
// and declined for the called person, an accepted one is answered. logged stays false, so the
// ended object still brings its own entry under the same call id.
QCoro::Task<> ApiCallSignalingRepository::logClosedHere(TrackedPtr tracked) {
  auto self = shared_from_this();
  const int generation = generation_;
  if (!tracked->call || tracked->logged || tracked->ended) co_return;
  const CallDto call = *tracked->call;
  if (call.status == CallStatusDto::ended) co_return;
  const bool caller = tracked->role == Role::caller;
  auto naming = nameOf(tracked, !caller, generation);
  const QString name = co_await std::move(naming);
  if (stale(generation) || tracked->logged || tracked->ended) co_return;
  const QDateTime now = Clock::current().now().toUTC();
  CallHistoryEntry entry{call.id,
                         caller ? call.calleeId : call.callerId,
                         name,
                         call.kind,
                         caller ? CallDirection::outgoing : CallDirection::incoming,
                         caller ? CallResult::missed : CallResult::declined,
                         call.createdAt.value_or(now),
                         std::nullopt,
                         call.chatId};
  if (call.status == CallStatusDto::accepted) {
    entry.result = CallResult::answered;
    if (call.acceptedAt) {
      // Accepted at 12:00:00 and closed at 12:01:30 gives 90,000 ms. The acceptance time comes
      // from the backend, so with clocks that differ it can lie ahead of now; a negative length
      // becomes zero.
      entry.length = std::max(std::chrono::milliseconds(0),
                              std::chrono::milliseconds(call.acceptedAt->msecsTo(now)));
    }
  }
  callLog_.add(entry);
}

// A refused call has no object and no id from the backend, so the entry is built from what start()
// was asked for.
QCoro::Task<> ApiCallSignalingRepository::logBusy(QString peerId, QString chatId, CallMedia media) {
  auto self = shared_from_this();
  const int generation = generation_;
  std::optional<QString> name;
  try {
    auto asking = nameLookup_(peerId, chatId);
    auto limited = valueWithin(std::move(asking), kCallNameLimit);
    auto answer = co_await std::move(limited);
    if (answer) {
      name = callUsableName(*answer);
    } else {
      logWarning(QStringLiteral("no name for a call in time"));
    }
  } catch (...) {
    developerLog(kCallsApiLog, LogLevel::warning,
                 QStringLiteral("no name for a call: ") + errorTypeName(std::current_exception()));
  }
  if (stale(generation)) co_return;
  const QDateTime now = Clock::current().now().toUTC();
  // The counter keeps two entries of the same millisecond apart. With a clock at 1,700,000,000,000
  // ms and the counter at 4, the id is "busy-1700000000000000-4".
  const QString id = QStringLiteral("busy-%1-%2").arg(now.toMSecsSinceEpoch() * 1000).arg(busyCounter_++);
  callLog_.add(CallHistoryEntry{id, peerId, name.value_or(kCallFallbackName), media, CallDirection::outgoing,
                                CallResult::missed, now, std::nullopt, chatId});
}

// Places a call in steps: find the chat, send the closes still waiting, note the token, post. Each
// failure returned leaves no outgoing call tracked. On success the id is returned without waiting
// for the queued apply().
QCoro::Task<Result<QString>> ApiCallSignalingRepository::start(QString peerId, CallMedia media) {
  auto self = shared_from_this();
  const int generation = generation_;
  auto resolving = chatForPeer_(peerId);
  const Result<QString> chat = co_await std::move(resolving);
  if (const Err* err = chat.err()) co_return *err;
  const QString chatId = chat.ok()->value;
  // An end that has not reached the backend yet would make it refuse this call.
  auto closing = sendPendingCloses();
  co_await std::move(closing);
  // Read before the request, so that a call which starts while the person signs out can still be
  // ended with the token it was started under.
  auto reading = bearerToken_();
  const std::optional<QString> token = co_await std::move(reading);
  if (generation != generation_) co_return Err{AppFailure::sessionRevoked()};
  nlohmann::json body{{"kind", media == CallMedia::video ? "VIDEO" : "VOICE"}};
  auto posting = api_->post(CallApiPaths::start(chatId), callJoinOf, PostOptions{.body = std::move(body)},
                            callRecover<CallJoinDto>());
  const Result<CallJoinDto> answer = co_await std::move(posting);
  // The session changed while the request was under way. A call that did start belongs to the
  // earlier session and is ended there.
  if (disposed_ || generation != generation_) {
    if (const auto* ok = answer.ok()) spawn(endStartedBeforeSignOut(ok->value.call.id, token));
    co_return Err{AppFailure::sessionRevoked()};
  }
  if (const Err* err = answer.err()) {
    const auto* validation = err->failure.as<AppFailureValidation>();
    const bool inCall = validation && validation->field == QLatin1String("call") &&
                        (validation->message == QLatin1String("peer_busy") ||
                         validation->message == QLatin1String("already_in_call"));
    bool crossed = false;
    if (inCall) {
      // The call in the way may be the peer's own call to this person, made a
      // moment earlier: it is read now, so that it rings before this refusal
      // is answered and the two calls can be told to have crossed.
      auto reading = readActiveCall(generation);
      const std::optional<CallDto> active = co_await std::move(reading);
      if (disposed_ || generation != generation_) co_return Err{AppFailure::sessionRevoked()};
      // Crossed means that the active call is ringing, comes from the very person being called and
      // is in the same chat. It suppresses the busy entry in the log; the refusal is returned
      // either way.
      crossed = active && active->status == CallStatusDto::ringing && active->callerId == peerId &&
                active->chatId == chatId;
    }
    if (!crossed && validation && validation->message == QLatin1String("peer_busy")) {
      spawn(logBusy(peerId, chatId, media));
    }
    co_return *err;
  }
  const CallJoinDto& join = answer.ok()->value;
  if (join.call.chatId != chatId || join.call.calleeId != peerId) {
    // Not the call that was asked for: withdraw it rather than ring someone else.
    logWarning(QStringLiteral("a call event for another chat or person was dropped"));
    spawn(endStartedBeforeSignOut(join.call.id, token));
    co_return Err{AppFailure::unknown(QStringLiteral("the started call names another chat or person"))};
  }
  TrackedPtr tracked = track(join.call.id, Role::caller);
  // Access must be stored before apply() is queued, as the caller's signals need it. If a realtime
  // object got here first, that stored one is applied again instead of the answer's: with an
  // accepted object already tracked, the rerun sends the accepted signal now that there is access.
  tracked->access = CallMediaAccess{join.livekitUrl, join.token};
  const CallDto applied = tracked->call.value_or(join.call);
  enqueue([self, applied]() { return self->apply(applied, true); });
  co_return Ok(join.call.id);
}

// Ends a call that start() cannot hand out, with the token noted before it was started, since the
// current session may be another one or none. The end is tried once and not kept for a retry.
QCoro::Task<> ApiCallSignalingRepository::endStartedBeforeSignOut(QString callId, std::optional<QString> token) {
  if (!token) {
    logWarning(QStringLiteral("a call started before a sign-out could not be ended"));
    co_return;
  }
  // Copied so that the client outlives the wait even if the repository does not; nothing after the
  // wait reads a member.
  auto api = api_;
  auto posting = api->post(CallApiPaths::end(callId), ApiClient::ignoreBody,
                           PostOptions{.bearer = token, .reportRevocation = false}, callRecover<void>());
  const Result<void> ended = co_await std::move(posting);
  if (const Err* err = ended.err()) {
    logWarning(QStringLiteral("a call started before a sign-out was not ended: ") + err->failure.code());
  }
}

QCoro::Task<Result<CallMediaAccess>> ApiCallSignalingRepository::accept(QString callId) {
  auto self = shared_from_this();
  TrackedPtr tracked = track(callId, Role::callee);
  // Set before the request goes out: the accepted object may arrive by realtime ahead of the
  // answer, and without this mark acceptedSignal() would report the call as answered on another
  // device.
  tracked->acceptingHere = true;
  auto posting = api_->post(CallApiPaths::accept(callId), callJoinOf, PostOptions{}, callRecover<CallJoinDto>());
  const Result<CallJoinDto> answer = co_await std::move(posting);
  // A reset or the tracking limit may have removed the call during the wait. It is then no longer
  // updated, nor ended on the backend after a failure.
  const bool stillTracked = find(callId) == tracked;
  if (const auto* ok = answer.ok()) {
    // An ended object may have arrived during the wait; the status test keeps the older answer
    // from replacing it.
    if (stillTracked && (!tracked->call || ok->value.call.status >= tracked->call->status)) tracked->call = ok->value.call;
    replan();
    co_return Ok(CallMediaAccess{ok->value.livekitUrl, ok->value.token});
  }
  const AppFailure failure = answer.err()->failure;
  tracked->acceptingHere = false;
  // On a conflict the call has changed without this device, so there is nothing to end. After any
  // other failure the backend may have accepted it all the same, so the call is given up here and
  // an end is sent, which postClose() keeps for later if it does not get through.
  if (failure.is<AppFailureConflict>()) {
    tracked->gone = true;
  } else {
    tracked->closedHere = true;
    if (stillTracked) {
      spawn([](std::shared_ptr<ApiCallSignalingRepository> self, QString callId) -> QCoro::Task<> {
        auto posting = self->postClose(callId, QStringLiteral("end"));
        const Result<void> ended = co_await std::move(posting);
        if (const Err* err = ended.err()) {
          logWarning(QStringLiteral("a call given up on was not ended: ") + err->failure.code());
        }
      }(self, callId));
    }
  }
  replan();
  co_return Err{failure};
}

QCoro::Task<Result<void>> ApiCallSignalingRepository::decline(QString callId) {
  return close(std::move(callId), QStringLiteral("decline"));
}
QCoro::Task<Result<void>> ApiCallSignalingRepository::cancel(QString callId) {
  return close(std::move(callId), QStringLiteral("end"));
}
QCoro::Task<Result<void>> ApiCallSignalingRepository::end(QString callId) {
  return close(std::move(callId), QStringLiteral("end"));
}

// Closes a call for this device at once, whatever the backend answers: closedHere silences later
// signals and takes the call out of polling before the request is sent. A call that is not tracked
// is still posted, but not logged.
QCoro::Task<Result<void>> ApiCallSignalingRepository::close(QString callId, QString verb) {
  auto self = shared_from_this();
  TrackedPtr tracked = find(callId);
  if (tracked) {
    tracked->closedHere = true;
    replan();
  }
  auto posting = postClose(callId, verb);
  const Result<void> answer = co_await std::move(posting);
  // Logged only when the backend took the close; one that is retried is logged by
  // sendPendingClosesNow(). The queue keeps the entry in order with objects still being applied.
  if (answer.ok() && tracked && find(callId) == tracked) {
    enqueue([self, tracked]() { return self->logClosedHere(tracked); });
  }
  co_return answer;
}

QCoro::Task<Result<void>> ApiCallSignalingRepository::postClose(QString callId, QString verb) {
  auto self = shared_from_this();
  const int generation = generation_;
  const QString path = verb == QLatin1String("decline") ? CallApiPaths::decline(callId) : CallApiPaths::end(callId);
  auto posting = api_->post(path, ApiClient::ignoreBody, PostOptions{}, callRecover<void>());
  const Result<void> answer = co_await std::move(posting);
  // After a session change the close is not kept, as a retry would go out under another session.
  if (stale(generation)) co_return answer;
  // Removing first leaves at most one entry per call. A close that fails again moves to the back
  // of the list with the verb just used.
  forgetPendingClose(callId);
  if (const Err* err = answer.err(); err && callCloseWorthRetrying(err->failure)) {
    // Left open, the call would refuse every later one ("already in a call").
    pendingCloses_.push_back(PendingClose{callId, verb});
    if (static_cast<int>(pendingCloses_.size()) > kPendingCallCloseLimit) {
      logWarning(QStringLiteral("a call close was given up: too many wait"));
      pendingCloses_.pop_front();
    }
    replan();
  }
  co_return answer;
}

void ApiCallSignalingRepository::forgetPendingClose(const QString& callId) {
  pendingCloses_.remove_if([&callId](const PendingClose& pending) { return pending.callId == callId; });
}

// Shared by start(), the poll round and recovery: whoever comes while a run is under way waits for
// that run, so a close is not posted twice side by side.
QCoro::Task<> ApiCallSignalingRepository::sendPendingCloses() {
  auto self = shared_from_this();
  if (disposed_ || pendingCloses_.empty()) co_return;
  if (!closing_) {
    closing_ = std::make_shared<SharedLoad<bool>>([self]() -> QCoro::Task<bool> {
      auto sending = self->sendPendingClosesNow();
      co_await std::move(sending);
      co_return true;
    });
  }
  auto mine = closing_;
  auto waiting = mine->get();
  co_await std::move(waiting);
  // Cleared only if it is still this run's load; a reset and a newer run may have put another in
  // its place.
  if (closing_ == mine) closing_.reset();
}

QCoro::Task<> ApiCallSignalingRepository::sendPendingClosesNow() {
  auto self = shared_from_this();
  const int generation = generation_;
  // Works on a copy, because postClose() changes the list while this loop waits. With A and B
  // waiting and A failing again, the list becomes B, A; the copy still ends after B, so A is tried
  // once per run.
  const std::vector<PendingClose> waiting(pendingCloses_.begin(), pendingCloses_.end());
  for (const PendingClose& pending : waiting) {
    if (stale(generation)) co_return;
    // An ended object or a "not found" answer may have settled this close while an earlier one was
    // being sent.
    const bool stillWaiting = std::any_of(pendingCloses_.begin(), pendingCloses_.end(),
                                          [&](const PendingClose& p) { return p.callId == pending.callId; });
    if (!stillWaiting) continue;
    auto posting = postClose(pending.callId, pending.verb);
    const Result<void> answer = co_await std::move(posting);
    if (stale(generation)) co_return;
    if (answer.ok()) {
      if (TrackedPtr tracked = find(pending.callId)) {
        enqueue([self, tracked]() { return self->logClosedHere(tracked); });
      }
    } else if (!callCloseWorthRetrying(answer.err()->failure)) {
      logWarning(QStringLiteral("a call was not closed: ") + answer.err()->failure.code());
    }
  }
}

// Replaces the single poll timer according to what is tracked now. With nothing live and no close
// waiting there is no timer. One accepted call alone gives 10 s; a ringing one or a waiting close
// beside it brings that down to 3 s.
void ApiCallSignalingRepository::replan() {
  pollTimer_.reset();
  plannedPoll_.reset();
  // A round under way plans the next one when it ends. A mark left by a round of an older
  // generation does not match and so does not block.
  if (disposed_ || pollingGeneration_ == generation_) return;
  // A close the backend has not taken yet is tried again as often as a ringing call is read.
  bool anyLive = !pendingCloses_.empty();
  bool anyNotAccepted = anyLive;
  for (const TrackedPtr& t : tracked_) {
    if (!isLive(*t)) continue;
    anyLive = true;
    if (!t->call || t->call->status != CallStatusDto::accepted) anyNotAccepted = true;
  }
  if (!anyLive) return;
  const std::chrono::milliseconds delay = anyNotAccepted ? kCallPollRinging : kCallPollAccepted;
  plannedPoll_ = delay;
  const std::weak_ptr<ApiCallSignalingRepository> weak = weak_from_this();
  const int generation = generation_;
  pollTimer_ = Clock::current().startTimer(delay, [weak, generation] {
    if (auto self = weak.lock()) spawn(self->pollRound(generation));
  });
}

QCoro::Task<> ApiCallSignalingRepository::pollRound(int generation) {
  auto self = shared_from_this();
  if (stale(generation)) co_return;
  pollTimer_.reset();
  plannedPoll_.reset();
  // From here until the mark is cleared, replan() sets no timer, so the changes made by this round
  // do not start a second one beside it.
  pollingGeneration_ = generation;
  auto closing = sendPendingCloses();
  co_await std::move(closing);
  // Copied first, since tracked_ can change while the calls are read one by one.
  std::vector<TrackedPtr> live;
  for (const TrackedPtr& t : tracked_) {
    if (isLive(*t)) live.push_back(t);
  }
  for (const TrackedPtr& t : live) {
    if (stale(generation)) break;
    auto reading = reread(t, generation);
    co_await std::move(reading);
  }
  // A reset during the round may have let a newer round begin; its mark must stay.
  if (pollingGeneration_ == generation) pollingGeneration_.reset();
  if (!stale(generation)) replan();
}

// Reads one call and waits until apply() is through with it, so callers go on with the new state.
// It must therefore not be called from a job on the queue.
QCoro::Task<> ApiCallSignalingRepository::reread(TrackedPtr tracked, int generation) {
  auto self = shared_from_this();
  auto reading = api_->get(CallApiPaths::call(tracked->callId), callOf, GetOptions{}, callRecover<CallDto>());
  const Result<CallDto> answer = co_await std::move(reading);
  if (stale(generation)) co_return;
  if (const auto* ok = answer.ok()) {
    const CallDto dto = ok->value;
    auto applied = enqueue([self, dto]() { return self->apply(dto, false); });
    auto waiting = applied->get();
    co_await std::move(waiting);
    co_return;
  }
  const AppFailure& failure = answer.err()->failure;
  if (failure.is<AppFailureNotFound>()) {
    // The backend no longer knows the call: polling stops and a waiting close is pointless. Other
    // failures change nothing, so the call is read again in a later round.
    tracked->gone = true;
    forgetPendingClose(tracked->callId);
  } else {
    logWarning(QStringLiteral("a call was not read again: ") + failure.code());
  }
}

// A reconnect, a return to the foreground and a saved session can come together; they share one
// run through recovery_.
QCoro::Task<> ApiCallSignalingRepository::recover() {
  auto self = shared_from_this();
  if (disposed_) co_return;
  if (!recovery_) {
    recovery_ = std::make_shared<SharedLoad<bool>>([self]() -> QCoro::Task<bool> {
      auto running = self->runRecovery();
      co_await std::move(running);
      co_return true;
    });
  }
  auto mine = recovery_;
  auto waiting = mine->get();
  co_await std::move(waiting);
  if (recovery_ == mine) recovery_.reset();
}

QCoro::Task<> ApiCallSignalingRepository::runRecovery() {
  auto self = shared_from_this();
  const int generation = generation_;
  auto asking = signedInUser();
  const std::optional<QString> me = co_await std::move(asking);
  if (!me || stale(generation)) co_return;
  // What this device closed while the backend could not be reached goes first:
  // the active call read afterwards then no longer shows it.
  auto closing = sendPendingCloses();
  co_await std::move(closing);
  if (stale(generation)) co_return;
  // Needed because an empty result alone could mean "no active call" or "not read". If it was not
  // read, nothing is concluded about the tracked calls and polling simply goes on.
  bool read = false;
  auto reading = readActiveCall(generation, &read);
  const std::optional<CallDto> call = co_await std::move(reading);
  if (stale(generation)) co_return;
  if (!read) {
    replan();
    co_return;
  }
  std::vector<TrackedPtr> live;
  for (const TrackedPtr& t : tracked_) {
    // The active call has just been applied. The other live ones may have ended unseen: with c1
    // tracked and c2 active, c1 is read by its own id to learn how it ended.
    if (isLive(*t) && (!call || t->callId != call->id)) live.push_back(t);
  }
  for (const TrackedPtr& t : live) {
    if (stale(generation)) co_return;
    auto rereading = reread(t, generation);
    co_await std::move(rereading);
  }
  if (!stale(generation)) replan();
}

// Returns once the active call has been applied, so a ringing one has been announced by then,
// which start() relies on for crossed calls. read, if given, is set when the backend answered,
// even if there was no call.
QCoro::Task<std::optional<CallDto>> ApiCallSignalingRepository::readActiveCall(int generation, bool* read) {
  auto self = shared_from_this();
  auto reading = api_->get(CallApiPaths::active(), activeCallOf);
  const Result<std::optional<CallDto>> active = co_await std::move(reading);
  if (stale(generation)) co_return std::nullopt;
  if (const Err* err = active.err()) {
    logWarning(QStringLiteral("active call not read: ") + err->failure.code());
    co_return std::nullopt;
  }
  if (read) *read = true;
  const std::optional<CallDto> call = active.ok()->value;
  if (call) {
    const CallDto dto = *call;
    auto applied = enqueue([self, dto]() { return self->apply(dto, false); });
    auto waiting = applied->get();
    co_await std::move(waiting);
  }
  co_return call;
}

// A session can be saved again for the same person; the tracked calls then stay and are only
// refreshed. The person is asked for directly, since signedIn_ may hold the earlier answer.
QCoro::Task<> ApiCallSignalingRepository::onSessionSaved() {
  auto self = shared_from_this();
  const int generation = generation_;
  const std::optional<QString> before = knownPerson_;
  std::optional<QString> now;
  try {
    auto asking = whoIsSignedIn_();
    now = co_await std::move(asking);
  } catch (...) {
    developerLog(kCallsApiLog, LogLevel::warning,
                 QStringLiteral("the signed-in person could not be read: ") + errorTypeName(std::current_exception()));
  }
  if (stale(generation)) co_return;
  // Nobody known before, or a different answer now, starts afresh. A read that failed leaves now
  // empty, which differs from a known person and so resets too, but starts no recovery.
  if (!before || before != now) reset(true);
  if (now) spawn(recover());
}

// Forgets all that belongs to one person's session. Raising the generation first turns away
// suspended work when it resumes; the tracked calls such work still holds stay valid through their
// shared pointers. Listeners are told last, when the state is already empty, with whether somebody
// is signed in.
void ApiCallSignalingRepository::reset(bool signedIn) {
  ++generation_;
  signedIn_.reset();
  knownPerson_.reset();
  tracked_.clear();
  pollTimer_.reset();
  plannedPoll_.reset();
  pollingGeneration_.reset();
  recovery_.reset();
  if (!pendingCloses_.empty()) logWarning(QStringLiteral("a call closed before a sign-out was not closed"));
  // Waiting closes are dropped because they would otherwise be sent under the next person's
  // session.
  pendingCloses_.clear();
  closing_.reset();
  sessionResets_.add(signedIn);
}

// May be called before destruction; the destructor's own call then returns at once. The flag goes
// up first and the subscriptions end before the streams close, so no realtime event is taken in
// after that.
void ApiCallSignalingRepository::dispose() {
  if (disposed_) return;
  disposed_ = true;
  pendingCloses_.clear();
  pollTimer_.reset();
  plannedPoll_.reset();
  subscriptions_.cancelAll();
  signals_.close();
  callLog_.close();
  sessionResets_.close();
}

}  // namespace talvio
