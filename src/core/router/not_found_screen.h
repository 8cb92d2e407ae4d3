#pragma once

#include <QWidget>

namespace talvio {

class AppRouter;

// The page of a location that shows nothing: a page that does not exist, or
// whose screen is not part of this build. Its action goes to the chats.
class NotFoundScreen final : public QWidget {
  Q_OBJECT

 public:
  explicit NotFoundScreen(AppRouter& router, QWidget* parent = nullptr);
};

}  // namespace talvio
