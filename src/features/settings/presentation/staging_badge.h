#pragma once

#include "core/di/provider_container.h"

#include <QWidget>

namespace talvio {

// "Staging" in the warning tone, 8 px below what precedes it, in a staging
// build; no space at all otherwise.
class StagingBadge final : public QWidget {
  Q_OBJECT

 public:
  explicit StagingBadge(ProviderContainer& container, QWidget* parent = nullptr);
};

}  // namespace talvio
