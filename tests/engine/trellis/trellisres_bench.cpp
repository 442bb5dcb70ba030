// trellisres_bench: the CMU pronunciation dictionary (134,723 lines, from Debian's
// pocketsphinx-en-us) through libTrellisres.so, loaded from the staged engine bin folder:
// dictionary text load, lexicon tree, blobs, and reload of the blobs into a fresh handle. Prints
// wall time and peak resident memory of every step as a Markdown table.
// The CMU word "sil" is left out (the built-in word 1).
//   trellisres_bench [DICT]   (default /usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict)
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/trellis/testutil/trellis_fixture.h"
#include "engine/trellis/trellisres_api.h"
#include "platform/win/module.h"

namespace {

constexpr const char* kDefaultDict = "/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict";

// Peak resident memory since the last reset, in KiB (VmHWM); the reset makes the peak the
// current size, so each step reports its own peak.
void reset_peak() {
  std::ofstream f("/proc/self/clear_refs");
  f << "5";
}
long peak_kib() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

struct Step {
  std::string name;
  double ms;
  long peak;
  std::string note;
};

template <class F>
void bind(HMODULE lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(GetProcAddress(lib, name));
  if (!*out) {
    std::fprintf(stderr, "trellisres_bench: %s is not exported\n", name);
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dict_path = argc > 1 ? argv[1] : kDefaultDict;
  std::ifstream in(dict_path);
  if (!in) {
    std::fprintf(stderr, "trellisres_bench: cannot read %s (install pocketsphinx-en-us)\n", dict_path.c_str());
    return 1;
  }
  // Words lowercased, variant marks "(2)" dropped: variants become further pronunciations. The
// word "sil" of the CMU list is left out: it is the dictionary's built-in word 1.
  std::ostringstream text;
  std::string line;
  long lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    std::size_t sp = line.find_first_of(" \t");
    std::string word = line.substr(0, sp);
    if (const std::size_t paren = word.find('('); paren != std::string::npos && word.back() == ')') word.resize(paren);
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    // The built-in words of the dictionary cannot be listed in its text.
    if (word == "sil" || word == "-sp-") continue;
    text << word << (sp == std::string::npos ? "" : line.substr(sp)) << "\n";
  }
  char tmpl[] = "/tmp/trellisres_bench_XXXXXX";
  const int fd = ::mkstemp(tmpl);
  if (fd < 0) return 1;
  ::close(fd);
  std::ofstream(tmpl) << text.str();

  HMODULE lib = LoadLibrary(VEK_ENGINE_HOME "/bin/Trellisres.dll");
  if (!lib) {
    std::fprintf(stderr, "trellisres_bench: cannot load Trellisres.dll\n");
    return 1;
  }
  TrellisResInitializeFn init;
  TrellisResUninitializeFn uninit;
  TrellisResReadFn read;
  TrellisResLoadFn load;
  TrellisResGetSizeFn get_size;
  TrellisResWriteFn write;
  TrellisResLoadAcModeFn load_ac;
  bind(lib, "TrellisResInitialize", &init);
  bind(lib, "TrellisResUninitialize", &uninit);
  bind(lib, "TrellisResRead", &read);
  bind(lib, "TrellisResLoad", &load);
  bind(lib, "TrellisResGetSize", &get_size);
  bind(lib, "TrellisResWrite", &write);
  bind(lib, "TrellisResLoadAcMode", &load_ac);

  acblob::Model model;
  std::string error;
  if (!acblob::parse_desc(trellis_fixture::cmu_desc(), &model, &error)) return 1;
  const std::vector<uint8_t> ac_blob = acblob::write_blob(model);
  trvd::AcModel ac{};
  trvd::AcPhoneTable ph{};
  if (load_ac(ac_blob.data(), static_cast<int32_t>(ac_blob.size()), &ac, &ph) != 0) return 1;

  std::vector<Step> steps;
  auto timed = [&](const std::string& name, const std::function<std::string()>& body) {
    reset_peak();
    const auto t0 = std::chrono::steady_clock::now();
    const std::string note = body();
    const auto t1 = std::chrono::steady_clock::now();
    steps.push_back({name, std::chrono::duration<double, std::milli>(t1 - t0).count(), peak_kib(), note});
  };
  auto check = [](int32_t rc, const char* what) {
    if (rc != 0) {
      std::fprintf(stderr, "trellisres_bench: %s failed with %d\n", what, rc);
      std::exit(1);
    }
  };

  ResInst* h = nullptr;
  check(init(&h, &ac, &ph), "initialise");
  int32_t words = 0, prns = 0;
  timed("dictionary text load", [&] {
    check(read(h, 0, tmpl), "dictionary text");
    return std::string();
  });
  timed("lexicon tree build", [&] {
    check(read(h, 4, nullptr), "tree");
    return std::string();
  });
  std::vector<uint8_t> full, dec, tree;
  timed("blobs written (forms 0, 1, tree)", [&] {
    for (auto [type, out] : {std::pair{0, &full}, std::pair{1, &dec}, std::pair{4, &tree}}) {
      int32_t size = 0;
      check(get_size(h, type, &size), "size");
      out->resize(size);
      check(write(h, type, out->data(), &size), "write");
    }
    std::memcpy(&words, full.data(), 4);
    std::memcpy(&prns, full.data() + 8, 4);
    return std::to_string(full.size()) + " + " + std::to_string(dec.size()) + " + " + std::to_string(tree.size()) +
           " bytes";
  });
  check(uninit(&h), "uninitialise");
  ResInst* g = nullptr;
  check(init(&g, &ac, &ph), "initialise");
  timed("blobs reloaded (fresh handle)", [&] {
    check(load(g, 0, full.data(), static_cast<int32_t>(full.size())), "dictionary blob");
    check(load(g, 4, tree.data(), static_cast<int32_t>(tree.size())), "tree blob");
    return std::string();
  });
  check(uninit(&g), "uninitialise");
  std::remove(tmpl);

  int32_t nodes = 0, la = 0;
  std::memcpy(&nodes, tree.data() + 4, 4);
  std::memcpy(&la, tree.data() + 12, 4);
  utsname u{};
  ::uname(&u);
  std::printf("Input: %s, %ld lines -> %d words, %d pronunciations; tree %d nodes, %d look-ahead nodes\n",
              dict_path.c_str(), lines, words, prns, nodes, la);
  std::printf("Machine: %s %s, %ld cores\n\n", u.sysname, u.machine, ::sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("| step | wall time (ms) | peak RSS (MiB) | note |\n|---|---|---|---|\n");
  for (const Step& s : steps) {
    std::printf("| %s | %.0f | %.1f | %s |\n", s.name.c_str(), s.ms, s.peak / 1024.0, s.note.c_str());
  }
  FreeLibrary(lib);
  return 0;
}
