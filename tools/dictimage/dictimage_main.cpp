// dictimage KIND TEXT BINARY [KIND TEXT BINARY]...: the binary forms of an engine package's text
// dictionaries, written through the dictionaries' own resource classes (KIND "dict" the word
// dictionary, "embed_dict" the phone-coded pronunciation dictionary, "hmm_dict" the HMM
// dictionary). Each binary file is read back and must hold every entry of its text, in order,
// with the same names; a difference stops the build.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/res/acoustic/hmm_dict_res.h"
#include "engine/res/lexical/dict_res.h"

namespace {

std::unique_ptr<sres::dict_res> make(const std::string& kind) {
  if (kind == "dict") return std::make_unique<sres::dict_res>();
  if (kind == "embed_dict") return std::make_unique<sres::embed_dict_res>();
  if (kind == "hmm_dict") return std::make_unique<sres::hmm_dict_res>();
  return nullptr;
}

int load(sres::dict_res& r, const char* path, int mode) {
  sres::sr_res_cfg cfg;
  cfg.set_file(path);
  cfg.set_mode(mode);
  return r.load(&cfg);
}

// The text's binary form in binary, checked entry by entry; 0 when written and equal.
int write_image(const std::string& kind, const char* text, const char* binary) {
  std::unique_ptr<sres::dict_res> from = make(kind), back = make(kind);
  if (!from) {
    std::fprintf(stderr, "dictimage: unknown kind \"%s\" (dict, embed_dict, hmm_dict)\n", kind.c_str());
    return 2;
  }
  if (const int rc = load(*from, text, sres::res_mode_text)) {
    std::fprintf(stderr, "dictimage: %s does not load as a text dictionary (%d)\n", text, rc);
    return 1;
  }
  if (const int rc = from->SaveToBinaryFile(binary, true, false)) {
    std::fprintf(stderr, "dictimage: %s cannot be written (%d)\n", binary, rc);
    return 1;
  }
  if (const int rc = load(*back, binary, sres::res_mode_binary)) {
    std::fprintf(stderr, "dictimage: %s does not load back (%d)\n", binary, rc);
    return 1;
  }
  if (back->entry_count() != from->entry_count()) {
    std::fprintf(stderr, "dictimage: %s holds %d entries, its text %d\n", binary, back->entry_count(),
                 from->entry_count());
    return 1;
  }
  for (int i = 0; i < from->entry_count(); ++i) {
    std::string w1, p1, w2, p2;
    if (!from->GetEntry(i, &w1, &p1) || !back->GetEntry(i, &w2, &p2) || w1 != w2 || p1 != p2) {
      std::fprintf(stderr, "dictimage: entry %d of %s differs from its text (\"%s\")\n", i, binary, w1.c_str());
      return 1;
    }
  }
  std::printf("dictimage: %s: %d entries\n", binary, from->entry_count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (argc - 1) % 3 != 0) {
    std::fprintf(stderr, "usage: dictimage KIND TEXT BINARY [KIND TEXT BINARY]...\n");
    return 2;
  }
  for (int i = 1; i + 2 < argc; i += 3)
    if (const int rc = write_image(argv[i], argv[i + 1], argv[i + 2])) return rc;
  return 0;
}
