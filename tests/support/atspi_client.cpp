/*
 * Reads this process's accessibility tree from outside, over the AT-SPI bus, and collects the
 * events that arrive there. The constructor finds the bus address, connects and subscribes;
 * listen() then registers event kinds and waits until a probe event gets through. Tree queries go
 * through call() or property(), which run the event loop while they wait, and application()
 * supplies the default start for find() and focusable(). Signals reach the two slots, which name
 * the event kind and let record() append it to events_, the list that waitFor() searches.
 */
#include "support/atspi_client.h"

#include "support/event_loop.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QWidget>

namespace talvio {

namespace {

// Serves both as the registry's bus name and as the name of its interface.
const QString kAtSpiRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kAtSpiAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kAtSpiAction = QStringLiteral("org.a11y.atspi.Action");
const QString kAtSpiRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// AT-SPI's state numbers (AtspiStateType), by name.
const char* const kAtSpiStateNames[] = {
    "invalid",    "active",     "armed",        "busy",        "checked",         "collapsed",
    "defunct",    "editable",   "enabled",      "expandable",  "expanded",        "focusable",
    "focused",    "has-tooltip", "horizontal",  "iconified",   "modal",           "multi-line",
    "multiselectable", "opaque", "pressed",     "resizable",   "selectable",      "selected",
    "sensitive",  "showing",    "single-line",  "stale",       "transient",       "vertical",
    "visible",    "manages-descendants", "indeterminate", "required", "truncated", "animated",
    "invalid-entry", "supports-autocompletion", "selectable-text", "is-default", "visited", "checkable",
    "has-popup",  "read-only"};

// Unpacks an array of (service, object path) pairs. The argument is a cursor that is read forward,
// so the begin and end calls must pair up and follow the order of the wire format.
std::vector<AtSpiClient::Node> atSpiReferences(const QVariant& value) {
  std::vector<AtSpiClient::Node> nodes;
  // Being const matters: on a non-const QDBusArgument, beginStructure() picks the overload that
  // writes.
  const auto argument = value.value<QDBusArgument>();
  argument.beginArray();
  while (!argument.atEnd()) {
    QString service;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> service >> path;
    argument.endStructure();
    nodes.push_back({service, path.path()});
  }
  argument.endArray();
  return nodes;
}

AtSpiClient::Node atSpiReference(const QVariant& value) {
  QVariant inner = value;
  // property() has already taken off the variant that Get puts around a value; if one more layer
  // is left, it is removed here before the structure is read.
  if (inner.canConvert<QDBusVariant>()) inner = inner.value<QDBusVariant>().variant();
  const auto argument = inner.value<QDBusArgument>();
  QString service;
  QDBusObjectPath path;
  argument.beginStructure();
  argument >> service >> path;
  argument.endStructure();
  return {service, path.path()};
}

QString atSpiAddress() {
  QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                    QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
  // Waits up to 5 seconds without running the event loop. An error reply becomes an empty string,
  // on which the constructor gives up connecting.
  const QDBusReply<QString> address = QDBusConnection::sessionBus().call(ask, QDBus::Block, 5000);
  return address.isValid() ? address.value() : QString();
}

}  // namespace

// QDBusConnection has no default constructor, so bus_ starts as a name under which nothing is
// connected. The early returns leave connected_ false, the flag that listen() and application()
// test before they use the bus.
AtSpiClient::AtSpiClient() : bus_(QStringLiteral("talvio-atspi-unconnected")) {
  if (!available()) return;
  const QString address = atSpiAddress();
  if (address.isEmpty()) return;
  bus_ = QDBusConnection::connectToBus(address, QStringLiteral("talvio-atspi-test"));
  connected_ = bus_.isConnected();
  if (!connected_) return;
  for (const char* member : {"PropertyChange", "StateChanged", "ChildrenChanged"}) {
    // The empty service and path match signals from any sender and any object. The slot is looked
    // up by its text signature, so renaming it or changing its parameter still compiles but the
    // connection then fails at run time.
    bus_.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QString::fromLatin1(member), this,
                 SLOT(onObjectEvent(QDBusMessage)));
  }
  bus_.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("Focus"), this,
               SLOT(onFocusEvent(QDBusMessage)));
}

AtSpiClient::~AtSpiClient() {
  // Qt keeps a named connection open in its own table, so destroying bus_ alone would not close
  // it.
  if (connected_) QDBusConnection::disconnectFromBus(QStringLiteral("talvio-atspi-test"));
}

bool AtSpiClient::available() { return !qEnvironmentVariableIsEmpty("TALVIO_ATSPI"); }

// A failure or a timeout also comes back as a message, of type ErrorMessage, so a caller that
// needs a real answer has to test the type. Since the event loop runs during the wait, signals can
// arrive and be recorded before this returns.
QDBusMessage AtSpiClient::call(const Node& node, const QString& interface, const QString& method,
                               const QVariantList& arguments) {
  QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
  message.setArguments(arguments);
  // The bridge answers on this thread: wait with the event loop running.
  return bus_.call(message, QDBus::BlockWithGui, 20000);
}

QVariant AtSpiClient::property(const Node& node, const QString& interface, const QString& name) {
  const QDBusMessage reply =
      call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  // Get returns the value wrapped in a D-Bus variant. The invalid QVariant returned above on
  // failure reads as "" through toString() and as 0 through toInt(), which name(), description()
  // and actions() rely on.
  return reply.arguments().front().value<QDBusVariant>().variant();
}

bool AtSpiClient::listen(const QStringList& kinds) {
  if (!connected_) return false;
  for (const QString& kind : kinds) {
    QDBusMessage message = QDBusMessage::createMethodCall(kAtSpiRegistry, QStringLiteral("/org/a11y/atspi/registry"),
                                                          kAtSpiRegistry, QStringLiteral("RegisterEvent"));
    message.setArguments({kind, QStringList(), QString()});
    // One kind that the registry does not accept ends the attempt, before any probe is sent.
    if (bus_.call(message, QDBus::BlockWithGui, 20000).type() != QDBusMessage::ReplyMessage) return false;
  }
  // The bridge learns of listeners from the registry: send a probe until it arrives.
  QWidget probe;
  probe.setObjectName(QStringLiteral("atspi.probe"));
  probe.setAccessibleName(QStringLiteral("atspi probe"));
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 20000) {
    // Each round raises a name change on the probe and allows 300 ms for it to come back over the
    // bus. An event raised before the bridge listens is lost, so rounds repeat for about 20
    // seconds.
    QAccessibleEvent changed(&probe, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    if (waitFor([](const Event& e) { return e.sourceName == QStringLiteral("atspi probe"); },
                std::chrono::milliseconds(300))) {
      // Empties the whole list, not just the probe's entries, so the indexes passed to waitFor()
      // count from 0 again.
      clearEvents();
      return true;
    }
  }
  return false;
}

// The service name is looked up once and kept in appService_. After a failed search it stays
// empty, so the next call polls again for up to 20 seconds.
AtSpiClient::Node AtSpiClient::application() {
  if (!connected_) return {};
  if (appService_.isEmpty()) {
    // The registry's desktop lists the applications on the bus: this process is the one there is.
    QElapsedTimer waited;
    waited.start();
    while (appService_.isEmpty() && waited.elapsed() < 20000) {
      const QDBusMessage reply = call({kAtSpiRegistry, kAtSpiRootPath}, kAtSpiAccessible, QStringLiteral("GetChildren"));
      if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        for (const Node& app : atSpiReferences(reply.arguments().front())) {
          // The desktop may list this client's own connection too; its unique name is skipped.
          // Among other entries the last one is kept.
          if (app.service != bus_.baseService()) appService_ = app.service;
        }
      }
      // The condition is never true, so this is a 100 ms pause with the event loop running, which
      // gives the bridge time to register.
      if (appService_.isEmpty()) processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    }
  }
  return appService_.isEmpty() ? Node{} : Node{appService_, kAtSpiRootPath};
}

QString AtSpiClient::name(const Node& node) { return property(node, kAtSpiAccessible, QStringLiteral("Name")).toString(); }

QString AtSpiClient::description(const Node& node) {
  return property(node, kAtSpiAccessible, QStringLiteral("Description")).toString();
}

QString AtSpiClient::roleName(const Node& node) {
  const QDBusMessage reply = call(node, kAtSpiAccessible, QStringLiteral("GetRoleName"));
  return reply.arguments().isEmpty() ? QString() : reply.arguments().front().toString();
}

QStringList AtSpiClient::states(const Node& node) {
  const QDBusMessage reply = call(node, kAtSpiAccessible, QStringLiteral("GetState"));
  QStringList names;
  if (reply.arguments().isEmpty()) return names;
  QList<uint> words;
  const auto argument = reply.arguments().front().value<QDBusArgument>();
  argument >> words;
  for (int word = 0; word < words.size(); ++word) {
    for (int bit = 0; bit < 32; ++bit) {
      if (!(words[word] & (1u << bit))) continue;
      // The states are a bit set in 32-bit words, lowest word first: bit 11 of word 0 is index 11,
      // "focusable", and bit 1 of word 1 is 32 + 1 = 33, "required". Indexes past the end of the
      // name table are dropped.
      const int index = word * 32 + bit;
      if (index < int(std::size(kAtSpiStateNames))) names.append(QString::fromLatin1(kAtSpiStateNames[index]));
    }
  }
  return names;
}

std::vector<AtSpiClient::Node> AtSpiClient::children(const Node& node) {
  const QDBusMessage reply = call(node, kAtSpiAccessible, QStringLiteral("GetChildren"));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return atSpiReferences(reply.arguments().front());
}

AtSpiClient::Node AtSpiClient::parent(const Node& node) {
  const QVariant value = property(node, kAtSpiAccessible, QStringLiteral("Parent"));
  return value.isValid() ? atSpiReference(value) : Node{};
}

QStringList AtSpiClient::actions(const Node& node) {
  const QVariant count = property(node, kAtSpiAction, QStringLiteral("NActions"));
  QStringList names;
  for (int i = 0; i < count.toInt(); ++i) {
    const QDBusMessage reply = call(node, kAtSpiAction, QStringLiteral("GetName"), {i});
    // A name that cannot be read is kept as an empty string, so that positions in the list stay
    // equal to the action indexes that doAction() sends.
    names.append(reply.arguments().isEmpty() ? QString() : reply.arguments().front().toString());
  }
  return names;
}

bool AtSpiClient::doAction(const Node& node, const QString& action) {
  const int index = int(actions(node).indexOf(action));
  if (index < 0) return false;
  const QDBusMessage reply = call(node, kAtSpiAction, QStringLiteral("DoAction"), {index});
  return !reply.arguments().isEmpty() && reply.arguments().front().toBool();
}

// The start node itself is not tested, only what lies under it, and a child is tried before its
// own descendants. `depth` counts down: at 0 the direct children are still examined, and the next
// call, with -1, returns an invalid node.
AtSpiClient::Node AtSpiClient::find(const std::function<bool(const Node&)>& match, std::optional<Node> from,
                                    int depth) {
  const Node start = from ? *from : application();
  if (!start.valid() || depth < 0) return {};
  for (const Node& child : children(start)) {
    // A child that is not showing is skipped together with its subtree, which also saves the bus
    // calls for everything under it.
    if (!states(child).contains(QStringLiteral("showing"))) continue;
    if (match(child)) return child;
    if (Node found = find(match, child, depth - 1); found.valid()) return found;
  }
  return {};
}

AtSpiClient::Node AtSpiClient::findNamed(const QString& wanted, const QString& role) {
  // The role costs another bus call, so it is asked for only when the name matches and a role was
  // given.
  return find([&](const Node& node) { return name(node) == wanted && (role.isEmpty() || roleName(node) == role); });
}

std::vector<AtSpiClient::Node> AtSpiClient::focusable(std::optional<Node> from, int depth) {
  std::vector<Node> found;
  const Node start = from ? *from : application();
  if (!start.valid() || depth < 0) return found;
  for (const Node& child : children(start)) {
    const QStringList has = states(child);
    if (!has.contains(QStringLiteral("showing"))) continue;
    if (has.contains(QStringLiteral("focusable"))) found.push_back(child);
    // The search goes on below a focusable node too, so a container and the controls inside it can
    // both be listed, the container first.
    const std::vector<Node> inside = focusable(child, depth - 1);
    found.insert(found.end(), inside.begin(), inside.end());
  }
  return found;
}

void AtSpiClient::record(const QDBusMessage& message, const QString& kind) {
  Event event;
  event.kind = kind;
  const QVariantList arguments = message.arguments();
  // Argument 0 is the detail text, which onObjectEvent() has already put into the kind; argument 1
  // is the number.
  if (arguments.size() > 1) event.detail1 = arguments.at(1).toInt();
  event.source = {message.service(), message.path()};
  // What a screen reader would read at once (the node may be gone later).
  if (!kind.startsWith(QStringLiteral("object:children-changed"))) {
    event.sourceName = name(event.source);
    event.sourceRole = roleName(event.source);
  }
  // Appended only once it is complete: name() and roleName() run the event loop, so other events
  // may have joined the list in the meantime.
  events_.push_back(std::move(event));
}

void AtSpiClient::onObjectEvent(const QDBusMessage& message) {
  const QString detail = message.arguments().isEmpty() ? QString() : message.arguments().front().toString();
  QString member = message.member();
  // "PropertyChange" -> "property-change", as screen readers name them.
  QString kind;
  for (const QChar c : member) {
    if (c.isUpper() && !kind.isEmpty()) kind += u'-';
    kind += c.toLower();
  }
  // StateChanged with the detail "showing" becomes "object:state-changed:showing". The test for an
  // empty kind above keeps a dash from appearing before the first letter.
  record(message, QStringLiteral("object:%1:%2").arg(kind, detail));
}

void AtSpiClient::onFocusEvent(const QDBusMessage& message) { record(message, QStringLiteral("focus:")); }

// Events already in the list count as well, from index `from` on. To see only new ones, pass the
// size of events() taken beforehand or clear the list first. The result is a copy, so it outlives
// later changes to events_; it is empty after a timeout.
std::optional<AtSpiClient::Event> AtSpiClient::waitFor(const std::function<bool(const Event&)>& match,
                                                       std::chrono::milliseconds timeout, size_t from) {
  std::optional<Event> found;
  auto seen = [&] {
    for (size_t i = from; i < events_.size(); ++i) {
      if (match(events_[i])) {
        found = events_[i];
        return true;
      }
    }
    return false;
  };
  processEventsUntil(seen, timeout);
  return found;
}

void AtSpiClient::settle(std::chrono::milliseconds span) { processEventsUntil([] { return false; }, span); }

// A focus event on a mute button reads "focus:(0) 'Mute' push button".
QString describe(const AtSpiClient::Event& event) {
  return QStringLiteral("%1(%2) '%3' %4").arg(event.kind).arg(event.detail1).arg(event.sourceName, event.sourceRole);
}

QString describe(const std::vector<AtSpiClient::Event>& events) {
  QStringList lines;
  for (const auto& event : events) lines.append(describe(event));
  return lines.join(QStringLiteral("\n"));
}

}  // namespace talvio
