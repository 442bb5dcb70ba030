#pragma once
// The exception-checking module's configuration: the sub-module list, the abnormal-reading
// strategy list and the keys of every strategy, whichever strategies are listed (a configuration
// carries every section), registered below in reading order and read by
// cfghelper_global::load_cfg_vars, then the shared keys; each key is looked up in the category
// unit, then the module unit, then the module's own unit. A strategy's keys are in the section
// "abnormal_reading\<strategy word>".
//
// Every key is required: the first missing one ends the load with 23 "无效配置" and one error line
// ("exceptcheck::cfghelper::reg_cfg_var1 cannot find cfg ..." for the two lists,
// "...reg_cfg_var2..." for a strategy key); the later keys are not read. Bools and floats are reset
// before they are read, texts keep their content until found. There are no defaults.
#include <string>

#include "engine/framework/cfghelper.h"

// The read-the-question check an off-topic strategy runs after its models (the keys close its
// section).
struct stra_read_title_cfg {
  bool is_check_read_title = false;
  float answer_hit_threshold = 0.0f, title_hit_threshold = 0.0f;
  // The pair for an answer the speech network did not hear (the decoder's words); negative: the
  // pair above.
  float answer_hit_threshold_no_network = -1.0f, title_hit_threshold_no_network = -1.0f;

  void register_title_keys(const cfg_keys& k) {
    k.add("is_check_read_title", &is_check_read_title,
          "an answer that hits the question's words reads the question (28706)");
    k.add("answer_hit_threshold", &answer_hit_threshold,
          "below this answer hit rate title_hit_threshold decides, else a question hit 0.2 above the answer's")
        .within(0, 1);
    k.add("title_hit_threshold", &title_hit_threshold, "a question hit rate at or above it reads the question")
        .within(0, 1);
    k.add_optional("answer_hit_threshold_no_network", &answer_hit_threshold_no_network, -1.0f,
                   "answer_hit_threshold for an answer without the speech network's words (-1: the same)")
        .within(-1, 1);
    k.add_optional("title_hit_threshold_no_network", &title_hit_threshold_no_network, -1.0f,
                   "title_hit_threshold for an answer without the speech network's words (-1: the same)")
        .within(-1, 1);
  }
  // The pair for an answer heard by the network (network) or by the decoder.
  float answer_threshold(bool network) const {
    return network || answer_hit_threshold_no_network < 0 ? answer_hit_threshold : answer_hit_threshold_no_network;
  }
  float title_threshold(bool network) const {
    return network || title_hit_threshold_no_network < 0 ? title_hit_threshold : title_hit_threshold_no_network;
  }
};

struct stra_nonsense_base_cfg : stra_read_title_cfg {  // [abnormal_reading\stra_nonsense_base]: one SVM model
  std::string svm_res, ppr_svm_res;
  float svm_threshold = 0.0f;

  void register_keys(cfg_keys k) {
    k.add("svm_res", &svm_res, "the off-topic SVM model (an entry of the package)").plain_name();
    k.add("ppr_svm_res", &ppr_svm_res, "the paper element \"node\" whose text replaces that model").plain_name();
    k.add("svm_threshold", &svm_threshold, "a decision value at or below it is an off-topic answer (28676)")
        .within(-100, 100);
    register_title_keys(k);
  }
};

struct stra_nonsense_2_svm_cfg : stra_read_title_cfg {  // [abnormal_reading\stra_nonsense_2_svm]: a second model
  std::string svm_res, svm_res_2, ppr_svm_res, ppr_svm_res_2;
  float svm_threshold = 0.0f, svm_threshold_2 = 0.0f;

  void register_keys(cfg_keys k) {
    k.add("svm_res", &svm_res, "the first off-topic SVM model (an entry of the package)").plain_name();
    k.add("svm_res_2", &svm_res_2, "the second model, consulted when the first passes the answer").plain_name();
    k.add("ppr_svm_res", &ppr_svm_res, "the paper element \"node\" whose text replaces the first model").plain_name();
    k.add("ppr_svm_res_2", &ppr_svm_res_2, "the paper element \"node\" whose text replaces the second model")
        .plain_name();
    k.add("svm_threshold", &svm_threshold, "the first model's decision value at or below it is off-topic")
        .within(-100, 100);
    k.add("svm_threshold_2", &svm_threshold_2, "the second model's decision value at or below it is off-topic")
        .within(-100, 100);
    register_title_keys(k);
  }
};

struct stra_nonsense_vsm_svm_cfg {  // [abnormal_reading\stra_nonsense_vsm_svm]: a model, then a feature
  std::string svm_res, ppr_svm_res, vsm_svm_name;
  float svm_threshold = 0.0f, vsm_svm_threshold = 0.0f;

  void register_keys(cfg_keys k) {
    k.add("svm_res", &svm_res, "the off-topic SVM model (an entry of the package)").plain_name();
    k.add("ppr_svm_res", &ppr_svm_res, "the paper element \"node\" whose text replaces that model").plain_name();
    k.add("vsm_svm_name", &vsm_svm_name, "the rejection feature consulted when the model passes (absent: not used)")
        .plain_name();
    k.add("svm_threshold", &svm_threshold, "the model's decision value at or below it is off-topic").within(-100, 100);
    k.add("vsm_svm_threshold", &vsm_svm_threshold, "the feature's value at or below it is off-topic")
        .within(-100, 100);
  }
};

struct stra_decline_base_cfg {  // [abnormal_reading\stra_decline_base]: audio quality
  float min_snr = 0.0f, min_energy = 0.0f, min_speech_energy = 0.0f, min_cutrate = 0.0f;

  void register_keys(cfg_keys k) {
    k.add("min_snr", &min_snr, "a signal-to-noise score at or below it is a noisy recording (28680)")
        .within(-100, 100);
    k.add("min_energy", &min_energy, "kept; read and used by no strategy (a level as min_speech_energy, 0 shipped)")
        .at_least(0);
    k.add("min_speech_energy", &min_speech_energy, "a speech level below it (dB) is no speech (28673)").at_least(0);
    k.add("min_cutrate", &min_cutrate, "a clipping rate at or above it is a clipped recording (28690)")
        .at_least(0);
  }
};

struct stra_nonsense_antikeywords_cfg {  // [abnormal_reading\stra_nonsense_antikeywords]
  float keywords_hit_threshold = 0.0f, antikeywords_hit_threshold = 0.0f;
  // The pair for an answer the speech network did not hear (the decoder's words); negative: the
  // pair above.
  float keywords_hit_threshold_no_network = -1.0f, antikeywords_hit_threshold_no_network = -1.0f;

  void register_keys(cfg_keys k) {
    k.add("keywords_hit_threshold", &keywords_hit_threshold,
          "from this key-word hit rate, anti-key words 0.2 above the key words are wrong keywords")
        .within(0, 1);
    k.add("antikeywords_hit_threshold", &antikeywords_hit_threshold,
          "an anti-key-word hit rate at or above it is wrong keywords (28707)")
        .within(0, 1);
    k.add_optional("keywords_hit_threshold_no_network", &keywords_hit_threshold_no_network, -1.0f,
                   "keywords_hit_threshold for an answer without the speech network's words (-1: the same)")
        .within(-1, 1);
    k.add_optional("antikeywords_hit_threshold_no_network", &antikeywords_hit_threshold_no_network, -1.0f,
                   "antikeywords_hit_threshold for an answer without the speech network's words (-1: the same)")
        .within(-1, 1);
  }
};

struct stra_distance_cfg {  // [abnormal_reading\stra_distance]: stra_nonsense_base's edit-distance check
  float distance_thr = 0.0f;
  std::string rec_paper_name;

  void register_keys(cfg_keys k) {
    k.add("distance_thr", &distance_thr, "an edit distance above it is off-topic (with res\\is_calc_edit_dist)")
        .at_least(0);
    k.add("rec_paper_name", &rec_paper_name, "tree name of the recognised text the distance is taken of").not_empty();
  }
};

class cfghelper_exceptcheck : public cfghelper_global {
 public:
  cfghelper_exceptcheck() { module_name = "exceptcheck"; }

  void register_keys(cfg_keys k) override {
    const cfg_keys keys = k.with_reset(cfg_reset::numbers);
    // The factory refuses a sub-module it does not make, abnormal_reading a strategy it does not.
    keys.in("sub_module").add("value", &sub_module, "the sub-module chain, names separated by \"|\"").plain_name();
    const cfg_keys ar = keys.in("abnormal_reading");
    ar.add("strategy", &strategy, "the abnormal-reading strategies in run order, names separated by \"|\"")
        .plain_name()
        .lists_owners();
    // A strategy's values are checked when the list names it (the study variant of the audio
    // check and the off-topic strategies' edit-distance check read another's section).
    nonsense_base.register_keys(ar.in("stra_nonsense_base").owned_by("stra_nonsense_base"));
    nonsense_2_svm.register_keys(ar.in("stra_nonsense_2_svm").owned_by("stra_nonsense_2_svm"));
    nonsense_vsm_svm.register_keys(ar.in("stra_nonsense_vsm_svm").owned_by("stra_nonsense_vsm_svm"));
    decline_base.register_keys(ar.in("stra_decline_base").owned_by("stra_decline_base|stra_decline_en_study"));
    nonsense_antikeywords.register_keys(ar.in("stra_nonsense_antikeywords").owned_by("stra_nonsense_antikeywords"));
    distance.register_keys(
        ar.in("stra_distance").owned_by("stra_nonsense_base|stra_nonsense_2_svm|stra_nonsense_vsm_svm"));
  }

  std::string sub_module;
  std::string strategy;
  stra_nonsense_base_cfg nonsense_base;
  stra_nonsense_2_svm_cfg nonsense_2_svm;
  stra_nonsense_vsm_svm_cfg nonsense_vsm_svm;
  stra_decline_base_cfg decline_base;
  stra_nonsense_antikeywords_cfg nonsense_antikeywords;
  stra_distance_cfg distance;
};
