#pragma once
// What the recurrent acoustic-scores sub-modules share ("online_seqnet_ac_ftr", "rnn_ac_ftr",
// "seqnet_gpu_ac_ftr"): the current item's filter-bank frames (reader "for_rnn"; NODE_WORKED_MFCC
// and NODE_WORKED_VAD_BOUND must be there too) fed one by one to a recurrent scorer while the
// audio still arrives, and the scores published for the decoder: NODE_DNN_STATESCORE (a feature
// buffer of D floats a kept frame, or with is_use_vec_buf the list of per-frame arrays indexed by
// output frame, null where a frame was dropped), NODE_DNN_CALCU_SIZE (output frames computed) and
// a third cell (NODE_SKIP_FLAG, 1 - ((W div 2) mod 2), or NODE_RNN_DELAY, the network's delay).
// D is the network's outputs, W its window, P = D raised to the next multiple of 8 strictly above
// it (the width of the arrays the sub-module makes).
//
// The frame loop holds one frame back until more arrives or the final run, and does not run
// past what the voice-activity detector settled (NODE_WORKED_VAD_BOUND: the last closed or open
// segment's end, with a margin of 30 frames against the frames not yet settled). The network's
// delay (strategy rnn_delay) pads the end of the input with copies of the last frame and drops as
// many first output frames. Kept frames are post-processed per output section (softmax lists):
// an optional weighted log-softmax, then the section's prior, lift, scale, silence and filler
// rules (the recurrent rules over the resource's prior).
//
// A sub-module names its keys, its scorer and what differs (the traits); its destructor calls
// clear (which reaches its scorer). A resource whose
// fea_dim is not the filter bank's frame width fails first_run with 23. save_rnn writes the score
// buffer as text to "<instance>_rnn_result.mfc" in the engine's log folder at the final run (not
// in the list form). One evaluation thread at a time.
#include <cstdint>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/data/vad_endpoint.h"
#include "engine/speech/scorers/dbn_param.h"
#include "engine/speech/submodules/dnn_buffers.h"
#include "engine/speech/submodules/sub_module_base.h"

namespace sres {
class dbn_res_i;
}

struct speechproc_softmax_set;

namespace speechproc {

class recurrent_ac_ftr : public sub_module_base {
 public:
  ~recurrent_ac_ftr() override;

  int init() override;
  int fini() override { return clear(); }
  int first_run(int) override;
  int run(int) override;
  int final_run(int) override;
  int clear() override;
  int output_to_tree() override;
  int update_worked_data() override;

  int get_pri_param();
  int load_res();

  // Tests read these.
  const std::vector<mlp_ns::dbn_param>& sections() const { return sections_; }
  const std::vector<float*>& frame_outputs() const { return frame_outputs_; }
  std::int32_t calc_size() const { return calc_size_ ? *calc_size_ : -1; }
  std::int32_t skip_flag() const { return skip_flag_ ? *skip_flag_ : -1; }
  int instance() const { return instance_; }
  virtual int frames_fed() const = 0;

  struct traits {
    const char* name;         // the class ("rnn_ac_ftr"): "speechproc::<name>::<step>" traces and lines
    const char* texts;        // the class its messages name (the GPU one keeps the online one's)
    const char* ftbk_node;    // the filter-bank node the frames come from
    int dump_values;          // values per line of the save_rnn dump
    bool delay_node;          // NODE_RNN_DELAY (the delay) in place of NODE_SKIP_FLAG
    bool scorer_arrays;       // the scorer hands out the frame arrays (in its own blocks)
    bool skip_mode;           // is_skip_frame drops frames
    bool recogniser_feedback; // the list form frees what the recogniser consumed
    bool free_stored;         // a frame copied into the score buffer has its array freed at once
    sres::dbn_res_i* (*find)(const char* package, const char* name);
  };
  struct keys {
    bool save_rnn = false;
    int rnn_delay = 0;
    bool do_softmax = false, is_use_vec_buf = false, is_skip_frame = false;
    const speechproc_softmax_set* softmax = nullptr;
  };

 protected:
  explicit recurrent_ac_ftr(const traits& t);

  // The sub-module's keys (read at init, before make_scorer).
  virtual keys read_keys() const = 0;
  // A new scorer (init): false when memory runs out.
  virtual bool make_scorer() = 0;
  virtual bool has_scorer() const = 0;
  // Stops, unloads and destroys the scorer (clear), and frees what it handed out.
  virtual void drop_scorer() = 0;
  virtual int scorer_load(sres::dbn_res_i* res) = 0;
  virtual int scorer_start() = 0;
  // One frame; out is the frame's new array (null when the scorer hands out the arrays).
  virtual int scorer_frame(const float* frame, float* out, int reset, bool last) = 0;

  std::vector<float*> frame_outputs_;
  int out_count_ = 0;

 private:
  int rnn_proc_mfcc(bool final);
  int save_rnn_result(int first, bool last);
  void post_process(float* frame);
  void release_frames(bool last);
  void free_entry(std::int64_t i);
  // One frame to the scorer: a new zeroed frame array appended to the list first unless the
  // scorer hands them out.
  int feed(const float* frame, int reset, bool last);
  std::string msg(const char* what) const;

  traits t_;
  feature_buffer<float>* worked_mfcc_buf_ = nullptr;
  data_buffer<float>::reader* worked_mfcc_buf_iter_ = nullptr;
  feature_buffer<float>* worked_ftbk_buf_ = nullptr;
  data_buffer<float>::reader* worked_ftbk_buf_iter_ = nullptr;
  data_buffer<float>::reader* frame_iter_ = nullptr;
  score_buffer* state_score_buf_ = nullptr;
  sres::dbn_res_i* rnn_res_ = nullptr;
  std::vector<mlp_ns::dbn_param> sections_;
  std::int32_t next_frame_ = 0;
  int rnn_delay_ = 0;
  vad_ns::vad_endpoint* vad_bounds_ = nullptr;
  std::uint32_t seg_index_ = 0;
  std::int32_t last_seg_end_ = 0;
  std::int32_t seg_start_ = 0;
  static constexpr std::int32_t k_margin = 30;
  bool do_softmax_ = false, is_use_vec_buf_ = false, is_last_ = false, is_skip_frame_ = false, save_rnn_ = false;
  const speechproc_softmax_set* softmax_ = nullptr;
  std::int32_t* calc_size_ = nullptr;
  std::int32_t* skip_flag_ = nullptr;  // or the delay cell
  std::int32_t* rec_calc_size_ = nullptr;
  std::uint32_t released_segments_ = 0;
  std::int32_t released_frames_ = 0;
  int outputs_ = 0, padded_ = 0, window_ = 0;
  heap_mgr* pools_ = nullptr;
  std::vector<std::int32_t*> cells_;
  int instance_ = 0;
};

}  // namespace speechproc
