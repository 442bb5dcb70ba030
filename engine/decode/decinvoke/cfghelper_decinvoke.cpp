#include "engine/decode/decinvoke/cfghelper_decinvoke.h"

#include <type_traits>
#include <variant>
#include <vector>

namespace {

// One key of a plain record in reading order: its section, name and destination.
struct key_def {
  const char* section;
  const char* key;
  std::variant<std::string*, int*, float*, bool*> dest;
};

// One key of an instance group's record: its name and the field of the record.
template <class R>
struct member_def {
  const char* key;
  std::variant<std::string R::*, int R::*, float R::*, bool R::*> field;
};

template <class T>
void clear_number(T* value) {
  if constexpr (!std::is_same_v<T, std::string>) *value = T{};
}

}  // namespace

cfghelper_decinvoke::cfghelper_decinvoke() {
  module_name = "decinvoke";
  online_fa_params.names = {"on_1st_fa", "on_2nd_fa"};
  offline_fa_params.names = {"off_1stfa_before_adp", "off_1stfa_after_adp", "off_2ndfa_after_adp"};
  online_rec_params.names = {"on_1st_rec", "on_2nd_rec"};
  offline_rec_params.names = {"off_1strec_before_adp", "off_1strec_after_adp", "off_2ndrec_after_adp"};
}

namespace {

// Reads one instance group key by key (see the header). 0, or the miss's code.
template <class Read, class Miss, class Group, class R>
int read_group(Read read, Miss miss, const char* section, Group& group, const std::vector<member_def<R>>& keys) {
  for (const member_def<R>& def : keys) {
    group.rebuild();
    const bool found = std::visit(
        [&](auto field) {
          auto* dest = &(group.defaults.*field);
          clear_number(dest);
          return read(section, def.key, dest);
        },
        def.field);
    for (auto& entry : group.table) {
      const auto& name = entry.first;
      auto& record = entry.second;
      const bool own = std::visit(
          [&](auto field) {
            record->*field = group.defaults.*field;
            return read(name.c_str(), def.key, &(record->*field));
          },
          def.field);
      if (!own && !found) return miss(name.c_str(), def.key);
    }
  }
  return 0;
}

}  // namespace

int cfghelper_decinvoke::load_cfg_vars(cfgunit* global, cfgunit* module, cfgunit* category) {
  set_units(global, module, category);
  auto read = [this](const char* section, const char* key, auto* dest) { return read_in_units(section, key, dest); };
  auto miss = [this](const char* section, const char* key) { return missing(section, key); };

  const char* const s_res = "sub_module\\res";
  const char* const s_str = "sub_module\\strategy";
  const char* const s_trc = "trc\\strategy";
  const char* const s_sfr = "sfr\\strategy";
  auto& r = sub_module_res;
  auto& st = sub_module_strategy;
  auto& t = trc_strategy;
  auto& rs = rec_strategy;
  const std::vector<key_def> keys = {
      {"sub_module", "value", &sub_module.value},
      {"sub_module", "tree_maker", &sub_module.tree_maker},
      {"sub_module", "seri_level", &sub_module.seri_level},
      {s_res, "error_list", &r.error_list},
      {s_res, "adp_hmm_res", &r.adp_hmm_res},
      {s_res, "dbn_res", &r.dbn_res},
      {s_res, "dbn_map_res", &r.dbn_map_res},
      {s_res, "tone_hmm_res", &r.tone_hmm_res},
      {s_res, "pinyin_res", &r.pinyin_res},
      {s_res, "hmm_res_rej", &r.hmm_res_rej},
      {s_res, "hmm_dict_rej", &r.hmm_dict_rej},
      {s_res, "error_list_rej", &r.error_list_rej},
      {s_res, "trvd_dict_res", &r.trvd_dict_res},
      {s_res, "trvd_lexnet_res", &r.trvd_lexnet_res},
      {s_res, "forward_lm_res", &r.forward_lm_res},
      {s_res, "backward_lm_res", &r.backward_lm_res},
      {s_res, "embed_dict", &r.embed_dict},
      {s_res, "customer_dict", &r.customer_dict},
      {s_str, "decode_type", &st.decode_type},
      {s_str, "is_dbn_skip", &st.is_dbn_skip},
      {s_str, "is_cut_exp_phone", &st.is_cut_exp_phone},
      {s_str, "is_buncket_prune", &st.is_buncket_prune},
      {s_str, "is_output_result", &st.is_output_result},
      {s_str, "is_get_result_bin", &st.is_get_result_bin},
      {s_str, "is_need_vad_info", &st.is_need_vad_info},
      {s_str, "is_update_dbn_ite", &st.is_update_dbn_ite},
      {s_str, "is_use_vec_buf", &st.is_use_vec_buf},
      {"adp\\attribute", "tone_adapt", &adp_attribute.tone_adapt},
      {"adp\\attribute", "model_name", &adp_attribute.model_name},
      {"adp\\attribute", "select_strategy", &adp_attribute.select_strategy},
      {"adp\\attribute", "selete_label_gete", &adp_attribute.selete_label_gete},
      {"adp\\strategy", "adapt_data_frame", &adp_strategy.adapt_data_frame},
      {"adp\\strategy", "global", &adp_strategy.global},
      {"adp\\strategy", "using_rec_module", &adp_strategy.using_rec_module},
      {"adp\\strategy", "using_beam_module", &adp_strategy.using_beam_module},
      {"search\\res", "stop_words_res_name", &search_res.stop_words_res_name},
      {"search\\res", "styma_words_res_name", &search_res.styma_words_res_name},
      {"search\\res", "index_res_name", &search_res.index_res_name},
      {s_trc, "max_segment_len", &t.max_segment_len},
      {s_trc, "trvd_type", &t.trvd_type},
      {s_trc, "ac_scale", &t.ac_scale},
      {s_trc, "lm_scale", &t.lm_scale},
      {s_trc, "lm_lamada", &t.lm_lamada},
      {s_trc, "is_rec_paper_seri", &t.is_rec_paper_seri},
      {s_trc, "is_fini_merged_lm", &t.is_fini_merged_lm},
      {s_trc, "is_check_user_hmm", &t.is_check_user_hmm},
      {s_trc, "is_check_same_user_hmm", &t.is_check_same_user_hmm},
      {s_trc, "is_use_common_lm", &t.is_use_common_lm},
      {s_trc, "is_check_same_lm", &t.is_check_same_lm},
      {s_trc, "is_save_mergered_lm", &t.is_save_mergered_lm},
      {s_trc, "is_realtime_get_onebest", &t.is_realtime_get_onebest},
      {s_trc, "using_fa_module", &t.using_fa_module},
      {s_trc, "is_calc_edit_dist", &t.is_calc_edit_dist},
      {s_trc, "rec_paper_name", &t.rec_paper_name},
      {s_trc, "insert_cost", &t.insert_cost},
      {s_trc, "delete_cost", &t.delete_cost},
      {s_trc, "replace_cost", &t.replace_cost},
      {s_trc, "pre_insert_cost", &t.pre_insert_cost},
      {s_trc, "post_insert_cost", &t.post_insert_cost},
      {s_sfr, "scale_factor", &sfr_strategy.scale_factor},
      {s_sfr, "beam_thre", &sfr_strategy.beam_thre},
      {s_sfr, "is_check_same_user_hmm", &sfr_strategy.is_check_same_user_hmm},
      {s_sfr, "is_sel_data", &sfr_strategy.is_sel_data},
      {s_sfr, "slt_sent_thred", &sfr_strategy.slt_sent_thred},
      {"slt_map_data", "slt_paper_type", &slt_map_data.slt_paper_type},
      {"slt_map_data", "slt_thred", &slt_map_data.slt_thred},
      {"tone_evaluate", "tone_type", &tone_evaluate.tone_type},
      {"tone_evaluate", "tone_hmm_res", &tone_evaluate.tone_hmm_res},
      {"tone_evaluate", "tone_hmm_dict", &tone_evaluate.tone_hmm_dict},
      {"tone_evaluate", "tone_err_list", &tone_evaluate.tone_err_list},
      {"tone_evaluate", "using_rec_module", &tone_evaluate.using_rec_module},
      {"fa_decoder_base\\strategy", "updata_hmm", &fa_strategy.updata_hmm},
      {"fa_decoder_base\\strategy", "is_check_same_user_hmm", &fa_strategy.is_check_same_user_hmm},
      {"fa_decoder_base\\strategy", "scale_factor", &fa_strategy.scale_factor},
      {"fa_decoder_base\\network", "net_manager", &fa_network.net_manager},
      {"fa_decoder_base\\network", "net_type", &fa_network.net_type},
      {"rec_decoder_base\\strategy", "scale_factor", &rs.scale_factor},
      {"rec_decoder_base\\strategy", "updata_hmm", &rs.updata_hmm},
      {"rec_decoder_base\\strategy", "is_check_same_user_hmm", &rs.is_check_same_user_hmm},
      {"rec_decoder_base\\strategy", "phone_wpp_attr_enum", &rs.phone_wpp_attr_enum},
      {"rec_decoder_base\\strategy", "dp_attr_enum", &rs.dp_attr_enum},
      {"rec_decoder_base\\strategy", "check_a_type", &rs.check_a_type},
      {"rec_decoder_base\\strategy", "is_entire_rec", &rs.is_entire_rec},
      {"rec_decoder_base\\strategy", "is_syll_resplit", &rs.is_syll_resplit},
      {"rec_decoder_base\\strategy", "is_calc_one_best", &rs.is_calc_one_best},
      {"rec_decoder_base\\strategy", "do_conti_read", &rs.do_conti_read},
      {"rec_decoder_base\\clr", "dtm", &rec_clr.dtm},
      {"rec_decoder_base\\clr", "wcer", &rec_clr.wcer},
      {"rec_decoder_base\\clr", "ster", &rec_clr.ster},
      {"rec_decoder_base\\cpr", "egt", &rec_cpr.egt},
      {"rec_decoder_base\\cpr", "egr", &rec_cpr.egr},
      {"rec_decoder_base\\cpr", "dwr", &rec_cpr.dwr},
      {"rec_decoder_base\\cpr", "ifr", &rec_cpr.ifr},
      {"auto_track", "is_realtime_decision", &auto_track.is_realtime_decision},
      {"auto_track", "is_realtime_give_path", &auto_track.is_realtime_give_path},
      {"auto_track", "is_get_path_by_sent", &auto_track.is_get_path_by_sent},
      {"auto_track", "is_garbage_rollback", &auto_track.is_garbage_rollback},
      {"auto_track", "cm_threshold", &auto_track.cm_threshold},
      {"auto_track", "track_type", &auto_track.track_type},
      {"auto_track", "decode_type", &auto_track.decode_type},
      {"auto_track", "hmm_res_trk", &auto_track.hmm_res_trk},
  };
  for (const key_def& def : keys) {
    const bool found = std::visit(
        [&](auto* dest) {
          clear_number(dest);
          return read(def.section, def.key, dest);
        },
        def.dest);
    if (!found) return missing(def.section, def.key);
  }

  using ofa = online_fa_param;
  using ffa = offline_fa_param;
  using orc = online_rec_param;
  using frc = offline_rec_param;
  const std::vector<member_def<ofa>> online_fa_keys = {
      {"is_realtime_decision", &ofa::is_realtime_decision},
      {"is_realtime_check", &ofa::is_realtime_check},
      {"is_realtime_give_path", &ofa::is_realtime_give_path},
      {"is_get_path_by_sent", &ofa::is_get_path_by_sent},
      {"beam_thre", &ofa::beam_thre},
  };
  const std::vector<member_def<ffa>> offline_fa_keys = {
      {"beam_thre", &ffa::beam_thre},
      {"using_beam_module", &ffa::using_beam_module},
      {"needed_result_of_beam", &ffa::needed_result_of_beam},
  };
  const std::vector<member_def<orc>> online_rec_keys = {
      {"condition_of_beam", &orc::condition_of_beam},
      {"using_fa_module", &orc::using_fa_module},
      {"create_rec_paper_type", &orc::create_rec_paper_type},
      {"is_multitask", &orc::is_multitask},
      {"is_multitask_high_level", &orc::is_multitask_high_level},
      {"add_phone_size", &orc::add_phone_size},
      {"shortest_frame_size", &orc::shortest_frame_size},
  };
  const std::vector<member_def<frc>> offline_rec_keys = {
      {"condition_of_beam", &frc::condition_of_beam},
      {"needed_result_of_beam", &frc::needed_result_of_beam},
      {"using_beam_module", &frc::using_beam_module},
      {"using_fa_module", &frc::using_fa_module},
  };
  if (const int rc = read_group(read, miss, "online_fa", online_fa_params, online_fa_keys)) return rc;
  if (const int rc = read_group(read, miss, "offline_fa", offline_fa_params, offline_fa_keys)) return rc;
  if (const int rc = read_group(read, miss, "online_rec", online_rec_params, online_rec_keys)) return rc;
  if (const int rc = read_group(read, miss, "offline_rec", offline_rec_params, offline_rec_keys)) return rc;
  return cfghelper_global::load_cfg_vars(global, module, category);
}
