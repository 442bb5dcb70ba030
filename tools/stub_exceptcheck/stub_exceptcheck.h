#pragma once
// The stand-in exception-checking module ("exceptcheck", libexceptcheck.so), placed after the
// feature extraction in the sentence chain until the real module exists. At the item's final run
// it makes two checks and merges what they find (by the exception object's rank) into
// "ATTR_EXCEPTION" of the item's NODE_RESULT and of the recognised paper's root (the node
// "flow_msg\rec_paper_name"), which the result reader takes as the item's score node:
// - silence: the speech energy of the item's recording (NODE_ORI_WAV): the power in dB of the
//   speech the energy voice-activity detector finds, or of the whole recording when it finds no
//   change of level (a steady signal); 0 for digital silence. Below
//   "stra_decline_base\min_speech_energy" it is 0x7001 "无语音,或音量太小" (28673); equality raises
//   nothing. Empty speech bounds of the model VAD (NODE_WORKED_VAD_BOUND) are silence too.
// - off-topic: the recognised paper root's rejection features ("rej_eftr") through the linear
//   model named by "stra_nonsense\offtopic_res" in the package of "res\package". Below 0 it is
//   0x7004 "乱说" (28676), and "is_rejected" (1) is written on the item; 0 or above writes 0.
//   Without the list or the model the check is skipped with a line.
// Settings: the module's unit "exceptcheck", which a category may override in its
// "module\exceptcheck" sections.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/control/module/module_base.h"
#include "engine/control/module/module_mngr_base.h"
#include "engine/framework/cfghelper.h"

class eva_data_mgr_i;

namespace stub_exc {

inline constexpr int k_silence_code = 0x7001;
inline constexpr int k_off_topic_code = 0x7004;

// The speech level of 16 kHz 16-bit mono samples in dB (plain power: 10 log10 of the mean squared
// deviation): of the speech the energy detector finds, else of all samples; never below 0.
double speech_level(const std::int16_t* samples, std::size_t count);

// The silence check over one evaluation tree: 1 when silence was reported, 0 when not, or -1
// without a current item.
int check_silence(eva_data_mgr_i* dm, const std::string& rec_paper_name, float min_speech_energy);

// The off-topic check: 1 when reported, 0 when the answer passed, -1 when it was skipped (no item,
// paper, rejection features or model). The model's value is stored in *value when given.
int check_off_topic(eva_data_mgr_i* dm, const std::string& rec_paper_name, const std::string& package,
                    const std::string& model, float* value = nullptr);

class cfghelper_exceptcheck : public cfghelper_global {
 public:
  cfghelper_exceptcheck() { module_name = "exceptcheck"; }
  // The shared keys, then "stra_decline_base\min_speech_energy" and "stra_nonsense\offtopic_res":
  // 0, or 23 "无效配置" with the reader's line for a missing key.
  int load_cfg_vars(cfgunit* global, cfgunit* module, cfgunit* common) override;

  float min_speech_energy = 0.0f;
  std::string offtopic_res;
};

class exceptcheck : public pexa::module_base {
 public:
  exceptcheck();
  ~exceptcheck() override;
  // The holder's unit "exceptcheck" (when a holder exists) as the global unit, then the settings:
  // a missing key fails the init.
  int init() override;
  int final_run(int amount) override;

 private:
  cfghelper_exceptcheck config_;
};

class exceptcheck_mngr final : public pexa::module_mngr_base<exceptcheck> {};

}  // namespace stub_exc
