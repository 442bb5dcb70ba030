#include "engine/framework/wav.h"

#include <cstring>
#include <new>

namespace se {

const unsigned char k_default_pcm_header[44] = {
    'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
    16, 0, 0, 0,                  // format chunk size
    1, 0, 1, 0,                   // PCM, 1 channel
    0x80, 0x3E, 0, 0,             // 16000 Hz
    0x00, 0x7D, 0, 0,             // 32000 bytes per second
    2, 0, 16, 0,                  // block align 2, 16 bits
    'd', 'a', 't', 'a', 0, 0, 0, 0};

namespace {

template <class H>
bool has_data_tag(const char* bytes) {
  return std::memcmp(bytes + H::data_at, "data", 4) == 0;
}

}  // namespace

audio_i* make_wav_header(int length, const char* bytes) {
  int candidate = 0;
  if (bytes && length > 0) {
    if (length > 90) candidate = 90;
    else if (length > 60) candidate = 60;
    else if (length > 58) candidate = 58;
    else if (length > 44) candidate = 44;
    // A chunk of 44 bytes or less is raw audio: its first bytes are never compared.
    if (candidate > 0 && std::memcmp(bytes, "RIFF", 4) != 0) candidate = 0;
  }
  if (candidate >= 90 && has_data_tag<wave_adpcm_hdr>(bytes)) return new (std::nothrow) audio_wav<wave_adpcm_hdr>(bytes);
  if (candidate >= 60 && has_data_tag<wave_gsm_hdr>(bytes)) return new (std::nothrow) audio_wav<wave_gsm_hdr>(bytes);
  if (candidate >= 58 && has_data_tag<wave_aulaw_hdr>(bytes)) return new (std::nothrow) audio_wav<wave_aulaw_hdr>(bytes);
  if (candidate >= 44 && has_data_tag<wave_pcm_hdr>(bytes)) return new (std::nothrow) audio_wav<wave_pcm_hdr>(bytes);
  return new (std::nothrow) audio_wav<wave_pcm_hdr>();
}

}  // namespace se
