#pragma once
// The audio-quality sub-module ("tonal_invoking"): runs the Tonal library's checks (no input,
// too quiet, clipped, too noisy) on the item's recording as it arrived (NODE_ORI_WAV, reader
// "fortonal": half-second frames of 16000 bytes) while the audio comes in, and at the final run
// publishes the library's check items as NODE_AUDIO_INFO, the sub-module's own list (valid until
// reset, fini or deletion). Each run sends every whole frame held; the final run sends the rest
// and the stream's one-byte last record, fetches the items and stops the stream. The library's
// full-buffer code 4 is tolerated only at the final run.
#include <memory>

#include "engine/data/data_buffer.h"
#include "engine/data/tonal_item.h"
#include "engine/speech/submodules/sub_module_base.h"

namespace tonal_ns {
class tonal;
class tonal_lib;
}  // namespace tonal_ns

namespace speechproc {

class tonal_invoking : public sub_module_base {
 public:
  // lib: the library binding (null: the process's).
  explicit tonal_invoking(tonal_ns::tonal_lib* lib = nullptr);
  ~tonal_invoking() override;

  // The wrapper and its library instance: 0; 1632 "获得模块实例失败" without a wrapper;
  // 0x80000000 "FAIL" when the instance cannot be made (48 lines from the wrapper without the
  // library).
  int init() override;
  int first_run(int) override;
  int run(int) override;
  int final_run(int) override;
  // Empties the list, stops and starts the stream again.
  int reset() override;
  // Destroys the library instance and the wrapper: 0, or FAIL (the wrapper kept).
  int clear() override;
  int fini() override;
  int output_to_tree() override;

  const tonal_ns::tonal_list& items() const { return items_; }
  tonal_ns::tonal* wrapper() const { return tonal_obj_.get(); }

 private:
  // Sends every whole frame held (final: then the partial frame and the last record).
  int append_frame(bool final);

  tonal_ns::tonal_lib* lib_;
  data_buffer<short>::reader* audio_ite_for_tonal_ = nullptr;
  std::unique_ptr<tonal_ns::tonal> tonal_obj_;
  tonal_ns::tonal_list items_;
};

}  // namespace speechproc
