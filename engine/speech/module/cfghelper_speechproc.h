#pragma once
// The speech-processing module's configuration: every setting of the module and of its
// sub-modules, loaded at once by the module's init and read afterwards by the sub-modules through
// their shared record. 212 keys in 39 sections (one record per section, nested as the sections
// are), then the ten keys every module shares (sections "res" and "flow_msg"). One key is optional:
// model_vad\snr_pass (false when absent).
//
// Every key is required. A key is looked up in the common unit, then the module-section unit,
// then the module's own unit (a null unit is skipped; a unit without the section or the key passes
// the search on), its name compared without regard to case (the first of two case-twins wins).
// Values: text as it is (an empty value is the empty text); int by strtol with base 0; float by
// strtod, narrowed; bool "true"/"false" in any case, else true for a non-zero strtol number. An
// int, float or bool destination is set to 0 before it is read, so an empty value leaves it 0.
//
// The first missing key stops the load: one line "speechproc::cfghelper::reg_cfg_var1 cannot find
// cfg "<section>" - "<key>"" (reg_cfg_var2 for a key of a subsection) and 23 "无效配置"; the keys
// read before it keep their new values, later ones their old values. Read-only between loads.
#include <string>

#include "engine/framework/cfghelper.h"

// The HTK-style MFCC parameter set of sections "mfcc" and "mfcc_trk", in reading order.
struct speechproc_mfcc_set {
  int CEPLIFTER = 0, NUMCEPS = 0, NUMCHANS = 0, SOURCERATE = 0;
  bool ENORMALISE = false, USEHAMMING = false, USEPOWER = false, ZMEANSOURCE = false;
  float HIFREQ = 0, LOFREQ = 0, TARGETRATE = 0, PREEMCOEF = 0, WARPFREQ = 0, WARPLCUTOFF = 0, WARPUCUTOFF = 0,
        WINDOWSIZE = 0;
  int DELTAWINDOW = 0, ACCELERATEWINDOW = 0;
  std::string TARGETKIND;
  bool ADDNOISE = false, PROCZEROSIL = false;
  int FTBKNUMCHANS = 0, FTBKNUMCEPS = 0, FTBKDELTAWINDOW = 0, FTBKACCELERATEWINDOW = 0;
};

// The model VAD's decision parameters (the SNR twin has the same keys with the suffix "_snr").
struct speechproc_vad_set {
  float threshold = 0;
  int min_speech_length = 0, max_speech_needcombine = 0, margine_length = 0, max_pause = 0, min_pause = 0;
};

// The score-conversion texts of a neural sub-module's "softmax" section, in reading order.
struct speechproc_softmax_set {
  std::string section_max_id, softmax_weight, pri_scaling, lift_like, ac_scaling, fil_penalty, sil_penalty,
      sil_id_set, sp_id, fil_id, restrict_type, max_score, min_score;
};

class cfghelper_speechproc : public cfghelper_global {
 public:
  cfghelper_speechproc() { module_name = "speechproc"; }
  // Loads from the module unit, the module-section unit and the common unit (any may be null):
  // 0, or 23 at the first missing key (logged).
  int load_cfg_vars(cfgunit* module_unit, cfgunit* section_unit, cfgunit* common_unit) override;

  struct {
    std::string value;  // the sub-module chain, names separated by "|"
    struct {
      std::string white_noise;
      float white_noise_avg_energy = 0;
      std::string mvad_hmm, mlp_dnn, rnn_res, ivect_ubm_res, ivect_mat_res, ivect_net_res;
    } res;
    struct {
      bool no_ret_use_all = false;
    } mvad;
  } sub_module;

  struct {
    bool save_audio = false;
    struct {
      bool do_low_filter = false;
    } preprocessing;
    struct {
      float default_noise_rate = 0;
      int pre_speech_frame = 0;
      float target_noise = 0;
    } strategy;
  } audio_off_imnoise;

  struct noise_rate_strategy {
    bool need_calc_noise_rate = false;
    float default_noise_rate = 0;
    int noise_calc_stop_time = 0;
    float noise_beg_ignore_time = 0;
  };

  struct {
    bool save_audio = false;
    noise_rate_strategy strategy;
  } audio_on_imnoise;

  struct : speechproc_mfcc_set {
    struct {
      std::string initial_cmn_name;
    } cmn;
  } mfcc;

  speechproc_mfcc_set mfcc_trk;

  struct {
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
    // Tests only (optional keys of "mfcc_off_cmn\frame_affine", which no shipped unit holds):
    // every value of the whole-item frames the decoding reads becomes scale x + offset, as a
    // speaker the model has not heard. Off (1 and 0) without the keys.
    struct {
      float scale = 1.0f, offset = 0.0f;
    } frame_affine;
  } mfcc_off_cmn;

  struct cmn_delay {
    int delay_time = 0;
  };

  struct {
    bool save_mfcc = false;
    cmn_delay cmn;
  } mfcc_on_simp_cmn;

  struct {
    bool save_mfcc = false, is_cmn_mean_itpl = false;
    float itpl_coef = 0;
    cmn_delay cmn;
  } mfcc_on_evad_cmn;

  struct {
    bool save_mfcc = false, is_cmn_mean_itpl = false;
    float itpl_coef = 0;
    speechproc_vad_set vad;
  } mfcc_on_2mvad_cmn;

  struct {
    bool save_mvad = false;
    struct {
      speechproc_vad_set vad, vad_snr;
    } algorithm;
    bool snr_pass = false;  // optional key model_vad\snr_pass: the second decision pass
  } model_vad;

  struct {
    bool save_pitch = false;
  } pitch_base;

  struct {
    bool save_mlp = false;
    struct {
      bool is_ivect_adapt = false;
      int proc_type = 0;
      bool is_skip_frame = false, do_softmax = false;
      int sgdout_bitq = 0;
      bool is_ring_buf = false, is_need_vad_info = false, no_ret_use_all = false, is_use_vec_buf = false;
    } strategy;
    speechproc_softmax_set softmax;
  } mlp_ac_ftr;

  struct {
    bool save_rnn = false;
    struct {
      int rnn_delay = 0;
      bool do_softmax = false, is_use_vec_buf = false;
    } strategy;
    speechproc_softmax_set softmax;
  } rnn_ac_ftr;

  struct {
    bool save_rnn = false;
    struct {
      int rnn_delay = 0;
      bool do_softmax = false, is_use_vec_buf = false;
      bool is_need_vad_info = false;  // no key fills it
      bool is_skip_frame = false, no_ret_use_all = false;
    } strategy;
    speechproc_softmax_set softmax;
  } online_seqnet_ac_ftr;

  struct {
    bool save_rnn = false;
    struct {
      int rnn_delay = 0, gpu_id = 0;
      bool do_softmax = false, is_use_vec_buf = false;
      bool is_need_vad_info = false;  // no key fills it
      bool is_skip_frame = false;
      bool no_ret_use_all = false;  // no key fills it
    } strategy;
    speechproc_softmax_set softmax;
  } seqnet_gpu_ac_ftr;

  struct {
    int ivct_border_type = 0;
    std::string phone_border_rsp_paper, phone_border_rec_paper;
  } ivect_extract;

  struct {
    int silence_time = 0;
  } auto_record;

  struct {
    bool save_mfcc = false;
    noise_rate_strategy strategy;
    struct {
      int delay_time = 0;
      bool online_cmn = false;
    } cmn;
  } ftr_mngr_cn;
};
