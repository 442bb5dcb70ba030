/*
 * Feeds a recording's audio to the MFCC front end and keeps the resulting MFCC and filter-bank
 * frames in buffers published in the data tree. After init has set the configuration, the prior
 * means and the front end, first_run opens the audio reader, creates the buffers and starts the
 * input; run and final_run then push whole audio frames. Finished frames enter the buffers through
 * keep_mfcc_frame and keep_ftbk_frame. The buffers belong to the pools remembered in pools_, and
 * clear gives them back there.
 */
#include "engine/speech/submodules/mfcc_base.h"

#include <atomic>
#include <string>
#include <utility>

#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/srconf.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/initial_cmn.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"

namespace speechproc {

namespace {
constexpr int k_read_word_values = 24;
// This width and the one above must equal FTBKNUMCEPS + 1 of the front end in use, which first_run
// checks: 40 values need a setting of 39, and 24 need 23.
constexpr int k_ftbk_values = 40;

// The reader is closed while its buffer still exists, and the buffer is finished before its memory
// goes back. Both pointers are references and end up null, so a second call returns at once.
template <class Buffer>
void give_back_any(Buffer*& buf, data_buffer<float>::reader*& reader, heap_mgr* pools) {
  if (!buf) return;
  if (reader) buf->close_reader(&reader);
  reader = nullptr;
  buf->finish();
  if (pools) free_custom_type(buf, pools);
  buf = nullptr;
}
}  // namespace

void give_back_buffer(mfcc_buffer*& buf, data_buffer<float>::reader*& reader, heap_mgr* pools) {
  give_back_any(buf, reader, pools);
}
void give_back_buffer(ftbk_buffer*& buf, data_buffer<float>::reader*& reader, heap_mgr* pools) {
  give_back_any(buf, reader, pools);
}

// Passes on whole frames only; a shorter remainder stays in the reader for the next call. The
// count grows after a successful advance, so it covers frames that were both handed over and
// stepped past.
void feed_audio_frames(data_buffer<short>::reader* reader, mfcc_ns::mfcc* front, float noise_scale,
                       std::int32_t* count) {
  if (!reader || !front) return;
  while (reader->held_bytes() >= mfcc_base::k_audio_frame_bytes) {
    if (reader->fetch() != 0) break;
    front->input_data(reader->frame(), noise_scale);
    if (reader->advance() != 0) break;
    ++*count;
  }
}

std::string debug_file_path(int instance, const char* name) {
  // The number keeps files of different instances apart: instance 3 and the name mfcc.txt give
  // 3_mfcc.txt.
  const std::string file = std::to_string(instance) + "_" + name;
  auto* conf = static_cast<cfg::srconf_i*>(*pexa::get_srconf());
  std::string path = conf ? conf->log_file(file.c_str()) : cfg::srconf::instance().log_file(file.c_str());
  // The engine writes its paths with '\\'; the file system here wants '/'.
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The counter is atomic and shared by the whole process, so concurrent callers get different
// numbers, the first being 1.
int next_debug_instance() {
  static std::atomic<int> counter{0};
  return ++counter;
}

mfcc_base::mfcc_base() = default;

// Virtual calls in a destructor do not reach derived classes, and the qualified name makes that
// plain; a derived class must release its own resources itself.
mfcc_base::~mfcc_base() { mfcc_base::fini(); }

heap_mgr* mfcc_base::tree_pools() const { return eval_pools(data_mgr()); }

heap_mgr* mfcc_base::held_pools() const {
  // The registry the buffers came from; asked of the tree only while buffers are held, so that a
  // sub-module finished after its tree is gone touches nothing of it.
  return pools_;
}

// The size comes from the buffer, not from the source, so values must point to dim times order
// floats in a row. With dim 24 and order 3 that is 72 floats, or 288 bytes.
void mfcc_base::append_frame(feature_buffer<float>* buf, const float* values) {
  if (!buf || !values) return;
  buf->write(values, static_cast<std::uint32_t>(buf->dim() * buf->order() * sizeof(float)));
}

int mfcc_base::keep_mfcc_frame(mfcc_base* self, const mfcc_ns::frame_record* frame, const char* who) {
  if (!self) {
    log_error("%s pthis is NULL", who);
    return scom::ret_code(scom::ec::fail);
  }
  // A record without values is skipped and still counts as success.
  if (!frame || !frame->stat) return 0;
  // The frame is stored as the front end gave it; cmn_ receives the same values separately.
  append_frame(self->mfcc_ori_buf_, frame->stat);
  self->cmn_.add_frame(frame->stat);
  return 0;
}

int mfcc_base::keep_ftbk_frame(mfcc_base* self, const mfcc_ns::frame_record* frame, const char* who) {
  if (!self) {
    log_error("%s pthis is NULL", who);
    return scom::ret_code(scom::ec::fail);
  }
  if (frame && frame->stat) append_frame(self->ftbk_ori_buf_, frame->stat);
  return 0;
}

// Only forgets pointers and releases nothing, so clear must run before it or the buffers and
// readers would be lost.
void mfcc_base::clear_members() {
  frame_count_ = 0;
  // The front end is not touched: clear, which init runs first, deletes it.
  audio_ite_for_mfcc_ = nullptr;
  mfcc_ori_buf_ = mfcc_cmn_buf_ = nullptr;
  ori_mfcc_ite_ = cmn_mfcc_ite_ = ori_ftbk_ite_ = nullptr;
  ftbk_ori_buf_ = nullptr;
  initial_mean_ = nullptr;
  stored_mean_ = nullptr;
  initial_ftbk_mean_ = nullptr;
  user_model_ = nullptr;
}

// Takes the whole section except TARGETKIND and ADDNOISE, which keep the values already in out. In
// init these are the defaults of a fresh mfcc_cfg.
void fill_mfcc_cfg(const mfcc_cfg& section, mfcc_cfg* out) {
  mfcc_cfg c = section;
  c.TARGETKIND = out->TARGETKIND;
  c.ADDNOISE = out->ADDNOISE;
  *out = std::move(c);
}

int mfcc_base::load_cfg() {
  if (!submod_data_ || !submod_data_->cfg) return scom::ret_code(scom::ec::null_pointer);
  fill_mfcc_cfg(submod_data_->cfg->mfcc, &cfg_);
  return 0;
}

int mfcc_base::get_initial_cmn(const char* name) {
  initial_cmn_tables t;
  // Asking with true also admits initial_cmn_en_study_rnn and brings the filter-bank mean where
  // there is one; initial_cmn_cn_study leaves it null. The pointers refer to constant tables and
  // are never freed.
  if (!find_initial_cmn(name, true, &t)) {
    log_error("mfcc_base::get_initial_cmn unsupport initail cmn name %s!", name ? name : "");
    return scom::ret_code(scom::ec::invalid_config);
  }
  initial_mean_ = t.mfcc;
  initial_ftbk_mean_ = t.ftbk;
  return 0;
}

int mfcc_base::init() {
  step_timing timing("speechproc::mfcc_base::init");
  clear();
  clear_members();
  if (!submod_data_ || !submod_data_->cfg) return scom::ret_code(scom::ec::null_pointer);
  mfcc_proc_ = std::make_unique<mfcc_ns::mfcc>();
  mfcc_proc_->set_noise_finder(pexa::find_binary_data_res);
  // Reset before load_cfg, because the two values it preserves would otherwise carry over from an
  // earlier init.
  cfg_ = mfcc_cfg{};
  if (const int rc = load_cfg()) return rc;
  if (const int rc = get_initial_cmn(submod_data_->cfg->mfcc.cmn.initial_cmn_name.c_str())) return rc;
  if (const int rc = mfcc_proc_->init(&cfg_)) {
    log_error("speechproc::mfcc_base::init mfcc_proc_ init failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  cmn_.init();
  return 0;
}

int mfcc_base::fini() {
  step_timing timing("speechproc::mfcc_base::fini");
  return clear();
}

int mfcc_base::run(int) {
  step_timing timing("speechproc::mfcc_base::run");
  return frame_calc();
}

int mfcc_base::update_worked_data() {
  if (const int rc = sub_module_base::update_worked_data()) return rc;
  user_model_ = nullptr;
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->find_by_path("NODE_USER_MODEL", item) : nullptr;
  // The user model is optional: no node leaves user_model_ null, and a node without data is logged
  // but does not stop the recording.
  if (node) {
    float* model = nullptr;
    get_slot_data(dm, node, &model);
    user_model_ = model;
    if (!user_model_) log_error("mfcc_off_cmn::update_worked_data cannot get user model handle.");
  }
  return 0;
}

std::string mfcc_base::category_name() {
  eva_data_mgr_i* dm = data_mgr();
  const char* path = dm ? dm->current_category_path() : nullptr;
  const std::string p = path ? path : "";
  // Either separator ends the path: exam\cn/read_word gives read_word, a path without a separator
  // is returned whole, and one that ends in a separator gives an empty name.
  const std::size_t cut = p.find_last_of("\\/");
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

int mfcc_base::output_to_tree() {
  eva_data_mgr_i* dm = data_mgr();
  heap_mgr* pools = tree_pools();
  // Remembered before the first allocation, so that clear can give back whatever was created if a
  // later step fails.
  pools_ = pools;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  auto insert = [&](const char* name) { return item ? dm->create_by_path(name, item, 1, 0, 0) : nullptr; };

  if (alloc_custom_type(pools, &mfcc_ori_buf_) != 0 || !mfcc_ori_buf_) {
    log_error("speechproc::mfcc_base::output_to_tree::alloc_custom_type-->mfcc_ori_buf_ is NULL!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  DOMElement* ori_node = insert("NODE_ORI_MFCC");
  if (!ori_node) {
    log_error("speechproc::mfcc_base::output_to_tree::insert_node-->mfcc_ori_node is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  set_ptr_content(pools, ori_node, dm, static_cast<feature_buffer<float>*>(mfcc_ori_buf_));

  if (alloc_custom_type(pools, &mfcc_cmn_buf_) != 0 || !mfcc_cmn_buf_) {
    log_error("speechproc::mfcc_base::output_to_tree::alloc_custom_type-->mfcc_cmn_buf_ is NULL!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  DOMElement* worked_node = insert("NODE_WORKED_MFCC");
  if (!worked_node) {
    log_error("speechproc::mfcc_base::output_to_tree::insert_node-->mfcc_worked_node is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  // Stored under the base type because readers such as mfcc_of in ivect_extract fetch the slot as
  // feature_buffer<float>*.
  set_ptr_content(pools, worked_node, dm, static_cast<feature_buffer<float>*>(mfcc_cmn_buf_));

  if (alloc_custom_type(pools, &ftbk_ori_buf_) != 0 || !ftbk_ori_buf_) {
    log_error("speechproc::mfcc_base::output_to_tree::alloc_custom_type-->ftbk_ori_buf_ is NULL!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  const bool read_word = category_name() == "read_word";
  ftbk_ori_buf_->set_dims(read_word ? k_read_word_values : k_ftbk_values, 3, 6000);
  DOMElement* ftbk_node = insert("NODE_ORI_FTBK");
  if (!ftbk_node) {
    log_error("speechproc::mfcc_base::output_to_tree::insert_node-->ftbk_ori_node is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  set_ptr_content(pools, ftbk_node, dm, static_cast<feature_buffer<float>*>(ftbk_ori_buf_));
  DOMElement* ftbk_worked = insert("NODE_WORKED_FTBK");
  if (!ftbk_worked) {
    log_error("speechproc::mfcc_base::output_to_tree::insert_node-->ftbk_worked_node is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  // For read_word both filter-bank nodes refer to the one buffer; for other categories the worked
  // node is created here without content.
  if (read_word) set_ptr_content(pools, ftbk_worked, dm, static_cast<feature_buffer<float>*>(ftbk_ori_buf_));
  return 0;
}

int mfcc_base::first_run(int) {
  step_timing timing("speechproc::mfcc_base::first_run");
  if (const int rc = update_worked_data()) {
    log_error("speechproc::mfcc_base::first_run update_worked_data failed!");
    return rc;
  }
  audio_ite_for_mfcc_ = worked_audio_buf_ ? worked_audio_buf_->reader_by_kind(1, "formfcc") : nullptr;
  if (!audio_ite_for_mfcc_) {
    log_error("speechproc::mfcc_base::first_run audio_ite_for_mfcc_ is NULL!");
    return scom::ret_code(scom::ec::null_pointer);
  }
  if (const int rc = load_res()) return rc;
  if (const int rc = output_to_tree()) return rc;
  constexpr int kind = feature_buffer<float>::k_frame_reader;
  // These readers are closed by clear together with their buffers, so they must not be used after
  // it.
  ori_mfcc_ite_ = mfcc_ori_buf_->reader_by_kind(kind, "for_ori_mfcc");
  cmn_mfcc_ite_ = mfcc_cmn_buf_->reader_by_kind(kind, "for_1st_cmn");
  ori_ftbk_ite_ = ftbk_ori_buf_->reader_by_kind(kind, "for_ori_ftbk");
  if (!mfcc_proc_) return scom::ret_code(scom::ec::null_pointer);
  // Filter-bank frames of another width would mix statics and deltas in the buffer.
  if (ftbk_ori_buf_->dim() != mfcc_proc_->cfg().FTBKNUMCEPS + 1) {
    log_error("speechproc::mfcc_base::first_run filter-bank buffer holds %d values, the front end gives %d!",
              ftbk_ori_buf_->dim(), mfcc_proc_->cfg().FTBKNUMCEPS + 1);
    return scom::ret_code(scom::ec::invalid_config);
  }
  frame_count_ = 0;
  const int rc = mfcc_proc_->start_input();
  if (rc) log_error("speechproc::mfcc_base::first_run mfcc start_input failed! ERR[0x%x]", static_cast<unsigned>(rc));
  return rc;
}

int mfcc_base::frame_calc() {
  feed_audio_frames(audio_ite_for_mfcc_, mfcc_proc_.get(), -1.0f, &frame_count_);
  return 0;
}

int mfcc_base::final_run(int) {
  step_timing timing("speechproc::mfcc_base::final_run");
  // Audio that arrived since the last run is fed first, because end_input closes the input.
  if (const int rc = frame_calc()) return rc;
  return mfcc_proc_ ? mfcc_proc_->end_input() : scom::ret_code(scom::ec::null_pointer);
}

// Can run repeatedly, as init, fini and the destructor all lead here: released buffers are null
// and the front end pointer is reset, so both are passed over the next time.
int mfcc_base::clear() {
  heap_mgr* pools = held_pools();
  give_back_buffer(mfcc_ori_buf_, ori_mfcc_ite_, pools);
  give_back_buffer(mfcc_cmn_buf_, cmn_mfcc_ite_, pools);
  give_back_buffer(ftbk_ori_buf_, ori_ftbk_ite_, pools);
  if (mfcc_proc_) {
    mfcc_proc_->fini();
    mfcc_proc_.reset();
  }
  audio_ite_for_mfcc_ = nullptr;
  cmn_.clear();
  return 0;
}

}  // namespace speechproc
