// resimage KIND TEXT BINARY [KIND TEXT BINARY]...: the binary forms of an engine package's text
// dictionaries, written through the dictionaries' own classes: KIND "dict" the word dictionary,
// "embed_dict" the phone-coded pronunciation dictionary, "hmm_dict" the HMM dictionary. Each
// binary file is read back and must hold what its text holds, entry by entry in order; a
// difference stops the build. (Item lists have no image to gain from: their binary form keeps
// each item's text.)
#include <cstdio>
#include <memory>
#include <string>

#include "engine/res/acoustic/hmm_dict_res.h"
#include "engine/res/lexical/dict_res.h"

namespace {

template <class R>
int load(R& r, const char* path, int mode) {
  sres::sr_res_cfg cfg;
  cfg.set_file(path);
  cfg.set_mode(mode);
  return r.load(&cfg);
}

// Loads text, writes binary and loads it back into back; 0 when all three went well.
template <class R>
int round_trip(R& from, R& back, const char* text, const char* binary) {
  if (const int rc = load(from, text, sres::res_mode_text)) {
    std::fprintf(stderr, "resimage: %s does not load as text (%d)\n", text, rc);
    return 1;
  }
  if (const int rc = from.SaveToBinaryFile(binary, true, false)) {
    std::fprintf(stderr, "resimage: %s cannot be written (%d)\n", binary, rc);
    return 1;
  }
  if (const int rc = load(back, binary, sres::res_mode_binary)) {
    std::fprintf(stderr, "resimage: %s does not load back (%d)\n", binary, rc);
    return 1;
  }
  return 0;
}

int differs(const char* binary, int index, const std::string& what) {
  std::fprintf(stderr, "resimage: entry %d of %s differs from its text (\"%s\")\n", index, binary, what.c_str());
  return 1;
}

template <class D>
int dictionary(const char* text, const char* binary) {
  D from, back;
  if (round_trip(from, back, text, binary)) return 1;
  if (back.entry_count() != from.entry_count()) return differs(binary, back.entry_count(), "the entry count");
  for (int i = 0; i < from.entry_count(); ++i) {
    std::string w1, p1, w2, p2;
    if (!from.GetEntry(i, &w1, &p1) || !back.GetEntry(i, &w2, &p2) || w1 != w2 || p1 != p2)
      return differs(binary, i, w1);
  }
  std::printf("resimage: %s: %d entries\n", binary, from.entry_count());
  return 0;
}

int write_image(const std::string& kind, const char* text, const char* binary) {
  if (kind == "dict") return dictionary<sres::dict_res>(text, binary);
  if (kind == "embed_dict") return dictionary<sres::embed_dict_res>(text, binary);
  if (kind == "hmm_dict") return dictionary<sres::hmm_dict_res>(text, binary);
  std::fprintf(stderr, "resimage: unknown kind \"%s\" (dict, embed_dict, hmm_dict)\n", kind.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (argc - 1) % 3 != 0) {
    std::fprintf(stderr, "usage: resimage KIND TEXT BINARY [KIND TEXT BINARY]...\n");
    return 2;
  }
  for (int i = 1; i + 2 < argc; i += 3)
    if (const int rc = write_image(argv[i], argv[i + 1], argv[i + 2])) return rc;
  return 0;
}
