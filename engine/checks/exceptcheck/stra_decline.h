#pragma once
// The decline strategies: audio-quality exceptions from the audio-quality result (the content of
// "NODE_AUDIO_INFO", a list of check items {id, err_info, val1, val2}).
//
// stra_decline_base ("stra_decline_base"):
// - init copies the thresholds of "abnormal_reading\stra_decline_base".
// - ready: the current item (none: -1), its "NODE_RESULT" (made when missing; neither: FAIL),
//   "NODE_AUDIO_INFO" and its content (none: -1).
// - final_run (always 0): nothing with no items. Otherwise an earlier pass's clipping or noise
//   exception is cleared (the evaluation's and the recognised paper root's), then per item:
//   id 4 clipping, cut = val2 / 100 truncated: 0x7012 when min_cutrate <= cut; id 5 speech
//   energy: 0x7001 when val1 < min_speech_energy; id 8 SNR, snr = val2 / 100.0: 0x7008 when
//   snr <= min_snr (else 0 for these three; a NaN raises nothing); other ids keep their err_info.
//   Each item's err_info is written back and merged (not forced). Then "wav_exception"
//   ("%f\t%f\t%f" of snr, cut, 0) when flow_msg\is_output_str is set, and the float
//   "snr_value" (0 for a NaN) on the result node.
// stra_decline_en_study ("stra_decline_en_study"): only the same ready; every other step does
// nothing.
#include "engine/data/heap/element_heap.h"
#include "engine/checks/exceptcheck/cfghelper_exceptcheck.h"
#include "engine/checks/exceptcheck/stra.h"

namespace exceptcheck {

class stra_decline_base : public stra_i {
 public:
  int init() override;
  int fini() override { return 0; }
  int reset() override { return 0; }
  int ready() override;
  void set_submod_data(submod_data* data) override { data_ = data; }
  int run(int pass) override;
  int first_run(int pass) override;
  int final_run(int pass) override;

  const stra_decline_base_cfg& thresholds() const { return cfg_; }

 protected:
  submod_data* data_ = nullptr;
  tonal_ns::tonal_list* tonal_result_ = nullptr;
  DOMElement* result_node_ = nullptr;
  stra_decline_base_cfg cfg_;
};

class stra_decline_en_study : public stra_decline_base {
 public:
  int init() override { return 0; }
  int fini() override { return 0; }
  int reset() override { return 0; }
  int run(int) override { return 0; }
  int first_run(int) override { return 0; }
  int final_run(int) override { return 0; }
};

}  // namespace exceptcheck
