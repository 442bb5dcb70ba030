#pragma once
// The decoding module's settings: every key the module and its sub-modules read, one options
// record a section registered below (in reading order: cfghelper_decinvoke::register_keys),
// loaded once by the module's init and only read afterwards. No key has a built-in value: the
// first key that no
// unit holds stops the load with 23 "无效配置" after the line
// "decinvoke::cfghelper::reg_cfg_var1|2 cannot find cfg "<section>" - "<key>"" (var2 for a
// composed section such as "trc\strategy").
//
// Lookup asks the category unit, then the module's section, then the module's own unit (the
// first with the section and the key wins). A number or bool is set to 0 / false before its
// lookup and keeps that value when the key is present with an empty value; a text present with an
// empty value becomes empty.
//
// The four instance groups (online_fa, offline_fa, online_rec, offline_rec) hold a default record
// read from the group's section and one record per fixed instance name, which starts as a copy of
// the default and takes what the section of its own name holds. A key may be missing from the
// group's section when every instance section has it. Instances are handled in byte order of
// their names.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/decode/ctc/ctc_beam.h"
#include "engine/decode/ctc/ctc_evidence.h"
#include "engine/decode/ctc/word_judge.h"
#include "engine/decode/search/search_options.h"
#include "engine/framework/cfghelper.h"
#include "engine/nn/phone/phone_word_judge.h"
#include "engine/nn/phone/sentence_word_judge.h"
#include "engine/nn/phone/shared_ear.h"
#include "engine/nn/w2v/stream_pass.h"
#include "engine/nn/w2v/w2v_model.h"
#include "engine/nn/w2v/window_jobs.h"

// The module's sub-module names (its name table), after the extra names: with "NULL" and "" the
// names a sub-module refers to another by ("NULL" and "": none).
std::vector<std::string> decinvoke_submodule_names(std::initializer_list<const char*> extra = {});
// A reference to another sub-module: one of its names, "NULL" or "" (none).
inline std::vector<std::string> decinvoke_submodule_refs() { return decinvoke_submodule_names({"NULL", ""}); }

struct decinvoke_sub_module_options {  // [sub_module]
  std::string value;
  std::string tree_maker;
  int seri_level = 0;

  void register_keys(cfg_keys k) {
    // The factory refuses a name it does not make, a recogniser a maker it does not know.
    k.add("value", &value, "the sub-module chain, names separated by \"|\", in run order").plain_name().lists_owners();
    k.add("tree_maker", &tree_maker, "the maker of the recognition papers' trees (tree_en_common, tree_cn_common)")
        .plain_name();
    k.add("seri_level", &seri_level, "1: sentences, words, syllables and phones are serialised into the tree")
        .at_least(0);
  }
};

struct decinvoke_res_options {  // [sub_module\res]
  // Entries of the package, each empty where its path is off the road.
  std::string error_list, adp_hmm_res, dbn_res, dbn_map_res, tone_hmm_res, hmm_res_rej, hmm_dict_rej, error_list_rej,
      pinyin_res, trvd_dict_res, trvd_lexnet_res, forward_lm_res, backward_lm_res, embed_dict, customer_dict;

  void register_keys(cfg_keys k) {
    k.add("error_list", &error_list, "the phones' error-list competitors").plain_name();
    k.add("adp_hmm_res", &adp_hmm_res, "the speaker-adaptation model").plain_name();
    k.add("dbn_res", &dbn_res, "the neural state map").plain_name();
    k.add("dbn_map_res", &dbn_map_res, "the neural state map of study items").plain_name();
    k.add("tone_hmm_res", &tone_hmm_res, "the tone models").plain_name();
    k.add("pinyin_res", &pinyin_res, "the pinyin table").plain_name();
    k.add("hmm_res_rej", &hmm_res_rej, "the rejection scores' model").plain_name();
    k.add("hmm_dict_rej", &hmm_dict_rej, "that model's dictionary (model forms other than 3)").plain_name();
    k.add("error_list_rej", &error_list_rej, "the rejection scores' garbage models").plain_name();
    k.add("trvd_dict_res", &trvd_dict_res, "the decoder library's dictionary").plain_name();
    k.add("trvd_lexnet_res", &trvd_lexnet_res, "the decoder library's lexicon network").plain_name();
    k.add("forward_lm_res", &forward_lm_res, "the decoder library's forward language model").plain_name();
    k.add("backward_lm_res", &backward_lm_res, "the decoder library's backward language model").plain_name();
    k.add("embed_dict", &embed_dict, "the embedded pronunciation dictionary").plain_name();
    k.add("customer_dict", &customer_dict, "the customer's pronunciation dictionary").plain_name();
  }
};

struct decinvoke_strategy_options {  // [sub_module\strategy]
  int decode_type = 0;
  bool is_dbn_skip = false, is_cut_exp_phone = false, is_buncket_prune = false, is_output_result = false,
       is_get_result_bin = false, is_need_vad_info = false, is_update_dbn_ite = false, is_use_vec_buf = false;

  void register_keys(cfg_keys k) {
    k.add("decode_type", &decode_type,
          "the acoustic scores: 2 the neural state scores, 3 the GMM's with the network's hidden values, 0 or 1 "
          "the GMM's")
        .within(0, 3);
    k.add("is_dbn_skip", &is_dbn_skip, "the neural frames come every second frame");
    k.add("is_cut_exp_phone", &is_cut_exp_phone, "the expected phones are cut by the built-in codes");
    k.add("is_buncket_prune", &is_buncket_prune, "the search prunes by buckets");
    k.add("is_output_result", &is_output_result, "the alignments are written as label files");
    k.add("is_get_result_bin", &is_get_result_bin, "kept; not used");
    k.add("is_need_vad_info", &is_need_vad_info, "the search keeps to the VAD bounds");
    k.add("is_update_dbn_ite", &is_update_dbn_ite, "the neural frame reader follows the current row");
    k.add("is_use_vec_buf", &is_use_vec_buf, "the neural scores come as a list of per-frame arrays");
  }
};

struct decinvoke_tone_options {  // [tone_evaluate]
  std::string tone_type, tone_hmm_res, tone_hmm_dict, tone_err_list, using_rec_module;

  void register_keys(cfg_keys k) {
    k.add("tone_type", &tone_type, "the tone evaluation's kind: zp (with tone contexts), sy or dy")
        .one_of({"zp", "sy", "dy"});
    k.add("tone_hmm_res", &tone_hmm_res, "the tone models (an entry of the Chinese package)").plain_name();
    k.add("tone_hmm_dict", &tone_hmm_dict, "the tone models' dictionary (an entry)").plain_name();
    k.add("tone_err_list", &tone_err_list, "the tones' error list (an entry)").plain_name();
    k.add("using_rec_module", &using_rec_module, "the recogniser whose result is evaluated (NULL: none)")
        .one_of(decinvoke_submodule_refs());
  }
};

struct decinvoke_adp_attribute_options {  // [adp\attribute]
  bool tone_adapt = false;
  float selete_label_gete = 0;
  std::string model_name, select_strategy;

  void register_keys(cfg_keys k) {
    k.add("tone_adapt", &tone_adapt, "the tone models are adapted too");
    k.add("model_name", &model_name, "kept; not used (a name, empty in the shipped units)").plain_name();
    k.add("select_strategy", &select_strategy, "how adaptation data is chosen: sent_segment or phone_segment")
        .one_of({"sent_segment", "phone_segment"});
    k.add("selete_label_gete", &selete_label_gete, "sentences whose mean phone gwpp is above it are chosen")
        .within(-100, 100);
  }
};

struct decinvoke_adp_strategy_options {  // [adp\strategy]
  int adapt_data_frame = 0;
  bool global = false;
  std::string using_rec_module, using_beam_module;

  void register_keys(cfg_keys k) {
    k.add("adapt_data_frame", &adapt_data_frame, "fewer chosen frames than this: no adaptation (28696)").at_least(0);
    k.add("global", &global, "one global transform instead of per-class ones");
    k.add("using_rec_module", &using_rec_module,
          "the recognisers, names separated by \"|\", whose first result with a sentence chooses the data (NULL: none)")
        .each_one_of(decinvoke_submodule_names({"NULL"}));
    k.add("using_beam_module", &using_beam_module, "the sub-module whose beam flag gates it (NULL: none)")
        .one_of(decinvoke_submodule_refs());
  }
};

struct decinvoke_search_res_options {  // [search\res]
  std::string stop_words_res_name, styma_words_res_name, index_res_name;

  void register_keys(cfg_keys k) {
    k.add("stop_words_res_name", &stop_words_res_name, "the book search's stop words (an entry)")
        .not_empty()
        .plain_name();
    k.add("styma_words_res_name", &styma_words_res_name, "the book search's word stems (an entry)")
        .not_empty()
        .plain_name();
    k.add("index_res_name", &index_res_name, "the book index (an entry)").not_empty().plain_name();
  }
};

struct decinvoke_trc_options {  // [trc\strategy]
  int max_segment_len = 0, trvd_type = 0;
  float ac_scale = 0;
  int lm_scale = 0;
  float lm_lamada = 0;
  bool is_rec_paper_seri = false, is_fini_merged_lm = false, is_check_user_hmm = false, is_check_same_user_hmm = false,
       is_use_common_lm = false, is_check_same_lm = false, is_save_mergered_lm = false, is_realtime_get_onebest = false,
       is_use_speech_network = false;
  std::string using_fa_module, rec_paper_name;
  bool is_calc_edit_dist = false;
  float insert_cost = 0, delete_cost = 0, replace_cost = 0, pre_insert_cost = 0, post_insert_cost = 0;

  void register_keys(cfg_keys k) {
    k.add("max_segment_len", &max_segment_len, "the longest utterance the recogniser takes (frames)").at_least(0);
    k.add("trvd_type", &trvd_type, "the row of the decoder-library table").at_least(0);
    k.add("ac_scale", &ac_scale, "the acoustic scores' weight").at_least(0);
    k.add("lm_scale", &lm_scale, "the language model's weight").at_least(0);
    k.add("lm_lamada", &lm_lamada, "the general models' share of the merge with the paper's own").within(0, 1);
    k.add("is_rec_paper_seri", &is_rec_paper_seri, "the recognised tree is serialised by itself");
    k.add("is_fini_merged_lm", &is_fini_merged_lm, "the merged models are released at fini");
    k.add("is_check_user_hmm", &is_check_user_hmm, "the user's model copy is checked");
    k.add("is_check_same_user_hmm", &is_check_same_user_hmm, "an unchanged user model is not loaded again");
    k.add("is_use_common_lm", &is_use_common_lm, "only the paper's models go into the merge");
    k.add("is_check_same_lm", &is_check_same_lm, "unchanged final models are not merged again");
    k.add("is_save_mergered_lm", &is_save_mergered_lm, "the merged models are written as ARPA texts");
    k.add("is_realtime_get_onebest", &is_realtime_get_onebest, "the one-best is sent while the audio arrives");
    k.add("is_use_speech_network", &is_use_speech_network,
          "an English item is heard by the package's speech network ([off_ctc_rec] model_res) when it is there");
    k.add("using_fa_module", &using_fa_module, "the aligner whose result it uses (NULL: none)")
        .one_of(decinvoke_submodule_refs());
    k.add("is_calc_edit_dist", &is_calc_edit_dist, "the words are aligned to the paper by edit distance");
    k.add("rec_paper_name", &rec_paper_name, "tree name of its recognised paper below the item").not_empty();
    k.add("insert_cost", &insert_cost, "edit cost of an inserted word").at_least(0);
    k.add("delete_cost", &delete_cost, "edit cost of a deleted word").at_least(0);
    k.add("replace_cost", &replace_cost, "edit cost of a replaced word").at_least(0);
    k.add("pre_insert_cost", &pre_insert_cost, "edit cost of a word inserted before the paper's first").at_least(0);
    k.add("post_insert_cost", &post_insert_cost, "edit cost of a word inserted after the paper's last").at_least(0);
  }
};

struct decinvoke_sfr_options {  // [sfr\strategy]
  float scale_factor = 0;
  int beam_thre = 0;
  bool is_check_same_user_hmm = false, is_sel_data = false;
  float slt_sent_thred = 0;

  void register_keys(cfg_keys k) {
    k.add("scale_factor", &scale_factor, "the transitions' scale").at_least(0);
    k.add("beam_thre", &beam_thre, "the search beam (natural log)").at_least(0);
    k.add("is_check_same_user_hmm", &is_check_same_user_hmm, "an unchanged user model is not loaded again");
    k.add("is_sel_data", &is_sel_data, "sentences are chosen as adaptation data");
    k.add("slt_sent_thred", &slt_sent_thred, "a chosen sentence's mean gwpp is above it").within(-100, 100);
  }
};

struct decinvoke_slt_options {  // [slt_map_data]
  int slt_paper_type = 0;
  float slt_thred = 0;

  void register_keys(cfg_keys k) {
    k.add("slt_paper_type", &slt_paper_type, "the paper the data is selected from: 0 the latest recognised one with a "
          "sentence, 1 the item's selection paper").within(0, 1);
    k.add("slt_thred", &slt_thred, "a selected word's mean phone gwpp is above it").within(-100, 100);
  }
};

struct decinvoke_fa_strategy_options {  // [fa_decoder_base\strategy]
  float scale_factor = 0;
  bool updata_hmm = false, is_check_same_user_hmm = false;

  void register_keys(cfg_keys k) {
    k.add("updata_hmm", &updata_hmm, "the alignment updates the model");
    k.add("is_check_same_user_hmm", &is_check_same_user_hmm, "an unchanged user model is not loaded again");
    k.add("scale_factor", &scale_factor, "the transitions' scale (1.0: as trained)").at_least(0);
  }
};

struct decinvoke_fa_network_options {  // [fa_decoder_base\network]
  std::string net_manager, net_type;

  void register_keys(cfg_keys k) {
    k.add("net_manager", &net_manager, "the network manager that builds the expected text's networks").not_empty();
    k.add("net_type", &net_type, "the network's form: track (optional silence and fillers), linear_test or complex")
        .one_of({"track", "linear_test", "complex"});
  }
};

struct decinvoke_rec_strategy_options {  // [rec_decoder_base\strategy]
  float scale_factor = 0;
  bool updata_hmm = false;
  int dp_attr_enum = 0;
  std::string check_a_type;
  int phone_wpp_attr_enum = 0;
  bool is_check_same_user_hmm = false, is_entire_rec = false, is_syll_resplit = false, is_calc_one_best = false,
       do_conti_read = false;

  void register_keys(cfg_keys k) {
    k.add("scale_factor", &scale_factor, "the transitions' scale (1.0: as trained)").at_least(0);
    k.add("updata_hmm", &updata_hmm, "the recognition updates the model");
    k.add("is_check_same_user_hmm", &is_check_same_user_hmm, "an unchanged user model is not loaded again");
    k.add("phone_wpp_attr_enum", &phone_wpp_attr_enum, "kept; not used (an enumeration, 0 in the shipped units)")
        .at_least(0);
    k.add("dp_attr_enum", &dp_attr_enum, "kept; not used (an enumeration, 0 in the shipped units)").at_least(0);
    k.add("check_a_type", &check_a_type, "the error-ratio check: clr (sentences) or cpr (phones)")
        .one_of({"clr", "cpr"});
    k.add("is_entire_rec", &is_entire_rec, "every aligned phone in one decoding of the whole sequence");
    k.add("is_syll_resplit", &is_syll_resplit, "syllables are split again (Chinese)");
    k.add("is_calc_one_best", &is_calc_one_best, "the one-best and runner-up phones are written");
    k.add("do_conti_read", &do_conti_read, "the paper's linked pairs are decoded as one");
  }
};

struct decinvoke_clr_options {  // [rec_decoder_base\clr]
  int dtm = 0;
  float wcer = 0, ster = 0;

  void register_keys(cfg_keys k) {
    k.add("dtm", &dtm, "frames a word may pass its video time before it is out of time").at_least(0);
    k.add("wcer", &wcer, "a sentence counts with more than this share of replaced or late words").within(0, 1);
    k.add("ster", &ster, "a further pass is asked for when such sentences hold more than this share of phones")
        .within(0, 1);
  }
};

struct decinvoke_cpr_options {  // [rec_decoder_base\cpr]
  float egt = 0, egr = 0, dwr = 0, ifr = 0;

  void register_keys(cfg_keys k) {
    k.add("egt", &egt, "kept; not used (a ratio, 0 in the shipped units)").within(0, 1);
    k.add("egr", &egr, "kept; not used (a ratio, 0 in the shipped units)").within(0, 1);
    k.add("dwr", &dwr, "the phone error ratio above which a further pass is asked for").within(0, 1);
    k.add("ifr", &ifr, "kept; not used (a ratio, 0 in the shipped units)").within(0, 1);
  }
};

struct decinvoke_auto_track_options {  // [auto_track]
  bool is_realtime_decision = false, is_realtime_give_path = false, is_get_path_by_sent = false,
       is_garbage_rollback = false;
  float cm_threshold = 0;
  std::string track_type;
  int decode_type = 0;
  std::string hmm_res_trk;

  void register_keys(cfg_keys k) {
    k.add("is_realtime_decision", &is_realtime_decision, "the tracker decides while the audio arrives");
    k.add("is_realtime_give_path", &is_realtime_give_path, "the tracker sends partial paths");
    k.add("is_get_path_by_sent", &is_get_path_by_sent, "partial paths sentence by sentence");
    k.add("is_garbage_rollback", &is_garbage_rollback, "a filler run rolls the position back");
    k.add("cm_threshold", &cm_threshold, "the margin per frame over the filler score a rollback needs").at_least(0);
    k.add("track_type", &track_type, "the tracking rules: easy or hard").one_of({"easy", "hard"});
    k.add("decode_type", &decode_type, "the tracker's acoustic scores: 1 GMM, else the neural ones (0 to 3, as "
          "[sub_module\\strategy])").within(0, 3);
    k.add("hmm_res_trk", &hmm_res_trk, "the tracker's acoustic model (an entry)").not_empty().plain_name();
  }
};

// [off_ctc_rec\load]: how the speech network is loaded (w2v::load_options, which
// decinvoke::w2v_shared_model fills from it). Each key may be left out and then keeps the shipped
// way: the record's windows and the staged copy of the weights in the user's cache. The process
// shares one model per source and these options, so a category that sets its own gets a model of
// its own and never one loaded another way.
struct decinvoke_ctc_load_options {
  int chunk_frames = w2v::load_options{}.chunk_frames;
  int context_frames = w2v::load_options{}.context_frames;
  bool staged_copy = true;  // the user's cache (w2v::default_stage_folder), else in memory only

  void register_keys(cfg_keys k);
};

// [off_ctc_rec\judge]: a paper of one word judged three ways over the whole answer (as read, as
// read with a learner's phone change, another word: ctc::judge_word), the verdict the word's code.
// Every key may be left out: off unless single_words is set (read_word's unit sets it).
struct decinvoke_ctc_judge_options {
  bool single_words = false;
  ctc::judge_options verdict;    // the margin another word needs and a rival's cost a word
  float read_margin = -1000.0f;  // a rival leading by at most this leaves the word heard as itself
  std::string rules_res = "accent_rules";  // the learner's changes (cost weights, accent_rules.h)
  std::string dict_res = "trvd_dict";      // the dictionary the rivals come from
  int searched = 4;                        // hypotheses of the free search over the dictionary
  // The phone ear's call decides instead of the letters' margin (ear_single_word.h): the word's lead
  // over the free phone reading plus half the letters' margin, another word below -ear_margin. It
  // needs the head of [off_ctc_rec\phone] (the pass then keeps its layer, marks on or off); without
  // it the letters' verdict stands.
  bool phone_ear = false;
  float ear_margin = static_cast<float>(phone::k_free_joint_margin);
  std::string transfer_res = "transfer_rules";  // the learner's phone changes (transfer_rules.h)

  void register_keys(cfg_keys k);
};

// [off_ctc_rec\phone]: the phone ear on the paper's words (phone::shared_ear over the network's own
// pass, which then keeps the head's layer): each paper phone's goodness on the tree, and the
// syllables' phone marks from the ear's confident marks instead of the HMM aligner's goodness
// (engine/checks/detectcalc). Off unless marks is set; a head that is missing or refused leaves
// everything as without it (logged once).
struct decinvoke_ctc_phone_options {
  bool marks = false;
  bool accent_words = false;  // a word heard as another whose paper phones all fit stays read
  std::string head = phone::k_shipped_head_file;  // below the engine home when relative
  float mark_gop = static_cast<float>(phone::ear::k_default_mark_gop);
  // With marks: each word judged three ways in its place (phone::judge_in_sentence: as written,
  // with a learner's change of transfer_res, as another word); a word the letters heard as
  // another that the ear calls a learner's accent stays read, its changed phone marked.
  bool accent_variants = false;
  std::string transfer_res = "transfer_rules";
  float accent_margin = static_cast<float>(phone::sentence_word_options{}.accent_margin);
  float rival_margin = static_cast<float>(phone::sentence_word_options{}.rival_margin);
  float free_margin = static_cast<float>(phone::sentence_word_options{}.free_margin);
  int max_rules = phone::sentence_word_options{}.max_rules;
  // With accent_variants: a word the alignment left without frames that the ear hears between its
  // neighbours (as written or in an accent, skip_margin nats above the word left out) is read.
  bool deleted_words = false;
  float skip_margin = static_cast<float>(phone::k_default_skip_margin);

  void register_keys(cfg_keys k);
};

struct decinvoke_ctc_options {  // [off_ctc_rec]
  // The values below are the optional keys' defaults (register_keys) and what a sub-module run
  // without the module's record takes; the required thresholds are the shipped unit's.
  std::string model_res = "w2v_model";
  bool mark_words = false;
  int threads = 1;
  std::string products = "float";
  float insert_min_confidence = 0.5f, mark_max_gop = -1.5f, delete_max_gop = -3.0f, mark_letter_gop = -5.5f,
        mark_letter_max_gop = -0.4f;
  // [off_ctc_rec\beam]: the search over the network's letters that hears a free answer (trc); each
  // key may be left out and keeps the search's own value.
  ctc::beam_options beam;
  // [off_ctc_rec\evidence]: how the words the network heard are held against the paper's
  // (ctc::word_evidence); each key may be left out and keeps the rules' own value.
  ctc::evidence_options evidence;
  decinvoke_ctc_load_options load;  // [off_ctc_rec\load]
  decinvoke_ctc_judge_options judge;  // [off_ctc_rec\judge]
  decinvoke_ctc_phone_options phone;  // [off_ctc_rec\phone]
  bool stream = true;
  int stream_window_frames = 1000;
  bool stream_front_end = false;
  float seconds_per_minute = 20;
  int windows_at_once = 1;

  // The network's pass as the keys give it: its threads (within the pass's bounds by their rule),
  // its products, its time bound and how many of a long answer's windows may run at once.
  w2v::pass_options pass() const { return {threads, products == "int8", seconds_per_minute, 0, windows_at_once}; }
  // How a stream of it cuts the audio: windows of stream_window_frames kept frames (3 s of context
  // each side, the model's own), the front end as the audio comes when stream_front_end is set.
  w2v::stream_options stream_cut() const {
    w2v::stream_options cut;
    cut.chunk_frames = stream_window_frames;
    cut.early_features = stream_front_end;
    return cut;
  }

  // Each optional key's default is the record's own value (d), stated once above.
  void register_keys(cfg_keys k) {
    const decinvoke_ctc_options d;
    k.add("model_res", &model_res, "the speech network's resource (type w2v_model_res) in the package").not_empty();
    k.add("mark_words", &mark_words, "the network's verdicts change the words' dp_message (else only its evidence is written)");
    k.add("threads", &threads, "the threads of the network's matrix products in one evaluation")
        .within(1, w2v::k_max_pass_threads);
    k.add_optional("windows_at_once", &windows_at_once, d.windows_at_once,
                   "windows of a long answer the network runs side by side at its end, each on threads of its own "
                   "(an item's \"network_windows\" parameter, where set, takes its place)")
        .within(1, w2v::k_max_windows_at_once);
    k.add_optional("products", &products, d.products,
                   "the network's projections in float or in their 8-bit form (int8: oneDNN's integer products)")
        .one_of({"float", "int8"});
    k.add("insert_min_confidence", &insert_min_confidence,
          "a heard word the paper lacks is reported as inserted from this mean letter posterior on")
        .within(0, 1);
    k.add("mark_max_gop", &mark_max_gop,
          "a word the free decoding did not hear as itself is marked only when its letters fit its span this "
          "badly or worse (goodness of pronunciation, log-likelihood a frame)")
        .within(-100, 0);
    k.add("delete_max_gop", &delete_max_gop, "a word the free decoding did not hear is marked deleted only at this fit or worse")
        .within(-100, 0);
    k.add("mark_letter_gop", &mark_letter_gop,
          "a word heard as another word whose letters fit its span better than mark_max_gop is still marked when its "
          "worst letter scores this or worse against the best other token (log posterior)")
        .within(-100, 0);
    k.add("mark_letter_max_gop", &mark_letter_max_gop,
          "... and the word's own fit is this or worse (a word whose letters fit nearly exactly stands)")
        .within(-100, 0);
    beam.register_keys(k.in("beam"));
    evidence.register_keys(k.in("evidence"));
    load.register_keys(k.in("load"));
    judge.register_keys(k.in("judge"));
    phone.register_keys(k.in("phone"));
    k.add_optional("stream", &stream, d.stream,
                   "the network's windows run as the audio comes (a long answer's last window left for the end)");
    k.add_optional("stream_window_frames", &stream_window_frames, d.stream_window_frames,
                   "the kept frames (20 ms each) of a window the network runs while the audio comes; an answer up to "
                   "this and 300 frames more is one whole pass at the end")
        .at_least(1);
    k.add_optional("stream_front_end", &stream_front_end, d.stream_front_end,
                   "the network's front end (its convolutions) also runs as the audio comes, with the statistics so far, "
                   "and again at the end where they drifted: a shorter wait after the answer for more work while it comes");
    k.add_optional("seconds_per_minute", &seconds_per_minute, d.seconds_per_minute,
                   "the network's pass may take this many seconds of its own processor time a minute of audio (an "
                   "answer under a minute counts as one; 0: no bound); past it the item is answered 8207, the engine busy")
        .at_least(0);
  }
};

struct online_fa_param {
  bool is_realtime_decision = false, is_realtime_check = false, is_realtime_give_path = false,
       is_get_path_by_sent = false;
  int beam_thre = 0;

  void register_keys(cfg_keys k) {
    k.add("is_realtime_decision", &is_realtime_decision, "decisions while the audio arrives");
    k.add("is_realtime_check", &is_realtime_check, "the end of reading is checked while the audio arrives");
    k.add("is_realtime_give_path", &is_realtime_give_path, "partial paths while the audio arrives");
    k.add("is_get_path_by_sent", &is_get_path_by_sent, "partial paths sentence by sentence");
    k.add("beam_thre", &beam_thre, "the search beam (natural log)").at_least(0);
  }
};

struct offline_fa_param {
  int beam_thre = 0;
  bool needed_result_of_beam = false;
  std::string using_beam_module;

  void register_keys(cfg_keys k) {
    k.add("beam_thre", &beam_thre, "the search beam (natural log)").at_least(0);
    k.add("using_beam_module", &using_beam_module, "the sub-module whose beam flag it reads (NULL: none)")
        .one_of(decinvoke_submodule_refs());
    k.add("needed_result_of_beam", &needed_result_of_beam, "it runs only on that sub-module's beam flag");
  }
};

struct online_rec_param {
  bool condition_of_beam = false;
  std::string using_fa_module;
  int create_rec_paper_type = 0;
  bool is_multitask = false, is_multitask_high_level = false;
  int add_phone_size = 0, shortest_frame_size = 0;

  void register_keys(cfg_keys k) {
    k.add("condition_of_beam", &condition_of_beam, "the error-ratio check sets the beam flag");
    k.add("using_fa_module", &using_fa_module, "the aligner whose phones it decodes (NULL: none)")
        .one_of(decinvoke_submodule_refs());
    k.add("create_rec_paper_type", &create_rec_paper_type,
          "the recognised paper: 1 whole, 2 incremental, 0 per sentence")
        .within(0, 2);
    k.add("is_multitask", &is_multitask, "the multitask models' contexts");
    k.add("is_multitask_high_level", &is_multitask_high_level, "the multitask models' high level");
    k.add("add_phone_size", &add_phone_size, "kept; not used (a count, 0 in the shipped units)").at_least(0);
    k.add("shortest_frame_size", &shortest_frame_size,
          "a shorter phone is not decoded against its competitors (frames)")
        .at_least(0);
  }
};

struct offline_rec_param {
  bool condition_of_beam = false, needed_result_of_beam = false;
  std::string using_fa_module, using_beam_module;

  void register_keys(cfg_keys k) {
    k.add("condition_of_beam", &condition_of_beam, "the error-ratio check sets the beam flag");
    k.add("needed_result_of_beam", &needed_result_of_beam, "it runs only on using_beam_module's beam flag");
    k.add("using_beam_module", &using_beam_module, "the sub-module whose beam flag it reads (NULL: none)")
        .one_of(decinvoke_submodule_refs());
    k.add("using_fa_module", &using_fa_module, "the aligner whose phones it decodes (NULL: none)")
        .one_of(decinvoke_submodule_refs());
  }
};

// One instance group (a cfg_keys group): the table from instance name to record (records of this
// object; rebuilt before every key while loading), the default record and one record per instance
// name, in the order of names.
template <class R, std::size_t N>
struct decinvoke_instance_group {
  std::map<std::string, R*> table;
  R defaults;
  std::array<R, N> instances;
  std::array<const char*, N> names;

  // The record of an instance name, or null for a name that is not in the table.
  const R* find(const std::string& name) const {
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
  }
  void rebuild() {
    table.clear();
    for (std::size_t i = 0; i < N; ++i) table[names[i]] = &instances[i];
  }
};

class cfghelper_decinvoke : public cfghelper_global {
 public:
  cfghelper_decinvoke();

  void register_keys(cfg_keys k) override;

  decinvoke_sub_module_options sub_module;                               // [sub_module]
  decinvoke_res_options sub_module_res;                                  // [sub_module\res]
  decinvoke_strategy_options sub_module_strategy;                        // [sub_module\strategy]
  search_options search;                                              // [sub_module\search]
  decinvoke_tone_options tone_evaluate;                                  // [tone_evaluate]
  decinvoke_adp_attribute_options adp_attribute;                         // [adp\attribute]
  decinvoke_adp_strategy_options adp_strategy;                           // [adp\strategy]
  decinvoke_search_res_options search_res;                               // [search\res]
  decinvoke_trc_options trc_strategy;                                    // [trc\strategy]
  decinvoke_sfr_options sfr_strategy;                                    // [sfr\strategy]
  decinvoke_slt_options slt_map_data;                                    // [slt_map_data]
  decinvoke_fa_strategy_options fa_strategy;                             // [fa_decoder_base\strategy]
  decinvoke_fa_network_options fa_network;                               // [fa_decoder_base\network]
  decinvoke_rec_strategy_options rec_strategy;                           // [rec_decoder_base\strategy]
  decinvoke_clr_options rec_clr;                                         // [rec_decoder_base\clr]
  decinvoke_cpr_options rec_cpr;                                         // [rec_decoder_base\cpr]
  decinvoke_auto_track_options auto_track;                               // [auto_track]
  decinvoke_ctc_options ctc;                                             // [off_ctc_rec]
  decinvoke_instance_group<online_fa_param, 2> online_fa_params;      // [online_fa], [on_1st_fa], ...
  decinvoke_instance_group<offline_fa_param, 3> offline_fa_params;    // [offline_fa], ...
  decinvoke_instance_group<online_rec_param, 2> online_rec_params;    // [online_rec], ...
  decinvoke_instance_group<offline_rec_param, 3> offline_rec_params;  // [offline_rec], ...
};
