#pragma once
// SNR network records for the quality library's tests: a seeded network of tools/dnnblob taking
// ten frames of 39 values to three outputs, in the image record resource 3 is (word 0 the whole
// length, then the blob).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/dnnblob/dnnblob.h"

namespace tonal_testutil {

inline dnnblob::net_desc snr_network(int type = 0, std::uint32_t seed = 3) {
  dnnblob::net_options o;
  o.seed = seed;
  o.type = type;
  o.feat_dim = 39;
  o.window = 10;
  o.sizes = type == 1 || type == 5 ? std::vector<int>{48, 32, 3} : std::vector<int>{64, 3};
  o.gain = 3.0;
  return dnnblob::make_net(o);
}

inline std::vector<uint8_t> image_record(const std::string& image) {
  std::vector<uint8_t> r(4 + image.size());
  const auto whole = static_cast<uint32_t>(r.size());
  std::memcpy(r.data(), &whole, 4);
  if (!image.empty()) std::memcpy(r.data() + 4, image.data(), image.size());
  return r;
}

}  // namespace tonal_testutil
