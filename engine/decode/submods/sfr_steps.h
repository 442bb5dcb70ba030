#pragma once
// The steps of the segmenting alignment and recognition that decide what is aligned and how an
// aligned phone is measured: which recognised sentences are taken and with which words and
// frames, the pronunciations of a word (customer dictionary, the paper's new words, the embedded
// dictionary; a hyphenated word from its halves), the paper's new words, and the goodness (gwpp)
// of an aligned phone against its competitors.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/decode/decinvoke/decoded_unit.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;
class paper_info_mgr_i;
struct hid_layer_record;
template <class T>
class ring_reader;
namespace sres {
class dict_res_i;
}

namespace sfr {

// A recognised sentence as the alignment takes it.
struct sentence_pick {
  bool selected = false;
  std::vector<std::string> words;  // "<s>" and "</s>" left out
  std::int32_t first = 0;          // beg_pos of the first word taken
  std::int32_t last = 0;           // the last end_pos of the sentence's words
  float mean_gwpp = 0.0f;
};

// Walks the sentence's "word" children: every readable end_pos moves the last frame; the first
// word lacking content, end_pos or gwpp ends the words taken (it and every later word). The first
// word taken gives the first frame (0 without beg_pos, and then it is the only word taken). With
// sel_data the sentence is selected when the mean gwpp of its words is strictly above threshold,
// without it when it has a word; a sentence without words is never selected (its alignment would
// have nothing to align).
sentence_pick select_sentence(paper_info_mgr_i* tree, DOMElement* sentence, bool sel_data, float threshold);

// Where a word's pronunciations are looked up, in order (any may be missing).
struct vocabulary_sources {
  sres::dict_res_i* customer = nullptr;
  const std::map<std::string, std::string>* new_words = nullptr;
  sres::dict_res_i* embedded = nullptr;
};

// The word's pronunciations (phone strings; the entry's text split at "|"): 0; 1290 "资源数据冲突"
// for an entry without one; a word found nowhere that holds "-" gets every pronunciation of the
// part before the first "-" joined by a space to every one of the rest (left outer, right inner);
// else 2055 "找不到数据". Entries of any length are kept whole.
int vocabulary(const vocabulary_sources& from, const std::string& word, std::vector<std::string>* prons);

// The paper's new words (word -> pronunciations) from the "NEW_WORDS" entry of the binary paper,
// added to out: 0; 28693 "试卷格式有误" with a log line when the directory has no such entry or
// leaves the paper; the entry's own refusal (40 "非法数据") for a damaged list.
int load_new_words(const char* paper, std::int32_t size, std::map<std::string, std::string>* out);

// The goodness of an aligned phone: n = the first competitor's frames, r = the score per frame of
// the first competitor whose phone code (mark[1]) is target, gwpp = -ln(sum over all competitors
// of exp(min(score / n - r, cap))), stored in *result and in the first competitor's gwpp. FAIL
// (logged) for an empty list or no such competitor; a first competitor of no frame stores 0 in
// both (logged) and answers 0.
int calc_gwpp(std::vector<decinvoke::decoded_unit>* competitors, std::uint8_t target, float* result, float cap);

// The neural per-label sums: for each record not named "sil" or "fil" that spans a frame, the sums
// over its frames j (moved by offset) of row[3993 + k] - row[3998] (k = 0..4) of the score row
// row_of(j) gives (null: the frame adds nothing), stored as fa_helpers::sum_frame_values stores
// them. Only a network of 3999 outputs has these rows: with another count nothing changes.
void sum_neural_rows(std::vector<decinvoke::decoded_unit>* path, int offset, int outputs,
                     const std::function<const float*(int)>& row_of);

// The five hidden-value values of frame j from its 16-bit hidden vector (count values) through
// the network's output layer: the six weight rows 3993 + r .. 3998 + r, where r is 0 for
// j < ring_length / 2 and otherwise units_per_block x (t mod block_count) / block_count with
// t = j - ring_length / 2 (made even with DNN skip); a_k = (multiplier x dot + bias) x scale,
// z_k = 1.2 (a_k - priors[3993 + k] - 30), v[k] = z_k - z_5 (k = 0..4; the prior index does not
// move with r). False (v untouched) when a row lies outside the layer's units, the vector is
// shorter than the layer's hidden width, or the priors do not reach output 3998.
bool hidden_frame_values(const hid_layer_record& layer, const float* priors, int prior_count,
                         const std::int16_t* hidden, int count, int j, bool dnn_skip, float* v);

// The hidden-value per-label sums: as sum_neural_rows, with each frame's five values from
// hidden_frame_values over the vector hidden_of(j) fills (false: the frame adds nothing).
void sum_hidden_rows(std::vector<decinvoke::decoded_unit>* path, int offset, const hid_layer_record& layer,
                     const float* priors, int prior_count, bool dnn_skip,
                     const std::function<bool(int, std::vector<std::int16_t>*)>& hidden_of);

// Lets go of the neural score rows an aligned segment no longer needs: the score reader advances
// while the frames it has passed are fewer than last (for last -1, the frames the feature reader
// has passed and still holds), halved with DNN skip. A null score reader is left alone.
void release_score_rows(ring_reader<float>* scores, const ring_reader<float>* features, std::int32_t last,
                        bool dnn_skip);

// The score-vector row of frame j: j without DNN skip; with it, j when j has the parity of q and
// j - 1 otherwise (-1 for frame 0 with an odd q: no row).
int neural_vector_row(int j, bool dnn_skip, int q);

}  // namespace sfr
