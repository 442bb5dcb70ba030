#pragma once
// The DNN acoustic-scores sub-module ("mlp_ac_ftr"): runs a feed-forward network (the DNN scorer
// over netcalc) over the current item's worked MFCC frames (NODE_WORKED_MFCC, reader "for_dbn")
// and publishes, by mlp_ac_ftr\strategy\proc_type:
//  0: bottleneck features, D floats a frame (NODE_BOTTLENECK);
//  1: acoustic state scores for the decoder, D floats a frame (NODE_DNN_STATESCORE, a feature
//     buffer, or with is_use_vec_buf the list of per-frame arrays indexed by output frame, null
//     where a frame was dropped), with NODE_DNN_CALCU_SIZE (output frames stored so far, zero
//     frames included; -1 until the frame loop first ran), NODE_SKIP_FLAG (the started network's
//     skip parity: 1 when the odd frames are the kept ones) and the bool NODE_DNN_IS_NEED_VAD_INFO
//     on the scores' node;
//  2: the network's last hidden layer, H 16-bit values a frame (NODE_DNN_HIDDENVALUE), with the
//     sections and the output layer's record (NODE_DBN_PARAM, a dbn_param_pack).
// D is the network's output width, each frame array P = D raised to the next multiple of 8 strictly
// above it. Scores are post-processed per output section (mlp_ac_ftr\softmax lists): an optional
// weighted log-softmax (else the floor of 2699-output sections), then the section's prior, lift,
// scale, silence and filler rules.
//
// With is_need_vad_info only frames inside the speech segments of NODE_WORKED_VAD_BOUND (aligned
// to the network's window and batch, neighbouring segments within W frames merged) are computed;
// every other frame gets the one shared zero frame; each segment is a run of the network of its
// own (its last frame flagged, the next segment restarting the network), so outputs stay aligned
// with their frames. With no_ret_use_all every frame is computed in one run. One frame is always
// held back until more arrives or the final run. Output frames leave for the published buffer in order, each once the
// network has finished it.
//
// Resources: sub_module\res\mlp_dnn of package res\package (a "dbn_res"; "<name>_sse2" serves
// processors without SSE3/SSSE3 when present, the plain one otherwise). save_mlp writes the
// bottleneck or score buffer as text to "<instance>_dbn_result.mfc" in the engine's log folder at
// the final run. One evaluation thread at a time.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/data/vad_endpoint.h"
#include "engine/speech/scorers/dbn_param.h"
#include "engine/speech/scorers/mlp.h"
#include "engine/speech/submodules/dnn_buffers.h"
#include "engine/speech/submodules/sub_module_base.h"

namespace sres {
class dbn_res_i;
class ivect_data_res_i;
}  // namespace sres

namespace speechproc {

class mlp_ac_ftr : public sub_module_base {
 public:
  mlp_ac_ftr();
  ~mlp_ac_ftr() override;

  // Resets the state, a new network object, the output-count and skip-flag cells, the strategy
  // keys, then get_pri_param: 0; 1632 without a network object; get_pri_param's code.
  int init() override;
  int fini() override { return clear(); }
  int first_run(int) override;
  int run(int) override;
  int final_run(int) override;
  // Releases the network, the frame arrays, the published buffers and the cells.
  int clear() override;
  int output_to_tree() override;
  int update_worked_data() override;

  // The section records of mlp_ac_ftr\softmax (read_dbn_params).
  int get_pri_param();
  // The resources (mlp_dnn, its "_sse2" form, the adaptation resource with is_ivect_adapt) and a
  // new zero frame: 0; 1294 "资源不存在" without the DNN resource.
  int load_res();
  // The adaptation bias of the item's unit-length i-vector (NODE_IVECTOR_FTR of the item, its
  // length ATTR_IVECTOR_DIMSIZE) over the adaptation resource sub_module\res\ivect_net_res
  // (compute_adapt_bias): 0 with the sums of computed rows and of kept rows; -1 with a line when
  // adaptation is off, the i-vector or the resource is missing, or the resource's blocks do not
  // fit. first_run adds it to the network's biases, or goes on unadapted with a warning.
  int calc_sc_adapt_bias(int* rows, int* used);
  const float* adapt_bias() const { return adapt_bias_; }

  // Tests and the decoder's side read these.
  const std::vector<mlp_ns::dbn_param>& sections() const { return sections_; }
  mlp_ns::mlp* network() const { return net_.get(); }
  std::int32_t calc_size() const { return calc_size_ ? *calc_size_ : -1; }
  std::int32_t skip_flag() const { return skip_flag_ ? *skip_flag_ : 0; }
  int padded_width() const { return padded_; }
  int instance() const { return instance_; }
  const std::vector<float*>& pending() const { return pending_; }
  const float* zero_frame() const { return zero_frame_; }

 private:
  struct segment {
    std::int32_t start = -1, end = -1;
  };
  int dbn_proc_mfcc(bool final);
  int dbn_proc_mfcc_lasthidden(bool final);
  // Takes the segment for frame n: false when the loop stops for now.
  bool take_segment(int n, bool final);
  // At the end of a segment from the closed list: the next index, merged when near.
  void advance_segment();
  std::int32_t align_start(std::int32_t start) const;
  std::int32_t align_end(std::int32_t end) const;
  // Moves finished frames out up to pending position end.
  void flush_scores(std::size_t end, bool final);
  void flush_hidden(std::size_t end);
  void post_process(float* frame);
  void append_frame(const float* frame);
  void release_arrays();
  int network_loop(bool final);

  std::unique_ptr<mlp_ns::mlp> net_;
  sres::dbn_res_i* dbn_res_ = nullptr;
  sres::dbn_res_i* dbn_res_sse2_ = nullptr;
  sres::ivect_data_res_i* sc_adapt_res_ = nullptr;
  feature_buffer<float>* worked_mfcc_buf_ = nullptr;
  data_buffer<float>::reader* worked_mfcc_buf_iter_ = nullptr;
  vad_ns::vad_endpoint* vad_bound_ = nullptr;
  float* ivct_ftr_buf_ = nullptr;
  std::int32_t ivct_dim_ = 0;
  float* adapt_bias_ = nullptr;  // 16-byte aligned, until clear
  std::vector<mlp_ns::dbn_param> sections_;
  // Strategy.
  bool do_ivect_adapt_ = false, is_skip_frame_ = false, do_softmax_ = false, is_ring_buf_ = false;
  bool is_use_vec_buf_ = false, is_need_vad_info_ = false, no_ret_use_all_ = false, save_mlp_ = false;
  int mlp_type_ = 0, sgdout_bitq_ = 5;
  // Widths: D, P, and the hidden width H with its padded H'.
  int outputs_ = 0, padded_ = 0, hidden_ = 0, hidden_padded_ = 0;
  int window_ = 0, batch_ = 1;
  float* zero_frame_ = nullptr;
  // Per output frame (pending position); the network's own arrays are listed in net_pos_ by the
  // order they were fed in.
  std::vector<float*> pending_;
  std::vector<std::int16_t*> pending_hidden_;
  std::vector<std::size_t> net_pos_;
  std::size_t moved_ = 0;
  int net_count_ = 0;
  bool run_ended_ = false;  // the network's run ended at a segment's last frame
  // Published.
  heap_mgr* pools_ = nullptr;
  score_buffer* out_buf_ = nullptr;  // bottleneck or state scores of the current item
  hidden_value_buffer* hidden_value_buf_ = nullptr;
  std::int32_t* calc_size_ = nullptr;
  std::int32_t* skip_flag_ = nullptr;
  // What every item got (given back at clear): an earlier item's nodes keep their own.
  std::vector<score_buffer*> out_bufs_;
  std::vector<hidden_value_buffer*> hidden_bufs_;
  std::vector<std::int32_t*> cells_;
  std::unique_ptr<MLPHid2OutParam> hid2out_param_;
  std::unique_ptr<mlp_ns::dbn_param_pack> dbn_param_pack_;
  // The frame loop.
  std::int32_t frame_n_ = 0;
  segment seg_;
  bool has_segment_ = false;  // a segment was taken (seg_ holds it)
  bool first_segment_ = true;
  bool seg_from_list_ = false;
  std::size_t seg_index_ = 0;
  int instance_ = 0;
};

}  // namespace speechproc
