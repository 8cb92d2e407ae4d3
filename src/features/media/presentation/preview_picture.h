#pragma once

#include "core/utils/lifetime.h"
#include "features/media/domain/local_file.h"

#include <QImage>
#include <QWidget>

namespace talvio {

// A picture of a file on disk decoded no larger than asked, on a worker thread.
class PreviewPicture final : public QWidget {
  Q_OBJECT
 public:
  PreviewPicture(LocalFile file, int decodeSide, bool cover, QWidget* parent = nullptr);
  ~PreviewPicture() override;
  bool hasPicture() const { return !picture_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  bool cover_;
  Lifetime lifetime_;
};

}  // namespace talvio
