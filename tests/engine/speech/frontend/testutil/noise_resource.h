#pragma once
// A "white_noise" binary data resource of given samples, loaded from its text form in a scratch
// folder, and a finder that hands it to the front end.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/res/lexical/data_res.h"
#include "tests/platform/win/testutil/scratch.h"

namespace speech_test {

// Loads samples (16-bit little-endian) into res; the resource's load result.
inline int load_noise(sres::binary_data_res* res, const std::vector<std::int16_t>& samples) {
  testutil::ScratchDir dir("/tmp/vek_noise_XXXXXX");
  testutil::WriteText(dir / "noise.dat",
                      std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
  testutil::WriteText(dir / "noise.txt", "[head]\nname = white_noise\ndata_file = " + (dir / "noise.dat") + "\n");
  sres::sr_res_cfg c;
  c.set_file((dir / "noise.txt").c_str());
  c.set_mode(sres::res_mode_text);
  return res->load(&c);
}

// The resource the finder hands out for ("zh-cn", "white_noise"); null: none.
inline sres::binary_data_res*& current_noise() {
  static sres::binary_data_res* r = nullptr;
  return r;
}
inline sres::binary_data_res_i* find_noise(const char* package, const char* name) {
  return std::string(package) == "zh-cn" && std::string(name) == "white_noise" ? current_noise() : nullptr;
}

}  // namespace speech_test
