#pragma once
// The free-text calculator factory (kind row "eftr_freetxt_factory", 2). It makes the free-text
// calculators by name (a configured name may carry a numeric suffix: word_hit2 makes the
// calculator of word_hit under the full name), owns the word-filter factory (its filters are
// produced once, at the first produce) and, before each item, builds the free-text input record
// (freetxt_input.h) from the paper, the binary paper's word-vector entries and the recognition
// trees, computes the answers' tf-idf weights and marks the recognition root with
// "ATTR_CONTAIN_RBM_MODEL" when the paper carries word-vector models.
//
// Every warm-up starts the word-vector models, regression vectors and tf-idf tables afresh.
// Binary-paper directory entries are checked against "ATTR_BIN_PAPER_SIZE" before they are read.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/features/featextract/calculator.h"
#include "engine/features/freetxt/filters.h"
#include "engine/features/freetxt/freetxt_input.h"

namespace eftr {

// The filters every free-text factory produces, in this order: the plain filter first, which the
// calculators of delivery (speed, pauses, confidences) name, so that a unit naming it finds it.
inline constexpr const char* k_freetxt_filters =
    "| com_filter| null_filter| stop_words| stop_words_rej| fre_words| synonym| stemmer| stop_words-stemmer-synonym| "
    "stop_words-stemmer| stop_words-synonym| stemmer-synonym| stop_words_rej-stemmer-synonym";

using freetxt_maker = calculator_i* (*)(const char* name);

class eftr_freetxt_factory : public eftr_calc_factory {
 public:
  explicit eftr_freetxt_factory(const char* name = "eftr_freetxt_factory");
  ~eftr_freetxt_factory() override;

  calculator_i* create(const char* name) override;
  // Every name create knows, in the table's order.
  static std::vector<std::string> names();
  int produce(const char* names) override;
  void before_create(std::string* name) override;
  void after_create(std::string* name, calculator_i* product) override;
  int warm_data() override;
  void* input() override { return &input_; }
  void reset_all() override;

  freetxt_input& record() { return input_; }
  eftr_filter_factory* filter_factory() { return filters_.get(); }

  // Gives a calculator name of the table another maker (tests put a calculator of theirs under
  // a name this way): the maker it had, null for a name outside the table.
  static freetxt_maker replace_maker(const char* name, freetxt_maker make);
  // The name with its numeric suffix removed as create sees it.
  static std::string strip_suffix(const std::string& name);

  // The steps of warm_data, each on the record.
  int gen_std_word();
  int gen_keyword(const char* node_name, std::vector<word_list>* out);
  int gen_keypoints();
  int gen_title();
  int gen_rbm_ww_res(const std::string& model, const std::string& ww, const std::string& lso, rbm_ww_model* out,
                     std::vector<float>* ww_out, std::vector<float>* lso_out);
  int gen_onebest();
  int gen_cn_net();
  int gen_onebest_sents();
  int gen_onebest_phoneme();
  int gen_fsm_content();
  int gen_tfidf();

 private:
  freetxt_input input_;
  std::unique_ptr<eftr_filter_factory> filters_;
  std::string saved_name_;
};

// Calls fn(name, bytes, size) for every entry of a binary paper's directory, in order (the count
// at byte 204, 72-byte entries from byte 208; entries that leave the paper or have no terminated
// name are skipped with a log line).
void for_each_bin_paper_entry(const char* data, std::int32_t size,
                              const std::function<void(const std::string&, const char*, std::int32_t)>& fn);
// The last entry of that name: true with its bytes and size.
bool find_bin_paper_entry(const char* data, std::int32_t size, const std::string& name, const char** at,
                          std::int32_t* len);
// The binary paper of the data manager's current item (its NODE_PAPER's "ATTR_BIN_PAPER_DATA",
// "ATTR_BIN_PAPER_SIZE" and "ATTR_OLD_PAPER"): false when the item has none.
bool bin_paper_of(eva_data_mgr_i* dm, const char** data, std::int32_t* size, bool* old_paper);

// Reads a word-vector model entry (names, weight rows, biases): 0, 6 "无效参数" for no bytes or
// 40 "非法数据" for a length that leaves its block; what was read before a failure stays.
int read_rbm_ww_model(const char* buffer, std::int32_t length, rbm_ww_model* out);

// Reads the word-vector model, word-weight and lasso entries named so from a binary paper of size
// bytes (its directory: the count at byte 204, 72-byte entries from byte 208; entries that leave
// the paper or have no terminated name are skipped). On an old paper the entry
// "rbm_ww_u_rbm_res_1" is the model. 28693 without a model entry or without both vectors,
// 0x80000000 when what was read is empty, else 0.
int read_word_vector_entries(const char* data, std::int32_t size, bool old_paper, const std::string& model_name,
                             const std::string& ww_name, const std::string& lso_name, rbm_ww_model* model,
                             std::vector<float>* ww, std::vector<float>* lso);

eftr_calc_factory* make_freetxt_factory();

}  // namespace eftr
