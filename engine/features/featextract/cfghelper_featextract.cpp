/*
 * Declares the configuration keys of the feature extraction, tying each key to a field of the
 * helper together with a description and a rule for its value. One method names the resources, the
 * other the factories, calculator lists and switches of the item, sentence, word and syllable
 * levels. Neither reads a configuration or opens a resource; they only describe what may be set.
 * The registry takes the fields by address, so the helper must stay in place for as long as the
 * registry is used.
 */
#include "engine/features/featextract/cfghelper_featextract.h"

#include "engine/features/featextract/generator.h"

// Every resource is an entry of the package (a plain name, empty when the features that need it
// are off); a paper element is named the same way; the calculator and feature lists are names
// separated by "|", none of which may make a path; a factory is one of the generator's kinds.
void cfghelper_featextract::register_resources(const cfg_keys& r) {
  // The quoted text is the key as a configuration spells it, so changing it breaks existing
  // configurations, whereas the field can be renamed freely.
  r.add("time_gauss", &time_gauss, "the phone-duration model (cost weights)").plain_name();
  r.add("cost_phone_weight", &cost_phone_weight, "the phones' cost weights").plain_name();
  // For this key and the next an empty value is a meaningful setting: it turns the features that
  // need the resource off.
  r.add("hmm_res_rej", &hmm_res_rej, "the rejection acoustic model (empty: its features off)").plain_name();
  r.add("error_list_rej", &error_list_rej, "the rejection error list (empty: its features off)").plain_name();
  // Unlike its neighbours this names an element of the paper, not an entry of the package,
  // although the key speaks of a resource.
  r.add("pca_res_name", &pca_res_name, "the paper element \"node\" whose text is the PCA mapping").plain_name();
  // One description serves nine keys: a model, a word-vector and an lso entry for each of the uni,
  // bi and tri levels. An edit to it shows on all nine.
  const char* rbm = "the free-text factory's RBM transform: model, word-vector or lso entry of a level";
  r.add("rbm_model_uni_type_name", &rbm_model_uni_type_name, rbm).plain_name();
  r.add("rbm_model_bi_type_name", &rbm_model_bi_type_name, rbm).plain_name();
  r.add("rbm_model_tri_type_name", &rbm_model_tri_type_name, rbm).plain_name();
  r.add("rbm_ww_uni_type_name", &rbm_ww_uni_type_name, rbm).plain_name();
  r.add("rbm_ww_bi_type_name", &rbm_ww_bi_type_name, rbm).plain_name();
  r.add("rbm_ww_tri_type_name", &rbm_ww_tri_type_name, rbm).plain_name();
  r.add("rbm_lso_uni_type_name", &rbm_lso_uni_type_name, rbm).plain_name();
  r.add("rbm_lso_bi_type_name", &rbm_lso_bi_type_name, rbm).plain_name();
  r.add("rbm_lso_tri_type_name", &rbm_lso_tri_type_name, rbm).plain_name();
  r.add("trvd_dict", &trvd_dict, "the decoder's dictionary").plain_name();
  r.add("stopwords", &stopwords, "the stop words of the free-text features").plain_name();
  r.add("stopwords_rej", &stopwords_rej, "the stop words of the rejection features (optional resource)").plain_name();
  r.add("frewords", &frewords, "the frequent words (optional resource)").plain_name();
  r.add("morph", &morph, "the word forms to their base forms").plain_name();
  r.add("synonym", &synonym, "the synonym sets").plain_name();
  r.add("styma", &styma, "the word stems").plain_name();
  r.add("crf_pos", &crf_pos, "the part-of-speech tagger (optional: \"nlp_sent_ros\" gives 0 without it)").plain_name();
  // Belongs with dict_special_name below, which names this model's dictionary; change the two
  // together.
  r.add("lm_special_name", &lm_special_name, "the special trigram model (optional: \"tri_gram_sacle\" gives 0)")
      .plain_name();
  r.add("dict_special_name", &dict_special_name, "the dictionary of the special trigram model").plain_name();
  r.add("crf_sent_boundary", &crf_sent_boundary, "the sentence-boundary tagger (optional resource)").plain_name();
  // The one key here registered with a default, the empty text. Where the other descriptions say
  // optional they speak of the resource, while the key itself is registered like the rest.
  r.add_optional("meaning_model", &meaning_model, "",
                 "the sentence-meaning model of the meaning features (optional resource; none: they report nothing)")
      .plain_name();
}

void cfghelper_featextract::register_features(const cfg_keys& f) {
  // The accepted names come from the generator, so a kind added there becomes valid for all four
  // factory keys without a change here.
  const std::vector<std::string> factories = eftr::generator::kind_names();
  f.add("eftr_factory", &eftr_factory, "the feature factory of the item level").each_one_of(factories);
  // "|" is also the separator eftr_calc_factory::produce splits on, so "a|b" names two
  // calculators. The score, rejection and spg lists that follow pick from this one by the same
  // names.
  f.add("eftr_list", &eftr_list, "the item's calculators, names separated by \"|\"").each_plain_name();
  f.add("score_eftr_list", &score_eftr_list, "the features of eftr_list the scores read").each_plain_name();
  f.add("rej_eftr_list", &rej_eftr_list, "the features of eftr_list the rejection reads").each_plain_name();
  f.add("spg_eftr_list", &spg_eftr_list, "further features of eftr_list added to the score list").each_plain_name();
  // These three switches go with the sentence, word and syllable factory and list pairs at the end
  // of this method; the item level has no switch here.
  f.add("calc_sent_eftr", &calc_sent_eftr, "compute the sentence features");
  f.add("calc_word_eftr", &calc_word_eftr, "compute the word features");
  f.add("calc_syll_eftr", &calc_syll_eftr, "compute the syllable features");
  f.add("output_ftr_by_sent", &output_ftr_by_sent, "the sentence pass also writes each sentence's features");
  // Sharing has two sides: this switch and shared_ftr_name put features into the user model, and
  // is_attach_ftr takes the shared ones from it into the score list.
  f.add("is_share_ftr", &is_share_ftr, "share the features of shared_ftr_name in the user model");
  f.add("shared_ftr_name", &shared_ftr_name, "the features shared, names separated by \"|\"").each_plain_name();
  f.add("is_attach_ftr", &is_attach_ftr, "append the user model's shared features to the score list");
  // Names a resource, whereas svm_ppr_type after it names a paper element holding the paper's own
  // model; the first serves as the pattern for the second.
  f.add("svm_res_dft_name", &svm_res_dft_name, "the SVM model a paper's own model is made after (resource)")
      .plain_name();
  f.add("svm_ppr_type", &svm_ppr_type, "the paper element \"node\" whose text is the paper's own SVM model")
      .plain_name();
  // Each level below the item has its own factory and list, so the same calculator name may be
  // made by a different factory at each level.
  f.add("eftr_factory_syll", &eftr_factory_syll, "the feature factory of the syllable level").each_one_of(factories);
  f.add("eftr_list_syll", &eftr_list_syll, "the syllables' calculators, names separated by \"|\"").each_plain_name();
  f.add("eftr_factory_word", &eftr_factory_word, "the feature factory of the word level").each_one_of(factories);
  f.add("eftr_list_word", &eftr_list_word, "the words' calculators, names separated by \"|\"").each_plain_name();
  f.add("eftr_factory_sent", &eftr_factory_sent, "the feature factory of the sentence level").each_one_of(factories);
  f.add("eftr_list_sent", &eftr_list_sent, "the sentences' calculators, names separated by \"|\"").each_plain_name();
}
