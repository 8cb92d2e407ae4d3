/*
 * Supplies the image compressor and the video probe through dependency injection: each provider
 * builds its concrete tool with make_shared but hands it out as the domain interface, so callers
 * depend on that interface alone.
 */
#include "features/media/application/media_tool_providers.h"

#include "features/media/data/built_in_image_compressor.h"
#include "features/media/data/mpv_video_probe.h"

namespace talvio {

const Provider<std::shared_ptr<ImageCompressor>> imageCompressorProvider{
    QStringLiteral("imageCompressorProvider"),
    [](Ref&) -> std::shared_ptr<ImageCompressor> { return std::make_shared<BuiltInImageCompressor>(); }};

const Provider<std::shared_ptr<VideoProbe>> videoProbeProvider{
    QStringLiteral("videoProbeProvider"),
    [](Ref&) -> std::shared_ptr<VideoProbe> { return std::make_shared<MpvVideoProbe>(); }};

}  // namespace talvio
