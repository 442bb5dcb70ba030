// decdictstage: writes the binary decoder dictionary and lexicon tree of an engine package from a
// dictionary text and the package's HMM-set resource (a form with a decoder model), and the
// binary form of each ARPA language model given after them (over the same dictionary's word ids),
// through the engine's own resources and the Trellisres library given.
//   decdictstage TRELLISRES_SO HMM_RESOURCE DICT_TEXT OUT_DICT OUT_LEXNET [ARPA OUT_LM]...
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/decdict/trvd_dict_res.h"
#include "engine/res/decdict/trvd_lexnet_res.h"
#include "engine/res/decdict/trvd_lm_res.h"

namespace {

// Loads a resource's text form: a head whose key names the data file (the dictionary text or the
// ARPA model), written to a private file that is removed again.
template <class Res>
int load_text_form(Res& res, const char* type, const char* key, const char* data) {
  char form[] = "/tmp/vek-decdictstage-XXXXXX";
  const int fd = ::mkstemp(form);
  if (fd < 0) return -1;
  const std::string head =
      std::string("Norvane Resource File\n[head]\nname = ") + type + "\n" + key + " = " + data + "\n[data]\n";
  const bool wrote = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
  ::close(fd);
  const int rc = wrote ? res.LoadFromTextFile(form, true) : -1;
  ::unlink(form);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 6) % 2 != 0) {
    std::fprintf(stderr,
                 "usage: decdictstage TRELLISRES_SO HMM_RESOURCE DICT_TEXT OUT_DICT OUT_LEXNET [ARPA OUT_LM]...\n");
    return 2;
  }
  sres::decdictres_lib lib(argv[1]);
  if (!lib.loaded()) {
    std::fprintf(stderr, "decdictstage: cannot load %s\n", argv[1]);
    return 1;
  }
  sres::hmm_res hmm;
  sres::sr_res_cfg cfg;
  cfg.set_file(argv[2]);
  cfg.set_mode(sres::res_mode_binary);
  if (int rc = hmm.load(&cfg); rc != 0 || !hmm.GetACHMMSet()) {
    std::fprintf(stderr, "decdictstage: %s has no decoder model (%d)\n", argv[2], rc);
    return 1;
  }
  sres::trvd_dict_res dict(&lib);
  sres::trvd_lexnet_res lex(&lib);
  dict.set_hmm_res(&hmm);
  int rc = load_text_form(dict, "trvd_dict", "dict_name", argv[3]);
  if (rc == 0) rc = dict.SaveToBinaryFile(argv[4], true, false);
  if (rc != 0) {
    std::fprintf(stderr, "decdictstage: dictionary %s not written (%d)\n", argv[3], rc);
    return 1;
  }
  lex.set_dict_res(&dict);
  if ((rc = lex.SaveToBinaryFile(argv[5], true, false)) != 0) {
    std::fprintf(stderr, "decdictstage: lexicon tree not written (%d)\n", rc);
    return 1;
  }
  std::printf("decdictstage: %d words\n", dict.word_count());
  // The models read through the dictionary's instance, so their word ids are the dictionary's.
  for (int i = 6; i + 1 < argc; i += 2) {
    sres::trvd_lm_res lm(&lib);
    lm.set_dict_res(&dict);
    rc = load_text_form(lm, "trvd_lm", "lm_name", argv[i]);
    if (rc == 0) rc = lm.SaveToBinaryFile(argv[i + 1], true, false);
    if (rc != 0) {
      std::fprintf(stderr, "decdictstage: language model %s not written (%d)\n", argv[i], rc);
      return 1;
    }
    std::printf("decdictstage: %s: order %d, %d unigrams, %d bigrams, %d trigrams\n", argv[i], lm.lm_order(),
                lm.info().uni_num - 3, lm.info().bi_num, lm.info().tri_num);
  }
  return 0;
}
