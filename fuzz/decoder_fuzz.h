#pragma once
// Audio decoders for the fuzz targets: the input after its first bytes is fed as a stream, in
// pieces whose sizes the first bytes choose, with the last piece marked.
#include <algorithm>
#include <vector>

#include "audio/wavesmith/codecs.h"
#include "fuzz/fuzz_util.h"

namespace vekfuzz {

inline void FeedDecoder(AudioProcessBase& dec, Input& in) {
  if (dec.init() != 0) return;
  const std::size_t piece = 1 + static_cast<std::size_t>(in.byte()) * 64;
  std::string stream = in.rest();
  static std::vector<char> out(AudioProcessBase::kWorkBytes);  // one output buffer for every run
  std::size_t pos = 0;
  int refused = 0;
  while (pos < stream.size() && refused < 3) {
    const std::size_t n = std::min(piece, stream.size() - pos);
    int outLen = static_cast<int>(out.size());
    const int r = dec.processStream(stream.data() + pos, static_cast<int>(n), out.data(), outLen,
                                    pos + n >= stream.size());
    if (r == 9) break;  // the stream cannot go on
    if (r == 2) {
      ++refused;  // input refused: the decoder must drain, or the stream ends here
      continue;
    }
    pos += n;
  }
}

}  // namespace vekfuzz
