#pragma once
// The decoder's model resources as the control module uses them while it writes a paper's own
// decoding resources: the decoder dictionary, the lexical network and the language model. The
// model-resource loaders implement them; the control module finds them in a resource package by
// name and reaches each through its resource's typed interface (query_if).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/res/res_object.h"
#include "engine/trellis/trvd_types.h"

struct ResInst;

namespace sres {

class hmm_res_i;

// Resource type number of a language model made at run time (kind name "trvd_lm").
inline constexpr int k_trvd_lm_type = 24;

// The decoder dictionary.
class trvd_dict_res_i : public res_if {
 public:
  // The resource this interface belongs to.
  virtual SRes_Resource* resource() = 0;
  virtual int set_hmm_res(hmm_res_i* hmm) = 0;
  // Appends word with each pronunciation (at most 767 bytes each) to the decoder resource
  // builder; *is_new tells whether the word was not known yet; finish ends the appending.
  // 1281 "加载资源" when the builder fails.
  virtual int add_new_words(const char* word, const std::vector<std::string>& prons, bool* is_new,
                            bool finish) = 0;
  virtual int clone_from(trvd_dict_res_i* source) = 0;
  // Fills the dictionary fields of a decoder record (after TrellisInitialize): 0 or a code.
  virtual int assign_to(trvd_inst* record) = 0;
  // The number of words the dictionary holds.
  virtual int word_count() = 0;
  // The word at index (0 .. word_count() - 1), or null outside that range.
  virtual const char* word_at(int index) = 0;
  // The syllables of word: the vowel phones of its first reading; 0 or less for an unknown word.
  virtual int unit_count(const char* word) = 0;
  // ---- the decoder library's dictionary adds (the defaults answer "not supported")
  // The head's language name and code ("English", "en" in files this engine wrote).
  virtual const char* language_name() { return nullptr; }
  virtual const char* language_code() { return nullptr; }
  // The decoder dictionary blob of the last update (null before one) and its bytes.
  virtual const void* dynamic_data() { return nullptr; }
  virtual std::int32_t dynamic_data_size() { return 0; }
  // Puts the static blob into a new Trellisres instance (the working copy's words are dropped).
  virtual int reload_instance() { return 3; }
  // Word ids: "NULL" 0, "sil" 1, "sp" 2, "<s>" 3, "</s>" 4, then the dictionary's words; -1 unknown.
  virtual int word_to_id(const char*) { return -1; }
  // The word of an id, "ERROR" outside 0 .. word_count() - 1.
  virtual const char* id_to_word(int) { return "ERROR"; }
  // The phones of a word's first reading; -1 for an unknown word, "<s>" and "</s>".
  virtual int word_phone_count(const char*) { return -1; }
  // The Trellisres instance the dictionary works on (null before clone_from).
  virtual ResInst* handle() { return nullptr; }
  // Rebuilds the decoder dictionary blob from the instance.
  virtual int update() { return 3; }
};

// The decoder lexical network.
class trvd_lexnet_res_i : public res_if {
 public:
  virtual SRes_Resource* resource() = 0;
  virtual int set_hmm_res(hmm_res_i* hmm) = 0;
  virtual int set_dict_res(trvd_dict_res_i* dict) = 0;
  virtual int clone_from(trvd_lexnet_res_i* source, trvd_dict_res_i* dict) = 0;
  // Fills the lexicon-tree fields of a decoder record: 0 or a code.
  virtual int assign_to(trvd_inst* record) = 0;
  // ---- the decoder library's lexicon-network adds (the defaults answer "not supported")
  virtual const char* language_name() { return nullptr; }
  virtual const char* language_code() { return nullptr; }
  // Loads the tree blob into the dictionary's instance again.
  virtual int reload_instance() { return 3; }
  // Reads the tree back from the dictionary's instance.
  virtual int update() { return 3; }
  // Appends words through the dictionary: pairs of word and its pronunciations joined by "|";
  // the last word finishes the tree. Stops at the first failure.
  virtual int add_new_words(const std::vector<std::pair<std::string, std::string>>&) { return 3; }
};

// The decoder language model.
class trvd_lm_res_i : public res_if {
 public:
  virtual SRes_Resource* resource() = 0;
  virtual int set_dict_res(trvd_dict_res_i* dict) = 0;
  // Reads an ARPA text: 0 or a code.
  virtual int load_from_memory(const char* arpa, int reserved) = 0;
  // Bytes of the resource head plus the model data.
  virtual std::int64_t image_size() = 0;
  // Copies the head (with_head 1) and the model data into buffer and sets *size: 521
  // "缓冲区大小不足" when *size is smaller, 6 "无效参数" for a null buffer or a size of 0.
  virtual int save_to_memory(char* buffer, std::int64_t* size, int with_head) = 0;
  // The model as the decoder reads it: the bigram view (forward model) or the trigram view
  // (backward model), pointing into the resource's data. 0 or a code.
  virtual int assign_to(trvd::LmBigramView* view) = 0;
  virtual int assign_to(trvd::LmTrigramView* view) = 0;
  // ---- the decoder library's language-model adds (the defaults answer "not supported")
  virtual const char* language_name() { return nullptr; }
  virtual const char* language_code() { return nullptr; }
  virtual int set_hmm_res(hmm_res_i*) { return 3; }
  // Reads an ARPA file through the dictionary's Trellisres instance: 0 or a code.
  virtual int load_form_txt(const char*) { return 3; }
  // Writes the model as ARPA text: 0 or a code.
  virtual int save_to_txt(const char*) { return 3; }
  // The model's order (1 to 3), 0 without a model.
  virtual int lm_order() { return 0; }
  // This model becomes lamada * left + (1 - lamada) * right, n-gram by n-gram, with the unigram
  // mass redistributed and the backoff weights computed again: 0 or a code.
  virtual int merge(trvd_lm_res_i*, trvd_lm_res_i*, double) { return 3; }
  // log10 values of the model by word names; a name the dictionary does not know gives the
  // largest double.
  virtual double uni_bow(const char*) { return 0; }
  virtual double uni_prob(const char*) { return 0; }
  virtual double bi_prob(const char*, const char*) { return 0; }
  virtual double tri_prob(const char*, const char*, const char*) { return 0; }
  // 1 when the model lists w1, the bigram w1 w2 (w2 given) and the trigram w1 w2 w3 (w3 given).
  virtual int contains(const char*, const char*, const char*) { return 0; }
};

}  // namespace sres
