#pragma once
// The feature-extraction module's configuration: the sub-module list, the resource names of the
// feature sub-module, the feature factories and calculator lists of each level, the level switches
// and what is shared with the user model. Every key is required. The module's 46 keys are
// registered below in reading order and read by cfghelper_global::load_cfg_vars, then the shared
// keys; each key is looked up in the category's common section, then the module's category
// section, then the module's own unit. A text is emptied before it is read; a bool keeps its
// value until it is read. The first missing key ends the load with 23 "无效配置" and one error
// line ("reg_cfg_var1" for a plain node, "reg_cfg_var2" for "sub_module\res"); the keys read
// before it keep their new values.
//
// The calculators read their own settings below "feature_extract\<calculator>", each from its own
// registration (calculator_base::register_keys, through read_float and the like): those sections
// belong to the calculators, not to this registration.
#include <string>

#include "engine/framework/cfghelper.h"

class cfghelper_featextract : public cfghelper_global {
 public:
  cfghelper_featextract() { module_name = "featextract"; }

  void register_keys(cfg_keys k) override {
    const cfg_keys keys = k.with_reset(cfg_reset::texts);
    keys.in("sub_module")
        .add("value", &sub_module, "the sub-module chain, names separated by \"|\", in run order")
        .plain_name();
    register_resources(keys.in("sub_module").in("res"));
    register_features(keys.in("feature_extract"));
  }
  // The reads of a calculator's registered keys below section path (calculator_base::read_keys:
  // "min", "max" and each calculator's own): true when found.
  bool read_float(const char* path, const char* key, float* value) { return read_in_units(path, key, value); }
  bool read_int(const char* path, const char* key, int* value) { return read_in_units(path, key, value); }
  bool read_bool(const char* path, const char* key, bool* value) { return read_in_units(path, key, value); }
  bool read_text(const char* path, const char* key, std::string* value) { return read_in_units(path, key, value); }

  std::string sub_module;
  // [sub_module\res]: names of resources in the package of res\package.
  std::string time_gauss, cost_phone_weight, hmm_res_rej, error_list_rej, pca_res_name;
  std::string rbm_model_uni_type_name, rbm_model_bi_type_name, rbm_model_tri_type_name;
  std::string rbm_ww_uni_type_name, rbm_ww_bi_type_name, rbm_ww_tri_type_name;
  std::string rbm_lso_uni_type_name, rbm_lso_bi_type_name, rbm_lso_tri_type_name;
  std::string trvd_dict, stopwords, stopwords_rej, frewords, morph, synonym, styma;
  std::string crf_pos, lm_special_name, dict_special_name, crf_sent_boundary;
  std::string meaning_model;
  // [feature_extract]
  std::string eftr_factory, eftr_list, score_eftr_list, rej_eftr_list, spg_eftr_list;
  bool calc_sent_eftr = false, calc_word_eftr = false, calc_syll_eftr = false;
  bool output_ftr_by_sent = false, is_share_ftr = false;
  std::string shared_ftr_name;
  bool is_attach_ftr = false;
  std::string svm_res_dft_name, svm_ppr_type;
  std::string eftr_factory_syll, eftr_list_syll, eftr_factory_word, eftr_list_word;
  std::string eftr_factory_sent, eftr_list_sent;

 private:
  // [sub_module\res] and [feature_extract] (cfghelper_featextract.cpp).
  void register_resources(const cfg_keys& r);
  void register_features(const cfg_keys& f);
};
