#include "features/auth/presentation/auth_logo.h"

#include "core/widgets/talvio_logo.h"

namespace talvio {

namespace {

struct LogoMetrics {
  int size;
  int boxHeight;
  // How far the drawing sits above and to the left of the box.
  int above;
  int left;
};

constexpr LogoMetrics kRegular{144, 70, 38, 30};
constexpr LogoMetrics kCompact{120, 60, 32, 25};

}  // namespace

AuthLogo::AuthLogo(bool compact, QWidget* parent) : QWidget(parent), compact_(compact) {
  const LogoMetrics& m = compact_ ? kCompact : kRegular;
  // Only the artwork's empty margins fall outside the box.
  logo_ = new TalvioLogo(m.size, this);
  logo_->move(-m.left, -m.above);
  setFixedSize(m.size, m.boxHeight);
}

int AuthLogo::logoSize() const { return (compact_ ? kCompact : kRegular).size; }

}  // namespace talvio
