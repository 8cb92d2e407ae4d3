#pragma once

#include <QList>

#include <chrono>

namespace talvio {

// Drawing of a voice message's waveform: bars 3 px wide on a 6 px pitch,
// level × 20 + 4 px high.
inline constexpr int kWaveformBarWidth = 3;
inline constexpr int kWaveformBarPitch = 6;
inline constexpr double kWaveformEmptyLevel = 0.3;

// How many bars fit: at most `barCount`, floor((width + 3) / 6), at least one.
int waveformBarsFitting(int barCount, double width);
// `levels` resampled to `count` values: fewer levels repeat, more keep each
// stretch's peak; without levels, every value is 0.3.
QList<double> resampleWaveform(const QList<double>& levels, int count);
// The bars of a voice message of this length: seconds / 8 + 12, within 15..30.
int voiceBarCount(std::chrono::microseconds duration);

}  // namespace talvio
