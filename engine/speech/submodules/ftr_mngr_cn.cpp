/*
 * Turns one item's audio into MFCC frames and their mean-normalised copies, driven through init,
 * first_run, run as audio arrives, and final_run. Audio frames go from a reader of the worked
 * audio into the front end, which hands each result to send_mfcc_frame_cb; that stores it in
 * mfcc_ori_buf_ and passes it to cmn_, which is wired to write into mfcc_buf_. With noise on,
 * noise_loop takes the place of the plain feed and may hold frames back. clear drops the front
 * end, so init has to run again before the next first_run.
 */
#include "engine/speech/submodules/ftr_mngr_cn.h"

#include <cstring>
#include <vector>

#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/initial_cmn.h"
#include "engine/speech/submodules/mfcc_base.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"

namespace speechproc {

namespace {
// A frame is 400 16-bit samples and a step 160, so neighbouring frames share 240 samples.
constexpr std::uint32_t k_frame_bytes = 800;
constexpr std::uint32_t k_step_bytes = 320;
}  // namespace

ftr_mngr_cn::~ftr_mngr_cn() { ftr_mngr_cn::fini(); }

int ftr_mngr_cn::init() {
  step_timing timing("speechproc::mfcc_base::init");
  // Must come before add_noise_ is overwritten below, because clear uses the value of the previous
  // init to decide whether the old detector is released.
  clear();
  if (!submod_data_ || !submod_data_->cfg) return scom::ret_code(scom::ec::null_pointer);
  const cfghelper_speechproc& c = *submod_data_->cfg;
  mfcc_proc_ = std::make_unique<mfcc_ns::mfcc>();
  mfcc_proc_->set_noise_finder(pexa::find_binary_data_res);
  cfg_ = mfcc_cfg{};
  const mfcc_cfg initial;
  fill_mfcc_cfg(c.mfcc, &cfg_);
  // The filter-bank settings keep their initial values here; ADDNOISE is copied.
  cfg_.FTBKNUMCHANS = initial.FTBKNUMCHANS;
  cfg_.FTBKNUMCEPS = initial.FTBKNUMCEPS;
  cfg_.FTBKDELTAWINDOW = initial.FTBKDELTAWINDOW;
  cfg_.FTBKACCELERATEWINDOW = initial.FTBKACCELERATEWINDOW;
  cfg_.ADDNOISE = c.mfcc.ADDNOISE;
  add_noise_ = cfg_.ADDNOISE;
  initial_cmn_tables t;
  if (!find_initial_cmn(c.mfcc.cmn.initial_cmn_name.c_str(), false, &t)) {
    log_error("mfcc_base::get_initial_cmn unsupport initail cmn name %s!", c.mfcc.cmn.initial_cmn_name.c_str());
    return scom::ret_code(scom::ec::invalid_config);
  }
  initial_mean_ = t.mfcc;
  delay_time_ = c.ftr_mngr_cn.cmn.delay_time;
  online_cmn_ = c.ftr_mngr_cn.cmn.online_cmn;
  need_calc_noise_rate_ = c.ftr_mngr_cn.strategy.need_calc_noise_rate;
  noise_scale_ = c.ftr_mngr_cn.strategy.default_noise_rate;
  if (const int rc = mfcc_proc_->init(&cfg_)) {
    log_error("speechproc::mfcc_base::init mfcc_proc_ init failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  cmn_.init();
  if (add_noise_) {
    // With noise on, the fixed scale replaces the configured default rate read above.
    noise_scale_ = k_noise_scale;
    // The nothrow form gives null when memory runs out, which is what lets the check below report
    // the failure as a code.
    vad_et_obj_.reset(new (std::nothrow) vad_ns::vadet());
    if (!vad_et_obj_) {
      log_error("feature::init acquire_if vad_et_obj_ failed!");
      return scom::ret_code(scom::ec::fail);
    }
  }
  cmn_.start_window = delay_time_;
  return 0;
}

int ftr_mngr_cn::first_run(int) {
  step_timing timing("speechproc::ftr_mngr_cn::first_run");
  if (const int rc = update_worked_data()) {
    log_error("speechproc::ftr_mngr_cn::first_run update_worked_data failed!");
    return rc;
  }
  audio_ite_for_mfcc_ = worked_audio_buf_ ? worked_audio_buf_->reader_by_kind(1, "formfcc") : nullptr;
  if (!audio_ite_for_mfcc_) {
    log_error("speechproc::ftr_mngr_cn::first_run audio_ite_for_mfcc_ is NULL!");
    return scom::ret_code(scom::ec::null_pointer);
  }
  // The pools are remembered because fini and clear need them to give the buffers back.
  pools_ = eval_pools(data_mgr());
  if (alloc_custom_type(pools_, &mfcc_ori_buf_) != 0 || !mfcc_ori_buf_) {
    log_error("alloc_custom_type-->mfcc_ori_buf_ is NULL!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  ori_ite_ = mfcc_ori_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "default");
  if (alloc_custom_type(pools_, &mfcc_buf_) != 0 || !mfcc_buf_) {
    log_error("alloc_custom_type-->mfcc_buf_ is NULL!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  buf_ite_ = mfcc_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "default");
  if (!mfcc_proc_) return scom::ret_code(scom::ec::null_pointer);
  // The callback, the tree nodes and both ends of cmn_ are set up before start_input, so a frame
  // sent from then on finds its buffers and readers can already find the nodes.
  mfcc_proc_->set_mfcc_frame_callback(&ftr_mngr_cn::send_mfcc_frame_cb, this);
  if (const int rc = output_to_tree()) return rc;
  cmn_.input = mfcc_ori_buf_;
  cmn_.output = mfcc_buf_;
  const int rc = mfcc_proc_->start_input();
  if (rc)
    log_error("speechproc::ftr_mngr_cn::first_run mfcc start_input failed! ERR[0x%x]", static_cast<unsigned>(rc));
  return rc;
}

int ftr_mngr_cn::output_to_tree() {
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* ori = item ? dm->create_by_path("NODE_ORI_MFCC", item, 1, 0, 0) : nullptr;
  if (!ori) {
    log_error("speechproc::mfcc_base::output_to_tree::insert_node-->mfcc_ori_node is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  // A null manager or item leaves ori null, so dm and item are both valid from here on. The cast
  // passes the pointer on as the base type feature_buffer<float> instead of mfcc_buffer. If the
  // second node fails, the first one stays filled.
  set_ptr_content(pools_, ori, dm, static_cast<feature_buffer<float>*>(mfcc_ori_buf_));
  DOMElement* worked = dm->create_by_path("NODE_WORKED_MFCC", item, 1, 0, 0);
  if (!worked) {
    log_error("speechproc::mfcc_base::output_to_tree::insert_node-->mfcc_worked_node is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  set_ptr_content(pools_, worked, dm, static_cast<feature_buffer<float>*>(mfcc_buf_));
  return 0;
}

// pthis must be the ftr_mngr_cn pointer given at first_run, since the cast from void* checks
// nothing. A missing frame or buffer is skipped with 0, so it does not count as an error.
int ftr_mngr_cn::send_mfcc_frame_cb(mfcc_ns::frame_record* frame, void* pthis) {
  auto* self = static_cast<ftr_mngr_cn*>(pthis);
  if (!self) {
    log_error("send_mfcc_frame_cb | pthis is NULL");
    return scom::ret_code(scom::ec::fail);
  }
  if (!frame || !frame->stat || !self->mfcc_ori_buf_) return 0;
  // The raw frame is stored before cmn_ runs because this buffer is the input of cmn_. In offline
  // mode the normalised form waits for final_run.
  self->mfcc_ori_buf_->write(frame->stat, 39 * sizeof(float));
  self->cmn_.add_frame(frame->stat);
  if (self->online_cmn_) self->cmn_.onlineCMN_prior(false, self->initial_mean_);
  return 0;
}

int ftr_mngr_cn::run(int) {
  step_timing timing("ftr_mngr_cn::run");
  return frame_loop(false);
}

// The flag makes no difference: run and final_run take the same path and consume whole frames
// only. Without a reader or front end, as after clear, it does nothing and gives 0.
int ftr_mngr_cn::frame_loop(bool) {
  if (!audio_ite_for_mfcc_ || !mfcc_proc_) return 0;
  if (add_noise_) return noise_loop();
  step_timing timing("feature::cal_mfcc");
  feed_audio_frames(audio_ite_for_mfcc_, mfcc_proc_.get(), -1.0f, &frame_count_);
  return 0;
}

// The result is the detector's last code in this call, or 0 when the detector was not asked.
int ftr_mngr_cn::noise_loop() {
  step_timing timing("feature::calc_mfcc_add_noise");
  int last = 0;
  while (audio_ite_for_mfcc_->held_bytes() >= k_frame_bytes) {
    if (audio_ite_for_mfcc_->fetch() != 0) break;
    const short* frame = audio_ite_for_mfcc_->frame();
    if (need_calc_noise_rate_ && !speech_begun_ && vad_et_obj_) {
      // The detector gets only the first 160 samples of each 400-sample frame, so over successive
      // frames it hears the audio once, without the overlap.
      last = vad_et_obj_->process(frame, k_step_bytes);
      const int begin = vad_et_obj_->first_speech_begin();
      if (begin >= 0) {
        // The begin is in samples: 4800 becomes frame 30.
        speech_begin_frame_ = begin / 160;
        speech_begun_ = true;
      }
    }
    if (!need_calc_noise_rate_ || speech_begun_) {
      // Runs once, at the first frame that may be computed. If speech is noticed when frame_count_
      // is 30, frames 0 to 29 are computed here and frame 30 just after, so order is kept and no
      // frame is doubled. Without waiting for speech, frame_count_ is still 0 and nothing is
      // replayed. If speech is never heard, no frame is computed at all.
      if (!replayed_) {
        // The held-back frames, read again by their index from the start of the audio.
        if (frame_count_ > 0 && worked_audio_buf_) {
          std::uint32_t size = worked_audio_buf_->data_size() + 16;
          std::vector<char> bytes(size);
          if (worked_audio_buf_->copy_out(bytes.data(), &size, false, true)) {
            std::vector<std::int16_t> samples(400);
            for (std::int32_t i = 0; i < frame_count_; ++i) {
              const std::size_t at = static_cast<std::size_t>(i) * k_step_bytes;
              // size now tells how many bytes were copied, so a frame that would reach past them
              // ends the replay.
              if (at + k_frame_bytes > size) break;
              std::memcpy(samples.data(), bytes.data() + at, k_frame_bytes);
              mfcc_proc_->input_data(samples.data(), noise_scale_);
            }
          }
        }
        replayed_ = true;
      }
      mfcc_proc_->input_data(frame, noise_scale_);
    }
    if (audio_ite_for_mfcc_->advance() != 0) break;
    ++frame_count_;
  }
  return last;
}

int ftr_mngr_cn::final_run(int) {
  step_timing timing("ftr_mngr_cn::final_run");
  // A nonzero result leaves at once, before end_input and the closing mean step.
  if (const int rc = frame_loop(true)) return rc;
  // The item is closed only when less than one frame is left; such a remainder yields no features.
  // end_input comes before the mean step, so that whatever it still sends through the callback is
  // included.
  if (!audio_ite_for_mfcc_ || audio_ite_for_mfcc_->held_bytes() < k_frame_bytes) {
    if (mfcc_proc_) mfcc_proc_->end_input();
    if (online_cmn_) cmn_.onlineCMN_prior(true, initial_mean_);
    else cmn_.offlineCMN();
    cmn_.init();
  }
  return 0;
}

int ftr_mngr_cn::fini() {
  step_timing timing("ftr_mngr_cn::fini");
  // Only fini gives back the normalised buffer; clear alone gives back the raw one and leaves
  // mfcc_buf_ and its reader in place.
  give_back_buffer(mfcc_buf_, buf_ite_, pools_);
  return clear();
}

int ftr_mngr_cn::clear() {
  if (add_noise_) vad_et_obj_.reset();
  // The front end goes before the raw buffer, because its callback writes into that buffer.
  if (mfcc_proc_) {
    mfcc_proc_->fini();
    mfcc_proc_.reset();
  }
  give_back_buffer(mfcc_ori_buf_, ori_ite_, pools_);
  audio_ite_for_mfcc_ = nullptr;
  need_calc_noise_rate_ = false;
  replayed_ = false;
  frame_count_ = 0;
  speech_begun_ = false;
  cmn_.clear();
  return 0;
}

}  // namespace speechproc
