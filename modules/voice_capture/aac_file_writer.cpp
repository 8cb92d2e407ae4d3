/*
 * Turns raw sound into a mono AAC-LC .m4a file with FFmpeg. open() builds the whole chain, write()
 * passes samples through the converter into a FIFO and from there in encoder-sized frames to the
 * muxer, and finish() empties each stage in that order and completes the file. Methods return an
 * empty string on success and a message on failure. close() frees whatever exists at that point,
 * so the failure paths and the destructor share it.
 */
#include "aac_file_writer.h"

#include <QFile>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace talvio::voicecapture {

namespace {

// "encoding failed (-22)": FFmpeg's code only; its texts may name the file.
QString aacFailure(const char* step, int code) {
  return QStringLiteral("%1 failed (%2)").arg(QLatin1String(step)).arg(code);
}

}  // namespace

// Only frees: a recording dropped without finish() gets no trailer, and an .m4a needs the index
// written there to be playable.
AacFileWriter::~AacFileWriter() { close(); }

QString AacFileWriter::open(const QString& path, int inputRate, int inputChannels, int sampleFormat) {
  close();
  const QByteArray file = QFile::encodeName(path);
  // "ipod" is FFmpeg's muxer of .m4a files (the M4A brand).
  int code = avformat_alloc_output_context2(&format_, nullptr, "ipod", file.constData());
  if (code < 0 || !format_) return aacFailure("the container", code);
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!encoder) {
    close();
    return QStringLiteral("no AAC encoder");
  }
  codec_ = avcodec_alloc_context3(encoder);
  if (!codec_) {
    close();
    return QStringLiteral("no memory for the encoder");
  }
  // FFmpeg's own AAC encoder takes planar float, so the converter, the FIFO and the frames all use
  // this format too.
  codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  codec_->sample_rate = kSampleRate;
  av_channel_layout_default(&codec_->ch_layout, 1);
  codec_->bit_rate = kBitRate;
  codec_->profile = FF_PROFILE_AAC_LOW;
  // One tick is one sample, which lets nextPts_ simply count samples.
  codec_->time_base = AVRational{1, kSampleRate};
  // This container keeps the codec setup in its header and not in the packets; the flag must be
  // set before the encoder is opened.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((code = avcodec_open2(codec_, encoder, nullptr)) < 0) {
    close();
    return aacFailure("opening the encoder", code);
  }
  stream_ = avformat_new_stream(format_, nullptr);
  // Copied only after avcodec_open2(), which fills in the setup data that the header needs.
  if (!stream_ || avcodec_parameters_from_context(stream_->codecpar, codec_) < 0) {
    close();
    return QStringLiteral("the audio stream could not be made");
  }
  stream_->time_base = codec_->time_base;

  AVChannelLayout inputLayout;
  av_channel_layout_default(&inputLayout, inputChannels);
  // One converter changes rate, channel count and sample format together, from the recorder's
  // input to what the encoder takes.
  code = swr_alloc_set_opts2(&resampler_, &codec_->ch_layout, AV_SAMPLE_FMT_FLTP, kSampleRate, &inputLayout,
                             static_cast<AVSampleFormat>(sampleFormat), inputRate, 0, nullptr);
  av_channel_layout_uninit(&inputLayout);
  if (code < 0 || !resampler_ || (code = swr_init(resampler_)) < 0) {
    close();
    return aacFailure("the converter", code);
  }
  // Starts with room for one second of sound and grows by itself when more is written.
  fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 1, kSampleRate);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!fifo_ || !frame_ || !packet_) {
    close();
    return QStringLiteral("no memory for the encoder");
  }
  if ((code = avio_open(&format_->pb, file.constData(), AVIO_FLAG_WRITE)) < 0) {
    close();
    return aacFailure("creating the file", code);
  }
  // Tells close() that there is an opened file to close; before this point there is none.
  fileOpen_ = true;
  if ((code = avformat_write_header(format_, nullptr)) < 0) {
    close();
    return aacFailure("writing the header", code);
  }
  nextPts_ = 0;
  return {};
}

QString AacFileWriter::write(const std::uint8_t* data, int frames) {
  if (!format_) return QStringLiteral("not open");
  if (frames <= 0) return {};
  const int room = swr_get_out_samples(resampler_, frames);
  // The estimate covers samples the converter still holds from earlier calls. A negative estimate
  // counts as 0, leaving the 32 spare places. Mono output makes one float one sample.
  std::vector<float> converted(static_cast<std::size_t>(std::max(room, 0)) + 32);
  auto* out = reinterpret_cast<std::uint8_t*>(converted.data());
  // Only one plane pointer is passed, so input of several channels must be interleaved; frames
  // counts samples per channel.
  const std::uint8_t* in = data;
  const int made = swr_convert(resampler_, &out, static_cast<int>(converted.size()), &in, frames);
  if (made < 0) return aacFailure("converting", made);
  if (made > 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(&out), made) < made) {
    return QStringLiteral("no memory for the samples");
  }
  return encodeFromFifo(false);
}

// With a frame size of 1024 and 2500 samples waiting, two frames are encoded and 452 samples stay
// for the next call. When all is true these 452 go out as a short frame, which the encoder accepts
// only as the last one, so only finish() asks for it.
QString AacFileWriter::encodeFromFifo(bool all) {
  const int frameSize = codec_->frame_size > 0 ? codec_->frame_size : 1024;
  while (av_audio_fifo_size(fifo_) >= frameSize || (all && av_audio_fifo_size(fifo_) > 0)) {
    const int count = std::min(frameSize, av_audio_fifo_size(fifo_));
    // The encoder may still hold the previous buffer, so each round lets go of it and gets a new
    // one.
    av_frame_unref(frame_);
    frame_->nb_samples = count;
    frame_->format = AV_SAMPLE_FMT_FLTP;
    frame_->sample_rate = kSampleRate;
    av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
    int code = av_frame_get_buffer(frame_, 0);
    if (code < 0) return aacFailure("a frame", code);
    if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), count) < count) {
      return QStringLiteral("the samples could not be read back");
    }
    // With full frames of 1024 the timestamps run 0, 1024, 2048 and so on.
    frame_->pts = nextPts_;
    nextPts_ += count;
    if ((code = avcodec_send_frame(codec_, frame_)) < 0) return aacFailure("encoding", code);
    const QString drained = drainPackets();
    if (!drained.isEmpty()) return drained;
  }
  return {};
}

QString AacFileWriter::drainPackets() {
  for (;;) {
    const int code = avcodec_receive_packet(codec_, packet_);
    // Both codes are normal ends: the encoder wants more input, or it has been flushed and has
    // nothing left.
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return {};
    if (code < 0) return aacFailure("encoding", code);
    // The muxer may choose another time base for the stream when the header is written, so
    // timestamps are converted from the encoder's.
    av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    const int written = av_interleaved_write_frame(format_, packet_);
    av_packet_unref(packet_);
    if (written < 0) return aacFailure("writing", written);
  }
}

QString AacFileWriter::finish() {
  if (!format_) return QStringLiteral("not open");
  QString failure;
  // What the converter still holds.
  std::vector<float> rest(4096);
  auto* out = reinterpret_cast<std::uint8_t*>(rest.data());
  // Null input asks the converter for the samples it kept back for resampling.
  const int made = swr_convert(resampler_, &out, static_cast<int>(rest.size()), nullptr, 0);
  if (made > 0) av_audio_fifo_write(fifo_, reinterpret_cast<void**>(&out), made);
  failure = encodeFromFifo(true);
  if (failure.isEmpty()) {
    // A null frame marks the end of input; the encoder then gives out its delayed packets, and
    // drainPackets() reads them to the end. The trailer must wait until these are written.
    const int code = avcodec_send_frame(codec_, nullptr);
    failure = code < 0 ? aacFailure("ending the encoding", code) : drainPackets();
  }
  if (failure.isEmpty()) {
    const int code = av_write_trailer(format_);
    if (code < 0) failure = aacFailure("completing the file", code);
  }
  // Closed here and not left to close(), so that an error in the last writes still reaches the
  // caller.
  if (failure.isEmpty() && fileOpen_) {
    const int code = avio_closep(&format_->pb);
    fileOpen_ = false;
    if (code < 0) failure = aacFailure("closing the file", code);
  }
  close();
  return failure;
}

void AacFileWriter::close() {
  // The file is reached through format_, so it has to be closed before the context is freed.
  if (format_ && fileOpen_) avio_closep(&format_->pb);
  fileOpen_ = false;
  if (format_) avformat_free_context(format_);
  format_ = nullptr;
  // The stream belongs to the format context and went with it, so only the pointer is cleared.
  stream_ = nullptr;
  if (codec_) avcodec_free_context(&codec_);
  if (resampler_) swr_free(&resampler_);
  if (fifo_) av_audio_fifo_free(fifo_);
  // av_audio_fifo_free() takes the pointer by value and cannot reset it, unlike the other free
  // calls, which take its address. Clearing it keeps a second close() harmless.
  fifo_ = nullptr;
  if (frame_) av_frame_free(&frame_);
  if (packet_) av_packet_free(&packet_);
  nextPts_ = 0;
}

}  // namespace talvio::voicecapture
