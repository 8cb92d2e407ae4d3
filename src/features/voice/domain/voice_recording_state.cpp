/*
 * Works out the values of a recording in progress and of its waveform: copies of an active state
 * with one field changed, the level of a loudness reading, and the bars made from all levels.
 */
#include "features/voice/domain/voice_recording_state.h"

#include "features/voice/domain/voice_recorder.h"

#include <algorithm>
#include <cmath>

namespace talvio {

VoiceRecordingActive VoiceRecordingActive::withElapsed(std::chrono::microseconds value) const {
  VoiceRecordingActive copy = *this;
  copy.elapsed = value;
  return copy;
}

VoiceRecordingActive VoiceRecordingActive::withLevel(double value) const {
  VoiceRecordingActive copy = *this;
  copy.level = value;
  return copy;
}

VoiceRecordingActive VoiceRecordingActive::withOverDiscard(bool value) const {
  VoiceRecordingActive copy = *this;
  copy.overDiscard = value;
  return copy;
}

double voiceLevelOfDbfs(double dbfs) {
  if (std::isnan(dbfs)) return 0;
  return std::clamp((dbfs + 50.0) / 50.0, 0.0, 1.0);
}

QList<double> waveformOf(const QList<double>& levels) {
  QList<double> bars;
  bars.reserve(kVoiceWaveformBars);
  const qsizetype n = levels.size();
  if (n == 0) {
    bars.fill(0.1, kVoiceWaveformBars);
    return bars;
  }
  for (int i = 0; i < kVoiceWaveformBars; ++i) {
    // Neighbouring stretches may overlap, so no level is left out: with 100 levels bar 0 takes
    // levels 0 to 2 and bar 1 takes 2 to 4. With 10 levels, bars 0 to 3 all repeat level 0.
    const qsizetype from = qsizetype(i) * n / kVoiceWaveformBars;
    // ceil((i + 1) * n / 40), at least one level, never past n
    const qsizetype ceilEnd = (qsizetype(i + 1) * n + kVoiceWaveformBars - 1) / kVoiceWaveformBars;
    const qsizetype to = std::min(n, std::max(ceilEnd, from + 1));
    double peak = 0;
    for (qsizetype k = from; k < to; ++k) {
      // NaN is passed over, so a stretch of nothing else counts as silence and gives 0.05.
      if (!std::isnan(levels[k])) peak = std::max(peak, levels[k]);
    }
    bars.append(std::round(std::clamp(peak, 0.05, 1.0) * 100.0) / 100.0);
  }
  return bars;
}

}  // namespace talvio
