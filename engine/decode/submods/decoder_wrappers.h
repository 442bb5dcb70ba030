#pragma once
// The decoder wrappers: one operation table through which every decoding sub-module drives its
// decoder. The base answers every operation a wrapper does not provide (FAIL or OK, arguments
// untouched); `decinvoke_dec1_dec` runs the built-in Viterbi search over a network of the network
// manager; `decinvoke_wfst_dec` is a placeholder that provides nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/decode/search/build_error_list_net.h"
#include "engine/decode/search/search_score.h"
#include "engine/decode/search/viterbi_decode.h"

class network_mngr;
class paper_info_mgr_i;
namespace sres {
class hmm_res_i;
}

namespace decinvoke_family {

// One frame handed to process_feature.
struct frame_record {
  const float* features;
  const void* second;
  std::int32_t third;
};

class decinvoke_decoder_base {
 public:
  virtual ~decinvoke_decoder_base() = default;                                                // 0
  virtual int set_res(int type, void* resource);                                              // 1
  virtual int op_2();                                                                         // 2
  virtual int set_param(int type, void* value);                                               // 3
  virtual int set_value(int code, const void* value);                                         // 4
  virtual int set_callback(int type, viterbi_decode::callback fn, void* context);             // 5
  virtual int end_search(std::vector<TPathLabel>* out);                                       // 6
  virtual int get_one_best(void* out);                                                        // 7
  virtual int op_8();                                                                         // 8
  virtual int get_cn_net(void* out);                                                          // 9
  virtual int op_10();                                                                        // 10
  virtual int search_range(int first, int end, std::vector<TPathLabel>* out, int dim);        // 11
  virtual int restrict_rec(const TPathLabel* record, std::vector<TPathLabel>* out, int dim);  // 12
  virtual int get_rec_labal(paper_info_mgr_i* labels, std::vector<std::vector<TPathLabel>>* out, int offset,
                            const char* prev, const char* next);                              // 13
  virtual int open();                                                                         // 14
  virtual int close();                                                                        // 15
  virtual int start();                                                                        // 16
  virtual int process_feature(const frame_record* frame);                                     // 17
  virtual int stop();                                                                         // 18
  virtual int offline_search(std::vector<TPathLabel>* out, int first, int end);               // 19
  virtual int reset();                                                                        // 20
  virtual int set_dbn_score(void* block);                                                     // 21
  virtual int op_22(void* a, void* b, void* c);                                               // 22
  virtual int process_frame(void* frame, bool last);                                          // 23
  virtual int process_frame_2(void* frame, bool last);                                        // 24
  virtual int trellis_set_25(void* a, void* b);                                               // 25
  virtual int trellis_set_26(void* a, void* b);                                               // 26
  virtual int trellis_set_27(void* a, void* b);                                               // 27
  virtual int trellis_set_28(void* a, void* b);                                               // 28
  virtual int trellis_set_29(void* a, void* b);                                               // 29
  virtual int trellis_set_30(void* a, void* b);                                               // 30
  virtual int trellis_set_31(void* a, void* b);                                               // 31
  virtual int op_32();                                                                        // 32
  virtual int get_lattice(void* out);                                                         // 33
  virtual int trellis_out_34(void* a, void* b, void* c);                                      // 34
  virtual int trellis_out_35(void* a, void* b, void* c);                                      // 35
  virtual int trellis_out_36(void* a, void* b, void* c);                                      // 36
  virtual int trellis_out_37(void* a, void* b, void* c);                                      // 37
  virtual int trellis_out_38(void* a, void* b, void* c);                                      // 38
  virtual int trellis_out_39(void* a, void* b, void* c);                                      // 39
  virtual int trellis_out_40(void* a, void* b, void* c);                                      // 40
  virtual float calc_label_score(void* a, void* b, int first, int end, int offset);           // 41
};

// The placeholder of a weighted finite-state decoder: the base's answers, and five more
// operations that return 0.
class decinvoke_wfst_dec final : public decinvoke_decoder_base {
 public:
  virtual int wfst_42() { return 0; }  // 42
  virtual int wfst_43() { return 0; }  // 43
  virtual int wfst_44() { return 0; }  // 44
  virtual int wfst_45() { return 0; }  // 45
  virtual int wfst_46() { return 0; }  // 46
};

// The built-in wrapper around the module's Viterbi search.
class decinvoke_dec1_dec final : public decinvoke_decoder_base {
 public:
  explicit decinvoke_dec1_dec(const search_options& options = {});
  ~decinvoke_dec1_dec() override;

  int set_res(int type, void* resource) override;
  int op_2() override { return 0; }
  int set_value(int code, const void* value) override;
  int set_callback(int type, viterbi_decode::callback fn, void* context) override;
  int end_search(std::vector<TPathLabel>* out) override;
  int op_8() override;
  int op_10() override;
  int open() override;
  int close() override;
  int start() override;
  int process_feature(const frame_record* frame) override;
  int stop() override;
  int offline_search(std::vector<TPathLabel>* out, int first, int end) override;
  // The frames [first, end) of the frame reader (end -1: all) searched again on the manager's
  // network with a temporary search of the given feature dimension (0: the wrapper's).
  int search_range(int first, int end, std::vector<TPathLabel>* out, int dim) override;
  // The score of the label `name` ("l-c+r" or a phone) over frames [first, end) of the frame
  // reader, from the HMM set `set` (null: the wrapper's); log zero when it cannot be scored.
  float calc_label_score(void* name, void* set, int first, int end, int offset) override;
  // Every HMM branch of the manager's network scored over the record's frames [first, end) of the
  // frame reader: one record per branch that can be scored, in network order.
  int restrict_rec(const TPathLabel* record, std::vector<TPathLabel>* out, int dim) override;
  // The labels' error-list network (context names "sil" when null; a name longer than 15 bytes:
  // 6 with a log line, nothing copied), built on a local manager and scored from frame `offset`
  // on a buffering search; the lists of end_search_ex.
  int get_rec_labal(paper_info_mgr_i* labels, std::vector<std::vector<TPathLabel>>* out, int offset,
                    const char* prev, const char* next) override;

  // Read access for callers and tests.
  viterbi_decode& search() { return search_; }
  float scale() const { return scale_; }
  std::int32_t mode() const { return mode_; }
  std::int32_t dimension() const { return dim_; }
  std::int32_t value_25() const { return value25_; }
  std::int32_t beam() const { return beam_; }
  bool stopped() const { return stopped_; }
  bool give_path() const { return give_path_; }
  sres::hmm_res_i* hmm() const { return hmm_; }
  const CBuildErrorListNet::TErrorParam& error_param() const { return error_param_; }
  const score_cache& cache() const { return cache_; }

 private:
  // Applies the wrapper's settings to a search (the kept one or a temporary one).
  void configure(viterbi_decode* s, bool offline) const;
  // Feeds frames [first, end) of the frame reader (end -1: all held) to a search, the reader's
  // position kept; the first failing frame's code.
  int feed_frames(viterbi_decode* s, int first, int end, int values) const;

  viterbi_decode search_;
  std::vector<std::int32_t> scratch_;
  sres::hmm_res_i* hmm_ = nullptr;
  void* dict_ = nullptr;
  void* dnn_ = nullptr;
  CBuildErrorListNet::TErrorParam error_param_{};
  ring_reader<float>* feature_iter_ = nullptr;
  data_buffer<float>* dbn_source_ = nullptr;
  ring_reader<float>* dbn_iter_ = nullptr;
  const std::vector<const float*>* dbn_vector_ = nullptr;
  std::int32_t skip_phase_ = 0;
  std::int32_t row_shift_ = 0;
  std::int32_t cm_int_ = 0;
  bool garbage_rollback_ = false;
  float scale_ = 1.0f;
  std::int32_t dbn_skip_ = 0;
  std::int32_t bucket_prune_ = 0;
  std::int32_t beam_ = 0;
  network_mngr* manager_ = nullptr;
  bool give_path_ = false;
  bool realtime_check_ = false;
  bool realtime_decision_ = false;
  bool by_sentence_ = false;
  bool stopped_ = false;
  bool cut_exp_phone_ = false;
  std::int32_t mode_ = -1;
  std::int32_t dim_ = 13;
  std::int32_t value25_ = 1;
  bool update_dbn_iter_ = false;
  score_cache cache_;
  bool cache_ready_ = false;
  hid_output* hid_weights_ = nullptr;
  data_buffer<float>* hid_source_ = nullptr;
  ring_reader<float>* hid_iter_ = nullptr;
  std::map<int, std::map<int, float>>* hid_aux_ = nullptr;
  // Search codes given through set_value that the wrapper does not keep itself.
  std::vector<std::pair<int, std::int32_t>> passed_;
  search_options options_;  // every search's options (the category's [sub_module\search])
};

// The wrapper for a sub-module's HMM set: model form 4 -> the placeholder and no manager; any
// other -> the built-in wrapper plus the manager named by `net_manager` ("com_manager" the common
// one, "eot_manager" the expected-text one); anything else 52 with the wrapper kept.
// The built-in wrapper's searches run with `options`.
int create_decoder(sres::hmm_res_i* hmm, const char* net_manager, const search_options& options,
                   std::unique_ptr<decinvoke_decoder_base>* decoder, std::unique_ptr<network_mngr>* manager);

}  // namespace decinvoke_family
