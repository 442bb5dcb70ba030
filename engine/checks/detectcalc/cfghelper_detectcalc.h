#pragma once
// The error-detection module's configuration: the sub-module list and the keys of every
// sub-module, whichever are listed (a configuration carries every section). load_cfg_vars reads
// them in a fixed order, then the shared keys of cfghelper_global; each key is looked up in the
// category unit, then the module unit, then the module's own unit. A sub-module's keys are in the
// section "<sub-module>\<part>".
//
// Every key is required: the first missing one ends the call with 23 "无效配置" and one error line
// ("detectcalc::cfghelper::reg_cfg_var1 cannot find cfg ..." for the sections "sub_module" and
// "rising_tone", "...reg_cfg_var2..." for a composed section); the later keys are not read. Texts
// are emptied before they are read; a float or bool whose value text is empty keeps its value.
#include <string>

#include "engine/framework/cfghelper.h"

namespace detectcalc {

struct syll_error_cfg {
  std::string detectcalc_stg_name;  // syll_error\strategy
  bool is_output_file = false;
  std::string word_syll_threshold_res, word_phone_threshold_res;  // syll_error\sed_word_en
  std::string sent_syll_threshold_res, sent_error_list_rule_res;  // syll_error\sed_sent_en
};

struct conti_read_cfg {  // conti_read\strategy
  bool is_output_file = false;
  float consonant_rate = 0.0f, vowel_rate = 0.0f, min_pitch_size = 0.0f;
  float time_min_threshold = 0.0f, time_max_threshold = 0.0f, like_diff_threshold = 0.0f;
};

}  // namespace detectcalc

class cfghelper_detectcalc : public cfghelper_global {
 public:
  cfghelper_detectcalc() { module_name = "detectcalc"; }

  // Own (global) unit, module unit, category unit (each may be null): 0 or 23.
  int load_cfg_vars(cfgunit* own, cfgunit* module, cfgunit* category) override;

  std::string sub_module;  // "sub_module" \ "value", names separated by "|"
  detectcalc::syll_error_cfg syll_error;
  detectcalc::conti_read_cfg conti_read;
  float improper_pause_rate = 0.0f;  // sense_group_pause\strategy
  std::string rising_tone_svm_res_name;  // rising_tone \ svm_res_name
};
