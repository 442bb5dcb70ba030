#pragma once
// The encoding of a spoken answer for its upload to the online file scoring: the recording's wav
// file (16 kHz, one channel, 16 bits, as the recorder writes it) as Speex wideband at 32 kbit/s
// at a fixed rate, in Ogg. The client's file scoring uploads it; the score fitter sends its
// answers through the same encoding, so that it fits on what the scoring hears.
#include <string>

#include "audio/format/audio_format.h"
#include "audio/wavesmith/wavesmith.h"

namespace wavesmith_upload {

// Encodes the wav file at in into out (paths as the file system takes them); Wavesmith's result
// code, 0 on success (-1 when the encoder does not start).
inline int EncodeSpeex(const std::string& in, const std::string& out) {
  Wavesmith codec;
  const int id = codec.createInstance(SPEEX_ENC);
  codec.setParam(id, "sampleRate", audio::kSpeechRate);
  codec.setParam(id, "channels", 1);
  codec.setParam(id, "bitRate", 32000);
  codec.setParam(id, "useVbr", 0);
  codec.setParam(id, "withOgg", 1);
  int result = -1;
  if (codec.init(id) == 0 && codec.setProgressCb(id, nullptr, nullptr) == 0) result = codec.procssFile(id, in, out);
  codec.unInit(id);
  codec.destroyInstance(id);
  return result;
}

}  // namespace wavesmith_upload
