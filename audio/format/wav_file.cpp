#include "audio/format/wav_file.h"

#include <cstring>

namespace audio {
namespace {

std::uint32_t Le(const std::uint8_t* b, std::size_t length, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    if (at + i < length) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
  }
  return v;
}

bool TagAt(const std::uint8_t* b, std::size_t length, std::size_t at, const char* tag) {
  return at + 4 <= length && std::memcmp(b + at, tag, 4) == 0;
}

// The fixed heads: where the "data" tag sits and the head's whole length.
struct StreamHead {
  std::size_t dataTagAt;
  std::size_t length;
};
constexpr StreamHead kStreamHeads[] = {{36, 44}, {50, 58}, {52, 60}, {82, 90}};

}  // namespace

HeadFields ReadHeadFields(const void* bytes, std::size_t length) {
  HeadFields f;
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  if (b == nullptr) return f;
  f.riff = TagAt(b, length, 0, "RIFF") && TagAt(b, length, 8, "WAVE") && TagAt(b, length, 12, "fmt ");
  f.formatTag = static_cast<std::uint16_t>(Le(b, length, 20, 2));
  f.channels = static_cast<std::uint16_t>(Le(b, length, 22, 2));
  f.sampleRate = Le(b, length, 24, 4);
  f.byteRate = Le(b, length, 28, 4);
  f.blockAlign = static_cast<std::uint16_t>(Le(b, length, 32, 2));
  f.bitsPerSample = static_cast<std::uint16_t>(Le(b, length, 34, 2));
  return f;
}

std::size_t StreamHeadLength(const void* bytes, std::size_t length) {
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  if (b == nullptr) return 0;
  for (const StreamHead& h : kStreamHeads) {
    if (length > h.length && TagAt(b, length, h.dataTagAt, "data")) return h.length;
  }
  return 0;
}

bool StartsWithRiff(const void* bytes, std::size_t length) {
  return bytes != nullptr && TagAt(static_cast<const std::uint8_t*>(bytes), length, 0, "RIFF");
}

bool FindDataChunk(const void* bytes, std::size_t length, std::size_t* offset, std::size_t* size) {
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  if (b == nullptr || length < 12 || !TagAt(b, length, 0, "RIFF") || !TagAt(b, length, 8, "WAVE")) return false;
  std::size_t pos = 12;
  while (pos + 8 <= length) {
    const std::uint32_t chunk = Le(b, length, pos + 4, 4);
    const std::size_t body = pos + 8;
    if (TagAt(b, length, pos, "data")) {
      *offset = body;
      *size = chunk < length - body ? chunk : length - body;
      return true;
    }
    if (chunk > length - body) break;
    pos = body + chunk + (chunk & 1);
  }
  return false;
}

WaveLayout ReadWaveLayout(const void* bytes, std::size_t length) {
  WaveLayout w;
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  if (b == nullptr || length < 12 || !TagAt(b, length, 0, "RIFF") || !TagAt(b, length, 8, "WAVE")) return w;
  w.riffSizeRight = static_cast<std::uint64_t>(Le(b, length, 4, 4)) + 8 == length;
  std::size_t pos = 12;
  while (pos + 8 <= length) {
    const std::uint32_t chunk = Le(b, length, pos + 4, 4);
    const std::size_t body = pos + 8;
    if (TagAt(b, length, pos, "fmt ") && chunk >= 16 && !w.format) {
      w.format = true;
      w.fields.riff = true;
      w.fields.formatTag = static_cast<std::uint16_t>(Le(b, length, body, 2));
      w.fields.channels = static_cast<std::uint16_t>(Le(b, length, body + 2, 2));
      w.fields.sampleRate = Le(b, length, body + 4, 4);
      w.fields.byteRate = Le(b, length, body + 8, 4);
      w.fields.blockAlign = static_cast<std::uint16_t>(Le(b, length, body + 12, 2));
      w.fields.bitsPerSample = static_cast<std::uint16_t>(Le(b, length, body + 14, 2));
      if (w.fields.formatTag == kWaveFormatExtensible && chunk >= 40)
        w.fields.formatTag = static_cast<std::uint16_t>(Le(b, length, body + 24, 2));
    } else if (TagAt(b, length, pos, "data") && w.format) {
      const std::size_t held = length - body;
      w.data = true;
      w.dataOffset = body;
      w.declaredData = chunk;
      w.dataSizeRight = chunk > 0 && chunk <= held;
      w.dataSize = w.dataSizeRight ? chunk : held;
      return w;
    }
    if (chunk > length - body) break;
    pos = body + chunk + (chunk & 1);
  }
  return w;
}

}  // namespace audio
