#pragma once
// Model resource records for the tests and fuzz seeds of the voice-activity engine: the 20-byte
// head (whole length, text offset and length, blob offset and length), the front-end text padded
// to 4 bytes, then the mixture blob.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/quality/testutil/gmm_blob.h"
#include "engine/quality/tonal_params.h"

namespace tonal_testutil {

inline std::vector<uint8_t> vad_resource(const std::string& text, const std::vector<uint8_t>& blob) {
  const uint32_t text_at = 20, text_len = static_cast<uint32_t>(text.size());
  const uint32_t blob_at = text_at + ((text_len + 4) & ~3u), blob_len = static_cast<uint32_t>(blob.size());
  std::vector<uint8_t> r(blob_at + blob_len, 0);
  const uint32_t head[5] = {static_cast<uint32_t>(r.size()), text_at, text_len, blob_at, blob_len};
  std::memcpy(r.data(), head, sizeof(head));
  std::memcpy(r.data() + text_at, text.data(), text.size());
  if (!blob.empty()) std::memcpy(r.data() + blob_at, blob.data(), blob.size());
  return r;
}

// Three classes of one Gaussian each over the 13 cepstral values (speech last), with the engine's
// default front-end text.
inline std::vector<uint8_t> small_vad_resource() {
  auto gauss = [](int16_t mean, int32_t constant) {
    GmmGaussian g{constant, {}, {}};
    for (size_t d = 0; d < 13; ++d) g.mean[d] = mean, g.inv_std[d] = 300;
    return g;
  };
  return vad_resource(tonal::params_front_end_text, gmm_blob({{gauss(-2000, 0)}, {gauss(2000, 0)}, {gauss(0, 0)}}));
}

}  // namespace tonal_testutil
