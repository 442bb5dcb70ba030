#pragma once
// The Chinese recognition-paper maker. A Chinese paper's words hold syllables (pinyin with a tone
// digit), each an initial and a final; the decoder gives one unit per initial, final, silence or
// filler. The maker pairs speech units into recognised syllables, keys them by their toneless
// pinyin and the paper syllable the decoder claims ("ma_2": the syllable at place 2 of the whole
// paper), aligns them with the paper's syllable keys (weighted alignment, mode 1, the syllables'
// gwpp as weights) and writes either the recognition paper (the paper's structure with the
// recognised syllables under its words: create_rec_paper, with the filler analysis before and
// after) or the recognition tree (one sentence per run of recognised syllables:
// create_rec_tree).
//
// Nodes: "sentence", "word", "syll", "phone"; class 1 for speech, 2 for filler, "sil" and "silv"
// syllables, 4 for "sp". Attributes are written with 257 (serialised and shown), time_len with 1.
// Syllables carry content (the character), symbol (toneless pinyin), dp_message (0 matched, 16
// missing, 32/64 inserted, 128 substituted; 32 on fillers, 0 on pauses), rec_node_type ("paper",
// "fil", "sil", "silv", "sp"), positions, and for read paper syllables is_first_syll and
// is_single_syll_word; phones carry is_yun (0 initial, 1 final), the final's tone ("TONE3"),
// likelihood and gwpp.
//
// Units are read with their end frames exclusive ([start, end)). Pauses and fillers are told by
// the built-in phone codes (33/35 filler, 72 sil, 73 silv, 74 sp, 131 another non-speech unit),
// or, on a set whose codes are its own indexes (form 3, given in the context), by the set's name
// for the code.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/decode/rectree/fil_analysis.h"
#include "engine/decode/rectree/tree_base.h"
#include "engine/text/paper/string_dp.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;

namespace decinvoke {

// One recognised syllable: its key, its unit count (2) and the mean gwpp of its two units.
struct cn_rec_syllable {
  std::string key;
  std::int32_t units = 2;
  float score = 0.0f;
};

// One syllable of the paper as the maker reads it.
struct cn_syllable_info {
  std::string content, word_content, word_symbol, tone, sent_content;
  std::int32_t sent_index = 0;
  std::int32_t word_index = 0;
  bool last_syllable = false;
};

class tree_cn_common : public tree_base {
 public:
  tree_cn_common();
  ~tree_cn_common() override;

  // Keeps the context, takes the item's amplitude values (NODE_WAV_AMPLITUDE: FAIL without the
  // node; a node without values leaves none) and sets the serialise flags.
  int set_context(rec_tree_context* context) override;
  int create_rec_tree() override;
  int create_rec_paper() override;
  void set_rec_units(const std::vector<decoded_unit>* units) override { units_ = units; }
  void set_pinyin_res(sres::pinyin_res_i* pinyin) override { pinyin_ = pinyin; }

  // The steps, exposed for tests. identify_word fills the recognised syllables from the units:
  // 0, or FAIL when a paper syllable has no pinyin item (the units are read all the same).
  int identify_word(const std::vector<decoded_unit>& units);
  // The paper syllables, then the word alignment of all recognised syllables: 0 or -1.
  int do_all_word_dp();
  // The sentence alignment of recognised syllables first..last against expected keys: 0 or -1.
  int process_dp(int first, const std::vector<std::string>& expected, const std::vector<std::string>& recognised,
                 int last);

  const std::vector<cn_rec_syllable>& recognised() const { return recognised_; }
  const std::vector<std::pair<int, int>>& unit_kinds() const { return unit_kinds_; }
  const std::vector<std::string>& expected_keys() const { return expected_keys_; }
  const dp::string_dp& word_aligner() const { return word_dp_; }
  const dp::string_dp& sentence_aligner() const { return sent_dp_; }
  const std::vector<std::int32_t>* amplitude() const { return amplitude_; }

 private:
  struct run_state;

  int role_of(const decoded_unit& u) const;
  void collect_expected();
  void prepare_roles(const std::vector<decoded_unit>& units);
  bool pinyin_phones(const std::string& symbol, std::string* initial, std::string* final_) const;
  DOMElement* ensure_root(paper_info_mgr_i* tree, int* rc);
  int copy_node(DOMElement* node, std::size_t* step_counter, run_state* pass);
  void write_sentence(paper_info_mgr_i* tree, DOMElement* sentence, const std::vector<cn_syllable_info*>& records,
                      run_state* run);
  void write_syllable(run_state* run, DOMElement* word, const dp::align_entry& step, const std::string& character,
                      int tone, bool paper_mode, std::int32_t single);
  void write_phone(run_state* run, DOMElement* syll, const decoded_unit& u, int kind, std::int32_t dp,
                   std::int32_t single, bool initial, int tone, bool full);
  void write_pauses(run_state* run, DOMElement* word);
  void write_trailing(run_state* run, DOMElement* word);
  void set_span(paper_info_mgr_i* tree, DOMElement* node, const char* level);

  const std::vector<decoded_unit>* units_ = nullptr;
  sres::pinyin_res_i* pinyin_ = nullptr;
  dp::string_dp word_dp_;
  dp::string_dp sent_dp_;
  fil_analysis filler_obj_;
  std::map<int, std::vector<std::string>> sentence_syllables_;
  std::map<std::string, cn_syllable_info> paper_syllables_;
  std::map<DOMElement*, DOMElement*> node_map_;
  bool first_syllable_ = true;
  std::vector<cn_rec_syllable> recognised_;
  std::vector<std::pair<int, int>> unit_kinds_;
  std::vector<std::string> expected_keys_;
  const std::vector<std::int32_t>* amplitude_ = nullptr;
  // The units of the pass (a copy the filler analysis may rename) and their roles.
  std::vector<decoded_unit> labels_;
  std::vector<int> roles_;
};

}  // namespace decinvoke
