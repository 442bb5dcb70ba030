// AAC in ADTS framing.
#include "fuzz/decoder_fuzz.h"

// The decoder is a local, so each input starts with a new one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  AACDec dec;
  vekfuzz::FeedDecoder(dec, in);
  return 0;
}
