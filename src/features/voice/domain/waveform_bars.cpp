/*
 * Computes how many bars a voice waveform gets and how high each one is, as stateless arithmetic:
 * the count that fits a width is passed to the resampling as its target count.
 */
#include "features/voice/domain/waveform_bars.h"

#include <algorithm>
#include <cmath>

namespace talvio {

int waveformBarsFitting(int barCount, double width) {
  // A row of n bars needs n * 6 - 3 px, as no gap follows the last bar, so one bar width is added
  // before dividing: 87 px gives 90 / 6 = 15.
  const int fitting = int(std::floor((width + kWaveformBarWidth) / kWaveformBarPitch));
  return std::max(1, std::min(barCount, fitting));
}

QList<double> resampleWaveform(const QList<double>& levels, int count) {
  if (levels.isEmpty()) return QList<double>(count, kWaveformEmptyLevel);
  const qsizetype n = levels.size();
  // An exact match is returned as it came, so odd values such as a NaN stay in the list.
  if (n == count) return levels;
  QList<double> values;
  values.reserve(count);
  for (int i = 0; i < count; ++i) {
    const qsizetype from = qsizetype(i) * n / count;
    // The end is rounded up and the start down, so stretches may overlap but skip no level: 5
    // levels into 2 values read 0..2 and 2..4.
    const qsizetype ceilEnd = (qsizetype(i + 1) * n + count - 1) / count;
    const qsizetype to = std::min(n, std::max(ceilEnd, from + 1));
    double peak = 0;
    for (qsizetype k = from; k < to; ++k) peak = std::max(peak, levels[k]);
    values.append(peak);
  }
  return values;
}

int voiceBarCount(std::chrono::microseconds duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
  return int(std::clamp<long long>(seconds / 8 + 12, 15, 30));
}

}  // namespace talvio
