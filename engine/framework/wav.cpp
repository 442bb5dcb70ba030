#include "engine/framework/wav.h"

#include <new>

namespace se {

audio_i* make_wav_header(int length, const char* bytes) {
  // A chunk of 44 bytes or less is raw audio: its first bytes are never compared.
  const std::size_t n = bytes && length > 0 ? static_cast<std::size_t>(length) : 0;
  std::size_t head = audio::StreamHeadLength(bytes, n);
  if (head > 0 && !audio::StartsWithRiff(bytes, n)) head = 0;
  switch (head) {
    case wave_adpcm_hdr::size: return new (std::nothrow) audio_wav<wave_adpcm_hdr>(bytes);
    case wave_gsm_hdr::size: return new (std::nothrow) audio_wav<wave_gsm_hdr>(bytes);
    case wave_aulaw_hdr::size: return new (std::nothrow) audio_wav<wave_aulaw_hdr>(bytes);
    case wave_pcm_hdr::size: return new (std::nothrow) audio_wav<wave_pcm_hdr>(bytes);
    default: return new (std::nothrow) audio_wav<wave_pcm_hdr>();
  }
}

}  // namespace se
