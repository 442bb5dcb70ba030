#pragma once
// The stand-in exception-checking module ("exceptcheck", libexceptcheck.so), placed after the
// feature extraction in a chain until the real module exists. At the item's final run it reports
// whole-answer silence: when the model VAD's speech bounds (the item's NODE_WORKED_VAD_BOUND
// content) hold no segment, the speech exception 0x7001 "无语音,或音量太小" (28673) is merged
// (by the exception object's rank) into "ATTR_EXCEPTION" of the item's NODE_RESULT and of the
// recognised paper's root (the node "flow_msg\rec_paper_name"), which the result reader takes as
// the item's score node. Items without bounds are left alone. Off-topic detection waits for the
// rejection features. No shipped chain names the module yet: with the shipped speech settings
// the model VAD keeps the whole input as one segment when it finds no speech, so the bounds are
// never empty there.
#include <string>

#include "engine/control/module/module_base.h"
#include "engine/control/module/module_mngr_base.h"
#include "engine/framework/cfghelper.h"

class eva_data_mgr_i;

namespace stub_exc {

inline constexpr int k_silence_code = 0x7001;

// The check over one evaluation tree: 1 when silence was reported, 0 when not, or -1 without a
// current item.
int check_silence(eva_data_mgr_i* dm, const std::string& rec_paper_name);

class cfghelper_exceptcheck : public cfghelper_global {
 public:
  cfghelper_exceptcheck() { module_name = "exceptcheck"; }
  int load_cfg_vars(cfgunit* global, cfgunit* module, cfgunit* common) override;
};

class exceptcheck : public pexa::module_base {
 public:
  exceptcheck();
  ~exceptcheck() override;
  // The holder's unit "exceptcheck" (when a holder exists) as the global unit; never fails for
  // missing configuration.
  int init() override;
  int final_run(int amount) override;

 private:
  cfghelper_exceptcheck config_;
};

class exceptcheck_mngr final : public pexa::module_mngr_base<exceptcheck> {};

}  // namespace stub_exc
