#pragma once
// The online MFCC sub-module with the simple delayed mean ("mfcc_on_simp_cmn"): the MFCC base
// with the front-end settings of section mfcc_trk, fed by its own reader "formfcc_trk". Every
// frame goes raw to its buffer and to the normaliser; once delay_time (D) frames are there the
// mean ((50 m0 + the sum of the first D frames) / (D + 50), m0 the initial mean) is taken off
// them and, fixed from then on, off every later frame as it arrives. The normalised frames
// (statics, deltas, accelerations) are published in NODE_SIMP_MFCC; the final run flushes the
// frames still held (with D above the frames there: the same rule over the frames there).
//
// Debug files (save_mfcc) go to the engine's log folder as "<instance>_<name>". One evaluation
// thread at a time.
#include "engine/speech/submodules/mfcc_base.h"

namespace speechproc {

class mfcc_on_simp_cmn : public mfcc_base {
 public:
  mfcc_on_simp_cmn();
  ~mfcc_on_simp_cmn() override = default;

  // The base init, then delay_time.
  int init() override;
  // The base first run, then the reader "formfcc_trk" as the front end's input (517 without it)
  // and the frame callback.
  int first_run(int pass) override;
  // The base final run, then the normaliser's final flush and the dumps.
  int final_run(int pass) override;
  // The raw, normalised and filter-bank buffers from the pool; NODE_SIMP_MFCC with the
  // normalised one: 0, 513 "申请内存" or 0x80000000 "FAIL".
  int output_to_tree() override;
  // Section mfcc_trk instead of mfcc.
  int load_cfg() override;

  static int send_mfcc_frame_cb(mfcc_ns::frame_record* frame, void* pthis);

  int delay_time() const { return delay_time_; }
  int instance() const { return instance_; }

 private:
  int delay_time_ = 0;
  int instance_ = 0;
};

}  // namespace speechproc
