// Writes the seeds of the fuzz target netcalc_blob: small tool networks of the three number
// formats (and one with a bias exponent above the accumulator's). Run by hand when the format
// changes: build/tests/dnnblob_seeds fuzz/corpus/netcalc_blob
// With "snr" after the folder, the seeds of ffnet_blob: the quality check's networks of ten frames
// of 39 values and three outputs in the five types, beside the small ones.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/dnnblob/dnnblob.h"

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "snr")) {
    std::fprintf(stderr, "usage: dnnblob_seeds <folder> [snr]\n");
    return 2;
  }
  if (argc == 3) {
    for (int type : {0, 1, 4, 5, 6}) {
      dnnblob::net_options o;
      o.type = type;
      o.feat_dim = 39;
      o.window = 10;
      o.sizes = type == 1 || type == 5 ? std::vector<int>{16, 16, 3} : std::vector<int>{16, 3};
      const std::string blob = dnnblob::blob(dnnblob::make_net(o));
      std::ofstream out(std::string(argv[1]) + "/snr_type" + std::to_string(type) + ".bin", std::ios::binary);
      out.write(blob.data(), static_cast<std::streamsize>(blob.size()));
      if (!out) return 1;
    }
  }
  const struct {
    const char* name;
    int type;
    std::vector<int> sizes;
    int extra;
  } seeds[] = {{"int16.bin", 0, {16, 6}, 0},
               {"int8_hidden.bin", 1, {16, 16, 6}, 0},
               {"float.bin", 6, {12, 8, 6}, 0},
               {"int16_shifted.bin", 0, {8, 8, 3}, 2}};
  for (const auto& s : seeds) {
    dnnblob::net_options o;
    o.type = s.type;
    o.feat_dim = 4;
    o.window = 3;
    o.sizes = s.sizes;
    o.extra_bias_bits = s.extra;
    const std::string blob = dnnblob::blob(dnnblob::make_net(o));
    std::ofstream out(std::string(argv[1]) + "/" + s.name, std::ios::binary);
    out.write(blob.data(), static_cast<std::streamsize>(blob.size()));
    if (!out) return 1;
  }
  return 0;
}
