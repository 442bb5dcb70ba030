// featdump: the worked MFCC of the offline MFCC sub-module's first pass, as the engine's binary
// dump, for each recording; with --raw, the front end's static values before any mean is taken off
// (13 MFCC and 40 filter-bank values a frame, little-endian floats, no head).
//   featdump [--raw] UNIT IN.wav OUT.mfc [IN.wav OUT.mfc ...]
// UNIT is the speech unit (speechproc.cfu) whose section mfcc holds the front end's settings.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/framework/cfgunit.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "tools/featdump/featdump.h"

namespace {
bool read_file(const char* path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  const bool raw = argc > 1 && std::string(argv[1]) == "--raw";
  if (raw) {
    --argc;
    ++argv;
  }
  if (argc < 4 || (argc - 2) % 2 != 0) {
    std::fprintf(stderr, "usage: featdump [--raw] UNIT IN.wav OUT.mfc [IN.wav OUT.mfc ...]\n");
    return 2;
  }
  std::string text;
  if (!read_file(argv[1], &text)) {
    std::fprintf(stderr, "featdump: cannot read %s\n", argv[1]);
    return 1;
  }
  auto root = std::make_unique<cfgunit_ini_root>();
  cfgunit_ini::parse_text(root.get(), text, 0, "speechproc", "speechproc.cfu");
  cfghelper_speechproc cfg;
  if (cfg.load_cfg_vars(root->find_child("speechproc"), nullptr, nullptr) != 0) {
    std::fprintf(stderr, "featdump: %s is not a complete speech unit\n", argv[1]);
    return 1;
  }
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string bytes, error;
    std::vector<std::int16_t> samples;
    std::vector<float> frames;
    if (!read_file(argv[i], &bytes) || !featdump::read_wav(bytes, &samples, &error)) {
      std::fprintf(stderr, "featdump: %s: %s\n", argv[i], error.empty() ? "cannot read" : error.c_str());
      return 1;
    }
    const bool made = raw ? featdump::raw_statics(cfg.mfcc, samples, &frames, &error)
                          : featdump::worked_frames(cfg.mfcc, samples, &frames, &error);
    if (!made) {
      std::fprintf(stderr, "featdump: %s\n", error.c_str());
      return 1;
    }
    const std::string out = raw ? std::string(reinterpret_cast<const char*>(frames.data()), frames.size() * sizeof(float))
                                : featdump::dump_bytes(frames);
    std::ofstream f(argv[i + 1], std::ios::binary | std::ios::trunc);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!f) {
      std::fprintf(stderr, "featdump: cannot write %s\n", argv[i + 1]);
      return 1;
    }
  }
  return 0;
}
