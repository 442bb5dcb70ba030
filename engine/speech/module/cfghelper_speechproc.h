#pragma once
// The speech-processing module's configuration: every setting of the module and of its
// sub-modules, loaded at once by the module's init and read afterwards by the sub-modules through
// their shared record. One options record per section (nested as the sections are), registered
// below in reading order: 212 required keys in 39 sections, then the ten keys every module shares
// (sections "res" and "flow_msg"). Four keys are optional: model_vad\snr_pass (false when absent),
// mfcc_off_cmn\quiet_margin\max_frames (0) and the test hook mfcc_off_cmn\frame_affine\scale and
// offset (1 and 0).
//
// A key is looked up in the common unit, then the module-section unit, then the module's own unit
// (a null unit is skipped; a unit without the section or the key passes the search on), its name
// compared without regard to case (the first of two case-twins wins). Values: text as it is (an
// empty value is the empty text); int by strtol with base 0; float by strtod, narrowed; bool
// "true"/"false" in any case, else true for a non-zero strtol number. An int, float or bool
// destination is set to 0 before it is read, so an empty value leaves it 0.
//
// The first missing key stops the load: one line "speechproc::cfghelper::reg_cfg_var1 cannot find
// cfg "<section>" - "<key>"" (reg_cfg_var2 for a key of a subsection) and 23 "无效配置"; the keys
// read before it keep their new values, later ones their old values. Read-only between loads.
#include <cmath>
#include <string>

#include "engine/framework/cfghelper.h"
#include "engine/speech/frontend/mfcc_cfg.h"
#include "engine/speech/submodules/initial_cmn.h"

// The model VAD's decision parameters (the SNR twin has the same keys with the suffix "_snr").
struct speechproc_vad_set {
  float threshold = 0;
  int min_speech_length = 0, max_speech_needcombine = 0, margine_length = 0, max_pause = 0, min_pause = 0;

  void register_keys(cfg_keys k) {
    k.add("threshold", &threshold, "a frame is speech when its score is at least this").within(-1000, 1000);
    k.add("min_speech_length", &min_speech_length, "a shorter run of speech frames is no segment (frames)").at_least(0);
    k.add("max_speech_needcombine", &max_speech_needcombine, "segments are joined up to this length (frames)")
        .at_least(0);
    k.add("margine_length", &margine_length, "frames added before and after a segment").at_least(0);
    k.add("max_pause", &max_pause, "a longer pause always ends a segment (frames)").at_least(0);
    k.add("min_pause", &min_pause, "a shorter pause never ends a segment (frames)").at_least(0);
  }
};

// The score conversion of a neural sub-module's "softmax" section: "|"-separated lists with one
// element per output section of the network (mlp_ns::read_dbn_params).
struct speechproc_softmax_set {
  std::string section_max_id, softmax_weight, pri_scaling, lift_like, ac_scaling, fil_penalty, sil_penalty, sil_id_set,
      sp_id, fil_id, restrict_type, max_score, min_score;

  void register_keys(cfg_keys k) {
    constexpr double any = HUGE_VAL;
    k.add("section_max_id", &section_max_id, "each section's last output").numbers(0, any).whole();
    k.add("softmax_weight", &softmax_weight, "each section's factor before the log-softmax").numbers(-any, any);
    k.add("pri_scaling", &pri_scaling, "each section's factor of the output's prior").numbers(-any, any);
    k.add("lift_like", &lift_like, "each section's value added to every score").numbers(-any, any);
    k.add("ac_scaling", &ac_scaling, "each section's scale, applied last").numbers(-any, any);
    k.add("fil_penalty", &fil_penalty, "each section's penalty of the filler output").numbers(-any, any);
    k.add("sil_penalty", &sil_penalty, "each section's penalty of the silence and short-pause outputs")
        .numbers(-any, any);
    // An output outside the frame (-1, say) is none: the scores leave it alone.
    k.add("sil_id_set", &sil_id_set, "each section's silence outputs, separated by \",\"").numbers(-1, any).whole().sets();
    k.add("sp_id", &sp_id, "each section's short-pause output (-1: none)").numbers(-1, any).whole();
    k.add("fil_id", &fil_id, "each section's filler output (-1: none)").numbers(-1, any).whole();
    k.add("restrict_type", &restrict_type,
          "each section's bounds: 0 none, 1 floor at min_score, 2 ceiling at max_score, 3 both")
        .numbers(0, 3)
        .whole();
    k.add("max_score", &max_score, "each section's ceiling").numbers(-any, any);
    k.add("min_score", &min_score, "each section's floor").numbers(-any, any);
  }
};

// The noise-rate strategy of the online noise mixer and of the Chinese feature manager.
struct speechproc_noise_rate_set {
  bool need_calc_noise_rate = false;
  float default_noise_rate = 0;
  int noise_calc_stop_time = 0;
  float noise_beg_ignore_time = 0;

  void register_keys(cfg_keys k) {
    k.add("need_calc_noise_rate", &need_calc_noise_rate, "the noise gain waits for the detected speech");
    k.add("default_noise_rate", &default_noise_rate, "the noise gain used until (or instead of) a computed one")
        .at_least(0);
    k.add("noise_calc_stop_time", &noise_calc_stop_time, "without speech the gain is decided at this frame").at_least(0);
    k.add("noise_beg_ignore_time", &noise_beg_ignore_time, "the whole seconds of the start the gain ignores")
        .at_least(0);
  }
};

struct speechproc_sub_module_cfg {  // [sub_module]
  std::string value;
  struct {  // [sub_module\res]: resources of the package of res\package
    std::string white_noise;
    float white_noise_avg_energy = 0;
    std::string mvad_hmm, mlp_dnn, rnn_res, ivect_ubm_res, ivect_mat_res, ivect_net_res;
  } res;
  struct {  // [sub_module\mvad]
    bool no_ret_use_all = false;
  } mvad;

  void register_keys(cfg_keys k) {
    k.add("value", &value, "the sub-module chain, names separated by \"|\", in run order").plain_name().lists_owners();
    const cfg_keys r = k.in("res");
    r.add("white_noise", &res.white_noise, "the white-noise samples the noise mixers and ADDNOISE add").plain_name();
    r.add("white_noise_avg_energy", &res.white_noise_avg_energy, "the white noise's mean energy (the online mixer)")
        .at_least(0);
    r.add("mvad_hmm", &res.mvad_hmm, "the model VAD's speech and silence models").plain_name();
    r.add("mlp_dnn", &res.mlp_dnn, "the DNN acoustic network").plain_name();
    r.add("rnn_res", &res.rnn_res, "the recurrent acoustic network").plain_name();
    r.add("ivect_ubm_res", &res.ivect_ubm_res, "the i-vector extractor's background model (HMM set)").plain_name();
    r.add("ivect_mat_res", &res.ivect_mat_res, "the i-vector extractor's matrices").plain_name();
    r.add("ivect_net_res", &res.ivect_net_res, "the DNN's i-vector adaptation network").plain_name();
    k.in("mvad").add("no_ret_use_all", &mvad.no_ret_use_all, "no speech found: the whole recording is one segment");
  }
};

struct speechproc_audio_off_imnoise_cfg {  // [audio_off_imnoise]: noise mixed in at the final run
  bool save_audio = false;
  struct {
    bool do_low_filter = false;
  } preprocessing;
  struct {
    float default_noise_rate = 0;
    int pre_speech_frame = 0;
    float target_noise = 0;
  } strategy;

  void register_keys(cfg_keys k) {
    k.add("save_audio", &save_audio, "the mixed audio is written to the log folder");
    k.in("preprocessing").add("do_low_filter", &preprocessing.do_low_filter, "the audio is low-passed first");
    const cfg_keys s = k.in("strategy");
    s.add("default_noise_rate", &strategy.default_noise_rate, "the noise RMS with too little speech").at_least(0);
    s.add("pre_speech_frame", &strategy.pre_speech_frame, "the speech frames below which default_noise_rate holds")
        .at_least(0);
    s.add("target_noise", &strategy.target_noise, "the noise's level below the speech (dB)").at_least(0);
  }
};

struct speechproc_audio_on_imnoise_cfg {  // [audio_on_imnoise]: noise mixed in while the audio arrives
  bool save_audio = false;
  speechproc_noise_rate_set strategy;

  void register_keys(cfg_keys k) {
    k.add("save_audio", &save_audio, "the mixed audio is written to the log folder");
    strategy.register_keys(k.in("strategy"));
  }
};

struct speechproc_mfcc_cfg : mfcc_cfg {  // [mfcc]: the front end's settings
  struct {
    std::string initial_cmn_name;
  } cmn;

  void register_keys(cfg_keys k) {
    mfcc_cfg::register_keys(k);
    k.in("cmn")
        .add("initial_cmn_name", &cmn.initial_cmn_name, "the table of initial cepstral means")
        .one_of(speechproc::initial_cmn_names());
  }
};

struct speechproc_mfcc_off_cmn_cfg {  // [mfcc_off_cmn]: the offline mean normalisation
  bool is_cmn_mean_itpl = false, is_save_cmn_mean = false, save_mfcc = false;
  struct {
    bool is_using = false, use_proto_evad = false;
    float itpl_coef = 0;
  } evad_cmn_mean;
  struct {
    bool is_open = false, is_seg_proc = false;
    float itpl_coef = 0;
    bool all_proc_mid = false, use_ori_mfc_4_2cmn = false;
    speechproc_vad_set vad, vad_snr;
  } mvad_cmn;
  // Tests only (optional keys, which no shipped unit holds): every value of the whole-item
  // frames the decoding reads becomes scale x + offset, as a speaker the model has not heard.
  struct {
    float scale = 1.0f, offset = 0.0f;
  } frame_affine;
  // The quiet the first pass's mean of all frames takes in before the first and after the last
  // speech the energy detector finds, in frames (optional; 0, the default: the whole recording).
  struct {
    int max_frames = 0;
  } quiet_margin;

  void register_keys(cfg_keys k) {
    k.add("save_mfcc", &save_mfcc, "the passes' frames are written to the log folder");
    k.add("is_cmn_mean_itpl", &is_cmn_mean_itpl, "the mean is blended with the user model's stored one");
    k.add("is_save_cmn_mean", &is_save_cmn_mean, "the second pass's mean is stored in the user model");
    const cfg_keys ev = k.in("evad_cmn_mean");
    ev.add("is_using", &evad_cmn_mean.is_using, "the first pass's mean is over the energy VAD's speech");
    ev.add("use_proto_evad", &evad_cmn_mean.use_proto_evad, "that energy VAD is the prototype detector");
    ev.add("itpl_coef", &evad_cmn_mean.itpl_coef, "the stored mean's weight in the first pass's blend").within(0, 1);
    const cfg_keys mv = k.in("mvad_cmn");
    mv.add("is_open", &mvad_cmn.is_open, "a second pass normalises over the model VAD's speech");
    mv.add("is_seg_proc", &mvad_cmn.is_seg_proc, "the second pass normalises each segment by its own mean");
    mv.add("itpl_coef", &mvad_cmn.itpl_coef, "the stored mean's weight in the second pass's blend").within(0, 1);
    mv.add("all_proc_mid", &mvad_cmn.all_proc_mid, "the mean runs from the first segment's begin to the last's end");
    mv.add("use_ori_mfc_4_2cmn", &mvad_cmn.use_ori_mfc_4_2cmn, "the second pass starts from the raw frames");
    mvad_cmn.vad.register_keys(mv);
    mvad_cmn.vad_snr.register_keys(mv.key_suffix("_snr"));
    const cfg_keys fa = k.in("frame_affine");
    fa.add_optional("scale", &frame_affine.scale, 1.0f, "every frame value is multiplied by it (1: off)").within(0, 10);
    fa.add_optional("offset", &frame_affine.offset, 0.0f, "added to every frame value after the scale (0: off)")
        .within(-100, 100);
    k.in("quiet_margin")
        .add_optional("max_frames", &quiet_margin.max_frames, 0, "the quiet the mean takes in around the speech (0: all)")
        .at_least(0);
  }
};

struct speechproc_cmn_delay_set {  // [<online pass>\cmn]
  int delay_time = 0;

  void register_keys(cfg_keys k) { k.add("delay_time", &delay_time, "the frames the first mean waits for").at_least(0); }
};

struct speechproc_mfcc_on_simp_cmn_cfg {  // [mfcc_on_simp_cmn]: one fixed mean over mfcc_trk
  bool save_mfcc = false;
  speechproc_cmn_delay_set cmn;

  void register_keys(cfg_keys k) {
    k.add("save_mfcc", &save_mfcc, "the frames are written to the log folder");
    cmn.register_keys(k.in("cmn"));
  }
};

struct speechproc_mfcc_on_evad_cmn_cfg {  // [mfcc_on_evad_cmn]: the online first pass
  bool save_mfcc = false, is_cmn_mean_itpl = false;
  float itpl_coef = 0;
  speechproc_cmn_delay_set cmn;

  void register_keys(cfg_keys k) {
    k.add("save_mfcc", &save_mfcc, "the frames are written to the log folder");
    k.add("is_cmn_mean_itpl", &is_cmn_mean_itpl, "kept; the online pass does not blend");
    k.add("itpl_coef", &itpl_coef, "kept; the online pass does not blend").within(0, 1);
    cmn.register_keys(k.in("cmn"));
  }
};

struct speechproc_mfcc_on_2mvad_cmn_cfg {  // [mfcc_on_2mvad_cmn]: the online second pass
  bool save_mfcc = false, is_cmn_mean_itpl = false;
  float itpl_coef = 0;
  speechproc_vad_set vad;

  void register_keys(cfg_keys k) {
    k.add("save_mfcc", &save_mfcc, "the frames are written to the log folder");
    k.add("is_cmn_mean_itpl", &is_cmn_mean_itpl, "kept; the online pass does not blend");
    k.add("itpl_coef", &itpl_coef, "kept; the online pass does not blend").within(0, 1);
    vad.register_keys(k);
  }
};

struct speechproc_model_vad_cfg {  // [model_vad]
  bool save_mvad = false;
  struct {
    speechproc_vad_set vad, vad_snr;
  } algorithm;
  bool snr_pass = false;

  void register_keys(cfg_keys k) {
    k.add("save_mvad", &save_mvad, "the bounds are written to the log folder");
    algorithm.vad.register_keys(k.in("algorithm"));
    algorithm.vad_snr.register_keys(k.in("algorithm").key_suffix("_snr"));
    k.add_optional("snr_pass", &snr_pass, false, "a second decision pass with the _snr values");
  }
};

// The keys every acoustic scorer's [<scorer>\strategy] section holds: whether its outputs go
// through the softmax lists and how its scores are published.
struct speechproc_scorer_strategy_set {
  bool do_softmax = false, is_use_vec_buf = false;

  void register_keys(cfg_keys k) {
    k.add("do_softmax", &do_softmax, "the outputs go through the weighted log-softmax");
    k.add("is_use_vec_buf", &is_use_vec_buf, "the scores are published as a list of per-frame arrays");
  }
};

// [mlp_ac_ftr\strategy]: the DNN scorer's
struct speechproc_mlp_strategy_set : speechproc_scorer_strategy_set {
  bool is_ivect_adapt = false;
  int proc_type = 0;
  bool is_skip_frame = false;
  int sgdout_bitq = 0;
  bool is_ring_buf = false, is_need_vad_info = false, no_ret_use_all = false;

  void register_keys(cfg_keys k) {
    speechproc_scorer_strategy_set::register_keys(k);
    k.add("is_ivect_adapt", &is_ivect_adapt, "the network is adapted to the recording's i-vector");
    k.add("proc_type", &proc_type, "what is published: 0 bottleneck, 1 state scores, 2 hidden values").within(0, 2);
    k.add("is_skip_frame", &is_skip_frame, "every second frame is scored");
    k.add("sgdout_bitq", &sgdout_bitq, "the network's output quantisation (bits)").at_least(0);
    k.add("is_ring_buf", &is_ring_buf, "the score buffer is a ring");
    k.add("is_need_vad_info", &is_need_vad_info, "only the frames of the speech segments are scored");
    k.add("no_ret_use_all", &no_ret_use_all, "the segments do not end the run");
  }
};

struct speechproc_mlp_ac_ftr_cfg {  // [mlp_ac_ftr]: the DNN acoustic scores
  bool save_mlp = false;
  speechproc_mlp_strategy_set strategy;
  speechproc_softmax_set softmax;

  void register_keys(cfg_keys k) {
    k.add("save_mlp", &save_mlp, "the scores are written to the log folder");
    strategy.register_keys(k.in("strategy"));
    softmax.register_keys(k.in("softmax"));
  }
};

// The keys every recurrent scorer's [<scorer>\strategy] section begins with.
struct speechproc_rnn_strategy_set : speechproc_scorer_strategy_set {
  int rnn_delay = 0;

  void register_keys(cfg_keys k) {
    k.add("rnn_delay", &rnn_delay, "the network's output delay (frames)").at_least(0);
    speechproc_scorer_strategy_set::register_keys(k);
  }
};

// [online_seqnet_ac_ftr\strategy]
struct speechproc_online_seqnet_strategy_set : speechproc_rnn_strategy_set {
  bool is_need_vad_info = false;  // no key fills it
  bool is_skip_frame = false, no_ret_use_all = false;

  void register_keys(cfg_keys k) {
    speechproc_rnn_strategy_set::register_keys(k);
    k.add("is_skip_frame", &is_skip_frame, "every second frame is kept");
    k.add("no_ret_use_all", &no_ret_use_all, "the segments do not end the run");
  }
};

// [seqnet_gpu_ac_ftr\strategy]
struct speechproc_seqnet_gpu_strategy_set : speechproc_rnn_strategy_set {
  int gpu_id = 0;
  bool is_need_vad_info = false;  // no key fills it
  bool is_skip_frame = false;
  bool no_ret_use_all = false;  // no key fills it

  void register_keys(cfg_keys k) {
    speechproc_rnn_strategy_set::register_keys(k);
    k.add("is_skip_frame", &is_skip_frame, "kept; the device scorer drops no frame");
    k.add("gpu_id", &gpu_id, "the device the network runs on (-1: the processor)").at_least(-1);
  }
};

// A recurrent scorer's section: whether its scores are saved, its strategy and its softmax.
template <class Strategy>
struct speechproc_rnn_scorer_cfg {
  bool save_rnn = false;
  Strategy strategy;
  speechproc_softmax_set softmax;

  void register_keys(cfg_keys k) {
    k.add("save_rnn", &save_rnn, "the scores are written to the log folder");
    strategy.register_keys(k.in("strategy"));
    softmax.register_keys(k.in("softmax"));
  }
};

// [rnn_ac_ftr]: the recurrent scores over the raw filter banks
using speechproc_rnn_ac_ftr_cfg = speechproc_rnn_scorer_cfg<speechproc_rnn_strategy_set>;
// [online_seqnet_ac_ftr]: the online block-RNN scores
using speechproc_online_seqnet_ac_ftr_cfg = speechproc_rnn_scorer_cfg<speechproc_online_seqnet_strategy_set>;
// [seqnet_gpu_ac_ftr]: the block-RNN scores on a device
using speechproc_seqnet_gpu_ac_ftr_cfg = speechproc_rnn_scorer_cfg<speechproc_seqnet_gpu_strategy_set>;

struct speechproc_ivect_extract_cfg {  // [ivect_extract]: one i-vector a recording
  int ivct_border_type = 0;
  std::string phone_border_rsp_paper, phone_border_rec_paper;

  void register_keys(cfg_keys k) {
    k.add("ivct_border_type", &ivct_border_type, "the frames taken: 0 inside the VAD bounds, 1 inside the phones")
        .within(0, 1);
    k.add("phone_border_rsp_paper", &phone_border_rsp_paper, "tree name of the paper whose phones bound the frames")
        .not_empty();
    k.add("phone_border_rec_paper", &phone_border_rec_paper, "the paper taken without the first").not_empty();
  }
};

struct speechproc_ftr_mngr_cn_cfg {  // [ftr_mngr_cn]: the Chinese feature manager
  bool save_mfcc = false;
  speechproc_noise_rate_set strategy;
  struct {
    int delay_time = 0;
    bool online_cmn = false;
  } cmn;

  void register_keys(cfg_keys k) {
    k.add("save_mfcc", &save_mfcc, "the frames are written to the log folder");
    strategy.register_keys(k.in("strategy"));
    k.in("cmn").add("delay_time", &cmn.delay_time, "the frames the online mean waits for").at_least(0);
    k.in("cmn").add("online_cmn", &cmn.online_cmn, "the mean is normalised while the audio arrives");
  }
};

class cfghelper_speechproc : public cfghelper_global {
 public:
  cfghelper_speechproc() { module_name = "speechproc"; }

  void register_keys(cfg_keys k) override {
    const cfg_keys keys = k.with_reset(cfg_reset::numbers);
    sub_module.register_keys(keys.in("sub_module"));
    audio_off_imnoise.register_keys(keys.in("audio_off_imnoise").owned_by("audio_off_imnoise"));
    audio_on_imnoise.register_keys(keys.in("audio_on_imnoise").owned_by("audio_on_imnoise"));
    mfcc.register_keys(keys.in("mfcc"));
    mfcc_trk.register_keys(keys.in("mfcc_trk").owned_by("mfcc_on_simp_cmn"));
    mfcc_off_cmn.register_keys(keys.in("mfcc_off_cmn").owned_by("mfcc_off_cmn"));
    mfcc_on_simp_cmn.register_keys(keys.in("mfcc_on_simp_cmn").owned_by("mfcc_on_simp_cmn"));
    mfcc_on_evad_cmn.register_keys(keys.in("mfcc_on_evad_cmn").owned_by("mfcc_on_evad_cmn"));
    mfcc_on_2mvad_cmn.register_keys(keys.in("mfcc_on_2mvad_cmn").owned_by("mfcc_on_2mvad_cmn"));
    model_vad.register_keys(keys.in("model_vad").owned_by("model_vad"));
    mlp_ac_ftr.register_keys(keys.in("mlp_ac_ftr").owned_by("mlp_ac_ftr"));
    rnn_ac_ftr.register_keys(keys.in("rnn_ac_ftr").owned_by("rnn_ac_ftr"));
    online_seqnet_ac_ftr.register_keys(keys.in("online_seqnet_ac_ftr").owned_by("online_seqnet_ac_ftr"));
    seqnet_gpu_ac_ftr.register_keys(keys.in("seqnet_gpu_ac_ftr").owned_by("seqnet_gpu_ac_ftr"));
    ivect_extract.register_keys(keys.in("ivect_extract").owned_by("ivect_extract"));
    keys.in("auto_record")
        .owned_by("auto_record")
        .add("silence_time", &auto_record.silence_time, "seconds of silence after which the recording may end")
        .at_least(0);
    ftr_mngr_cn.register_keys(keys.in("ftr_mngr_cn").owned_by("ftr_mngr_cn"));
    keys.in("pitch_base").add("save_pitch", &pitch_base.save_pitch, "the pitch track is written to the log folder");
  }

  speechproc_sub_module_cfg sub_module;
  speechproc_audio_off_imnoise_cfg audio_off_imnoise;
  speechproc_audio_on_imnoise_cfg audio_on_imnoise;
  speechproc_mfcc_cfg mfcc;
  mfcc_cfg mfcc_trk;  // [mfcc_trk]: the front end of the tracking pass (mfcc_on_simp_cmn)
  speechproc_mfcc_off_cmn_cfg mfcc_off_cmn;
  speechproc_mfcc_on_simp_cmn_cfg mfcc_on_simp_cmn;
  speechproc_mfcc_on_evad_cmn_cfg mfcc_on_evad_cmn;
  speechproc_mfcc_on_2mvad_cmn_cfg mfcc_on_2mvad_cmn;
  speechproc_model_vad_cfg model_vad;
  struct {  // [pitch_base]
    bool save_pitch = false;
  } pitch_base;
  speechproc_mlp_ac_ftr_cfg mlp_ac_ftr;
  speechproc_rnn_ac_ftr_cfg rnn_ac_ftr;
  speechproc_online_seqnet_ac_ftr_cfg online_seqnet_ac_ftr;
  speechproc_seqnet_gpu_ac_ftr_cfg seqnet_gpu_ac_ftr;
  speechproc_ivect_extract_cfg ivect_extract;
  struct {  // [auto_record]
    int silence_time = 0;
  } auto_record;
  speechproc_ftr_mngr_cn_cfg ftr_mngr_cn;
};
