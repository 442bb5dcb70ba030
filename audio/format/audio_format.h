#pragma once
// The suite's audio format: what the microphone records, the files of spoken answers hold, the
// engine scores and the online scorer receives. Every part of the suite names it from here.
#include <cstdint>

namespace audio {

// A linear PCM format: channels, samples a second and bits a sample.
struct PcmFormat {
  std::uint16_t channels;
  std::uint32_t sampleRate;
  std::uint16_t bitsPerSample;

  constexpr std::uint16_t BlockAlign() const { return static_cast<std::uint16_t>(channels * bitsPerSample / 8); }
  constexpr std::uint32_t ByteRate() const { return sampleRate * BlockAlign(); }
  constexpr bool operator==(const PcmFormat& o) const {
    return channels == o.channels && sampleRate == o.sampleRate && bitsPerSample == o.bitsPerSample;
  }
};

// Mono, 16 000 samples a second, 16-bit little-endian samples.
inline constexpr int kSpeechRate = 16000;
inline constexpr int kSpeechChannels = 1;
inline constexpr int kSpeechBits = 16;
inline constexpr PcmFormat kSpeechFormat{kSpeechChannels, kSpeechRate, kSpeechBits};
inline constexpr int kSpeechByteRate = kSpeechRate * kSpeechChannels * kSpeechBits / 8;  // 32 000

// The rate as configuration texts and peers' format names spell it, joined to literals at compile
// time ("audio/L16;rate=" AUDIO_SPEECH_RATE_TEXT).
#define AUDIO_SPEECH_RATE_TEXT "16000"

namespace detail {
constexpr int ParseDecimal(const char* s) {
  int v = 0;
  for (; *s != '\0'; ++s) v = v * 10 + (*s - '0');
  return v;
}
}  // namespace detail
static_assert(detail::ParseDecimal(AUDIO_SPEECH_RATE_TEXT) == kSpeechRate, "the rate's text is the rate");

}  // namespace audio
