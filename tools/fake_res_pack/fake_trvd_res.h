#pragma once
// Tests only: the decoder's model resources (dictionary, lexical network, language model) as
// scriptable fakes, and the pieces a test needs to give the paper's resource writer a package
// that holds them. Every fake counts its making and destruction in trvd_counts(), and the
// dictionary records every word it is asked to add there, so a test reads both after the working
// copies are gone.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <cstdint>

#include "engine/res/res_object.h"
#include "engine/res/trvd_res_if.h"

namespace fake_res {

// Type numbers the fakes carry, outside the small-resource loader's (the language model's is the
// engine's own).
inline constexpr int k_fake_dict_type = 9022;
inline constexpr int k_fake_lexnet_type = 9023;

struct add_call {
  std::string word;
  std::vector<std::string> prons;
  bool finish = false;
};

struct trvd_record {
  int made = 0;       // fakes constructed
  int destroyed = 0;  // fakes destroyed
  std::vector<add_call> adds;
  std::vector<std::string> lm_texts;  // ARPA texts loaded into language models, in order
  // Scripted answers of every fake: a dictionary or network copy's clone_from, and the word whose
  // add_new_words fails with 1281.
  int dict_clone_result = 0;
  int lexnet_clone_result = 0;
  std::string fail_word;
};
trvd_record& trvd_counts();

// The dictionary's words in the order they came (file order, then added words) with the phones
// of each word's first reading; `known` answers whether add_new_words saw a word before.
class trvd_dict : public sres::sr_res_if<sres::trvd_dict_res_i, sres::SRes_type_head_t> {
 public:
  trvd_dict();
  ~trvd_dict() override;
  std::set<std::string> known;
  std::vector<std::string> words;
  std::map<std::string, std::string> first_reading;
  int set_hmm_result = 0;

  // Adds word with its reading (phones separated by blanks) when the word is new; a later reading
  // of a known word is ignored.
  void add_word(const std::string& word, const std::string& reading);

  sres::SRes_Resource* resource() override { return this; }
  int set_hmm_res(sres::hmm_res_i*) override { return set_hmm_result; }
  int add_new_words(const char* word, const std::vector<std::string>& prons, bool* is_new, bool finish) override;
  int clone_from(sres::trvd_dict_res_i* source) override;
  // The decoder's dictionary fields from `blob` (a decoder-form dictionary blob; 517 when empty).
  std::vector<std::uint8_t> blob;
  int assign_to(trvd_inst* record) override;
  int word_count() override { return static_cast<int>(words.size()); }
  const char* word_at(int index) override;
  int unit_count(const char* word) override;
};

// The syllables of a reading: its vowel phones (ARPAbet without stress marks).
int vowel_count(const std::string& reading);

class trvd_lexnet : public sres::sr_res_if<sres::trvd_lexnet_res_i, sres::SRes_type_head_t> {
 public:
  trvd_lexnet();
  ~trvd_lexnet() override;
  sres::SRes_Resource* resource() override { return this; }
  int set_hmm_res(sres::hmm_res_i*) override { return 0; }
  int set_dict_res(sres::trvd_dict_res_i*) override { return 0; }
  int clone_from(sres::trvd_lexnet_res_i*, sres::trvd_dict_res_i*) override {
    return trvd_counts().lexnet_clone_result;
  }
  // The lexicon fields from `blob` (a lexicon blob; 517 when empty).
  std::vector<std::uint8_t> blob;
  int assign_to(trvd_inst* record) override;
};

// The image of a loaded model: "TRVDLM" and two zero bytes, then the ARPA text.
class trvd_lm : public sres::sr_res_if<sres::trvd_lm_res_i, sres::SRes_type_head_t> {
 public:
  trvd_lm();
  ~trvd_lm() override;
  std::string arpa;

  sres::SRes_Resource* resource() override { return this; }
  int set_dict_res(sres::trvd_dict_res_i*) override { return 0; }
  int load_from_memory(const char* text, int) override;
  using sr_res::load_from_memory;  // the resource's own image load stays callable beside the text one
  std::int64_t image_size() override { return 8 + static_cast<std::int64_t>(arpa.size()); }
  int save_to_memory(char* buffer, std::int64_t* size, int with_head) override;
  // The views of `blob` (a language-model blob): 517 when empty, 1281 when it does not read or
  // has no such order.
  std::vector<std::uint8_t> blob;
  int assign_to(trvd::LmBigramView* view) override;
  int assign_to(trvd::LmTrigramView* view) override;
};

// What the pack's make_typed gives for the resource writer's requests: a dictionary, network or
// language model by type number.
std::unique_ptr<sres::SRes_Resource> make_trvd(const char* type_name, int type_id);

}  // namespace fake_res
