// hmmimage: writes a binary HMM-set resource (forms 0 and 2) from a desc.
//   hmmimage DESC OUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/hmmimage/hmmimage.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hmmimage DESC OUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "hmmimage: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  hmmimage::Desc desc;
  std::string error;
  if (!hmmimage::parse_desc(text, &desc, &error)) {
    std::fprintf(stderr, "hmmimage: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const auto bytes = hmmimage::write_resource(desc);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "hmmimage: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
