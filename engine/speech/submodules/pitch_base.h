#pragma once
// The pitch sub-module ("pitch_base"): feeds the item's unprocessed audio (NODE_ORI_WAV, reader
// "forpitch": 160-sample blocks without overlap) to the pitch tracker while it arrives, and at the
// final run publishes one (pitch, delta, acceleration) frame per 10 ms in NODE_PITCH, a
// pitch_buffer of the tree's registry. The values come in one batch at the end of the item (the
// tracker's path search needs the whole recording); the buffer goes back to its pool at clear,
// readable until the pool hands it out again. With pitch_base\save_pitch the buffer is
// written as text, 39 values to a line, to "<instance>_ori_pitch.mfc" in the engine's log folder.
#include <cstdint>

#include "engine/data/data_buffer.h"
#include "engine/speech/frontend/pitcher.h"
#include "engine/speech/submodules/sub_module_base.h"

class heap_mgr;
class pitch_buffer;

namespace speechproc {

class pitch_base : public sub_module_base {
 public:
  pitch_base();
  ~pitch_base() override;

  // The front end started and bound to this sub-module: 0 (its own failure is not answered).
  int init() override;
  int first_run(int) override;
  int run(int) override { return frame_calc(); }
  int final_run(int) override;
  int clear() override;
  int fini() override;
  // A pitch buffer from its pool published as the current item's NODE_PITCH: 0; 513 "申请内存"
  // without a buffer; 0x80000000 "FAIL" when the node cannot be made.
  int output_to_tree() override;
  // Binds the current item's NODE_ORI_WAV in the worked-audio slot: 0 or -1.
  int update_worked_data() override;
  int frame_calc();

  pitch_buffer* buffer() const { return pitch_buf_; }
  mfcc_ns::pitch_front& front() { return front_; }
  std::int32_t blocks_fed() const { return blocks_; }

 private:
  static int on_frame(const float* frame, void* self);
  void give_back();

  mfcc_ns::pitch_front front_;
  pitch_buffer* pitch_buf_ = nullptr;
  heap_mgr* pools_ = nullptr;  // the registry pitch_buf_ came from
  data_buffer<short>::reader* audio_ite_for_pitch_ = nullptr;
  std::int32_t blocks_ = 0;
  int instance_ = 0;
};

}  // namespace speechproc
