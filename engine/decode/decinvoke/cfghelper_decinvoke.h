#pragma once
// The decoding module's settings: every key the module and its sub-modules read, loaded once by
// the module's init and only read afterwards. No key has a built-in value: the first key that no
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
#include <map>
#include <string>

#include "engine/framework/cfghelper.h"

struct decinvoke_sub_module_vars {  // [sub_module]
  std::string value;
  std::string tree_maker;
  int seri_level = 0;
};

struct decinvoke_res_vars {  // [sub_module\res]
  std::string error_list, adp_hmm_res, dbn_res, dbn_map_res, tone_hmm_res, hmm_res_rej, hmm_dict_rej,
      error_list_rej, pinyin_res, trvd_dict_res, trvd_lexnet_res, forward_lm_res, backward_lm_res, embed_dict,
      customer_dict;
};

struct decinvoke_strategy_vars {  // [sub_module\strategy]
  int decode_type = 0;
  bool is_dbn_skip = false, is_cut_exp_phone = false, is_buncket_prune = false, is_output_result = false,
       is_get_result_bin = false, is_need_vad_info = false, is_update_dbn_ite = false, is_use_vec_buf = false;
};

struct decinvoke_tone_vars {  // [tone_evaluate]
  std::string tone_type, tone_hmm_res, tone_hmm_dict, tone_err_list, using_rec_module;
};

struct decinvoke_adp_attribute_vars {  // [adp\attribute]
  bool tone_adapt = false;
  float selete_label_gete = 0;
  std::string model_name, select_strategy;
};

struct decinvoke_adp_strategy_vars {  // [adp\strategy]
  int adapt_data_frame = 0;
  bool global = false;
  std::string using_rec_module, using_beam_module;
};

struct decinvoke_search_res_vars {  // [search\res]
  std::string stop_words_res_name, styma_words_res_name, index_res_name;
};

struct decinvoke_trc_vars {  // [trc\strategy]
  int max_segment_len = 0, trvd_type = 0;
  float ac_scale = 0;
  int lm_scale = 0;
  float lm_lamada = 0;
  bool is_rec_paper_seri = false, is_fini_merged_lm = false, is_check_user_hmm = false,
       is_check_same_user_hmm = false, is_use_common_lm = false, is_check_same_lm = false,
       is_save_mergered_lm = false, is_realtime_get_onebest = false;
  std::string using_fa_module, rec_paper_name;
  bool is_calc_edit_dist = false;
  float insert_cost = 0, delete_cost = 0, replace_cost = 0, pre_insert_cost = 0, post_insert_cost = 0;
};

struct decinvoke_sfr_vars {  // [sfr\strategy]
  float scale_factor = 0;
  int beam_thre = 0;
  bool is_check_same_user_hmm = false, is_sel_data = false;
  float slt_sent_thred = 0;
};

struct decinvoke_slt_vars {  // [slt_map_data]
  int slt_paper_type = 0;
  float slt_thred = 0;
};

struct decinvoke_fa_strategy_vars {  // [fa_decoder_base\strategy]
  float scale_factor = 0;
  bool updata_hmm = false, is_check_same_user_hmm = false;
};

struct decinvoke_fa_network_vars {  // [fa_decoder_base\network]
  std::string net_manager, net_type;
};

struct decinvoke_rec_strategy_vars {  // [rec_decoder_base\strategy]
  float scale_factor = 0;
  bool updata_hmm = false;
  int dp_attr_enum = 0;
  std::string check_a_type;
  int phone_wpp_attr_enum = 0;
  bool is_check_same_user_hmm = false, is_entire_rec = false, is_syll_resplit = false, is_calc_one_best = false,
       do_conti_read = false;
};

struct decinvoke_clr_vars {  // [rec_decoder_base\clr]
  int dtm = 0;
  float wcer = 0, ster = 0;
};

struct decinvoke_cpr_vars {  // [rec_decoder_base\cpr]
  float egt = 0, egr = 0, dwr = 0, ifr = 0;
};

struct decinvoke_auto_track_vars {  // [auto_track]
  bool is_realtime_decision = false, is_realtime_give_path = false, is_get_path_by_sent = false,
       is_garbage_rollback = false;
  float cm_threshold = 0;
  std::string track_type;
  int decode_type = 0;
  std::string hmm_res_trk;
};

struct online_fa_param {
  bool is_realtime_decision = false, is_realtime_check = false, is_realtime_give_path = false,
       is_get_path_by_sent = false;
  int beam_thre = 0;
};

struct offline_fa_param {
  int beam_thre = 0;
  bool needed_result_of_beam = false;
  std::string using_beam_module;
};

struct online_rec_param {
  bool condition_of_beam = false;
  std::string using_fa_module;
  int create_rec_paper_type = 0;
  bool is_multitask = false, is_multitask_high_level = false;
  int add_phone_size = 0, shortest_frame_size = 0;
};

struct offline_rec_param {
  bool condition_of_beam = false, needed_result_of_beam = false;
  std::string using_fa_module, using_beam_module;
};

// One instance group: the table from instance name to record (records of this object; rebuilt
// before every key while loading), the default record and one record per instance name, in the
// order of names.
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

  // global: the module's own unit; module: its section of the category; category: the common
  // section. 0, or 23 at the first missing key (later fields keep their old values).
  int load_cfg_vars(cfgunit* global, cfgunit* module, cfgunit* category) override;

  decinvoke_sub_module_vars sub_module;
  decinvoke_res_vars sub_module_res;
  decinvoke_strategy_vars sub_module_strategy;
  decinvoke_tone_vars tone_evaluate;
  decinvoke_adp_attribute_vars adp_attribute;
  decinvoke_adp_strategy_vars adp_strategy;
  decinvoke_search_res_vars search_res;
  decinvoke_trc_vars trc_strategy;
  decinvoke_sfr_vars sfr_strategy;
  decinvoke_slt_vars slt_map_data;
  decinvoke_fa_strategy_vars fa_strategy;
  decinvoke_fa_network_vars fa_network;
  decinvoke_rec_strategy_vars rec_strategy;
  decinvoke_clr_vars rec_clr;
  decinvoke_cpr_vars rec_cpr;
  decinvoke_auto_track_vars auto_track;
  decinvoke_instance_group<online_fa_param, 2> online_fa_params;
  decinvoke_instance_group<offline_fa_param, 3> offline_fa_params;
  decinvoke_instance_group<online_rec_param, 2> online_rec_params;
  decinvoke_instance_group<offline_rec_param, 3> offline_rec_params;
};
