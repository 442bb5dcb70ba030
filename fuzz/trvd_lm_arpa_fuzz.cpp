// Fuzz target: ARPA text read into a language-model resource through a dictionary's Trellisres
// instance (the CMU phones, fifty words), then its look-ups and its ARPA text read back.
#include <cstdint>
#include <string>

#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "engine/res/decdict/trvd_dict_res.h"
#include "engine/res/decdict/trvd_lexnet_res.h"
#include "engine/res/decdict/trvd_lm_res.h"
#include "tests/engine/trellis/testutil/trellis_fixture.h"
#include "fuzz/fuzz_util.h"

namespace {

// Builds one dictionary over an acoustic resource on the first call and keeps it for the life of
// the process. Each input becomes a language model bound to that dictionary; one that loads is
// queried, must save as text, and is then read into a second model. The library object is declared
// before the dictionary, which takes its address.
struct lm_arpa_env {
  sres::decdictres_lib lib{TRELLISRES_PATH};
  sres::hmm_res hmm;
  sres::trvd_dict_res dict{&lib};
  lm_arpa_env() {
    acoustic_test::load_image(hmm, acoustic_test::form3_file(trellis_fixture::cmu_desc()));
    const std::string text = vekfuzz::WriteInput("dict.txt", trellis_fixture::dict50());
    const std::string res = vekfuzz::WriteInput(
        "dict.res", "Norvane Resource File\n[head]\nname = trvd_dict\ndict_name = " + text + "\n[data]\n");
    dict.set_hmm_res(&hmm);
    if (dict.LoadFromTextFile(res.c_str(), true) != 0 ||
        dict.SaveToBinaryFile((vekfuzz::WorkFolder() + "/dict.bin").c_str(), true, false) != 0)
      __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static lm_arpa_env* env = new lm_arpa_env();
  // The copy ends in a NUL, which the raw input need not have.
  const std::string text(reinterpret_cast<const char*>(data), size);
  sres::trvd_lm_res lm(&env->lib);
  lm.set_dict_res(&env->dict);
  if (lm.load_from_memory(text.c_str(), 0) != 0) return 0;
  lm.uni_prob("the");
  lm.bi_prob("the", "cat");
  lm.tri_prob("<s>", "the", "cat");
  const std::string out = vekfuzz::WorkFolder() + "/lm.arpa";
  if (lm.save_to_txt(out.c_str()) != 0) __builtin_trap();
  sres::trvd_lm_res back(&env->lib);
  back.set_dict_res(&env->dict);
  // The result is not checked: reading the saved text back may fail, but a failed save above
  // traps.
  back.load_form_txt(out.c_str());
  return 0;
}
