#pragma once
// The Trellis decoder as the recognition sub-modules drive it: one wrapper owns one decoder record
// (`trvd_inst`), hands the decoder its models, feeds it frames (and, for the neural variant of row
// 4, per-frame state scores), and after the last frame fetches the one-best words, the lattice and
// a confusion network, which it also writes as text files, text and messages. Every procedure
// comes from the row of the decoder-library table (trvd_factory.h) chosen by the wrapper's type.
//
// Calling order: construct with the type; the resource setters; open (once). Per utterance:
// start; set_param(DEC_AC_SCALE, scale x 100) and set_param(DEC_LM_SCALE, weight); per frame (row
// 4: update_dbn_score first) process_frame, last = true on the final one; get_one_best /
// get_cn_net / get_lattice and the writers; stop. At the end close.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/decode/submods/decoder_wrappers.h"
#include "engine/decode/trellis_dec/cn_builder.h"
#include "engine/trellis/trvd_types.h"

namespace data_format {
class onebest_file;
class cn_file;
}  // namespace data_format
namespace sres {
class hmm_res_i;
class dbn_res_i;
class trvd_dict_res_i;
class trvd_lexnet_res_i;
class trvd_lm_res_i;
class trvd_lib;
}  // namespace sres

namespace decinvoke_family {

// The state-map resource of row 4: entry i is the score index of HMM state i (a float value), or
// none.
class trvd_state_map_i {
 public:
  virtual ~trvd_state_map_i() = default;
  // The entry of state `i`, or null.
  virtual const float* entry(int i) = 0;
};

// The two vectors get_lattice fills, for the operation-table form (slot 33).
struct trvd_lattice_out {
  std::vector<trvd_lat_node>* nodes;
  std::vector<trvd_lat_arc>* arcs;
};

class decinvoke_trellis_dec final : public decinvoke_decoder_base {
 public:
  static constexpr int k_result_capacity = 200;   // one-best records fetched per utterance
  static constexpr int k_max_frames = 3000;       // frames one utterance holds
  static constexpr int k_frame_values = 40;
  static constexpr int k_map_states = 3862;       // row 4 with a state-map resource
  static constexpr int k_map_scores = 6559;

  explicit decinvoke_trellis_dec(int type);
  ~decinvoke_trellis_dec() override;
  decinvoke_trellis_dec(const decinvoke_trellis_dec&) = delete;
  decinvoke_trellis_dec& operator=(const decinvoke_trellis_dec&) = delete;

  // ---- typed operations ----
  int set_param(int type, int value);
  int get_one_best(std::vector<trvd_word_result>& out);
  int get_cn_net(std::vector<trvd_cn_bin>& out);
  int open() override;
  int close() override;
  int start() override;
  int stop() override;
  int reset() override;
  // Scores of the next frame (row 4): x 256, rounded half away from zero. Always 0.
  int update_dbn_score(const float* scores);
  int process_frame(const std::int16_t* frame, bool last);
  // The first 40 values; fewer: 6 "无效参数".
  int process_frame(const std::vector<std::int16_t>& frame, bool last);
  int set_hmm_res(sres::hmm_res_i* hmm);
  int set_dict_res(sres::trvd_dict_res_i* dict, sres::trvd_lexnet_res_i* lexnet);
  int set_lm_res(sres::trvd_lm_res_i* forward, sres::trvd_lm_res_i* backward);
  int set_dnn_res(sres::dbn_res_i* dnn);
  int set_state_map_res(trvd_state_map_i* map);
  int set_use_state_map(int flag);
  int get_lattice(std::vector<trvd_lat_node>& nodes, std::vector<trvd_lat_arc>& arcs);

  // Writers: text files, text appended to a string, messages.
  int write_one_best(const std::vector<trvd_word_result>& words, const char* path);
  int write_lattice(const std::vector<trvd_lat_node>& nodes, const std::vector<trvd_lat_arc>& arcs, const char* path);
  int write_cn(const std::vector<trvd_cn_bin>& bins, const char* path);
  int one_best_to_text(const std::vector<trvd_word_result>& words, std::string& out, char* scratch);
  int cn_to_text(const std::vector<trvd_cn_bin>& bins, std::string& out, char* scratch);
  int one_best_to_proto(const std::vector<trvd_word_result>& words, data_format::onebest_file* file);
  int cn_to_proto(const std::vector<trvd_cn_bin>& bins, data_format::cn_file* file);

  // ---- the operation table (slots of decinvoke_decoder_base) ----
  int set_param(int type, void* value) override;                                  // 3: value -> int
  int get_one_best(void* out) override;                                           // 7: vector<trvd_word_result>*
  int get_cn_net(void* out) override;                                             // 9: vector<trvd_cn_bin>*
  int set_dbn_score(void* scores) override;                                       // 21: const float*
  int process_frame(void* frame, bool last) override;                             // 23: const int16_t[40]
  int process_frame_2(void* frame, bool last) override;                           // 24: const vector<int16_t>*
  int trellis_set_25(void* hmm, void*) override;                                  // 25
  int trellis_set_26(void* dict, void* lexnet) override;                          // 26
  int trellis_set_27(void* forward, void* backward) override;                     // 27
  int trellis_set_28(void* dnn, void*) override;                                  // 28
  int trellis_set_29(void* map, void*) override;                                  // 29
  int trellis_set_30(void* flag, void*) override;                                 // 30: flag as an integer
  int get_lattice(void* out) override;                                            // 33: trvd_lattice_out*
  int trellis_out_34(void* words, void* path, void*) override;                    // 34
  int trellis_out_35(void* nodes, void* arcs, void* path) override;               // 35
  int trellis_out_36(void* bins, void* path, void*) override;                     // 36
  int trellis_out_37(void* words, void* out, void* scratch) override;             // 37
  int trellis_out_38(void* bins, void* out, void* scratch) override;              // 38
  int trellis_out_39(void* words, void* file, void*) override;                    // 39
  int trellis_out_40(void* bins, void* file, void*) override;                     // 40

  // Read access for callers and tests.
  int type() const { return type_; }
  bool opened() const { return opened_; }
  int frame_count() const { return frame_count_; }
  trvd_inst* record() { return record_; }
  const std::vector<trvd_lat_node>& lattice_nodes() const { return lat_nodes_; }
  const std::vector<trvd_lat_arc>& lattice_arcs() const { return lat_arcs_; }

 private:
  // The wrapper's row of the decoder-library table (null for a type outside 0-4).
  const sres::trvd_lib* lib() const;
  const char* file_name() const;
  bool row_loaded() const;
  int prepare_frame(const std::int16_t* frame);
  int run_frame(const std::int16_t* frame, bool last);
  int open_state_map();
  void free_buffers();

  int type_;
  trvd_inst* record_ = nullptr;
  bool opened_ = false;
  bool initialised_ = false;  // TrellisInitialize succeeded and no close since
  int frame_count_ = 0;
  sres::hmm_res_i* hmm_ = nullptr;
  sres::trvd_dict_res_i* dict_ = nullptr;
  sres::trvd_lexnet_res_i* lexnet_ = nullptr;
  sres::trvd_lm_res_i* forward_lm_ = nullptr;
  sres::trvd_lm_res_i* backward_lm_ = nullptr;
  sres::dbn_res_i* dnn_ = nullptr;
  trvd_state_map_i* state_map_res_ = nullptr;
  bool use_state_map_ = false;
  std::int16_t frame_buf_[k_frame_values] = {};
  std::int32_t* scores_ = nullptr;
  std::int32_t score_count_ = 0;
  std::int16_t* state_map_ = nullptr;
  std::int32_t state_map_len_ = 0;
  bool scores_updated_ = false;
  std::vector<trvd_lat_node> lat_nodes_;
  std::vector<trvd_lat_arc> lat_arcs_;
  std::unique_ptr<trvd_cn_builder> cn_;
};

}  // namespace decinvoke_family
