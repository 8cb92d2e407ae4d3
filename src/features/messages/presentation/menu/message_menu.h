#pragma once

#include "core/widgets/tl_modal_route.h"
#include "features/messages/application/message_actions.h"

#include <QCoroTask>
#include <QList>
#include <QPoint>

#include <optional>
#include <vector>

namespace talvio {

class AppLocalizations;
class MenuMessage;
class ReactionBar;
class TlMenuCard;
struct TlMenuItem;

// One menu entry per action, in the same order; report and delete destructive.
std::vector<TlMenuItem> messageMenuItems(const QList<MessageAction>& actions, const AppLocalizations& texts);

// The page of an open message menu: the reaction bar, the actions and, for
// the full menu, the message again under them. Closes with the choice.
class MessageMenuPage final : public TlRouteContent {
  Q_OBJECT

 public:
  struct Params {
    QList<MessageAction> actions;
    bool canReact = false;
    std::optional<QString> mine;
    // The full menu: the message's view under the actions, above the composer.
    QWidget* preview = nullptr;
    bool alignEnd = false;
    int bottomInset = 69;
    // The context menu: where the pointer was.
    std::optional<QPoint> globalPosition;
  };

  explicit MessageMenuPage(Params params, QWidget* parent = nullptr);

  TlMenuCard* card() const { return card_; }
  ReactionBar* reactionBar() const { return bar_; }
  MenuMessage* preview() const { return preview_; }
  QWidget* column() const { return column_; }

  QRect placeIn(const QSize& window) const override { return {QPoint(), window}; }
  bool castsShadow() const override { return false; }
  bool dimsWindow() const override { return !params_.globalPosition.has_value(); }
  double cardRadius() const override { return 0; }

  static std::optional<MessageMenuChoice> choiceOf(const QVariant& value);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void finish(const QVariant& value);
  // The menu's lines from top to bottom: each action, and the reactions as one.
  QList<QWidget*> lines() const;
  void place();

  Params params_;
  QWidget* column_ = nullptr;
  TlMenuCard* card_ = nullptr;
  ReactionBar* bar_ = nullptr;
  MenuMessage* preview_ = nullptr;
};

// The full menu after a long press or a keyboard request; none when dismissed.
QCoro::Task<std::optional<MessageMenuChoice>> showMessageMenu(QWidget* opener, QList<MessageAction> actions,
                                                              QWidget* preview, bool canReact,
                                                              std::optional<QString> mine, bool alignEnd,
                                                              int bottomInset);
// The compact menu at the pointer after a secondary click.
QCoro::Task<std::optional<MessageMenuChoice>> showMessageContextMenu(QWidget* opener, QList<MessageAction> actions,
                                                                     bool canReact, std::optional<QString> mine,
                                                                     QPoint globalPosition);

}  // namespace talvio
