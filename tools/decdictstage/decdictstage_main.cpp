// decdictstage: writes the binary decoder dictionary and lexicon tree of an engine package from a
// dictionary text and the package's HMM-set resource (a form with a decoder model), through the
// engine's own resources and the Trellisres library given.
//   decdictstage TRELLISRES_SO HMM_RESOURCE DICT_TEXT OUT_DICT OUT_LEXNET
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/decdict/trvd_dict_res.h"
#include "engine/res/decdict/trvd_lexnet_res.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: decdictstage TRELLISRES_SO HMM_RESOURCE DICT_TEXT OUT_DICT OUT_LEXNET\n");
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
  // The dictionary's text form: a head naming the text.
  char form[] = "/tmp/vek-decdictstage-XXXXXX";
  const int fd = ::mkstemp(form);
  if (fd < 0) return 1;
  const std::string head = std::string("Norvane Resource File\n[head]\nname = trvd_dict\ndict_name = ") + argv[3] + "\n[data]\n";
  const bool wrote = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
  ::close(fd);
  sres::trvd_dict_res dict(&lib);
  sres::trvd_lexnet_res lex(&lib);
  dict.set_hmm_res(&hmm);
  int rc = wrote ? dict.LoadFromTextFile(form, true) : -1;
  ::unlink(form);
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
  return 0;
}
