#pragma once
// Parsed RIFF WAVE headers. Each record keeps a copy of the header bytes and the header size
// (the byte offset at which samples start). Fields are little-endian: channels (16-bit) at 22,
// sample rate at 24, byte rate at 28 (audio/format/wav_file.h reads them).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "audio/format/wav_file.h"

namespace se {

class audio_i {
 public:
  virtual int header_size() = 0;      // 0
  virtual int sample_rate() = 0;      // 1
  virtual int bits_per_sample() = 0;  // 2: byte rate / sample rate / channels x 8
  virtual std::uint16_t channels() = 0;  // 3
  virtual ~audio_i() = default;
};

// The four layouts the engine knows; each ends with the 8-byte "data" chunk head.
struct wave_pcm_hdr {  // PCM
  static constexpr std::size_t size = 44;
  static constexpr std::size_t data_at = 36;
  unsigned char bytes[size];
};
struct wave_aulaw_hdr {  // A-law / mu-law: 18-byte format chunk and a fact chunk
  static constexpr std::size_t size = 58;
  static constexpr std::size_t data_at = 50;
  unsigned char bytes[size];
};
struct wave_gsm_hdr {  // GSM: 20-byte format chunk and a fact chunk
  static constexpr std::size_t size = 60;
  static constexpr std::size_t data_at = 52;
  unsigned char bytes[size];
};
struct wave_adpcm_hdr {  // ADPCM: 50-byte format chunk and a fact chunk
  static constexpr std::size_t size = 90;
  static constexpr std::size_t data_at = 82;
  unsigned char bytes[size];
};

// The built-in header of input without one: the suite's format (audio/format/audio_format.h) in
// a PCM head of no samples.
inline constexpr audio::PcmHead k_default_pcm_header = audio::MakePcmHead(audio::kSpeechFormat, 0);

template <class H>
class audio_wav final : public audio_i {
 public:
  // Copies H::size bytes of a header; header size H::size.
  explicit audio_wav(const void* header) : header_size_(static_cast<int>(H::size)) {
    std::memcpy(hdr_.bytes, header, H::size);
  }
  // The built-in PCM header with header size 0 (only for the PCM layout).
  audio_wav() : header_size_(0) {
    static_assert(H::size == sizeof(k_default_pcm_header), "the built-in header is PCM");
    std::memcpy(hdr_.bytes, k_default_pcm_header.data(), H::size);
  }

  int header_size() override { return header_size_; }
  int sample_rate() override { return static_cast<int>(fields().sampleRate); }
  int bits_per_sample() override {
    const audio::HeadFields f = fields();
    // A header with no rate or no channels carries no sample width (and must not divide by 0).
    if (f.sampleRate == 0 || f.channels == 0) return 0;
    return static_cast<int>(f.byteRate / f.sampleRate / f.channels * 8);
  }
  std::uint16_t channels() override { return fields().channels; }
  const H& header() const { return hdr_; }

 private:
  audio::HeadFields fields() const { return audio::ReadHeadFields(hdr_.bytes, H::size); }
  H hdr_;
  int header_size_;
};

// A header object for the first bytes of a recording: the fixed head the chunk starts with
// (audio::StreamHeadLength: the smallest layout whose "data" tag is in place with samples after
// it), provided the chunk starts with "RIFF"; otherwise the built-in PCM header (header size 0),
// so raw audio passes in the suite's format. Owned by the caller; null when memory runs out.
audio_i* make_wav_header(int length, const char* bytes);

}  // namespace se
