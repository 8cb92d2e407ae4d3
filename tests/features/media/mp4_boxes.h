/*
 * These builders make an ISO base media file as plain bytes, from the inside out. The integer
 * helpers encode fields, box() puts a size and type in front of them, and the track and movie
 * builders nest those results until movie() joins them into a whole file. Sizes are computed from
 * the content passed in, so damage has to be spliced in by hand or through largeBox().
 */
#pragma once

// Builds ISO base media files box by box, for tests of the MP4 header reader.

#include <QByteArray>
#include <QList>

#include <array>
#include <cstdint>

namespace talvio::mp4 {

// Big-endian, filled from the last byte back. High bits that do not fit are dropped: be(0x12345,
// 2) gives 23 45.
inline QByteArray be(std::uint64_t value, int bytes) {
  QByteArray out(bytes, '\0');
  for (int i = bytes - 1; i >= 0; --i, value >>= 8) out[i] = static_cast<char>(value & 0xff);
  return out;
}
inline QByteArray u16(std::uint64_t value) { return be(value, 2); }
inline QByteArray u32(std::uint64_t value) { return be(value, 4); }
inline QByteArray u64(std::uint64_t value) { return be(value, 8); }
inline QByteArray zeros(int count) { return QByteArray(count, '\0'); }

// The size counts its own 8 header bytes, so empty content gives 8. Four characters are copied
// from `type`, which must have them.
inline QByteArray box(const char* type, const QByteArray& content) {
  return u32(8 + content.size()) + QByteArray(type, 4) + content;
}
inline QByteArray box(const char* type, const QList<QByteArray>& children) {
  QByteArray content;
  for (const QByteArray& child : children) content += child;
  return box(type, content);
}
// A box whose size is in the 64-bit field; `declared` overrides it.
inline QByteArray largeBox(const char* type, const QByteArray& content, std::uint64_t declared = 0) {
  // A 32-bit size of 1 sends the reader to the 64-bit field after the type. That makes the header
  // 16 bytes: 40 bytes of content declare 56.
  return u32(1) + QByteArray(type, 4) + u64(declared ? declared : 16 + content.size()) + content;
}

// "mvhd" and "mdhd" share the fields the reader uses.
inline QByteArray timedHeader(const char* type, std::uint64_t timescale, std::uint64_t duration, int version = 0) {
  QByteArray content = u32(std::uint64_t(version) << 24);
  if (version == 1) {
    // Version 1 widens both times and the duration but not the timescale. Version 0 keeps just the
    // low 32 bits of a duration.
    content += u64(0) + u64(0) + u32(timescale) + u64(duration);
  } else {
    content += u32(0) + u32(0) + u32(timescale) + u32(duration);
  }
  return box(type, content + zeros(80));
}
inline QByteArray mvhd(std::uint64_t timescale, std::uint64_t duration, int version = 0) {
  return timedHeader("mvhd", timescale, duration, version);
}
inline QByteArray mdhd(std::uint64_t timescale, std::uint64_t duration, int version = 0) {
  return timedHeader("mdhd", timescale, duration, version);
}

using Matrix = std::array<std::int32_t, 9>;  // a, b, u, c, d, v, x, y, w
constexpr Matrix kUpright{65536, 0, 0, 0, 65536, 0, 0, 0, 0x40000000};
// With a and d at 0 and b and c at 1.0 and -1.0 in 16.16, x and y trade places, so the shown
// picture has its sides swapped.
constexpr Matrix kQuarterTurn{0, 65536, 0, -65536, 0, 0, 0, 0, 0x40000000};
constexpr Matrix kHalfTurn{-65536, 0, 0, 0, -65536, 0, 0, 0, 0x40000000};

// Width and height in 16.16 fixed point.
inline QByteArray tkhdFixed(std::uint32_t width, std::uint32_t height, const Matrix& matrix = kUpright, int version = 0) {
  QByteArray content = u32(std::uint64_t(version) << 24);
  // The track's own duration is written as 0 in both versions, so a duration that is read must
  // come from mvhd or mdhd.
  content += version == 1 ? u64(0) + u64(0) + u32(1) + u32(0) + u64(0) : u32(0) + u32(0) + u32(1) + u32(0) + u32(0);
  content += zeros(16);
  for (std::int32_t value : matrix) content += u32(static_cast<std::uint32_t>(value));
  return box("tkhd", content + u32(width) + u32(height));
}
inline QByteArray tkhd(int width, int height, const Matrix& matrix = kUpright, int version = 0) {
  return tkhdFixed(std::uint32_t(width) << 16, std::uint32_t(height) << 16, matrix, version);
}

inline QByteArray hdlr(const char* handler) {
  return box("hdlr", u32(0) + u32(0) + QByteArray(handler, 4) + zeros(12) + QByteArray(1, '\0'));
}

inline QByteArray stsd(int width, int height) {
  // Width and height must sit 24 bytes into the entry's content: 6 + 2 + 16.
  const QByteArray entry = box("avc1", zeros(6) + u16(1) + zeros(16) + u16(width) + u16(height) + zeros(50));
  return box("stsd", u32(0) + u32(1) + entry);
}

inline QByteArray minf(int width, int height) { return box("minf", {box("stbl", {stsd(width, height)})}); }

// A track: its header, and its media with handler, duration and sample size.
inline QByteArray trak(const QByteArray& header, const char* handler, const QByteArray& mediaHeader,
                       const QByteArray& mediaInfo = {}) {
  QList<QByteArray> media{mediaHeader, hdlr(handler)};
  // Without media info the track has no stsd, which leaves tkhd as the one source of a size.
  if (!mediaInfo.isEmpty()) media << mediaInfo;
  return box("trak", {header, box("mdia", media)});
}
inline QByteArray videoTrak(int width, int height, std::uint64_t timescale = 1000, std::uint64_t duration = 2000,
                            const Matrix& matrix = kUpright) {
  return trak(tkhd(width, height, matrix), "vide", mdhd(timescale, duration), minf(width, height));
}

inline QByteArray ftyp() { return box("ftyp", QByteArray("isom") + u32(512) + QByteArray("isomiso2mp41")); }
inline QByteArray mdat(int bytes = 64) { return box("mdat", QByteArray(bytes, '\x5a')); }

inline QByteArray movie(const QList<QByteArray>& moovChildren, const QByteArray& before = mdat()) {
  return ftyp() + before + box("moov", moovChildren);
}

}  // namespace talvio::mp4
