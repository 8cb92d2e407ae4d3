#pragma once

#include <QWidget>

namespace talvio {

class AppRouter;

// Back to the profile by replacing the location, also when the delete pages
// were opened directly.
void backToProfile(AppRouter& router);

// What deleting the account removes and what stays, before the confirm page
// (narrow windows).
class DeleteAccountScreen final : public QWidget {
  Q_OBJECT

 public:
  explicit DeleteAccountScreen(AppRouter& router, QWidget* parent = nullptr);
};

}  // namespace talvio
