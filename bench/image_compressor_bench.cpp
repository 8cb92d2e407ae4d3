// The image compressor on a 24-megapixel JPEG (6000 x 4000, as a phone camera
// writes it), against Qt's own scaled read of the same file to the same size,
// in one run: time as a ratio, and the peak resident memory of each (the
// target for the compressor is under 150 MB). Build it in Release:
//   CMAKE_BUILD_TYPE=Release TALVIO_BUILD_DIR=build-release scripts/build image_compressor_bench
#include "features/media/data/built_in_image_compressor.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace talvio;
using BenchClock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 7;

// Resident memory now and its peak since the last reset, in MB.
double procStatusMegabytes(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
  }
  return -1;
}

// Starts a new peak: the kernel sets the peak back to what is resident now.
void resetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// A photograph-like picture: gradients, shapes and fine noise, so that the
// JPEG is as large as a camera's.
QString writePhoto(const QString& path) {
  QImage image(6000, 4000, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 4000);
  sky.setColorAt(0, QColor(90, 140, 210));
  sky.setColorAt(1, QColor(230, 200, 150));
  painter.fillRect(image.rect(), sky);
  QRandomGenerator random(42);
  for (int i = 0; i < 400; ++i) {
    painter.setBrush(QColor::fromRgb(random.generate() | 0xff000000u));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(random.bounded(6000), random.bounded(4000)), random.bounded(400), random.bounded(400));
  }
  painter.end();
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] ^= random.generate() & 0x1f1f1fu;
  }
  QImageWriter writer(path, "jpg");
  writer.setQuality(92);
  writer.write(image);
  return path;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  const QString photo = writePhoto(dir.filePath(QStringLiteral("photo.jpg")));
  const QString out = dir.filePath(QStringLiteral("sent.jpg"));
  const QSize stored = QImageReader(photo).size();
  const QSize sending = BuiltInImageCompressor::targetSize(stored);
  std::printf("source: %dx%d, %.1f MB; sent at %dx%d\n", stored.width(), stored.height(),
              QFile(photo).size() / 1048576.0, sending.width(), sending.height());

  std::vector<double> qtTimes;
  std::vector<double> compressorTimes;
  double qtPeak = 0;
  double compressorPeak = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Alternating, so that neither side always finds the file in a warmer cache.
    for (int side = 0; side < 2; ++side) {
      const bool compressorFirst = round % 2 == 0;
      const bool compressor = (side == 0) == compressorFirst;
      resetPeak();
      const double before = procStatusMegabytes("VmRSS:");
      const auto start = BenchClock::now();
      if (compressor) {
        if (!BuiltInImageCompressor::encode(photo, out, false)) {
          std::printf("the compressor failed\n");
          return 1;
        }
      } else {
        QImageReader reader(photo);
        reader.setScaledSize(sending);
        if (reader.read().isNull()) return 1;
      }
      const double ms = std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
      const double peak = procStatusMegabytes("VmHWM:") - before;
      (compressor ? compressorTimes : qtTimes).push_back(ms);
      double& worst = compressor ? compressorPeak : qtPeak;
      worst = std::max(worst, peak);
    }
  }
  const double qt = median(qtTimes);
  const double compressor = median(compressorTimes);
  std::printf("Qt scaled read:   %8.1f ms (median of %d)  peak RSS growth %6.1f MB\n", qt, kRounds, qtPeak);
  std::printf("image compressor: %8.1f ms (median of %d)  peak RSS growth %6.1f MB (target < 150 MB)\n", compressor,
              kRounds, compressorPeak);
  std::printf("ratio compressor / Qt scaled read: %.2f (the compressor also orients, encodes and writes %.1f MB)\n",
              compressor / qt, QFile(out).size() / 1048576.0);
  std::printf("peak RSS of the whole process: %.1f MB\n", procStatusMegabytes("VmHWM:"));
  return 0;
}
