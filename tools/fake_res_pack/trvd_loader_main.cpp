// Stand-in resource loader of the decoder's model resources (libtrvdfake.so in an engine home's
// bin folder, bound by the resource manager when its configuration names "trvdfake"): makes the
// fake dictionary, lexical network and language model (by kind name "trvd_dict", "trvd_lexnet",
// "trvd_lm" or by type number) and an HMM set ("hmmset_fake", type 9021) whose loading reads
// nothing; the dictionary reads the words of a word-list file (its word list, the first reading
// of each word and the syllable count from it).
#include <fstream>
#include <sstream>
#include <string>

#include "engine/res/acoustic/hmm_res.h"
#include "tools/fake_res_pack/fake_trvd_res.h"

#define LOADER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int k_fake_hmm_type = 9021;

// A package loads its resources from their files; the fakes hold nothing to read.
template <class T>
class unread : public T {
 public:
  int load(sres::sr_res_cfg*) override { return 0; }
};

// The dictionary knows the words of its file when the file is a word list (a word, then its
// phones, a line each: the acoustic model's Trellis dictionary); a file with a resource head holds
// no words.
class word_list_dict : public fake_res::trvd_dict {
 public:
  int load(sres::sr_res_cfg* cfg) override {
    std::ifstream in(cfg && cfg->file() ? cfg->file() : "");
    if (!in) return 0;
    std::string line;
    if (!std::getline(in, line)) return 0;
    if (line.find("[head]") != std::string::npos || line.find("Resource File") != std::string::npos) return 0;
    do {
      std::istringstream fields(line);
      std::string word;
      if (!(fields >> word)) continue;
      known.insert(word);
      std::string reading;
      std::getline(fields, reading);
      add_word(word, reading);
    } while (std::getline(in, line));
    return 0;
  }
};

sres::SRes_Resource* make(int type) {
  switch (type) {
    case fake_res::k_fake_dict_type: return new word_list_dict();
    case fake_res::k_fake_lexnet_type: return new unread<fake_res::trvd_lexnet>();
    case sres::k_trvd_lm_type: return new unread<fake_res::trvd_lm>();
    case k_fake_hmm_type: return new unread<sres::hmm_res>();
    default: return nullptr;
  }
}

}  // namespace

LOADER_EXPORT int sres_create_from_name(const char* name, sres::SRes_Resource** out) {
  if (!out || !name) return -1;
  const std::string n = name;
  *out = make(n == "trvd_dict"     ? fake_res::k_fake_dict_type
              : n == "trvd_lexnet" ? fake_res::k_fake_lexnet_type
              : n == "trvd_lm"     ? sres::k_trvd_lm_type
              : n == "hmmset_fake" ? k_fake_hmm_type
                                   : 0);
  return *out ? 0 : -1;
}

LOADER_EXPORT int sres_create_from_id(int id, sres::SRes_Resource** out) {
  if (!out) return -1;
  *out = make(id);
  return *out ? 0 : -1;
}

LOADER_EXPORT int sres_destroy_resource(sres::SRes_Resource* res) {
  delete res;
  return 0;
}
