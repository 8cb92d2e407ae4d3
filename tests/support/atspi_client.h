#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace talvio {

// What a screen reader sees of this process: the tree and the events that
// Qt's AT-SPI bridge sends over the accessibility bus, read through that bus
// as Orca reads them. Needs testing/with-atspi (TALVIO_ATSPI set); elsewhere
// available() is false and tests skip.
//
// The app answers on the same thread as the test: every call here runs the
// event loop while it waits, so the bridge can answer it.
class AtSpiClient final : public QObject {
  Q_OBJECT

 public:
  // One accessible object: its owner on the bus and its path.
  struct Node {
    QString service;
    QString path;
    bool operator==(const Node&) const = default;
    bool valid() const { return !path.isEmpty(); }
  };

  // One event as the bus carried it.
  struct Event {
    QString kind;    // "object:state-changed:showing", "object:property-change:accessible-name", "focus:"
    int detail1 = 0; // the new value of a state
    Node source;
    QString sourceName;  // the source's name when the event arrived ("" when it could not be read)
    QString sourceRole;  // the source's role name ("notification", "push button")
  };

  AtSpiClient();
  ~AtSpiClient() override;

  // True under testing/with-atspi with the bridge of this process on the bus.
  static bool available();
  bool connected() const { return connected_; }

  // Asks the registry for these event kinds ("object:", "focus:"), as a screen
  // reader does at start, and waits until this process's bridge is ready to
  // send them.
  bool listen(const QStringList& kinds = {QStringLiteral("object:"), QStringLiteral("focus:"),
                                          QStringLiteral("window:")});

  // The root of this process (the application node).
  Node application();
  QString name(const Node& node);
  QString description(const Node& node);
  QString roleName(const Node& node);
  QStringList states(const Node& node);
  std::vector<Node> children(const Node& node);
  Node parent(const Node& node);
  QStringList actions(const Node& node);
  bool doAction(const Node& node, const QString& action);
  // Depth-first search under `from` (the application by default) for the first
  // showing node that matches; at most `depth` levels.
  Node find(const std::function<bool(const Node&)>& match, std::optional<Node> from = std::nullopt, int depth = 40);
  // The first showing node whose name is `name` (and role, when given).
  Node findNamed(const QString& name, const QString& role = {});
  // Every showing node under `from` that can take the focus, depth first.
  std::vector<Node> focusable(std::optional<Node> from = std::nullopt, int depth = 40);

  // Events received so far, oldest first.
  const std::vector<Event>& events() const { return events_; }
  void clearEvents() { events_.clear(); }
  // Runs the event loop until an event (from the `from`th on) satisfies
  // `match` or `timeout` passes.
  std::optional<Event> waitFor(const std::function<bool(const Event&)>& match,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10), size_t from = 0);
  // Runs the event loop for `span`, collecting events.
  void settle(std::chrono::milliseconds span = std::chrono::milliseconds(300));

 private Q_SLOTS:
  void onObjectEvent(const QDBusMessage& message);
  void onFocusEvent(const QDBusMessage& message);

 private:
  QDBusMessage call(const Node& node, const QString& interface, const QString& method,
                    const QVariantList& arguments = {});
  QVariant property(const Node& node, const QString& interface, const QString& name);
  void record(const QDBusMessage& message, const QString& kind);

  QDBusConnection bus_;
  bool connected_ = false;
  QString appService_;
  std::vector<Event> events_;
};

// "focus: 'Mute' push button" and the like, for failure messages.
QString describe(const AtSpiClient::Event& event);
QString describe(const std::vector<AtSpiClient::Event>& events);

}  // namespace talvio
