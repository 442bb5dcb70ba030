// hmmimage: writes a binary HMM-set resource (forms 0 and 2) from a desc, or prints a resource's
// HMMs as HTK definitions (binary or text resource; --stored: weights, variances and transitions
// as the set keeps them).
//   hmmimage DESC OUT
//   hmmimage --dump [--stored] RESOURCE
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/res/acoustic/hmm_res.h"
#include "tools/hmmimage/hmmimage.h"

namespace {

int dump(const char* path, bool convert) {
  sres::hmm_res r;
  sres::sr_res_cfg cfg;
  cfg.set_file(path);
  cfg.set_mode(sres::is_text_file(path) ? sres::res_mode_text : sres::res_mode_binary);
  if (r.load(&cfg) != 0 || !r.GetHMMSet()) {
    std::fprintf(stderr, "hmmimage: %s holds no HMM set\n", path);
    return 1;
  }
  return r.SaveHMMSetToHTKFile("/dev/stdout", convert) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--dump") == 0) {
    const bool stored = argc == 4 && std::strcmp(argv[2], "--stored") == 0;
    if (argc != (stored ? 4 : 3)) {
      std::fprintf(stderr, "usage: hmmimage --dump [--stored] RESOURCE\n");
      return 2;
    }
    return dump(argv[argc - 1], !stored);
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: hmmimage DESC OUT | hmmimage --dump [--stored] RESOURCE\n");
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
