#pragma once
// The error-detection module's configuration: the sub-module list and the keys of every
// sub-module, whichever are listed (a configuration carries every section), registered below in
// reading order and read by cfghelper_global::load_cfg_vars, then the shared keys; each key is
// looked up in the category unit, then the module unit, then the module's own unit. A
// sub-module's keys are in the section "<sub-module>\<part>".
//
// Every key is required: the first missing one ends the load with 23 "无效配置" and one error line
// ("detectcalc::cfghelper::reg_cfg_var1 cannot find cfg ..." for the sections "sub_module" and
// "rising_tone", "...reg_cfg_var2..." for a composed section); the later keys are not read. Texts
// are emptied before they are read; a float or bool whose value text is empty keeps its value.
#include <string>

#include "engine/framework/cfghelper.h"

namespace detectcalc {

struct syll_error_cfg {  // [syll_error\strategy], [syll_error\sed_word_en], [syll_error\sed_sent_en]
  std::string detectcalc_stg_name;
  bool is_output_file = false;
  std::string word_syll_threshold_res, word_phone_threshold_res;
  std::string sent_syll_threshold_res, sent_error_list_rule_res;

  void register_keys(cfg_keys k) {
    const cfg_keys st = k.in("strategy"), word = k.in("sed_word_en"), sent = k.in("sed_sent_en");
    st.add("detectcalc_stg_name", &detectcalc_stg_name,
           "the syllable-error strategy: sed_sent_en, sed_word_en or err_detectcalc_base (marks nothing)")
        .one_of({"sed_sent_en", "sed_word_en", "err_detectcalc_base"});
    st.add("is_output_file", &is_output_file,
           "sed_word_en also writes its marks and the marked paper to the log folder");
    word.add("syll_threshold_res", &word_syll_threshold_res, "the word variant's syllable cost thresholds (an entry)")
        .plain_name();
    word.add("phone_threshold_res", &word_phone_threshold_res, "the word variant's phone thresholds (an entry)")
        .plain_name();
    sent.add("syll_threshold_res", &sent_syll_threshold_res,
             "the sentence variant's syllable cost thresholds (an entry)")
        .plain_name();
    sent.add("error_list_rule_res", &sent_error_list_rule_res,
             "the sentence variant's excused confusions, \"<previous>+<phone>\" to phones (an entry)")
        .plain_name();
  }
};

struct conti_read_cfg {  // [conti_read\strategy]: the linking check
  bool is_output_file = false;
  float consonant_rate = 0.0f, vowel_rate = 0.0f, min_pitch_size = 0.0f;
  float time_min_threshold = 0.0f, time_max_threshold = 0.0f, like_diff_threshold = 0.0f;

  void register_keys(cfg_keys k) {
    k.add("is_output_file", &is_output_file, "the check also writes its marks to the log folder");
    k.add("consonant_rate", &consonant_rate, "a boundary consonant's length over its class mean that a link passes")
        .at_least(0);
    k.add("vowel_rate", &vowel_rate, "a boundary vowel's length over its class mean that a link passes").at_least(0);
    k.add("min_pitch_size", &min_pitch_size, "a link's pitch gap stays below it (frames); also the pause check's")
        .at_least(0);
    k.add("time_min_threshold", &time_min_threshold, "a link's joint length is above it (frames)").at_least(0);
    k.add("time_max_threshold", &time_max_threshold, "a link's joint length is at most it (frames)").at_least(0);
    k.add("like_diff_threshold", &like_diff_threshold,
          "a link passes when the boundary's likelihood difference is at most this (natural log)")
        .within(-1000, 1000);
  }
};

}  // namespace detectcalc

class cfghelper_detectcalc : public cfghelper_global {
 public:
  cfghelper_detectcalc() { module_name = "detectcalc"; }

  void register_keys(cfg_keys k) override {
    const cfg_keys keys = k.with_reset(cfg_reset::texts);
    keys.in("sub_module")
        .add("value", &sub_module, "the sub-module chain, names separated by \"|\", in running order")
        .plain_name()  // the factory refuses a name it does not make
        .lists_owners();
    syll_error.register_keys(keys.in("syll_error").owned_by("syll_error"));
    // The pause check reads the linking check's min_pitch_size too.
    conti_read.register_keys(keys.in("conti_read").in("strategy").owned_by("conti_read|sense_group_pause"));
    keys.in("sense_group_pause")
        .in("strategy")
        .owned_by("sense_group_pause")
        .add("improper_pause_rate", &improper_pause_rate,
             "a sense-group end joined in less than this times the mean join misses its pause")
        .at_least(0);
    keys.in("rising_tone")
        .owned_by("rising_tone")
        .add("svm_res_name", &rising_tone_svm_res_name, "the rising-tone check's SVM model (resource)")
        .not_empty();
  }

  std::string sub_module;
  detectcalc::syll_error_cfg syll_error;
  detectcalc::conti_read_cfg conti_read;
  float improper_pause_rate = 0.0f;
  std::string rising_tone_svm_res_name;
};
