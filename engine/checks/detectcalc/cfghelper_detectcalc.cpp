/*
 * Loads the module's keys from a table of section, key and target member, then passes the same
 * units to the shared loader. The units are set before the table is read.
 */
#include "engine/checks/detectcalc/cfghelper_detectcalc.h"

int cfghelper_detectcalc::load_cfg_vars(cfgunit* own, cfgunit* module, cfgunit* category) {
  set_units(own, module, category);
  const char* const ST = "syll_error\\strategy";
  const char* const WE = "syll_error\\sed_word_en";
  const char* const SE = "syll_error\\sed_sent_en";
  const char* const CR = "conti_read\\strategy";
  detectcalc::syll_error_cfg& s = syll_error;
  detectcalc::conti_read_cfg& c = conti_read;
  // Each row points at the member that takes the value. "syll_threshold_res" occurs in two
  // sections and goes to two members, so the section decides which variant is filled.
  const key_row table[] = {
      {"sub_module", "value", &sub_module},
      {ST, "detectcalc_stg_name", &s.detectcalc_stg_name},
      {ST, "is_output_file", &s.is_output_file},
      {WE, "syll_threshold_res", &s.word_syll_threshold_res},
      {WE, "phone_threshold_res", &s.word_phone_threshold_res},
      {SE, "syll_threshold_res", &s.sent_syll_threshold_res},
      {SE, "error_list_rule_res", &s.sent_error_list_rule_res},
      {CR, "is_output_file", &c.is_output_file},
      {CR, "consonant_rate", &c.consonant_rate},
      {CR, "vowel_rate", &c.vowel_rate},
      {CR, "min_pitch_size", &c.min_pitch_size},
      {CR, "time_min_threshold", &c.time_min_threshold},
      {CR, "time_max_threshold", &c.time_max_threshold},
      {CR, "like_diff_threshold", &c.like_diff_threshold},
      {"sense_group_pause\\strategy", "improper_pause_rate", &improper_pause_rate},
      {"rising_tone", "svm_res_name", &rising_tone_svm_res_name},
  };
  // A nonzero code returns at once, so the shared keys are loaded only after the whole table was
  // read.
  if (const int rc = read_required(table, false, true)) return rc;
  return cfghelper_global::load_cfg_vars(own, module, category);
}
