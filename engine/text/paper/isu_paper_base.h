#pragma once
// The paper vocabulary record: everything the node parsers of one paper learn about its words
// (pronunciations and where they came from, number readings, sentences and words) and the
// resources the lookups use. The driver makes one per paper, fills in resources and options,
// hands it to every parser and afterwards writes its contents into the binary paper and the
// per-paper decoder resources. Maps are ordered by the bytes of their keys; lists keep insertion
// order. The record owns its maps and lists, not the resources or the front-end holder.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sres {
class SRes_Pack;
class dict_res_i;
}  // namespace sres
namespace pexa {
class ctts_front_helper_imp;
}

using pron_list = std::vector<std::string>;
using pron_map = std::map<std::string, pron_list>;

class isu_paper_base {
 public:
  virtual ~isu_paper_base() = default;  // 0
  // Empties the six maps, lm_sentences and lm_words, resets the resources, the front-end holder,
  // the package, the paper type and forecast_numbers; sentences and content_words stay. 0.
  virtual int clear();                  // 1

  pron_map word_prons;           // every looked-up word -> its pronunciations
  pron_map new_words;            // words known only through letter-to-sound
  pron_map user_vocabulary;      // the paper's own vocabulary, consulted before the dictionaries
  pron_map repword_prons;        // word -> pronunciations of its replacement words
  pron_map number_replace_map;   // number -> its readings (phrases)
  pron_map used_number_replace;  // the number readings the paper's words use
  std::vector<std::string> sentences;
  std::vector<std::string> lm_sentences;
  std::vector<std::string> lm_words;
  std::vector<std::string> content_words;
  sres::SRes_Pack* res_pack = nullptr;
  std::int32_t paper_type = 0;
  bool forecast_numbers = false;
  sres::dict_res_i* embed_dict_res = nullptr;
  sres::dict_res_i* customer_dict_res = nullptr;
  pexa::ctts_front_helper_imp* tts_front_helper = nullptr;
  sres::dict_res_i* word_replace_res = nullptr;
  sres::dict_res_i* word_replace_dict_res = nullptr;
};
