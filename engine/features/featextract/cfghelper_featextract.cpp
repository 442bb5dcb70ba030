#include "engine/features/featextract/cfghelper_featextract.h"

namespace {

// One key in reading order: its node path, name and destination (a text or a bool).
struct key_def {
  const char* node;
  const char* key;
  std::string* text;
  bool* flag;
};

}  // namespace

int cfghelper_featextract::load_cfg_vars(cfgunit* own, cfgunit* category, cfgunit* common) {
  set_units(own, category, common);
  const char* const sm = "sub_module";
  const char* const res = "sub_module\\res";
  const char* const fe = "feature_extract";
  const key_def keys[] = {
      {sm, "value", &sub_module, nullptr},
      {res, "time_gauss", &time_gauss, nullptr},
      {res, "cost_phone_weight", &cost_phone_weight, nullptr},
      {res, "hmm_res_rej", &hmm_res_rej, nullptr},
      {res, "error_list_rej", &error_list_rej, nullptr},
      {res, "pca_res_name", &pca_res_name, nullptr},
      {res, "rbm_model_uni_type_name", &rbm_model_uni_type_name, nullptr},
      {res, "rbm_model_bi_type_name", &rbm_model_bi_type_name, nullptr},
      {res, "rbm_model_tri_type_name", &rbm_model_tri_type_name, nullptr},
      {res, "rbm_ww_uni_type_name", &rbm_ww_uni_type_name, nullptr},
      {res, "rbm_ww_bi_type_name", &rbm_ww_bi_type_name, nullptr},
      {res, "rbm_ww_tri_type_name", &rbm_ww_tri_type_name, nullptr},
      {res, "rbm_lso_uni_type_name", &rbm_lso_uni_type_name, nullptr},
      {res, "rbm_lso_bi_type_name", &rbm_lso_bi_type_name, nullptr},
      {res, "rbm_lso_tri_type_name", &rbm_lso_tri_type_name, nullptr},
      {res, "trvd_dict", &trvd_dict, nullptr},
      {res, "stopwords", &stopwords, nullptr},
      {res, "stopwords_rej", &stopwords_rej, nullptr},
      {res, "frewords", &frewords, nullptr},
      {res, "morph", &morph, nullptr},
      {res, "synonym", &synonym, nullptr},
      {res, "styma", &styma, nullptr},
      {res, "crf_pos", &crf_pos, nullptr},
      {res, "lm_special_name", &lm_special_name, nullptr},
      {res, "dict_special_name", &dict_special_name, nullptr},
      {res, "crf_sent_boundary", &crf_sent_boundary, nullptr},
      {fe, "eftr_factory", &eftr_factory, nullptr},
      {fe, "eftr_list", &eftr_list, nullptr},
      {fe, "score_eftr_list", &score_eftr_list, nullptr},
      {fe, "rej_eftr_list", &rej_eftr_list, nullptr},
      {fe, "spg_eftr_list", &spg_eftr_list, nullptr},
      {fe, "calc_sent_eftr", nullptr, &calc_sent_eftr},
      {fe, "calc_word_eftr", nullptr, &calc_word_eftr},
      {fe, "calc_syll_eftr", nullptr, &calc_syll_eftr},
      {fe, "output_ftr_by_sent", nullptr, &output_ftr_by_sent},
      {fe, "is_share_ftr", nullptr, &is_share_ftr},
      {fe, "shared_ftr_name", &shared_ftr_name, nullptr},
      {fe, "is_attach_ftr", nullptr, &is_attach_ftr},
      {fe, "svm_res_dft_name", &svm_res_dft_name, nullptr},
      {fe, "svm_ppr_type", &svm_ppr_type, nullptr},
      {fe, "eftr_factory_syll", &eftr_factory_syll, nullptr},
      {fe, "eftr_list_syll", &eftr_list_syll, nullptr},
      {fe, "eftr_factory_word", &eftr_factory_word, nullptr},
      {fe, "eftr_list_word", &eftr_list_word, nullptr},
      {fe, "eftr_factory_sent", &eftr_factory_sent, nullptr},
      {fe, "eftr_list_sent", &eftr_list_sent, nullptr},
  };
  static_assert(sizeof keys / sizeof keys[0] == 46);
  for (const key_def& k : keys) {
    bool found;
    if (k.text) {
      k.text->clear();
      found = read_in_units(k.node, k.key, k.text);
    } else {
      found = read_in_units(k.node, k.key, k.flag);
    }
    if (!found) return missing(k.node, k.key);
  }
  return cfghelper_global::load_cfg_vars(own, category, common);
}
