#include "l10n/app_localizations_scope.h"

#include <QObject>
#include <QWidget>

#include <stdexcept>

namespace talvio {

namespace {

// A child of the scope's root widget that owns the catalogue, so that the
// catalogue goes away with the widget.
class LocalizationsScope final : public QObject {
 public:
  LocalizationsScope(QWidget* root, std::shared_ptr<const AppLocalizations> texts)
      : QObject(root), texts_(std::move(texts)) {
    setObjectName(QStringLiteral("talvio.l10n.scope"));
  }

  const AppLocalizations& texts() const { return *texts_; }

 private:
  std::shared_ptr<const AppLocalizations> texts_;
};

LocalizationsScope* scopeOn(const QWidget* widget) {
  for (QObject* child : widget->children()) {
    if (auto* scope = dynamic_cast<LocalizationsScope*>(child)) return scope;
  }
  return nullptr;
}

// The catalogue of the nearest scope at or above `widget`, or nullptr.
const AppLocalizations* nearestTexts(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (const LocalizationsScope* scope = scopeOn(w)) return &scope->texts();
  }
  return nullptr;
}

}  // namespace

void installAppLocalizations(QWidget* root, std::shared_ptr<const AppLocalizations> texts) {
  if (root == nullptr || texts == nullptr) {
    throw std::invalid_argument("installAppLocalizations needs a widget and texts");
  }
  delete scopeOn(root);
  new LocalizationsScope(root, std::move(texts));
}

const AppLocalizations& AppLocalizations::of(const QWidget* widget) {
  if (const AppLocalizations* texts = nearestTexts(widget)) return *texts;
  throw std::logic_error("AppLocalizations::of: no localizations are installed above this widget");
}

const AppLocalizations& AppLocalizations::ofOrEnglish(const QWidget* widget) {
  if (const AppLocalizations* texts = nearestTexts(widget)) return *texts;
  return english();
}

}  // namespace talvio
