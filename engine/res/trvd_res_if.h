#pragma once
// The decoder's model resources as the control module uses them while it writes a paper's own
// decoding resources: the decoder dictionary, the lexical network and the language model. The
// model-resource loaders implement them; the control module finds them in a resource package by
// name and reaches each through its resource's typed interface (query_if).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/res/res_object.h"
#include "engine/trellis/trvd_types.h"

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
};

}  // namespace sres
