/*
 * Fills the speech module's settings from its configuration units. load_cfg_vars first builds a
 * flat table that ties each section path and key name to the member receiving the value, then
 * walks the table and reads the entries in order. Every key in the table is mandatory, and the
 * first one not found ends the load with an error. A few optional keys are read afterwards with
 * defaults, and the base class then loads its own settings from the same units.
 */
#include "engine/speech/module/cfghelper_speechproc.h"

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace {

// One key in reading order: its section path, name and destination.
struct key_def {
  // Kept as a bare pointer, so it must outlive the table; the callers pass string literals.
  const char* section;
  // Owns its text, unlike the section, because the VAD keys are put together at run time from a
  // name and a suffix.
  std::string key;
  // The pointer type held here selects the kind of value that is read. A member of any type other
  // than these four does not compile until it gets an alternative.
  std::variant<std::string*, int*, float*, bool*> dest;
};

// Fluent builder over a caller-owned table. Each call appends and returns the same object, so the
// order of the chained calls is the order in which keys are read, and therefore which missing key
// is reported first.
class key_list {
 public:
  explicit key_list(std::vector<key_def>* out) : out_(out) {}

  template <class T>
  key_list& add(const char* section, const char* key, T* dest) {
    // The key is copied into the entry here, so a temporary passed by the caller may die at the
    // end of its statement.
    out_->push_back({section, key, dest});
    return *this;
  }
  // Shared by the sections \"mfcc\" and \"mfcc_trk\": a key added here becomes mandatory in both.
  key_list& mfcc(const char* section, speechproc_mfcc_set& m) {
    return add(section, "CEPLIFTER", &m.CEPLIFTER)
        .add(section, "NUMCEPS", &m.NUMCEPS)
        .add(section, "NUMCHANS", &m.NUMCHANS)
        .add(section, "SOURCERATE", &m.SOURCERATE)
        .add(section, "ENORMALISE", &m.ENORMALISE)
        .add(section, "USEHAMMING", &m.USEHAMMING)
        .add(section, "USEPOWER", &m.USEPOWER)
        .add(section, "ZMEANSOURCE", &m.ZMEANSOURCE)
        .add(section, "HIFREQ", &m.HIFREQ)
        .add(section, "LOFREQ", &m.LOFREQ)
        .add(section, "TARGETRATE", &m.TARGETRATE)
        .add(section, "PREEMCOEF", &m.PREEMCOEF)
        .add(section, "WARPFREQ", &m.WARPFREQ)
        .add(section, "WARPLCUTOFF", &m.WARPLCUTOFF)
        .add(section, "WARPUCUTOFF", &m.WARPUCUTOFF)
        .add(section, "WINDOWSIZE", &m.WINDOWSIZE)
        .add(section, "DELTAWINDOW", &m.DELTAWINDOW)
        .add(section, "ACCELERATEWINDOW", &m.ACCELERATEWINDOW)
        .add(section, "TARGETKIND", &m.TARGETKIND)
        .add(section, "ADDNOISE", &m.ADDNOISE)
        .add(section, "PROCZEROSIL", &m.PROCZEROSIL)
        .add(section, "FTBKNUMCHANS", &m.FTBKNUMCHANS)
        .add(section, "FTBKNUMCEPS", &m.FTBKNUMCEPS)
        .add(section, "FTBKDELTAWINDOW", &m.FTBKDELTAWINDOW)
        .add(section, "FTBKACCELERATEWINDOW", &m.FTBKACCELERATEWINDOW);
  }
  // The VAD parameter set; suffix "_snr" for its SNR twin.
  key_list& vad(const char* section, speechproc_vad_set& v, const std::string& suffix = "") {
    // The suffix goes on the key and not on the section, so both sets can live side by side in one
    // section: with \"_snr\" the first key is \"threshold_snr\", without it \"threshold\". Each
    // set needs its own destination struct.
    return add(section, ("threshold" + suffix).c_str(), &v.threshold)
        .add(section, ("min_speech_length" + suffix).c_str(), &v.min_speech_length)
        .add(section, ("max_speech_needcombine" + suffix).c_str(), &v.max_speech_needcombine)
        .add(section, ("margine_length" + suffix).c_str(), &v.margine_length)
        .add(section, ("max_pause" + suffix).c_str(), &v.max_pause)
        .add(section, ("min_pause" + suffix).c_str(), &v.min_pause);
  }
  // Used for four feature sections (mlp, rnn, online seqnet and gpu seqnet), so a new key here
  // must be present in the configuration of all four.
  key_list& softmax(const char* section, speechproc_softmax_set& s) {
    return add(section, "section_max_id", &s.section_max_id)
        .add(section, "softmax_weight", &s.softmax_weight)
        .add(section, "pri_scaling", &s.pri_scaling)
        .add(section, "lift_like", &s.lift_like)
        .add(section, "ac_scaling", &s.ac_scaling)
        .add(section, "fil_penalty", &s.fil_penalty)
        .add(section, "sil_penalty", &s.sil_penalty)
        .add(section, "sil_id_set", &s.sil_id_set)
        .add(section, "sp_id", &s.sp_id)
        .add(section, "fil_id", &s.fil_id)
        .add(section, "restrict_type", &s.restrict_type)
        .add(section, "max_score", &s.max_score)
        .add(section, "min_score", &s.min_score);
  }
  // Serves \"audio_on_imnoise\" and \"ftr_mngr_cn\". The offline section \"audio_off_imnoise\" has
  // a different strategy set and lists its keys itself.
  key_list& noise_rate(const char* section, cfghelper_speechproc::noise_rate_strategy& s) {
    return add(section, "need_calc_noise_rate", &s.need_calc_noise_rate)
        .add(section, "default_noise_rate", &s.default_noise_rate)
        .add(section, "noise_calc_stop_time", &s.noise_calc_stop_time)
        .add(section, "noise_beg_ignore_time", &s.noise_beg_ignore_time);
  }

 private:
  // Points at the vector and not at its elements, so the table may reallocate while it is being
  // filled.
  std::vector<key_def>* out_;
};

}  // namespace

int cfghelper_speechproc::load_cfg_vars(cfgunit* module_unit, cfgunit* section_unit, cfgunit* common_unit) {
  // Comes before any lookup, because read_in_units is given no unit and has to find them in the
  // object.
  set_units(module_unit, section_unit, common_unit);
  std::vector<key_def> keys;
  // Only spares reallocations while the table fills; more keys than this would still work.
  keys.reserve(212);
  key_list k(&keys);
  // From here to the loop nothing is read: the chains only record addresses of members of this
  // object, which stay valid because the table is local to the call.
  auto& sm = sub_module;
  k.add("sub_module", "value", &sm.value)
      .add("sub_module\\res", "white_noise", &sm.res.white_noise)
      .add("sub_module\\res", "white_noise_avg_energy", &sm.res.white_noise_avg_energy)
      .add("sub_module\\res", "mvad_hmm", &sm.res.mvad_hmm)
      .add("sub_module\\res", "mlp_dnn", &sm.res.mlp_dnn)
      .add("sub_module\\res", "rnn_res", &sm.res.rnn_res)
      .add("sub_module\\res", "ivect_ubm_res", &sm.res.ivect_ubm_res)
      .add("sub_module\\res", "ivect_mat_res", &sm.res.ivect_mat_res)
      .add("sub_module\\res", "ivect_net_res", &sm.res.ivect_net_res)
      .add("sub_module\\mvad", "no_ret_use_all", &sm.mvad.no_ret_use_all);
  auto& off = audio_off_imnoise;
  k.add("audio_off_imnoise", "save_audio", &off.save_audio)
      .add("audio_off_imnoise\\preprocessing", "do_low_filter", &off.preprocessing.do_low_filter)
      .add("audio_off_imnoise\\strategy", "default_noise_rate", &off.strategy.default_noise_rate)
      .add("audio_off_imnoise\\strategy", "pre_speech_frame", &off.strategy.pre_speech_frame)
      .add("audio_off_imnoise\\strategy", "target_noise", &off.strategy.target_noise);
  k.add("audio_on_imnoise", "save_audio", &audio_on_imnoise.save_audio)
      .noise_rate("audio_on_imnoise\\strategy", audio_on_imnoise.strategy);
  // The initial CMN name is asked for under \"mfcc\" alone; \"mfcc_trk\" shares the parameter set
  // but has no such subsection.
  k.mfcc("mfcc", mfcc).add("mfcc\\cmn", "initial_cmn_name", &mfcc.cmn.initial_cmn_name);
  k.mfcc("mfcc_trk", mfcc_trk);
  auto& oc = mfcc_off_cmn;
  // This section registers the VAD set twice, plain and with \"_snr\", next to the other keys of
  // mvad_cmn. The itpl_coef keys of evad_cmn_mean and mvad_cmn are separate settings, told apart
  // only by their section.
  k.add("mfcc_off_cmn", "save_mfcc", &oc.save_mfcc)
      .add("mfcc_off_cmn", "is_cmn_mean_itpl", &oc.is_cmn_mean_itpl)
      .add("mfcc_off_cmn", "is_save_cmn_mean", &oc.is_save_cmn_mean)
      .add("mfcc_off_cmn\\evad_cmn_mean", "is_using", &oc.evad_cmn_mean.is_using)
      .add("mfcc_off_cmn\\evad_cmn_mean", "use_proto_evad", &oc.evad_cmn_mean.use_proto_evad)
      .add("mfcc_off_cmn\\evad_cmn_mean", "itpl_coef", &oc.evad_cmn_mean.itpl_coef)
      .add("mfcc_off_cmn\\mvad_cmn", "is_open", &oc.mvad_cmn.is_open)
      .add("mfcc_off_cmn\\mvad_cmn", "is_seg_proc", &oc.mvad_cmn.is_seg_proc)
      .add("mfcc_off_cmn\\mvad_cmn", "itpl_coef", &oc.mvad_cmn.itpl_coef)
      .add("mfcc_off_cmn\\mvad_cmn", "all_proc_mid", &oc.mvad_cmn.all_proc_mid)
      .add("mfcc_off_cmn\\mvad_cmn", "use_ori_mfc_4_2cmn", &oc.mvad_cmn.use_ori_mfc_4_2cmn)
      .vad("mfcc_off_cmn\\mvad_cmn", oc.mvad_cmn.vad)
      .vad("mfcc_off_cmn\\mvad_cmn", oc.mvad_cmn.vad_snr, "_snr");
  k.add("mfcc_on_simp_cmn", "save_mfcc", &mfcc_on_simp_cmn.save_mfcc)
      .add("mfcc_on_simp_cmn\\cmn", "delay_time", &mfcc_on_simp_cmn.cmn.delay_time);
  auto& ev = mfcc_on_evad_cmn;
  k.add("mfcc_on_evad_cmn", "save_mfcc", &ev.save_mfcc)
      .add("mfcc_on_evad_cmn", "is_cmn_mean_itpl", &ev.is_cmn_mean_itpl)
      .add("mfcc_on_evad_cmn", "itpl_coef", &ev.itpl_coef)
      .add("mfcc_on_evad_cmn\\cmn", "delay_time", &ev.cmn.delay_time);
  auto& mv = mfcc_on_2mvad_cmn;
  // Takes only the plain VAD set, and directly in the section itself, whereas \"model_vad\" keeps
  // both sets in its \"algorithm\" subsection.
  k.add("mfcc_on_2mvad_cmn", "save_mfcc", &mv.save_mfcc)
      .add("mfcc_on_2mvad_cmn", "is_cmn_mean_itpl", &mv.is_cmn_mean_itpl)
      .add("mfcc_on_2mvad_cmn", "itpl_coef", &mv.itpl_coef)
      .vad("mfcc_on_2mvad_cmn", mv.vad);
  k.add("model_vad", "save_mvad", &model_vad.save_mvad)
      .vad("model_vad\\algorithm", model_vad.algorithm.vad)
      .vad("model_vad\\algorithm", model_vad.algorithm.vad_snr, "_snr");
  auto& mlp = mlp_ac_ftr;
  k.add("mlp_ac_ftr", "save_mlp", &mlp.save_mlp)
      .add("mlp_ac_ftr\\strategy", "is_ivect_adapt", &mlp.strategy.is_ivect_adapt)
      .add("mlp_ac_ftr\\strategy", "proc_type", &mlp.strategy.proc_type)
      .add("mlp_ac_ftr\\strategy", "is_skip_frame", &mlp.strategy.is_skip_frame)
      .add("mlp_ac_ftr\\strategy", "do_softmax", &mlp.strategy.do_softmax)
      .add("mlp_ac_ftr\\strategy", "sgdout_bitq", &mlp.strategy.sgdout_bitq)
      .add("mlp_ac_ftr\\strategy", "is_ring_buf", &mlp.strategy.is_ring_buf)
      .add("mlp_ac_ftr\\strategy", "is_use_vec_buf", &mlp.strategy.is_use_vec_buf)
      .add("mlp_ac_ftr\\strategy", "is_need_vad_info", &mlp.strategy.is_need_vad_info)
      .add("mlp_ac_ftr\\strategy", "no_ret_use_all", &mlp.strategy.no_ret_use_all)
      .softmax("mlp_ac_ftr\\softmax", mlp.softmax);
  auto& rnn = rnn_ac_ftr;
  k.add("rnn_ac_ftr", "save_rnn", &rnn.save_rnn)
      .add("rnn_ac_ftr\\strategy", "rnn_delay", &rnn.strategy.rnn_delay)
      .add("rnn_ac_ftr\\strategy", "do_softmax", &rnn.strategy.do_softmax)
      .add("rnn_ac_ftr\\strategy", "is_use_vec_buf", &rnn.strategy.is_use_vec_buf)
      .softmax("rnn_ac_ftr\\softmax", rnn.softmax);
  auto& on = online_seqnet_ac_ftr;
  k.add("online_seqnet_ac_ftr", "save_rnn", &on.save_rnn)
      .add("online_seqnet_ac_ftr\\strategy", "rnn_delay", &on.strategy.rnn_delay)
      .add("online_seqnet_ac_ftr\\strategy", "do_softmax", &on.strategy.do_softmax)
      .add("online_seqnet_ac_ftr\\strategy", "is_use_vec_buf", &on.strategy.is_use_vec_buf)
      .add("online_seqnet_ac_ftr\\strategy", "is_skip_frame", &on.strategy.is_skip_frame)
      .add("online_seqnet_ac_ftr\\strategy", "no_ret_use_all", &on.strategy.no_ret_use_all)
      .softmax("online_seqnet_ac_ftr\\softmax", on.softmax);
  // Close to the online section above but not identical: this one requires gpu_id and has no
  // no_ret_use_all, so the two lists cannot simply be merged.
  auto& gpu = seqnet_gpu_ac_ftr;
  k.add("seqnet_gpu_ac_ftr", "save_rnn", &gpu.save_rnn)
      .add("seqnet_gpu_ac_ftr\\strategy", "rnn_delay", &gpu.strategy.rnn_delay)
      .add("seqnet_gpu_ac_ftr\\strategy", "do_softmax", &gpu.strategy.do_softmax)
      .add("seqnet_gpu_ac_ftr\\strategy", "is_use_vec_buf", &gpu.strategy.is_use_vec_buf)
      .add("seqnet_gpu_ac_ftr\\strategy", "is_skip_frame", &gpu.strategy.is_skip_frame)
      .add("seqnet_gpu_ac_ftr\\strategy", "gpu_id", &gpu.strategy.gpu_id)
      .softmax("seqnet_gpu_ac_ftr\\softmax", gpu.softmax);
  k.add("ivect_extract", "ivct_border_type", &ivect_extract.ivct_border_type)
      .add("ivect_extract", "phone_border_rsp_paper", &ivect_extract.phone_border_rsp_paper)
      .add("ivect_extract", "phone_border_rec_paper", &ivect_extract.phone_border_rec_paper);
  k.add("auto_record", "silence_time", &auto_record.silence_time);
  k.add("ftr_mngr_cn", "save_mfcc", &ftr_mngr_cn.save_mfcc)
      .noise_rate("ftr_mngr_cn\\strategy", ftr_mngr_cn.strategy)
      .add("ftr_mngr_cn\\cmn", "delay_time", &ftr_mngr_cn.cmn.delay_time)
      .add("ftr_mngr_cn\\cmn", "online_cmn", &ftr_mngr_cn.cmn.online_cmn);
  k.add("pitch_base", "save_pitch", &pitch_base.save_pitch);

  // Reads as it goes, with no rollback. After a failure the members of earlier entries hold new
  // values and those of later entries still hold what they had before, so the settings must not be
  // used unless the load succeeds.
  for (const key_def& def : keys) {
    // The lambda is instantiated once per pointer type in the variant, so each destination reaches
    // the read_in_units call with its real type.
    const bool found = std::visit(
        [&](auto* dest) {
          using T = std::remove_pointer_t<decltype(dest)>;
          // Numbers and flags drop to 0 or false before the lookup, so a value from an earlier
          // load cannot pass for a new one. Strings are left out and keep their content until the
          // read writes them.
          if constexpr (!std::is_same_v<T, std::string>) *dest = T{};
          return read_in_units(def.section, def.key.c_str(), dest);
        },
        def.dest);
    if (!found) {
      // Only the message depends on the logger; the load fails either way.
      if (scom::module_logger())
        log_error("%s::cfghelper::%s cannot find cfg \"%s\" - \"%s\"", module_name.c_str(),
                  std::strchr(def.section, '\\') ? "reg_cfg_var2" : "reg_cfg_var1", def.section, def.key.c_str());
      return scom::ret_code(scom::ec::invalid_config);
    }
  }
  // The optional keys: the model VAD sub-module's second pass stays off without it; the test
  // hook on the whole-item frames stays off without its keys.
  model_vad.snr_pass = false;
  // The result is ignored on purpose: a missing key is no error here, unlike in the loop above.
  read_in_units("model_vad", "snr_pass", &model_vad.snr_pass);
  // Both defaults are written again on each load, so a value from an earlier configuration does
  // not survive into one without these keys.
  mfcc_off_cmn.frame_affine.scale = 1.0f;
  mfcc_off_cmn.frame_affine.offset = 0.0f;
  read_in_units("mfcc_off_cmn\\frame_affine", "scale", &mfcc_off_cmn.frame_affine.scale);
  read_in_units("mfcc_off_cmn\\frame_affine", "offset", &mfcc_off_cmn.frame_affine.offset);
  // Reached only when every mandatory key was found; the base class result becomes the result of
  // the whole load.
  return cfghelper_global::load_cfg_vars(module_unit, section_unit, common_unit);
}
