#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/stickers/domain/sticker.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace talvio {

class SettingsPage;
class TlText;

// "Stickers" in settings: which of the organisation's packs show in the
// panel. Key "settings.page.stickers".
class StickerSettingsScreen final : public QWidget {
  Q_OBJECT
 public:
  StickerSettingsScreen(ProviderContainer& container, std::function<void()> onBack, QWidget* parent = nullptr);

 private:
  void rebuild();
  QCoro::Task<> change(StickerPack pack, bool enabled);

  ProviderContainer& container_;
  QWidget* area_;
  QVBoxLayout* areaLayout_;
  QPointer<QWidget> body_;
  QString error_;
  SettingsPage* page_;
  Lifetime lifetime_;
};

}  // namespace talvio
