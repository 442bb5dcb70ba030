#pragma once
// SNR network records for the quality library's tests: a seeded network of tools/dnnblob taking
// ten frames of 39 values to three outputs, in the image record resource 3 is (word 0 the whole
// length, then the blob).
#include <cstdint>
#include <vector>

#include "tests/engine/quality/testutil/image_record.h"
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

}  // namespace tonal_testutil
