#pragma once
// The free-text input record: what the free-text factory builds for every evaluation item from
// the standard paper (answers, keywords, title words, the finite-state text), the binary paper
// (word-vector models and their regression vectors), the recognition trees (one-best words,
// sentences and phonemes, confusion-network cells) and the tf-idf weights of the answer words,
// with the word resources of the feature sub-module. Every free-text calculator reads it.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sres {
class binary_data_res_i;
class cost_weight_res_i;
class dict_res_i;
class svm_res_i;
class trvd_dict_res_i;
class trvd_lm_res_i;
}  // namespace sres
class eva_data_mgr_i;

namespace eftr {

using word_list = std::vector<std::string>;

struct onebest_rec {
  std::string content;
  std::int32_t beg_pos = 0;
  std::int32_t end_pos = 0;
  std::int32_t reserved = 0;
  float gwpp = 0.0f;
};

struct cn_candidate {
  std::string word;
  std::int32_t value = 0;
  float weight = 0.0f;
};
// The candidates of one confusion-network slot, largest weight first.
using cn_cell_list = std::vector<cn_candidate>;

struct keypoint {
  std::vector<word_list> keywords;
  std::vector<word_list> words;
};

// A word-vector model: its names, per hidden unit a weight row over the inputs, and the biases.
struct rbm_ww_model {
  word_list names;
  std::vector<std::vector<float>> weights;
  std::vector<float> bias;
  void clear() {
    names.clear();
    weights.clear();
    bias.clear();
  }
};

// The thirteen resources of the record (not owned), in this order.
struct freetxt_resources {
  sres::trvd_dict_res_i* trvd_dict = nullptr;
  sres::dict_res_i* stopwords = nullptr;
  sres::dict_res_i* stopwords_rej = nullptr;
  sres::dict_res_i* synonym = nullptr;
  sres::dict_res_i* morph = nullptr;
  sres::dict_res_i* styma = nullptr;
  sres::dict_res_i* frewords = nullptr;
  sres::cost_weight_res_i* time_gauss = nullptr;
  sres::trvd_lm_res_i* lm_special = nullptr;
  sres::binary_data_res_i* crf_pos = nullptr;
  sres::binary_data_res_i* crf_sent_boundary = nullptr;
  sres::cost_weight_res_i* idf = nullptr;
  sres::svm_res_i* paper_svm = nullptr;
};

struct freetxt_input {
  eva_data_mgr_i* data_mgr = nullptr;
  std::vector<word_list> answers;
  std::vector<word_list> keywords;
  std::vector<word_list> antikeywords;
  std::vector<word_list> halfkeywords;
  std::vector<keypoint> keypoints;  // not filled by the factory
  // A topic paper's points by reference answer: answer g's points are each point's variant g where
  // the paper gives several points, else the sentences (or the one sentence's clauses) of its
  // variant g (point_cover.h).
  std::vector<std::vector<word_list>> answer_points;
  word_list title_words;
  std::vector<onebest_rec> onebest_phonemes;
  std::vector<onebest_rec> onebest_words;
  std::vector<onebest_rec> onebest_sents;
  std::vector<cn_cell_list> cn_cells;
  std::vector<std::pair<std::string, float>> word_weights;  // not filled by the factory
  rbm_ww_model rbm_uni, rbm_bi, rbm_tri;
  std::vector<float> ww_uni, ww_bi, ww_tri;
  std::vector<float> lso_uni, lso_bi, lso_tri;
  std::string fsm;
  std::vector<std::map<std::string, float>> answer_tfidf;
  std::map<std::string, float> all_tfidf;
  std::vector<float> tfidf_norms;  // one sum per answer, then the sum over all answers
  freetxt_resources res;
  // The sentence-meaning model's source ("hub <org/name> [<revision>]" or "folder <path>"), empty
  // when the package names none.
  std::string meaning_source;

  // What reset_all empties between items.
  void clear_item() {
    answers.clear();
    answer_points.clear();
    keywords.clear();
    antikeywords.clear();
    halfkeywords.clear();
    title_words.clear();
    onebest_phonemes.clear();
    onebest_words.clear();
    onebest_sents.clear();
    cn_cells.clear();
    word_weights.clear();
    fsm.clear();
  }
  // The word-vector models, regression vectors and tf-idf tables, rebuilt by every warm-up.
  void clear_models() {
    rbm_uni.clear();
    rbm_bi.clear();
    rbm_tri.clear();
    for (auto* v : {&ww_uni, &ww_bi, &ww_tri, &lso_uni, &lso_bi, &lso_tri}) v->clear();
    answer_tfidf.clear();
    all_tfidf.clear();
    tfidf_norms.clear();
  }
};

}  // namespace eftr
