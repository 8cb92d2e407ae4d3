#pragma once

#include <QScrollArea>

#include <functional>
#include <optional>

namespace talvio {

class TlButton;

// The centred panel of a people list with nothing to show (no match, no
// connection, loading failed): an icon in a disc, a heading, an explanation
// and an optional button. The panel is announced when it appears.
class TlPeopleSearchState : public QScrollArea {
  Q_OBJECT

 public:
  struct Config {
    // An icon of the kit's set by name.
    QString icon{};
    QString title{};
    QString body{};
    std::optional<QString> actionLabel{};
    QString actionKey{};
    std::function<void()> onAction{};
  };

  explicit TlPeopleSearchState(Config config, QWidget* parent = nullptr);

  const Config& config() const { return config_; }
  TlButton* button() const { return button_; }
  // The column holding the parts.
  QWidget* column() const { return column_; }

 private:
  Config config_;
  QWidget* column_;
  TlButton* button_ = nullptr;
};

}  // namespace talvio
