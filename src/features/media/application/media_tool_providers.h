#pragma once

#include "core/di/provider.h"
#include "features/media/domain/image_compressor.h"
#include "features/media/domain/video_probe.h"

#include <memory>

namespace talvio {

// The one image compressor of the app (BuiltInImageCompressor); kept alive.
extern const Provider<std::shared_ptr<ImageCompressor>> imageCompressorProvider;
// The one video probe (MpvVideoProbe: 4 s a step, 5 s in all); kept alive.
extern const Provider<std::shared_ptr<VideoProbe>> videoProbeProvider;

}  // namespace talvio
