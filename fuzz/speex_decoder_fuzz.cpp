// Speex in Ogg, or raw Speex frames at a chosen rate and channel count.
#include "fuzz/decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t shape = in.byte();
  SpeexDec dec;
  if (shape & 1) {
    dec.setParam("withOgg", 1);
  } else {
    static const int rates[] = {8000, 16000, 32000, 11025};
    dec.setParam("sampleRate", rates[(shape >> 1) % 4]);
    dec.setParam("channels", 1 + ((shape >> 3) & 1));
  }
  vekfuzz::FeedDecoder(dec, in);
  return 0;
}
