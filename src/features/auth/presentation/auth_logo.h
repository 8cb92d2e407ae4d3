#pragma once

#include <QWidget>

namespace talvio {

class TalvioLogo;

// The logo above the sign-in form: 144 px (120 when compact), of which only
// the band of the mark takes layout space (70 px, or 60 when compact); the
// drawing is moved left so that the mark lines up with the text below it.
class AuthLogo : public QWidget {
  Q_OBJECT

 public:
  explicit AuthLogo(bool compact, QWidget* parent = nullptr);

  TalvioLogo* logo() const { return logo_; }
  int logoSize() const;

 private:
  bool compact_;
  TalvioLogo* logo_ = nullptr;
};

}  // namespace talvio
