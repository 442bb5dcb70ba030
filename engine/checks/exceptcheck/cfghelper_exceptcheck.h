#pragma once
// The exception-checking module's configuration: the sub-module list, the abnormal-reading
// strategy list and the keys of every strategy, whichever strategies are listed (a configuration
// carries every section). load_cfg_vars reads them in a fixed order, then the shared keys of
// cfghelper_global; each key is looked up in the category unit, then the module unit, then the
// module's own unit. A strategy's keys are in the section "abnormal_reading\<strategy word>".
//
// Every key is required: the first missing one ends the call with 23 "无效配置" and one error line
// ("exceptcheck::cfghelper::reg_cfg_var1 cannot find cfg ..." for the two lists,
// "...reg_cfg_var2..." for a strategy key); the later keys are not read. Bools and floats are reset
// before they are read, texts keep their content until found. There are no defaults.
#include <string>

#include "engine/framework/cfghelper.h"

struct stra_nonsense_base_cfg {
  std::string svm_res, ppr_svm_res;
  float svm_threshold = 0.0f;
  bool is_check_read_title = false;
  float answer_hit_threshold = 0.0f, title_hit_threshold = 0.0f;
};

struct stra_nonsense_2_svm_cfg {
  std::string svm_res, svm_res_2, ppr_svm_res, ppr_svm_res_2;
  float svm_threshold = 0.0f, svm_threshold_2 = 0.0f;
  bool is_check_read_title = false;
  float answer_hit_threshold = 0.0f, title_hit_threshold = 0.0f;
};

struct stra_nonsense_vsm_svm_cfg {
  std::string svm_res, ppr_svm_res, vsm_svm_name;
  float svm_threshold = 0.0f, vsm_svm_threshold = 0.0f;
};

struct stra_decline_base_cfg {
  float min_snr = 0.0f, min_energy = 0.0f, min_speech_energy = 0.0f, min_cutrate = 0.0f;
};

struct stra_nonsense_antikeywords_cfg {
  float keywords_hit_threshold = 0.0f, antikeywords_hit_threshold = 0.0f;
};

struct stra_distance_cfg {
  float distance_thr = 0.0f;
  std::string rec_paper_name;
};

class cfghelper_exceptcheck : public cfghelper_global {
 public:
  cfghelper_exceptcheck() { module_name = "exceptcheck"; }

  // Own (global) unit, module unit, category unit (each may be null): 0 or 23.
  int load_cfg_vars(cfgunit* own, cfgunit* module, cfgunit* category) override;

  std::string sub_module;  // "sub_module" \ "value"
  std::string strategy;    // "abnormal_reading" \ "strategy"
  stra_nonsense_base_cfg nonsense_base;
  stra_nonsense_2_svm_cfg nonsense_2_svm;
  stra_nonsense_vsm_svm_cfg nonsense_vsm_svm;
  stra_decline_base_cfg decline_base;
  stra_nonsense_antikeywords_cfg nonsense_antikeywords;
  stra_distance_cfg distance;
};
