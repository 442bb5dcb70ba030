// MP3 streams.
#include "fuzz/decoder_fuzz.h"

// Each input gets its own Mp3Dec, which FeedDecoder drives from the bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  Mp3Dec dec;
  vekfuzz::FeedDecoder(dec, in);
  return 0;
}
