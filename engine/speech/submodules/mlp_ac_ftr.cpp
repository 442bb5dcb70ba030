/*
 * Feeds the current item's MFCC frames through a network and moves the results to outputs on the
 * item's tree. init reads the strategy; first_run binds the item's inputs, loads the network,
 * creates the nodes and starts the network; run and final_run then share one loop, chosen by the
 * output type. The loop queues an entry in a pending list for every frame it takes, and the flush
 * methods release finished entries in order, with moved_ as the boundary. When speech bounds
 * apply, they decide whether a frame goes to the network or gets the shared zero frame. Until
 * first_run has started the network, run and final_run do nothing.
 */
#include "engine/speech/submodules/mlp_ac_ftr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/control/named/named_data.h"
#include "engine/res/models/dbn_res.h"
#include "engine/res/models/ivect_data_res.h"
#include "engine/speech/frontend/aligned.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/adapt_bias.h"
#include "engine/speech/submodules/mfcc_base.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"
#include "platform/base/mutex.h"

namespace speechproc {

namespace {

// Compared with a section's output count in post_process; a section of any other width gets no
// floor.
constexpr int k_floor_width = 2699;
// Lower bound for the frame capacity requested from the output buffers, whatever the audio length
// suggests.
constexpr std::int32_t k_min_frames = 6000;

// The next multiple of 8 strictly above v.
int stride_above(int v) { return v + 8 - v % 8; }

}  // namespace

mlp_ac_ftr::mlp_ac_ftr() : instance_(next_debug_instance()) {}

// Inside a destructor the call resolves to this class's own clear. The buffers and cells go back
// to pools_ there, so the pool must outlive this object.
mlp_ac_ftr::~mlp_ac_ftr() { clear(); }

int mlp_ac_ftr::init() {
  step_timing timing("speechproc::mlp_ac_ftr::init");
  // Clearing first makes a repeated init start from an empty state; it also empties sections_,
  // which get_pri_param fills again below.
  clear();
  if (!submod_data_ || !submod_data_->cfg) return scom::ret_code(scom::ec::null_pointer);
  net_.reset(new (std::nothrow) mlp_ns::mlp());
  if (!net_) return scom::ret_code(scom::ec::module_instance_failed);
  const auto& c = submod_data_->cfg->mlp_ac_ftr;
  save_mlp_ = c.save_mlp;
  do_ivect_adapt_ = c.strategy.is_ivect_adapt;
  mlp_type_ = c.strategy.proc_type;
  is_skip_frame_ = c.strategy.is_skip_frame;
  do_softmax_ = c.strategy.do_softmax;
  sgdout_bitq_ = c.strategy.sgdout_bitq;
  is_ring_buf_ = c.strategy.is_ring_buf;
  is_use_vec_buf_ = c.strategy.is_use_vec_buf;
  is_need_vad_info_ = c.strategy.is_need_vad_info;
  no_ret_use_all_ = c.strategy.no_ret_use_all;
  if (const int rc = get_pri_param()) {
    log_error("mlp_ac_ftr::init get_pri_param_failed!");
    return rc;
  }
  return 0;
}

int mlp_ac_ftr::get_pri_param() {
  return mlp_ns::read_dbn_params(submod_data_->cfg->mlp_ac_ftr.softmax, "mlp_ac_ftr", &sections_);
}

int mlp_ac_ftr::calc_sc_adapt_bias(int* rows, int* used) {
  if (!do_ivect_adapt_) {
    log_error("speechproc::mlp_ac_ftr::calc_sc_adapt_bias current do_ivect_adapt_ is ERROR!");
    return -1;
  }
  if (!ivct_ftr_buf_) {
    log_error("speechproc::mlp_ac_ftr::calc_sc_adapt_bias current ivct_ftr_buf_ item is NULL!");
    return -1;
  }
  if (!sc_adapt_res_) {
    log_error("speechproc::mlp_ac_ftr::calc_sc_adapt_bias current sc_adapt_res_ item is NULL!");
    return -1;
  }
  float* bias = nullptr;
  int r = 0, u = 0;
  // The result goes into locals first, so a failed computation leaves adapt_bias_ and the caller's
  // counts as they were.
  if (compute_adapt_bias(ivect_ns::read_adapt_layout(sc_adapt_res_), sc_adapt_res_->get_data(),
                         sc_adapt_res_->get_data_size(), ivct_ftr_buf_, ivct_dim_, &bias, &r, &u) != 0)
    return -1;
  mfcc_ns::aligned_free(adapt_bias_);
  adapt_bias_ = bias;
  *rows = r;
  *used = u;
  return 0;
}

int mlp_ac_ftr::load_res() {
  const auto& cfg = *submod_data_->cfg;
  const std::string& name = cfg.sub_module.res.mlp_dnn;
  dbn_res_ = pexa::find_dbn_res(cfg.res.package.c_str(), name.c_str());
  if (!dbn_res_) {
    log_error("speechproc::mlp_ac_ftr::load_res Cannot find res dbn_res_");
    return scom::ret_code(scom::ec::res_not_exist);
  }
  dbn_res_sse2_ = pexa::find_dbn_res(cfg.res.package.c_str(), (name + "_sse2").c_str());
  // Without the special form both pointers name the same resource, so the network can be handed
  // two valid pointers in either case.
  if (!dbn_res_sse2_) dbn_res_sse2_ = dbn_res_;
  // A null result is not an error here: calc_sc_adapt_bias reports it later and the run continues
  // unadapted.
  sc_adapt_res_ = do_ivect_adapt_ ? pexa::find_ivect_data_res(cfg.res.package.c_str(), cfg.sub_module.res.ivect_net_res.c_str())
                                  : nullptr;
  outputs_ = std::max(0, dbn_res_->get_output_size());
  padded_ = stride_above(outputs_);
  std::free(zero_frame_);
  zero_frame_ = static_cast<float*>(std::calloc(static_cast<std::size_t>(padded_), sizeof(float)));
  return zero_frame_ ? 0 : scom::ret_code(scom::ec::alloc_failed);
}

int mlp_ac_ftr::update_worked_data() {
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) {
    log_error("speechproc::mlp_ac_ftr::update_worked_data current eval item is NULL!");
    return -1;
  }
  // From here on a failure returns -1 and first_run passes that on. Only the i-vector part further
  // down is optional.
  feature_buffer<float>* buf = nullptr;
  if (worked_buffer(dm, item, "NODE_WORKED_MFCC", "mlp_ac_ftr", "worked_mfcc", &buf)) return -1;
  worked_mfcc_buf_ = buf;
  vad_bound_ = nullptr;
  if (is_need_vad_info_) {
    DOMElement* bound = dm->find_by_path("NODE_WORKED_VAD_BOUND", item);
    vad_ns::vad_endpoint* bounds = nullptr;
    if (bound) get_slot_data(dm, bound, &bounds);
    // With no_ret_use_all the bounds are not used for gating, so a missing node or empty slot is
    // tolerated and vad_bound_ may stay null. Otherwise either one stops the run before any frame
    // is read.
    if (!bound && !no_ret_use_all_) {
      log_error("decinvoke::mlp_ac_ftr::dbn_proc_mfcc can not get vad bound node in cur_item!");
      return -1;
    }
    if (bound && !bounds && !no_ret_use_all_) {
      log_error("decinvoke::mlp_ac_ftr::dbn_proc_mfcc can not get vad info in cur_item!");
      return -1;
    }
    vad_bound_ = bounds;
  }
  ivct_ftr_buf_ = nullptr;
  ivct_dim_ = 0;
  if (do_ivect_adapt_) {
    // The item's i-vector, scaled to unit length in place.
    DOMElement* node = dm->find_by_path("NODE_IVECTOR_FTR", item);
    float* values = nullptr;
    std::int32_t dim = 0;
    // All four conditions must hold before the members are set. If one fails, ivct_ftr_buf_ stays
    // null, which calc_sc_adapt_bias turns into -1 and first_run into a warning.
    if (node && get_slot_data(dm, node, &values) == 0 && values &&
        get_ref_attr(dm, node, "ATTR_IVECTOR_DIMSIZE", &dim, nullptr) == 0 && normalize_ivector(dim, values) == 0) {
      ivct_ftr_buf_ = values;
      ivct_dim_ = dim;
    }
  }
  return 0;
}

int mlp_ac_ftr::first_run(int) {
  step_timing timing("speechproc::mlp_ac_ftr::first_run");
  if (!net_ || !submod_data_ || !submod_data_->cfg) return scom::ret_code(scom::ec::not_initialised);
  if (const int rc = update_worked_data()) {
    log_error("speechproc::mlp_ac_ftr::first_run update_worked_data failed!");
    return rc;
  }
  worked_mfcc_buf_iter_ = worked_mfcc_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_dbn");
  if (!worked_mfcc_buf_iter_) {
    log_error("speechproc::mlp_ac_ftr::first_run worked_mfcc_buf_iter_ is NULL!");
    return scom::ret_code(scom::ec::null_pointer);
  }
  if (const int rc = load_res()) return rc;
  // A new item starts a new run on a fresh network object state.
  if (net_->started()) net_->stop();
  if (net_->holds_resource()) net_->unload_res();
  if (const int rc = net_->load_res(dbn_res_, dbn_res_sse2_)) return rc;
  // The network was offered two resource forms, so the width, window and batch are taken from the
  // one it reports as in use. If its width differs from the one load_res saw, the padded width and
  // the zero frame are rebuilt to match.
  sres::dbn_res_i* used = net_->resource();
  if (used->get_output_size() != outputs_) {
    outputs_ = used->get_output_size();
    padded_ = stride_above(outputs_);
    std::free(zero_frame_);
    zero_frame_ = static_cast<float*>(std::calloc(static_cast<std::size_t>(padded_), sizeof(float)));
    if (!zero_frame_) return scom::ret_code(scom::ec::alloc_failed);
  }
  window_ = used->get_window_size();
  // Kept at 1 or more because align_start and align_end divide by it.
  batch_ = std::max(1, used->get_mutil_frame());
  if (do_ivect_adapt_) {
    int rows = 0, used_length = 0;
    // Without the bias (or when the network refuses it) the run goes on unadapted; no part of
    // a bias is added.
    if (calc_sc_adapt_bias(&rows, &used_length) != 0 || net_->add_dnn_bias(adapt_bias_, used_length) != 0)
      log_warning("speechproc::mlp_ac_ftr::first_run goes on without the i-vector adaptation");
  }
  net_->set_decode_shift(sgdout_bitq_);
  if (mlp_type_ == 2) {
    hid2out_param_ = std::make_unique<MLPHid2OutParam>();
    std::memset(hid2out_param_.get(), 0, sizeof(MLPHid2OutParam));
    if (const int rc = net_->init_hidden_output(hid2out_param_.get())) return rc;
    hid2out_param_->one = batch_;
    hidden_ = std::max(0, hid2out_param_->hidden_width);
    hidden_padded_ = stride_above(hidden_);
    // The pack borrows the storage of sections_ and hid2out_param_ instead of copying it. Neither
    // may be refilled or replaced while a reader still uses the published pack.
    dbn_param_pack_ = std::make_unique<mlp_ns::dbn_param_pack>();
    dbn_param_pack_->sections = sections_.data();
    dbn_param_pack_->count = static_cast<int>(sections_.size());
    dbn_param_pack_->hid2out = hid2out_param_.get();
  }
  release_arrays();
  frame_n_ = 0;
  seg_ = segment{};
  has_segment_ = false;
  first_segment_ = true;
  seg_from_list_ = false;
  seg_index_ = 0;
  moved_ = 0;
  net_count_ = 0;
  run_ended_ = false;
  // The nodes need the final widths and, for type 2, the parameter pack, so this follows all of
  // the loading above. It also creates the skip-flag cell with 0, which is why the real parity is
  // written only after the start below.
  if (const int rc = output_to_tree()) return rc;
  if (const int rc = net_->start()) return rc;
  // The flag carries the parity of the started network, which the frames kept follow.
  if (skip_flag_) *skip_flag_ = net_->skip_parity();
  return 0;
}

int mlp_ac_ftr::output_to_tree() {
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) return scom::ret_code(scom::ec::fail);
  pools_ = eval_pools(dm);
  calc_size_ = take_cell(pools_);
  skip_flag_ = take_cell(pools_);
  // Cells are recorded before the null check, so if just one of the two was obtained, clear still
  // gives it back.
  for (std::int32_t* cell : {calc_size_, skip_flag_})
    if (cell) cells_.push_back(cell);
  if (!calc_size_ || !skip_flag_) return scom::ret_code(scom::ec::alloc_failed);
  *calc_size_ = -1;
  *skip_flag_ = 0;
  const std::int64_t audio = ori_audio() ? ori_audio()->data_size() : 0;
  // The cap keeps the narrowing cast within 32 bits. For example, a data size of 3200000 gives
  // 10000 + 80 = 10080 frames; type 1 with frame skipping halves that to 5040, and the minimum
  // then raises the capacity to 6000.
  std::int32_t frames = static_cast<std::int32_t>(std::min<std::int64_t>(audio / 320 + 80, 1 << 28));
  auto node_of = [&](const char* name) { return dm->create_by_path(name, item, 0, 0, 0); };
  switch (mlp_type_) {
    case 0:
    case 1: {
      const bool scores = mlp_type_ == 1;
      if (scores && is_skip_frame_) frames /= 2;
      score_buffer* buf = nullptr;
      // buf stays null only for state scores with is_use_vec_buf, where the pending list itself is
      // the output.
      if (!scores || !is_use_vec_buf_) {
        buf = take_score_buffer(pools_);
        if (!buf) {
          log_error(scores ? "speechproc::mlp_ac_ftr::output_to_tree::alloc_custom_type-->state_score_buf_ is NULL!"
                           : "speechproc::mlp_ac_ftr::output_to_tree::alloc_custom_type-->bottleneck_buf_ is NULL!");
          return scom::ret_code(scom::ec::alloc_failed);
        }
        buf->set_dims(outputs_, 1, std::max(frames, k_min_frames));
        buf->set_ring(is_ring_buf_);
      }
      DOMElement* node = node_of(scores ? "NODE_DNN_STATESCORE" : "NODE_BOTTLENECK");
      if (!node) {
        // The buffer is not yet in out_bufs_ here, so clear would not find it; it has to be
        // returned by hand.
        if (buf) give_back(buf, pools_);
        log_error("speechproc::mlp_ac_ftr::output_to_tree::insert_node-->buf_node is NULL!");
        return scom::ret_code(scom::ec::fail);
      }
      if (buf) {
        out_bufs_.push_back(buf);
        out_buf_ = buf;
        set_ptr_content(pools_, node, dm, static_cast<feature_buffer<float>*>(buf));
      } else {
        // The node points at the member vector itself. Kept frames therefore remain allocated
        // after flushing, until release_arrays frees them.
        publish_output(pools_, node, dm, &pending_);
      }
      if (!scores) return 0;
      put_private_value<bool>(pools_, node, "NODE_DNN_IS_NEED_VAD_INFO", is_need_vad_info_, k_attr_kind_output);
      DOMElement* size_node = node_of("NODE_DNN_CALCU_SIZE");
      if (!size_node) {
        log_error("speechproc::mlp_ac_ftr::output_to_tree::insert_node-->buf_size_node is NULL!");
        return scom::ret_code(scom::ec::fail);
      }
      publish_output(pools_, size_node, dm, calc_size_);
      DOMElement* skip_node = node_of("NODE_SKIP_FLAG");
      if (!skip_node) {
        log_error("speechproc::mlp_ac_ftr::output_to_tree::insert_node-->skip_flag_node is NULL!");
        return scom::ret_code(scom::ec::fail);
      }
      publish_output(pools_, skip_node, dm, skip_flag_);
      return 0;
    }
    case 2: {
      hidden_value_buffer* buf = take_hidden_buffer(pools_);
      if (!buf) {
        log_error("speechproc::mlp_ac_ftr::output_to_tree::alloc_custom_type-->hidden_value_buf_ is NULL!");
        return scom::ret_code(scom::ec::alloc_failed);
      }
      // Capacity is not halved for frame skipping here, unlike for the state scores. The buffer is
      // recorded before the nodes are created, so a later failure leaves it to clear.
      buf->set_dims(hidden_, std::max(frames, k_min_frames));
      hidden_bufs_.push_back(buf);
      hidden_value_buf_ = buf;
      DOMElement* node = node_of("NODE_DNN_HIDDENVALUE");
      if (!node) {
        log_error("speechproc::mlp_ac_ftr::output_to_tree::insert_node-->buf_node is NULL!");
        return scom::ret_code(scom::ec::fail);
      }
      publish_output(pools_, node, dm, buf);
      DOMElement* param_node = node_of("NODE_DBN_PARAM");
      if (!param_node || !dbn_param_pack_) {
        log_error("speechproc::mlp_ac_ftr::first_run::insert_node-->parm_node is NULL!");
        return scom::ret_code(scom::ec::fail);
      }
      publish_output(pools_, param_node, dm, dbn_param_pack_.get());
      return 0;
    }
    default:
      log_error("speechproc::mlp_ac_ftr::output_to_tree mlp_type_[%d] is illegal!", mlp_type_);
      return scom::ret_code(scom::ec::fail);
  }
}

int mlp_ac_ftr::run(int) {
  step_timing timing("speechproc::mlp_ac_ftr::run");
  return network_loop(false);
}

int mlp_ac_ftr::final_run(int) {
  step_timing timing("speechproc::mlp_ac_ftr::final_run");
  const int rc = network_loop(true);
  // With the per-frame list there is no out_buf_, so nothing is dumped even if save_mlp is set.
  if (rc == 0 && save_mlp_ && mlp_type_ != 2 && out_buf_)
    out_buf_->save_text(debug_file_path(instance_, "dbn_result.mfc").c_str(), true, outputs_);
  return rc;
}

int mlp_ac_ftr::network_loop(bool final) {
  // A call without a started network or a bound reader counts as success with nothing to do.
  if (!worked_mfcc_buf_ || !worked_mfcc_buf_iter_ || !net_ || !net_->started()) return 0;
  return mlp_type_ == 2 ? dbn_proc_mfcc_lasthidden(final) : dbn_proc_mfcc(final);
}

// Moves a raw start back by half a window and down to a batch boundary. With window 11 and batch
// 4, a start of 100 becomes 95 and then 92. For segments after the first it is shifted by batch +
// 2 - window, here to 87. The result is never negative.
std::int32_t mlp_ac_ftr::align_start(std::int32_t start) const {
  start = std::max(0, start - window_ / 2) / batch_ * batch_;
  if (!first_segment_) start = start - window_ + batch_ + 2;
  return std::max(start, 0);
}

// Rounds down in the same way, then adds a full window and a batch. With window 11 and batch 4, an
// end of 200 becomes 195, then 192, then 207.
std::int32_t mlp_ac_ftr::align_end(std::int32_t end) const {
  return (end - window_ / 2) / batch_ * batch_ + window_ + batch_;
}

// Closed segments come first, in list order; once they are used up, the still open stretch is
// tried. A true result does not mean that frame n is speech: the segment may begin later, or there
// may be none, so the caller checks the range itself. False leaves the frame unread for a later
// call.
bool mlp_ac_ftr::take_segment(int n, bool final) {
  const auto& segs = vad_bound_->segments;
  while (true) {
    segment raw;
    bool from_list;
    if (seg_index_ < segs.size()) {
      raw = {segs[seg_index_].first, segs[seg_index_].second};
      from_list = true;
    } else {
      // Frames the detector has not settled may still join speech: wait for them.
      if (!final && n >= vad_bound_->settled_frame) return false;
      if (vad_bound_->last_speech_frame <= 0) {
        has_segment_ = false;  // no speech here: the frame is outside
        return true;
      }
      // The open stretch is not in the list, so seg_index_ stays put. Its end can grow between
      // calls, and it is read again once the frame passes the end taken here.
      raw = {vad_bound_->open_begin, vad_bound_->last_speech_frame};
      from_list = false;
    }
    seg_.start = align_start(raw.start);
    seg_.end = align_end(raw.end);
    // Set as soon as one segment has been aligned, even if that one is then passed over, so the
    // next gets the later-segment start.
    first_segment_ = false;
    has_segment_ = true;
    seg_from_list_ = from_list;
    // A closed segment wholly behind the frame (the open one taken before it closed) is passed.
    if (from_list && seg_.end < n) {
      ++seg_index_;
      continue;
    }
    return true;
  }
}

// Extending seg_.end keeps the network in the same run across a short gap. With window 11, batch 4
// and an end of 207, a next segment of 215 to 300 is only 8 frames away, so the end moves to 307.
// If the next one is further off, the end stays, the current frame closes the run, and the
// following frame takes the new segment.
void mlp_ac_ftr::advance_segment() {
  const auto& segs = vad_bound_->segments;
  ++seg_index_;
  if (seg_index_ < segs.size()) {
    if (segs[seg_index_].first - seg_.end <= window_) seg_.end = align_end(segs[seg_index_].second);
  } else if (vad_bound_->last_speech_frame > 0 && std::abs(seg_.end - vad_bound_->open_begin) <= window_) {
    seg_.end = align_end(vad_bound_->last_speech_frame);
    // The end now belongs to the open stretch, so reaching it must not advance the list index
    // again.
    seg_from_list_ = false;
  }
}

int mlp_ac_ftr::dbn_proc_mfcc(bool final) {
  // Held for the whole loop, so the available count and the fetches agree with each other against
  // a writer that takes the same mutex.
  vek::RecursiveMutexLock lock(worked_mfcc_buf_->mutex());
  // Speech bounds gate the frames unless no_ret_use_all asks for every frame: then all frames
  // form one run of the network.
  const bool vad = is_need_vad_info_ && vad_bound_ && !no_ret_use_all_;
  const bool gated = vad;
  while (true) {
    const std::uint32_t held = worked_mfcc_buf_iter_->frames_available();
    // The network must be told about the last frame while it is being fed, so a lone frame waits
    // until another arrives or the final run shows that none will.
    if (held < 1 || (!final && held < 2)) break;
    const int n = frame_n_;
    if (vad) {
      if (!has_segment_ || n > seg_.end) {
        if (!take_segment(n, final)) break;
      }
      // Has to run before last is computed, because merging may move the segment's end past this
      // frame.
      if (has_segment_ && n == seg_.end && seg_from_list_) advance_segment();
    }
    // A count of 1 gets this far only in the final run, so it marks the end of the input.
    const bool last = (vad && has_segment_ && n == seg_.end) || held == 1;
    const bool in_speech = has_segment_ && seg_.start <= n && n <= seg_.end;
    if (worked_mfcc_buf_iter_->fetch() != 0) break;
    if (!gated || in_speech) {
      // A segment after an ended one is a run of its own: every output before is final, and the
      // network's window starts anew (its outputs stay aligned with their frames).
      if (run_ended_) {
        if (const int rc = net_->restart()) return rc;
        net_count_ = 0;
        net_pos_.clear();
        run_ended_ = false;
      }
      auto* frame = static_cast<float*>(std::calloc(static_cast<std::size_t>(padded_), sizeof(float)));
      if (!frame) return scom::ret_code(scom::ec::alloc_failed);
      pending_.push_back(frame);
      // Remembers which pending position this network input belongs to. The two numberings drift
      // apart as soon as a zero frame is queued.
      net_pos_.push_back(pending_.size() - 1);
      const int before = net_count_;
      const int rc = is_skip_frame_ && batch_ == 1
                         ? net_->skip_process_frame(worked_mfcc_buf_iter_->frame(), frame, &net_count_, last)
                         : net_->process_frame(worked_mfcc_buf_iter_->frame(), frame, &net_count_, last);
      if (rc != 0) {
        *calc_size_ = static_cast<std::int32_t>(moved_);
        return rc;
      }
      if (last) run_ended_ = true;
      if (net_count_ != before) {
        // The end is the position of the first input the network has not finished, or the whole
        // list when it has finished them all. With net_pos_ holding 0, 1 and 5 and a count of 2,
        // the end is 5, so the zero frames at 2 to 4 leave too and the order is kept.
        const std::size_t end = static_cast<std::size_t>(net_count_) < net_pos_.size()
                                    ? net_pos_[static_cast<std::size_t>(net_count_)]
                                    : pending_.size();
        bool flush_final = final;
        // The flag matters only for frame skipping, where it can keep the last frame. With closed
        // segments present it is set only if the end lies beyond the raw end of the last one.
        if (final && vad && !vad_bound_->segments.empty())
          flush_final = static_cast<std::size_t>(vad_bound_->segments.back().second) < end;
        flush_scores(end, flush_final);
      }
    } else {
      // Every frame outside speech shares this one array, so nothing is allocated, and code that
      // frees entries must check for it. It can leave at once if no earlier network input is still
      // unfinished.
      pending_.push_back(zero_frame_);
      const std::size_t end = static_cast<std::size_t>(net_count_) < net_pos_.size()
                                  ? net_pos_[static_cast<std::size_t>(net_count_)]
                                  : pending_.size();
      flush_scores(end, final);
    }
    worked_mfcc_buf_iter_->advance();
    ++frame_n_;
  }
  *calc_size_ = static_cast<std::int32_t>(moved_);
  return 0;
}

int mlp_ac_ftr::dbn_proc_mfcc_lasthidden(bool final) {
  vek::RecursiveMutexLock lock(worked_mfcc_buf_->mutex());
  while (true) {
    const std::uint32_t held = worked_mfcc_buf_iter_->frames_available();
    if (held < 1 || (!final && held < 2)) break;
    if (worked_mfcc_buf_iter_->fetch() != 0) break;
    // The padded width counts 16-bit values, hence the element size of 2.
    auto* frame = static_cast<std::int16_t*>(std::calloc(static_cast<std::size_t>(hidden_padded_), 2));
    if (!frame) return scom::ret_code(scom::ec::alloc_failed);
    pending_hidden_.push_back(frame);
    const bool last = final && held == 1;
    const int before = net_count_;
    const int rc = is_skip_frame_ ? net_->skip_process_frame_ex(worked_mfcc_buf_iter_->frame(), frame, &net_count_, last)
                                  : net_->process_frame_ex(worked_mfcc_buf_iter_->frame(), frame, &net_count_, last);
    if (rc != 0) return rc;
    // Every frame is fed to the network here, so input number and pending position are the same
    // and the count serves directly as the end.
    if (net_count_ != before) flush_hidden(static_cast<std::size_t>(net_count_));
    worked_mfcc_buf_iter_->advance();
    ++frame_n_;
  }
  if (final) flush_hidden(static_cast<std::size_t>(net_count_));
  *calc_size_ = static_cast<std::int32_t>(moved_);
  return 0;
}

void mlp_ac_ftr::append_frame(const float* frame) {
  if (out_buf_ && outputs_ > 0) out_buf_->write(frame, static_cast<std::uint32_t>(outputs_) * sizeof(float));
}

// Works in place, section by section. s is the section's first output and e its last, cut to the
// network's width; a section lying wholly beyond that width is skipped, though s still moves on.
void mlp_ac_ftr::post_process(float* frame) {
  int s = 0;
  for (const mlp_ns::dbn_param& p : sections_) {
    const int e = std::min(p.section_max_id, outputs_ - 1);
    if (s <= e) {
      if (do_softmax_) {
        net_->log_softmax_range(frame, frame, p.softmax_weight, s, e);
      } else if (p.section_max_id - s + 1 == k_floor_width) {
        float best = frame[s];
        for (int k = s + 1; k <= e; ++k) best = std::max(best, frame[k]);
        for (int k = s; k <= e; ++k)
          if (best - frame[k] > 8.0f) frame[k] = best - 8.0f;
      }
      net_->score_frame(frame, frame, s, p);
    }
    // Without frame skipping, a filler id beyond the section's end also pushes the next start past
    // it.
    s = is_skip_frame_ ? p.section_max_id + 1 : std::max(p.section_max_id, p.fil_id) + 1;
  }
}

// Starts at moved_, so a position is handled once even if calls overlap. Entries that were dropped
// or written out are set to null, which keeps release_arrays from freeing them again.
void mlp_ac_ftr::flush_scores(std::size_t end, bool final) {
  end = std::min(end, pending_.size());
  const int parity = net_->skip_parity();
  for (std::size_t i = moved_; i < end; ++i) {
    float* frame = pending_[i];
    if (!frame) continue;
    const bool zero = frame == zero_frame_;
    if (is_skip_frame_) {
      // Parity 0 keeps positions 0, 2, 4 and so on; parity 1 keeps 1, 3, 5. With parity 1 and a
      // final end of 5, position 4 is kept as well, so the last frame is not lost.
      const bool keep = parity == 0 ? i % 2 == 0 : (i % 2 == 1 || (final && i + 1 == end));
      if (!keep) {
        if (!zero) std::free(frame);
        pending_[i] = nullptr;
        continue;
      }
      if (zero) {
        if (!is_use_vec_buf_) append_frame(frame);
        continue;
      }
      post_process(frame);
    } else {
      if (zero) {
        if (!is_use_vec_buf_) append_frame(frame);
        continue;
      }
      if (mlp_type_ == 1) post_process(frame);
    }
    if (!is_use_vec_buf_) {
      // The write must come before the free. In list mode this block is skipped and the processed
      // frame stays in pending_.
      append_frame(frame);
      std::free(frame);
      pending_[i] = nullptr;
    }
  }
  // Counts positions, including frames dropped by skipping. The loops copy this value to the
  // published size cell, and taking the maximum keeps it from going back.
  moved_ = std::max(moved_, end);
}

// Entries are freed whether they were written or dropped, since the hidden values have no list
// form of output.
void mlp_ac_ftr::flush_hidden(std::size_t end) {
  end = std::min(end, pending_hidden_.size());
  const int parity = net_->skip_parity();
  for (std::size_t i = moved_; i < end; ++i) {
    std::int16_t* frame = pending_hidden_[i];
    if (!frame) continue;
    const bool keep = !is_skip_frame_ || (parity == 0 ? i % 2 == 0 : (i % 2 == 1 || i + 1 == end));
    if (keep && hidden_value_buf_ && hidden_ > 0)
      hidden_value_buf_->write(frame, static_cast<std::uint32_t>(hidden_) * sizeof(std::int16_t));
    std::free(frame);
    pending_hidden_[i] = nullptr;
  }
  moved_ = std::max(moved_, end);
}

void mlp_ac_ftr::release_arrays() {
  for (float*& f : pending_) {
    // The shared zero frame can fill many entries, so entries equal to zero_frame_ are left alone
    // here; it is freed on its own elsewhere.
    if (f && f != zero_frame_) std::free(f);
    f = nullptr;
  }
  pending_.clear();
  for (std::int16_t*& f : pending_hidden_) std::free(f), f = nullptr;
  pending_hidden_.clear();
  net_pos_.clear();
}

int mlp_ac_ftr::clear() {
  hid2out_param_.reset();
  dbn_param_pack_.reset();
  if (net_) {
    // A running network is stopped and its resource unloaded before the object goes.
    if (net_->started()) net_->stop();
    if (net_->holds_resource()) net_->unload_res();
    net_.reset();
  }
  // Must run while zero_frame_ is still set, because the comparison with it is what spares the
  // shared array; it is freed once, further down.
  release_arrays();
  for (score_buffer* b : out_bufs_) {
    vek::RecursiveMutexLock g(b->mutex());
    b->rewind();
    give_back(b, pools_);
  }
  out_bufs_.clear();
  for (hidden_value_buffer* b : hidden_bufs_) {
    b->rewind();
    give_back(b, pools_);
  }
  hidden_bufs_.clear();
  out_buf_ = nullptr;
  hidden_value_buf_ = nullptr;
  sections_.clear();
  std::free(zero_frame_);
  zero_frame_ = nullptr;
  mfcc_ns::aligned_free(adapt_bias_);
  ivct_ftr_buf_ = nullptr;
  // Readers holding the published size or skip-flag pointers must be done by now, as the cells of
  // all items since the last clear go back to the pool here.
  for (std::int32_t* cell : cells_) give_back(cell, pools_);
  cells_.clear();
  calc_size_ = skip_flag_ = nullptr;
  worked_mfcc_buf_ = nullptr;
  worked_mfcc_buf_iter_ = nullptr;
  vad_bound_ = nullptr;
  // The resources were only looked up, so they are forgotten here and not released.
  dbn_res_ = dbn_res_sse2_ = nullptr;
  return 0;
}

}  // namespace speechproc
