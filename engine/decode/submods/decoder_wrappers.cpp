// The decoder wrappers' base answers, the built-in wrapper and the choice of wrapper.
#include "engine/decode/submods/decoder_wrappers.h"

#include <algorithm>
#include <cstring>

#include "engine/data/data_buffer.h"
#include "engine/decode/search/network_mngr.h"
#include "engine/decode/search/network_mngr_eot.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/lexical/dict_res.h"

namespace decinvoke_family {

namespace {
int fail() { return scom::ret_code(scom::ec::fail); }
int ok() { return scom::ret_code(scom::ec::ok); }
template <class T>
T read_as(const void* p) {
  // The bytes are copied because a void pointer promises neither alignment nor type. The caller
  // must supply sizeof(T) bytes: in set_value, code 3 reads one byte, code 1 four.
  T v{};
  std::memcpy(&v, p, sizeof(T));
  return v;
}
template <class T>
T* pointer_at(const void* p) {
  return read_as<T*>(p);
}
}  // namespace

// ---- base answers -------------------------------------------------------------------------------

int decinvoke_decoder_base::set_res(int, void*) { return fail(); }
// The base answers are of two kinds. "fail" tells the caller that the wrapper lacks the operation;
// "ok" lets a setting or query pass that a wrapper may do without, its output left untouched. A
// new wrapper must override whatever its callers rely on, since an "ok" from here does no work.
int decinvoke_decoder_base::op_2() { return fail(); }
int decinvoke_decoder_base::set_param(int, void*) { return ok(); }
int decinvoke_decoder_base::set_value(int, const void*) { return fail(); }
int decinvoke_decoder_base::set_callback(int, viterbi_decode::callback, void*) { return ok(); }
int decinvoke_decoder_base::end_search(std::vector<TPathLabel>*) { return fail(); }
int decinvoke_decoder_base::get_one_best(void*) { return ok(); }
int decinvoke_decoder_base::op_8() { return fail(); }
int decinvoke_decoder_base::get_cn_net(void*) { return ok(); }
int decinvoke_decoder_base::op_10() { return fail(); }
int decinvoke_decoder_base::search_range(int, int, std::vector<TPathLabel>*, int) { return fail(); }
int decinvoke_decoder_base::restrict_rec(const TPathLabel*, std::vector<TPathLabel>*, int) { return fail(); }
int decinvoke_decoder_base::get_rec_labal(paper_info_mgr_i*, std::vector<std::vector<TPathLabel>>*, int, const char*,
                                          const char*) {
  return fail();
}
int decinvoke_decoder_base::open() { return fail(); }
int decinvoke_decoder_base::close() { return fail(); }
int decinvoke_decoder_base::start() { return fail(); }
int decinvoke_decoder_base::process_feature(const frame_record*) { return fail(); }
int decinvoke_decoder_base::stop() { return fail(); }
// Answers ok and leaves the path as it was, so success doesn't prove that a path was found.
// sent_conti_read_farec tests for an empty one.
int decinvoke_decoder_base::offline_search(std::vector<TPathLabel>*, int, int) { return ok(); }
int decinvoke_decoder_base::reset() { return ok(); }
int decinvoke_decoder_base::set_dbn_score(void*) { return ok(); }
int decinvoke_decoder_base::op_22(void*, void*, void*) { return ok(); }
int decinvoke_decoder_base::process_frame(void*, bool) { return ok(); }
int decinvoke_decoder_base::process_frame_2(void*, bool) { return ok(); }
int decinvoke_decoder_base::trellis_set_25(void*, void*) { return ok(); }
int decinvoke_decoder_base::trellis_set_26(void*, void*) { return ok(); }
int decinvoke_decoder_base::trellis_set_27(void*, void*) { return ok(); }
int decinvoke_decoder_base::trellis_set_28(void*, void*) { return ok(); }
int decinvoke_decoder_base::trellis_set_29(void*, void*) { return ok(); }
int decinvoke_decoder_base::trellis_set_30(void*, void*) { return ok(); }
int decinvoke_decoder_base::trellis_set_31(void*, void*) { return ok(); }
int decinvoke_decoder_base::op_32() { return 0; }
int decinvoke_decoder_base::get_lattice(void*) { return ok(); }
int decinvoke_decoder_base::trellis_out_34(void*, void*, void*) { return ok(); }
int decinvoke_decoder_base::trellis_out_35(void*, void*, void*) { return ok(); }
int decinvoke_decoder_base::trellis_out_36(void*, void*, void*) { return ok(); }
int decinvoke_decoder_base::trellis_out_37(void*, void*, void*) { return ok(); }
int decinvoke_decoder_base::trellis_out_38(void*, void*, void*) { return ok(); }
int decinvoke_decoder_base::trellis_out_39(void*, void*, void*) { return ok(); }
int decinvoke_decoder_base::trellis_out_40(void*, void*, void*) { return ok(); }
// Differs from the built-in wrapper, which answers k_search_log_zero when it has no score.
float decinvoke_decoder_base::calc_label_score(void*, void*, int, int, int) { return 0.0f; }

// ---- built-in wrapper ---------------------------------------------------------------------------

decinvoke_dec1_dec::decinvoke_dec1_dec(const search_options& options) : options_(options) {
  (void)search_.set_options(options_);
}
// close() may have run fini already, so the search's fini has to bear a second call.
decinvoke_dec1_dec::~decinvoke_dec1_dec() { search_.fini(); }

// The pointers are borrowed: nothing in this wrapper frees them, and the resources must outlive
// its use of them.
int decinvoke_dec1_dec::set_res(int type, void* resource) {
  switch (type) {
    case 1: hmm_ = static_cast<sres::hmm_res_i*>(resource); break;
    case 3: dict_ = resource; break;
    case 5:
      error_param_.err_list = static_cast<sres::err_list_res_i*>(resource);
      // A new error list also drops the region that went with the old one.
      error_param_.region_start = nullptr;
      error_param_.region_end = nullptr;
      break;
    case 6: dnn_ = resource; break;
    default: return scom::ret_code(scom::ec::invalid_arg);
  }
  return 0;
}

// Two kinds of code share this entry. For the plain values the pointer is read through, so the
// caller's variable may go away afterwards; for codes such as 10, 12, 14 and 19 the pointer itself
// is kept and its object must stay alive. Null is refused for both, so an object once set can be
// replaced but not taken away here.
int decinvoke_dec1_dec::set_value(int code, const void* value) {
  if (!value) return scom::ret_code(scom::ec::null_pointer);
  switch (code) {
    case 0: scale_ = read_as<float>(value); break;
    case 1: beam_ = read_as<std::int32_t>(value); break;
    case 3: realtime_decision_ = read_as<std::uint8_t>(value) != 0; break;
    case 4: give_path_ = read_as<std::uint8_t>(value) != 0; break;
    case 5: realtime_check_ = read_as<std::uint8_t>(value) != 0; break;
    case 6: by_sentence_ = read_as<std::uint8_t>(value) != 0; break;
    case 10: manager_ = const_cast<network_mngr*>(static_cast<const network_mngr*>(value)); break;
    case 11: dbn_source_ = const_cast<data_buffer<float>*>(static_cast<const data_buffer<float>*>(value)); break;
    case 12:
      dbn_vector_ = static_cast<const std::vector<const float*>*>(value);
      break;
    case 13: skip_phase_ = read_as<std::int32_t>(value); break;
    case 14: dbn_iter_ = const_cast<ring_reader<float>*>(static_cast<const ring_reader<float>*>(value)); break;
    case 16: garbage_rollback_ = read_as<std::uint8_t>(value) != 0; break;
    // The float is cut to a whole number and turned back into a float by configure: 2.7 ends up as
    // 2.0.
    case 17: cm_int_ = static_cast<std::int32_t>(read_as<float>(value)); break;
    case 18: dbn_skip_ = read_as<std::int32_t>(value); break;
    case 19: feature_iter_ = const_cast<ring_reader<float>*>(static_cast<const ring_reader<float>*>(value)); break;
    case 20: mode_ = read_as<std::int32_t>(value); break;
    case 21: dim_ = read_as<std::int32_t>(value); break;
    case 23: cut_exp_phone_ = read_as<std::int32_t>(value) != 0; break;
    case 24: bucket_prune_ = read_as<std::int32_t>(value); break;
    case 25: value25_ = read_as<std::int32_t>(value); break;
    case 26: update_dbn_iter_ = read_as<std::uint8_t>(value) != 0; break;
    case 27: hid_weights_ = const_cast<hid_output*>(static_cast<const hid_output*>(value)); break;
    case 28: hid_source_ = const_cast<data_buffer<float>*>(static_cast<const data_buffer<float>*>(value)); break;
    case 29: hid_iter_ = const_cast<ring_reader<float>*>(static_cast<const ring_reader<float>*>(value)); break;
    case 30:
      hid_aux_ = const_cast<std::map<int, std::map<int, float>>*>(
          static_cast<const std::map<int, std::map<int, float>>*>(value));
      break;
    case 31: row_shift_ = read_as<std::int32_t>(value); break;
    // Codes not listed above go to the search itself as 32-bit integers. Those it accepts are
    // remembered, because offline searches are made afresh and would not know them; a rejected
    // code is not remembered.
    default: {
      const std::int32_t v = read_as<std::int32_t>(value);
      const int rc = search_.set_param(code, v);
      if (rc != 0) return rc;
      passed_.emplace_back(code, v);
      return 0;
    }
  }
  // A listed code takes effect on the kept search at once, without waiting for start.
  configure(&search_, false);
  return 0;
}

// Copies the wrapper's settings onto a search, either the kept one or a temporary one. dbn_source_
// and hid_source_ are not among them: start hands those to the kept search, and the temporary
// searches run without them.
void decinvoke_dec1_dec::configure(viterbi_decode* s, bool offline) const {
  // A temporary search starts from the options; the kept one has them from the start (and what
  // the passed codes changed since).
  if (offline) (void)s->set_options(options_);
  s->set_scale(scale_);
  // A beam of 0 means none was given and leaves the search's own width in force.
  if (beam_ != 0) s->set_beam_width(static_cast<float>(beam_));
  s->source.feature_dim = dim_;
  s->source.skip_phase = skip_phase_;
  s->source.row_shift = row_shift_;
  s->modes.cm_threshold = static_cast<float>(cm_int_);
  s->source.is_dbn_skip = dbn_skip_ != 0;
  s->modes.bucket_prune = bucket_prune_ != 0;
  s->source.is_update_dbn_ite = update_dbn_iter_;
  s->modes.track_type = value25_;
  s->modes.garbage_rollback = garbage_rollback_;
  s->modes.cut_exp_phone = cut_exp_phone_;
  if (offline) {
    // One-shot searches report nothing while they run; they keep the trimming switch.
    s->modes.realtime_decision = s->modes.realtime_give_path = s->modes.realtime_check = false;
    s->modes.path_by_sentence = false;
    // Replayed in the order they were given, so of a code given twice the later value wins, as it
    // did on the kept search.
    for (const auto& [code, v] : passed_) s->set_param(code, v);
  } else {
    s->modes.realtime_decision = realtime_decision_;
    s->modes.realtime_give_path = give_path_;
    s->modes.realtime_check = realtime_check_;
    s->modes.path_by_sentence = by_sentence_;
  }
  // Sources that were not set are passed over, so that a null doesn't replace what the search
  // holds.
  if (dbn_vector_) s->set_score_vector(dbn_vector_);
  if (dbn_iter_) s->set_dbn_iter(dbn_iter_);
  if (hid_weights_) s->set_hid_weights(hid_weights_);
  if (hid_iter_) s->set_hid_iter(hid_iter_);
  if (hid_aux_) s->set_hid_aux(hid_aux_);
}

// The callback is registered on the kept search alone; the temporary searches of the offline calls
// don't report to it.
int decinvoke_dec1_dec::set_callback(int type, viterbi_decode::callback fn, void* context) {
  search_.set_callback(type, fn, context);
  return 0;
}

int decinvoke_dec1_dec::op_8() { return scom::ret_code(scom::ec::not_supported); }
int decinvoke_dec1_dec::op_10() { return scom::ret_code(scom::ec::not_supported); }

int decinvoke_dec1_dec::open() {
  // Opening forgets the error list, so type 5 has to be given to set_res after open. The model set
  // and the dictionary stay.
  error_param_.region_start = nullptr;
  error_param_.region_end = nullptr;
  error_param_.err_list = nullptr;
  stopped_ = false;
  return search_.init();
}

int decinvoke_dec1_dec::close() {
  search_.fini();
  return 0;
}

// Needs the network manager (code 10) with a network already built in it. Settings, resources and
// the score cache are put in place before the search starts.
int decinvoke_dec1_dec::start() {
  if (!manager_) {
    log_error("vctrl::start no network manager.");
    return scom::ret_code(scom::ec::null_pointer);
  }
  const net_head* net = manager_->get_network();
  if (!net) {
    log_error("vctrl::start the network manager holds no network.");
    return scom::ret_code(scom::ec::null_pointer);
  }
  // Repeated although set_value configures as well: end_search can switch give_path_ off without
  // telling the search.
  configure(&search_, false);
  if (hmm_) search_.set_hmm_set(hmm_);
  if (dbn_source_) search_.set_dbn_res(dbn_source_);
  if (hid_source_) search_.set_hidden_data_buf(hid_source_);
  // The per-frame state-score cache: seven rows of the set's state count; a wider set regrows it.
  const int width = hmm_ ? static_cast<int>(hmm_->GetStateNum()) : 0;
  // Rows that are wider than needed are kept. After a set of 3000 states, one of 2000 uses the
  // same cache and one of 4000 makes it anew.
  if (width > 0 && (!cache_ready_ || cache_.width < width)) {
    score_cache_init(&cache_, 7, width);
    cache_ready_ = true;
  }
  // The search borrows the cache, which lives in the wrapper and has to stay in place while the
  // search runs.
  if (cache_ready_) search_.set_score_cache(&cache_);
  stopped_ = false;
  // The model set goes to the search's start when one of the three real-time switches is on;
  // otherwise null is passed there, although set_hmm_set has already had it.
  const bool streaming = give_path_ || realtime_check_ || realtime_decision_;
  return search_.start(mode_, net, streaming ? hmm_ : nullptr);
}

int decinvoke_dec1_dec::process_feature(const frame_record* frame) {
  if (!frame || !frame->features) return scom::ret_code(scom::ec::null_pointer);
  // A frame counts three values per dimension, so dim_ 13 hands over 39 floats and the caller's
  // buffer must hold at least that many.
  return search_.process_frame(frame->features, 3 * (dim_ == 1 ? 1 : dim_));
}

// Marks the end of input and nothing more; the result is taken by end_search. Call this first,
// since end_search passes the mark on to the search.
int decinvoke_dec1_dec::stop() {
  stopped_ = true;
  scratch_.clear();
  return 0;
}

int decinvoke_dec1_dec::end_search(std::vector<TPathLabel>* out) {
  if (!out) return scom::ret_code(scom::ec::null_pointer);
  out->clear();
  // After stop (end of input) the path is the end node's when the search reached it.
  const int rc = search_.end_search(out, stopped_);
  if (rc == 0) return 0;
  // The second attempt below is for searches that were giving paths while running; without that
  // switch the error goes straight back.
  if (!give_path_) return rc;
  // The switch stays off after this, also for later starts, until code 4 sets it again.
  give_path_ = false;
  log_error("vctrl::end_search offline_search continue!");
  // -1, -1 asks for every frame the reader still holds. This needs the feature reader of code 19;
  // without it the caller gets null_pointer instead of the first error.
  return offline_search(out, -1, -1);
}

// Runs a one-shot search over frames first to end - 1 of the feature reader. It works on a
// temporary search, so a streaming search in progress keeps its state, and the reader's position
// is put back by feed_frames.
int decinvoke_dec1_dec::offline_search(std::vector<TPathLabel>* out, int first, int end) {
  if (!out) return scom::ret_code(scom::ec::null_pointer);
  out->clear();
  if (!feature_iter_) {
    log_error("The  mfcc_iter_ is null!");
    return scom::ret_code(scom::ec::null_pointer);
  }
  if (!manager_ || !manager_->get_network()) {
    log_error("vctrl::offline_search no network.");
    return scom::ret_code(scom::ec::null_pointer);
  }
  viterbi_decode temp;
  configure(&temp, true);
  if (hmm_) temp.set_hmm_set(hmm_);
  // From here each step runs only if the one before it succeeded, so rc is the first failure. fini
  // is called in either case.
  int rc = temp.init();
  if (rc == 0) rc = temp.start(-1, manager_->get_network(), nullptr);
  if (rc == 0) rc = feed_frames(&temp, first, end, 3 * (dim_ == 1 ? 1 : dim_));
  if (rc == 0) rc = temp.end_search(out, true);  // all input given: the end node's path
  temp.fini();
  return rc;
}

// Feeds a range of the reader's frames to a search. Frame numbers count from the reader's position
// at the call, so frames before "from" have to be read past as well.
int decinvoke_dec1_dec::feed_frames(viterbi_decode* s, int first, int end, int values) const {
  ring_reader<float>& it = *feature_iter_;
  // The reader is shared with whoever set it, so its position is restored at the end, after an
  // error too.
  char* keep = it.position();
  const int held = static_cast<int>(it.frames_available());
  // Negative bounds mean "open", and the end is held to what is there. With 100 frames held, (-1,
  // -1) gives 0 to 99 and (20, 150) gives 20 to 99.
  const int from = first < 0 ? 0 : first;
  const int to = end < 0 || end > held ? held : end;
  int rc = 0;
  for (int f = 0; rc == 0 && f < to; ++f) {
    if (it.fetch() != 0) break;
    // A frame with fewer floats than needed is passed over without an error; reading beyond it
    // would leave the buffer.
    if (f >= from && static_cast<int>(it.frame_bytes() / sizeof(float)) >= values) rc = s->process_frame(it.frame(), values);
    if (it.advance() != 0) break;
  }
  it.set_position(keep);
  return rc;
}

// Like offline_search, but with a dimension of the caller's choice and more lenient about frames.
int decinvoke_dec1_dec::search_range(int first, int end, std::vector<TPathLabel>* out, int dim) {
  if (!out) return scom::ret_code(scom::ec::null_pointer);
  out->clear();
  if (!feature_iter_) {
    log_error("The  mfcc_iter_ is null!");
    return scom::ret_code(scom::ec::null_pointer);
  }
  if (!manager_ || !manager_->get_network()) return scom::ret_code(scom::ec::null_pointer);
  viterbi_decode temp;
  configure(&temp, true);
  // The dimension is changed on the temporary search, so it holds for this call; 0 or less keeps
  // the wrapper's own.
  if (dim > 0) temp.source.feature_dim = dim;
  if (hmm_) temp.set_hmm_set(hmm_);
  int rc = temp.init();
  if (rc == 0) rc = temp.start(-1, manager_->get_network(), nullptr);
  // A rejected frame ends the feeding; the path so far is still taken.
  if (rc == 0) {
    (void)feed_frames(&temp, first, end, 3 * (temp.source.feature_dim == 1 ? 1 : temp.source.feature_dim));
    rc = temp.end_search(out, true);
  }
  temp.fini();
  return rc;
}

// Scores every model node of the network against the frames of one record, as rivals for that
// stretch. The results come in node order, not sorted by score, and *out is replaced at the end,
// so an early error leaves it as it was.
int decinvoke_dec1_dec::restrict_rec(const TPathLabel* record, std::vector<TPathLabel>* out, int dim) {
  if (!record || !out) return scom::ret_code(scom::ec::null_pointer);
  if (!feature_iter_) {
    log_error("The  mfcc_iter_ is null!");
    return scom::ret_code(scom::ec::null_pointer);
  }
  const net_head* net = manager_ ? manager_->get_network() : nullptr;
  if (!net) return scom::ret_code(scom::ec::null_pointer);
  const int d = dim > 0 ? dim : dim_;
  const int values = 3 * (d == 1 ? 1 : d);
  // The record's frames, copied from the reader (its position kept).
  std::vector<float> frames;
  ring_reader<float>& it = *feature_iter_;
  char* keep = it.position();
  const int held = static_cast<int>(it.frames_available());
  const int from = record->start < 0 ? 0 : record->start;
  // A record that ends beyond the frames held is cut. For frames 40 to 60 with 55 held, 15 are
  // copied and the results run from 40 to 55.
  const int to = record->end > held ? held : record->end;
  for (int f = 0; f < to; ++f) {
    if (it.fetch() != 0) break;
    if (f >= from && static_cast<int>(it.frame_bytes() / sizeof(float)) >= values)
      frames.insert(frames.end(), it.frame(), it.frame() + values);
    if (it.advance() != 0) break;
  }
  it.set_position(keep);
  // The count comes from what was really copied, since a failed read can end the loop early; the
  // results' end is set from it.
  const int count = static_cast<int>(frames.size()) / values;
  // Gives null for a frame outside the copied ones, so the scorer can't run past the buffer.
  auto frame = [&](int f) -> const float* {
    return f >= 0 && f < count ? frames.data() + static_cast<std::size_t>(f) * values : nullptr;
  };
  viterbi_decode temp;
  configure(&temp, true);
  temp.source.feature_dim = d;
  std::vector<TPathLabel> found;
  for (int i = 0; i < net->node_count; ++i) {
    const net_node& n = net->nodes[i];
    // Nodes without a model have nothing to score.
    if (n.type != k_node_hmm || !n.hmm) continue;
    const float score = temp.score_hmm_range(0, n.hmm, count, frame, 0);
    // Written as a negation so that a score that is not a number is dropped too, along with those
    // at log zero.
    if (!(score > k_search_log_zero)) continue;
    TPathLabel r;
    r.set_label(n.name);
    r.set_triphone_name(n.label);
    r.mark[0] = n.left_phone;
    r.mark[1] = n.centre_phone;
    r.mark[2] = n.right_phone;
    r.start = from;
    r.end = from + count;
    r.total_likelihood = score;
    found.push_back(r);
  }
  *out = std::move(found);
  return 0;
}

// Scores one named label over a frame range. Without a model set of the caller's, the wrapper's
// own is used. A missing name or reader, or a search that fails to start, gives k_search_log_zero,
// so the answer can be compared without an error code.
float decinvoke_dec1_dec::calc_label_score(void* name, void* set, int first, int end, int offset) {
  if (!name || !feature_iter_) return k_search_log_zero;
  auto* res = set ? static_cast<sres::hmm_res_i*>(set) : hmm_;
  viterbi_decode temp;
  configure(&temp, true);
  float score = k_search_log_zero;
  // Started without a network: the frames are fed just so that score_label finds them. All of them
  // go in, because first, end and offset are applied there.
  if (temp.init() == 0 && temp.start(0, nullptr, res) == 0) {
    (void)feed_frames(&temp, -1, -1, 3 * (dim_ == 1 ? 1 : dim_));
    score = temp.score_label(static_cast<const char*>(name), res, first, end, offset);
  }
  temp.fini();
  return score;
}

// Builds a network from a label tree, aligns the frames from "offset" on with it and returns the
// paths in *out. A null tree counts as nothing to do: the answer is 0 and *out is not touched.
int decinvoke_dec1_dec::get_rec_labal(paper_info_mgr_i* labels, std::vector<std::vector<TPathLabel>>* out, int offset,
                                      const char* prev, const char* next) {
  if (!labels) return 0;
  if (!out) return scom::ret_code(scom::ec::null_pointer);
  // A missing neighbour is taken as silence, as at the edge of an utterance.
  const char* left = prev ? prev : "sil";
  const char* right = next ? next : "sil";
  constexpr std::size_t room = sizeof(error_param_.prev_name);
  // The field's size includes the closing zero, so a name must be at least one byte shorter. Both
  // are checked before either is copied, which leaves the old context whole on failure.
  if (std::strlen(left) >= room || std::strlen(right) >= room) {
    log_error("vctrl::get_rec_labal context label longer than %zu bytes", room - 1);
    return scom::ret_code(scom::ec::invalid_arg);
  }
  std::memcpy(error_param_.prev_name, left, std::strlen(left) + 1);
  std::memcpy(error_param_.next_name, right, std::strlen(right) + 1);
  if (!feature_iter_) {
    log_error("The  mfcc_iter_ is null!");
    return scom::ret_code(scom::ec::null_pointer);
  }
  // The network belongs to this local manager, and "net" points into it. The manager must
  // therefore outlive the search below.
  network_mngr local;
  local.set_resources(hmm_, static_cast<sres::dict_res_i*>(dict_));
  int rc = local.build_network(3, labels, &error_param_, nullptr);
  const net_head* net = local.get_network();
  if (rc != 0 || !net) {
    log_error("vctrl::get_rec_labal build label network fail");
    return scom::ret_code(scom::ec::fail);
  }
  // The frames the network spans, from the offset on.
  int last = 0;
  // The nodes' frames count from 0 while the reader's count includes the offset. With offset 30
  // and a largest end_frame of 45, frames 30 to 74 are fed; if no node has an end frame,
  // everything from the offset on.
  for (int i = 0; i < net->node_count; ++i) last = std::max(last, net->nodes[i].end_frame);
  viterbi_decode temp;
  configure(&temp, true);
  if (hmm_) temp.set_hmm_set(hmm_);
  rc = temp.init();
  if (rc == 0) rc = temp.start(0, net, nullptr);
  if (rc == 0) {
    log_debug("start search");
    (void)feed_frames(&temp, offset, last > 0 ? offset + last : -1, 3 * (dim_ == 1 ? 1 : dim_));
    // The offset goes along because the search itself saw the first fed frame as its frame 0.
    rc = temp.end_search_ex(out, hmm_, offset);
  }
  temp.fini();
  return rc;
}

// ---- choice -------------------------------------------------------------------------------------

int create_decoder(sres::hmm_res_i* hmm, const char* net_manager, const search_options& options,
                   std::unique_ptr<decinvoke_decoder_base>* decoder, std::unique_ptr<network_mngr>* manager) {
  if (!decoder || !manager) return scom::ret_code(scom::ec::null_pointer);
  // Model form 4 gets the other wrapper and no network manager: *manager is left as it was, and
  // the name in net_manager is not looked at.
  if (hmm && hmm->GetModelForm() == 4) {
    *decoder = std::make_unique<decinvoke_wfst_dec>();
    return 0;
  }
  *decoder = std::make_unique<decinvoke_dec1_dec>(options);
  // A null name becomes an empty one and ends in the error below. By then *decoder already holds a
  // wrapper, so callers must go by the return code, not by the pointer.
  const std::string kind = net_manager ? net_manager : "";
  if (kind == "com_manager") {
    *manager = std::make_unique<network_mngr>();
    (*manager)->free_network();
    return 0;
  }
  if (kind == "eot_manager") {
    *manager = std::make_unique<network_mngr_eot>();
    return 0;
  }
  log_error("decinvoke::fa_decoder_base::first_run network manager is't configured!");
  return scom::ret_code(scom::ec::cfg_item_missing);
}

}  // namespace decinvoke_family
