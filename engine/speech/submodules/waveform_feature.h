#pragma once
// The waveform amplitude sub-module ("waveform_feature"): one amplitude value per 10 ms frame of
// the item's worked audio (400-sample frames every 160 samples), published as an int32 list in
// NODE_WAV_AMPLITUDE, a node marked "serialize" so that it travels with the serialised result.
// Each item gets a list of its own; every list lives until fini. No configuration keys.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/data/data_buffer.h"
#include "engine/speech/submodules/sub_module_base.h"

namespace speechproc {

class waveform_feature : public sub_module_base {
 public:
  waveform_feature() = default;
  ~waveform_feature() override;

  // A new empty list: 0, or 513 "申请内存".
  int init() override;
  int fini() override;
  // Binds the worked audio, opens its reader "formagnitude" (kind 1) and publishes the item's
  // list: 0; update_worked_data's code; 517 "空指针" without a reader; 0x80000000 "FAIL" when the
  // node cannot be made.
  int first_run(int) override;
  // The amplitude loop over every whole frame the reader holds.
  int run(int) override { return amplitude_loop(); }
  int final_run(int) override { return amplitude_loop(); }
  int output_to_tree() override;

  const std::vector<std::int32_t>* amplitudes() const { return list_; }

 private:
  int amplitude_loop();

  std::vector<std::int32_t>* list_ = nullptr;                 // the current item's list
  data_buffer<short>::reader* audio_ite_for_amplitude_ = nullptr;
  std::vector<std::unique_ptr<std::vector<std::int32_t>>> lists_;  // every list made
  bool published_ = false;  // the current list hangs on an item's node
};

}  // namespace speechproc
