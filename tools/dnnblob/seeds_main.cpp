// Writes the seeds of the fuzz target netcalc_blob: small tool networks of the three number
// formats (and one with a bias exponent above the accumulator's). Run by hand when the format
// changes: build/tests/dnnblob_seeds fuzz/corpus/netcalc_blob
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/dnnblob/dnnblob.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dnnblob_seeds <folder>\n");
    return 2;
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
