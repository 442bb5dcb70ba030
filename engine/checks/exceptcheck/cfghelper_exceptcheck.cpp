/*
 * Binds configuration keys to the fields of the exception check's settings through one table of
 * section, key and destination, then lets the base class load the shared keys. Adding a required
 * key means adding a row here as well as a field in the header.
 */
#include "engine/checks/exceptcheck/cfghelper_exceptcheck.h"

int cfghelper_exceptcheck::load_cfg_vars(cfgunit* own, cfgunit* module, cfgunit* category) {
  // read_required is given no units, so they have to be set before it is called.
  set_units(own, module, category);
  const char* const NB = "abnormal_reading\\stra_nonsense_base";
  const char* const N2 = "abnormal_reading\\stra_nonsense_2_svm";
  const char* const NV = "abnormal_reading\\stra_nonsense_vsm_svm";
  const char* const DB = "abnormal_reading\\stra_decline_base";
  const char* const AK = "abnormal_reading\\stra_nonsense_antikeywords";
  const char* const DI = "abnormal_reading\\stra_distance";
  stra_nonsense_base_cfg& b = nonsense_base;
  stra_nonsense_2_svm_cfg& t = nonsense_2_svm;
  stra_nonsense_vsm_svm_cfg& v = nonsense_vsm_svm;
  // Rows hold addresses of this object's members, so values land in place. Names such as
  // "svm_threshold" recur, and the section tells them apart. Rows are read from the top, so a
  // failed load can leave the earlier fields filled and the later ones untouched.
  const key_row table[] = {
      {"sub_module", "value", &sub_module},
      {"abnormal_reading", "strategy", &strategy},
      {NB, "svm_res", &b.svm_res},
      {NB, "ppr_svm_res", &b.ppr_svm_res},
      {NB, "svm_threshold", &b.svm_threshold},
      {NB, "is_check_read_title", &b.is_check_read_title},
      {NB, "answer_hit_threshold", &b.answer_hit_threshold},
      {NB, "title_hit_threshold", &b.title_hit_threshold},
      {N2, "svm_res", &t.svm_res},
      {N2, "svm_res_2", &t.svm_res_2},
      {N2, "ppr_svm_res", &t.ppr_svm_res},
      {N2, "ppr_svm_res_2", &t.ppr_svm_res_2},
      {N2, "svm_threshold", &t.svm_threshold},
      {N2, "svm_threshold_2", &t.svm_threshold_2},
      {N2, "is_check_read_title", &t.is_check_read_title},
      {N2, "answer_hit_threshold", &t.answer_hit_threshold},
      {N2, "title_hit_threshold", &t.title_hit_threshold},
      {NV, "svm_res", &v.svm_res},
      {NV, "ppr_svm_res", &v.ppr_svm_res},
      {NV, "vsm_svm_name", &v.vsm_svm_name},
      {NV, "svm_threshold", &v.svm_threshold},
      {NV, "vsm_svm_threshold", &v.vsm_svm_threshold},
      {DB, "min_snr", &decline_base.min_snr},
      {DB, "min_energy", &decline_base.min_energy},
      {DB, "min_speech_energy", &decline_base.min_speech_energy},
      {DB, "min_cutrate", &decline_base.min_cutrate},
      {AK, "keywords_hit_threshold", &nonsense_antikeywords.keywords_hit_threshold},
      {AK, "antikeywords_hit_threshold", &nonsense_antikeywords.antikeywords_hit_threshold},
      {DI, "distance_thr", &distance.distance_thr},
      {DI, "rec_paper_name", &distance.rec_paper_name},
  };
  // A failure here returns before the shared keys are loaded.
  if (const int rc = read_required(table, true, false)) return rc;
  return cfghelper_global::load_cfg_vars(own, module, category);
}
