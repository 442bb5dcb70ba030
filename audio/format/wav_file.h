#pragma once
// The suite's WAV files: the one writer of their heads and the one reader.
//
// The writer makes the canonical 44-byte PCM head (RIFF, a 16-byte "fmt " chunk, the "data"
// chunk's head); a recorder that learns the data size only at the end writes the head with size
// 0 and patches the two sizes (`kRiffSizeAt`, `kDataSizeAt`) when it closes.
//
// The reader knows two forms. Streamed audio (a first chunk handed to the engine) carries one of
// the fixed heads the recorders and peers write, each ending with the "data" chunk's 8-byte head:
// 44 bytes (PCM), 58 (A-law or mu-law: an 18-byte format chunk and a fact chunk), 60 (GSM) and 90
// (ADPCM); `StreamHeadLength` finds which. A whole file is walked chunk by chunk (`FindDataChunk`).
#include <array>
#include <cstddef>
#include <cstdint>

#include "audio/format/audio_format.h"

namespace audio {

inline constexpr std::size_t kPcmHeadBytes = 44;
inline constexpr std::size_t kRiffSizeAt = 4;
inline constexpr std::size_t kDataSizeAt = 40;
inline constexpr std::uint16_t kWaveFormatPcm = 1;

using PcmHead = std::array<std::uint8_t, kPcmHeadBytes>;

constexpr void PutLe(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The RIFF size a PCM head declares for `dataBytes` of samples (kept within 32 bits).
constexpr std::uint32_t RiffSizeFor(std::uint32_t dataBytes) {
  return dataBytes > 0xFFFFFFFFu - 36 ? 0xFFFFFFFFu : dataBytes + 36;
}

// The 44-byte PCM head of `dataBytes` of samples in `format`.
constexpr PcmHead MakePcmHead(const PcmFormat& format, std::uint32_t dataBytes) {
  PcmHead h{};
  constexpr char tags[] = "RIFF....WAVEfmt ";
  for (int i = 0; i < 16; ++i) h[i] = static_cast<std::uint8_t>(tags[i]);
  PutLe(h.data() + kRiffSizeAt, RiffSizeFor(dataBytes), 4);
  PutLe(h.data() + 16, 16, 4);
  PutLe(h.data() + 20, kWaveFormatPcm, 2);
  PutLe(h.data() + 22, format.channels, 2);
  PutLe(h.data() + 24, format.sampleRate, 4);
  PutLe(h.data() + 28, format.ByteRate(), 4);
  PutLe(h.data() + 32, format.BlockAlign(), 2);
  PutLe(h.data() + 34, format.bitsPerSample, 2);
  constexpr char data[] = "data";
  for (int i = 0; i < 4; ++i) h[36 + i] = static_cast<std::uint8_t>(data[i]);
  PutLe(h.data() + kDataSizeAt, dataBytes, 4);
  return h;
}

// The fields of a head's format chunk, read where every fixed head keeps them (the format tag at
// 20, channels at 22, the rate at 24, the byte rate at 28, block align at 32, bits at 34).
struct HeadFields {
  bool riff = false;  // "RIFF", "WAVE" and "fmt " in their places
  std::uint16_t formatTag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t byteRate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
};

// The fields of the head at the start of `bytes`; bytes past `length` read as 0.
HeadFields ReadHeadFields(const void* bytes, std::size_t length);

// The length of the fixed head a first chunk of streamed audio starts with: the smallest of 44,
// 58, 60 and 90 whose "data" tag is in place with at least one byte after it; 0 when none is.
std::size_t StreamHeadLength(const void* bytes, std::size_t length);

// Whether `bytes` starts with the "RIFF" tag (at least 4 bytes).
bool StartsWithRiff(const void* bytes, std::size_t length);

// The samples of a whole RIFF/WAVE file: the offset and length of its "data" chunk (cut to what
// the file holds); false when the file is no RIFF/WAVE file or has no data chunk.
bool FindDataChunk(const void* bytes, std::size_t length, std::size_t* offset, std::size_t* size);

inline constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;

// A RIFF/WAVE file (or its first part) as its chunks say, walked chunk by chunk: the fields of its
// format chunk wherever it lies (an extensible format's tag is its sub-format's: 1 for PCM, 3 for
// float), its data chunk's samples and whether the sizes its head declares are the file's.
struct WaveLayout {
  bool format = false;  // a "fmt " chunk of at least 16 bytes was found (fields then hold it)
  bool data = false;    // a "data" chunk was found after it
  HeadFields fields;
  std::size_t dataOffset = 0;  // the data chunk's first sample
  // Its samples as the file holds them: the declared size where the file holds that much, else
  // what follows the chunk's head (a size of 0 or past the end: a writer that never wrote it).
  std::size_t dataSize = 0;
  std::uint32_t declaredData = 0;
  bool dataSizeRight = false;  // the declared data size is what the file holds
  bool riffSizeRight = false;  // the RIFF size is the file's length less 8
};

// The layout of `bytes`; format and data false when it is no RIFF/WAVE file or they are missing.
WaveLayout ReadWaveLayout(const void* bytes, std::size_t length);

}  // namespace audio
