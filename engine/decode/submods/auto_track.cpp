/*
 * Turns the paths found by a frame-synchronous decoder into a running list of word events for the
 * caller. first_run points the base class's frame feed at the simplified feature stream,
 * configures the decoder and starts it; run and final_run then push frames through feed. Paths
 * arrive through the on_path callback and once more from final_run, and both routes end in
 * deliver. There track_report compares each path with the previous one and returns only the
 * differences, which are stored in reported_ and sent to the callback packed into one integer. The
 * comparison state lasts until clear or init, so paths must be delivered in the order they are
 * found.
 */
#include "engine/decode/submods/auto_track.h"

#include <cstring>

#include "engine/control/ifaces/pcd_if.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/decinvoke/submod_factory.h"
#include "engine/decode/search/network_mngr.h"
#include "engine/decode/submods/decoder_wrappers.h"
#include "engine/decode/submods/fa_install.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/res/acoustic/hmm_res_i.h"

namespace decinvoke {
namespace {

// Members are built in declaration order and destroyed in reverse, so the trace ends before the
// timer does.
struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

int fail() { return scom::ret_code(scom::ec::fail); }

// Only an address goes through, so T fixes the width of the object behind it; callers name T where
// the decoder's type must not depend on the member's. The address is that of this call's parameter
// and dies on return.
template <class T>
int set_value(decinvoke_family::decinvoke_decoder_base* d, int code, T value) {
  return d->set_value(code, &value);
}

// The match is exact and case-sensitive; "null" here is a label text, not a null pointer.
bool is_track_filler(const char* label) {
  for (const char* f : {"sil", "silv", "sp", "fil", "filler", "null"})
    if (std::strcmp(label, f) == 0) return true;
  return false;
}

}  // namespace

// ---- the report ----

std::int32_t track_event_value(const track_item& item) {
  // Clamping keeps an oversized number from spilling into the neighbouring field, and 15 bits for
  // the sentence leave the sign bit clear. State sits in bits 0-1, word in 2-15, sentence from 16:
  // state 1, word 5, sentence 2 gives 1 + 20 + 131072 = 131093.
  const auto held = [](std::int32_t v, std::int32_t most) { return v < 0 ? 0 : (v > most ? most : v); };
  return (item.state & 0x3) | (held(item.word, 0x3fff) << 2) | (held(item.sentence, 0x7fff) << 16);
}

// The previous items and path describe the same report and are matched by frame, so they must be
// emptied together. Finished sentences go too, otherwise withdrawals for a new item with the same
// sentence numbers would be suppressed.
void track_report::clear() {
  prev_items_.clear();
  prev_path_.clear();
  finished_.clear();
}

std::vector<track_item> track_report::items_of(const std::vector<TPathLabel>& path) {
  std::vector<track_item> items;
  for (const TPathLabel& r : path) {
    if (is_track_filler(r.label)) continue;
    const TPathLabel::position_item* word = r.find_item("word");
    if (!word) {
      log_error("decinvoke::auto_track::on_path the record %s has no word entry.", r.label);
      // Words gathered before the faulty record are kept and still reported.
      break;
    }
    // Consecutive records of one word merge by id, not by position; fillers between them were
    // skipped above, so a pause inside a word does not split it.
    if (!items.empty() && items.back().word_id == word->v[1]) {
      items.back().end_frame = r.end;
      continue;
    }
    track_item it;
    it.word_id = word->v[1];
    it.first_frame = r.start;
    it.end_frame = r.end;
    // A record of zero length gets an average of 0 instead of a division by zero.
    const std::uint32_t len = static_cast<std::uint32_t>(r.end) - static_cast<std::uint32_t>(r.start);
    it.average = len ? r.total_likelihood / static_cast<float>(len) : 0.0f;
    const TPathLabel::position_item* sentence = r.find_item("sentence");
    it.sentence = sentence ? sentence->v[0] : 0;
    it.word = word->v[0];
    it.words_left = word->v[2];
    items.push_back(it);
  }
  // Only the last word can still be in progress: state 1 marks it when the path ends on a phone
  // whose third value is not 0. A path ending in a filler leaves the word's state alone.
  if (!path.empty() && !items.empty() && !is_track_filler(path.back().label)) {
    const TPathLabel::position_item* phone = path.back().find_item("phone");
    if (!phone) log_error("decinvoke::auto_track::on_path the last record %s has no phone entry.", path.back().label);
    else if (phone->v[2] != 0) items.back().state = 1;
  }
  return items;
}

std::vector<track_item> track_report::report(const std::vector<TPathLabel>& path) {
  std::vector<track_item> items = items_of(path);
  // Where the new path starts in the previous report.
  std::size_t v = prev_path_.size();
  // If previous records start at 0, 30 and 60 and the new path starts at 30, v is 1 and words
  // before frame 30 stay untouched. When no record starts that late, v stays at the end and
  // nothing is withdrawn. An empty new path sets v to 0, which puts the whole previous list up for
  // withdrawal.
  if (!prev_path_.empty() && !path.empty()) {
    for (std::size_t i = 0; i < prev_path_.size(); ++i)
      if (prev_path_[i].start >= path.front().start) {
        v = i;
        break;
      }
  } else if (!prev_path_.empty()) {
    v = 0;
  }
  std::size_t w = prev_items_.size();
  if (v < prev_path_.size())
    for (std::size_t i = 0; i < prev_items_.size(); ++i)
      if (prev_items_[i].first_frame >= prev_path_[v].start) {
        w = i;
        break;
      }
  // Counts the leading words both reports agree on; these are not sent again.
  std::size_t same = 0;
  while (w + same < prev_items_.size() && same < items.size()) {
    const track_item& old = prev_items_[w + same];
    track_item& now = items[same];
    if (old.word_id != now.word_id) break;
    if (old.state != now.state) {
      // A word already reported with state 2 does not fall back to 1. The kept state is written
      // into the new items, so the next comparison sees it as well.
      if (old.state == 2 && now.state == 1) now.state = 2;
      else break;
    }
    ++same;
  }
  std::vector<track_item> out;
  // Withdrawals go out last word first and ahead of the new items. With A(2) B(1) before and A(2)
  // B(2) C(1) now, A is common and the output is B(0), B(2), C(1).
  for (std::size_t i = prev_items_.size(); i > w + same; --i) {
    track_item gone = prev_items_[i - 1];
    gone.state = 0;
    out.push_back(gone);
  }
  out.insert(out.end(), items.begin() + static_cast<std::ptrdiff_t>(same), items.end());
  prev_items_ = std::move(items);
  prev_path_ = path;
  std::vector<track_item> sent;
  for (const track_item& it : out) {
    // Once the last word of a sentence is sent with state 2, later withdrawals for that sentence
    // are dropped. Withdrawals from the same call come earlier in the list and still pass.
    if (it.state == 2 && it.words_left == 0) finished_.insert(it.sentence);
    if (it.state == 0 && finished_.count(it.sentence)) continue;
    sent.push_back(it);
  }
  return sent;
}

// ---- the sub-module ----

auto_track::auto_track(const char* name) : fa_decoder_base(name) {}
auto_track::~auto_track() = default;

int auto_track::init() {
  scope s("decinvoke::auto_track::init");
  const cfghelper_decinvoke* c = data() ? data()->params : nullptr;
  if (c) {
    const decinvoke_auto_track_options& t = c->auto_track;
    realtime_decision_ = t.is_realtime_decision;
    give_path_ = t.is_realtime_give_path;
    path_by_sent_ = t.is_get_path_by_sent;
    garbage_rollback_ = t.is_garbage_rollback;
    cm_threshold_ = t.cm_threshold;
    // Any other text leaves track_type_ as it was.
    if (t.track_type == "easy") track_type_ = 1;
    else if (t.track_type == "hard") track_type_ = 2;
    track_decode_type_ = t.decode_type;
  }
  final_path_.clear();
  report_.clear();
  reported_.clear();
  simp_reader_ = nullptr;
  return fa_decoder_base::init();
}

int auto_track::fini() {
  scope s("decinvoke::auto_track::fini");
  clear();
  decoder_.reset();
  simp_reader_ = nullptr;
  reader_ = nullptr;
  submod_data_ = nullptr;
  counter_ = 0;
  return 0;
}

int auto_track::clear() {
  scope s("decinvoke::auto_track::clear");
  report_.clear();
  // Event indexes are positions in this list, so they restart at 0.
  reported_.clear();
  final_path_.clear();
  return fa_decoder_base::clear();
}

int auto_track::load_res() {
  if (const int rc = fa_decoder_base::load_res()) return rc;
  // The conditional yields a temporary string whose life the reference extends to the end of the
  // function. A missing configuration and an unset name both end as an empty name.
  const std::string& name = cfg() ? cfg()->auto_track.hmm_res_trk : std::string();
  if (name.empty()) {
    log_error("decinvoke::fa_decoder_base::load_res hmm_res_trk is't configured!");
    return scom::ret_code(scom::ec::cfg_item_missing);
  }
  // The cast also gives null for a resource of another type, so both cases end in the same error.
  hmm_trk_ = dynamic_cast<sres::hmm_res_i*>(find_package_if(package_, name));
  if (!hmm_trk_) {
    log_error("decinvoke::fa_decoder_base::load_res load %s - %s failed.", package_.c_str(), name.c_str());
    return scom::ret_code(scom::ec::load_resource);
  }
  return 0;
}

int auto_track::first_run(int pass) {
  scope s("decinvoke::auto_track::first_run");
  if (const int rc = fa_decoder_base::first_run(pass)) return rc;
  submod_data* sd = data();
  eva_data_mgr_i* dm = sd->this_eva_data;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->find_by_path("NODE_SIMP_MFCC", item) : nullptr;
  if (!node) {
    log_error("decinvoke::auto_track::first_run simp_mfcc_inst is NULL!");
    return fail();
  }
  feature_buffer<float>* simp = nullptr;
  if (get_slot_data(dm, node, &simp) != 0 || !simp) {
    log_error("decinvoke::auto_track::first_run simp_mfcc_buf_ is NULL!");
    return fail();
  }
  simp_reader_ = static_cast<ring_reader<float>*>(simp->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_trk"));
  // The frame feed of the base reads the simplified stream.
  reader_ = simp_reader_;
  auto* d = decoder_.get();
  if (!d) return fail();
  if (const int rc = d->set_res(3, dict_)) return rc;
  // The network is built before its manager is handed over. Each failing step returns at once, so
  // open and start are reached only with a complete setup.
  if (const int rc = build_network("network_track")) return rc;
  if (const int rc = d->set_value(10, manager_.get())) return rc;
  if (const int rc = set_value(d, 0, scale_)) return rc;
  if (const int rc = d->set_res(1, hmm_trk_)) return rc;
  if (const int rc = set_value<std::int32_t>(d, 1, beam_)) return rc;
  if (const int rc = set_value<std::int32_t>(d, 18, dbn_skip_)) return rc;
  if (const int rc = set_value<std::int32_t>(d, 23, cut_exp_phone_)) return rc;
  if (const int rc = set_value<std::int32_t>(d, 24, bucket_prune_)) return rc;
  if (const int rc = set_value<std::uint8_t>(d, 16, garbage_rollback_)) return rc;
  if (const int rc = set_value(d, 17, cm_threshold_)) return rc;
  if (const int rc = set_value<std::int32_t>(d, 25, track_type_)) return rc;
  if (const int rc = set_value<std::uint8_t>(d, 3, realtime_decision_)) return rc;
  if (const int rc = set_value<std::uint8_t>(d, 4, give_path_)) return rc;
  if (const int rc = set_value<std::uint8_t>(d, 6, path_by_sent_)) return rc;
  // The decoder keeps a raw pointer to this object for on_path, so the object must stay in place
  // while the decoder can call back.
  if (const int rc = d->set_callback(1, &auto_track::on_path, this)) return rc;
  if (track_decode_type_ == 2) {
    if (const int rc = set_value<std::uint8_t>(d, 26, cfg()->sub_module_strategy.is_update_dbn_ite)) return rc;
    if (const int rc = d->set_res(6, dnn_)) return rc;
    // The vector score buffer takes precedence over the frame score buffer. The skip flags go in
    // only when skipping is on; otherwise the delay is passed if there is one.
    if (sd->vec_score_buf) {
      if (const int rc = d->set_value(12, sd->vec_score_buf)) return rc;
      if (dbn_skip_ && sd->skip_flag) {
        if (const int rc = d->set_value(13, sd->skip_flag)) return rc;
      } else if (sd->rnn_delay) {
        if (const int rc = d->set_value(31, sd->rnn_delay)) return rc;
      }
    } else if (sd->dbn_score_buf_) {
      auto* it = sd->dbn_score_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_track");
      if (const int rc = d->set_value(14, it)) return rc;
      if (const int rc = d->set_value(11, sd->dbn_score_buf_)) return rc;
    }
  } else if (track_decode_type_ == 3) {
    if (const int rc = pass_hidden_data(d)) return rc;
  }
  sync_beam();
  if (const int rc = d->open()) return rc;
  return d->start();
}

// The choice must agree with first_run, where type 3 receives hidden data in place of score
// buffers.
int auto_track::feed() { return track_decode_type_ == 3 ? fa_calc_rest() : fa_calc(); }

int auto_track::run(int) {
  scope s("decinvoke::auto_track::run");
  const int rc = feed();
  if (rc != 0) log_error("decinvoke::auto_track::run is failed! [0x%x]", static_cast<unsigned>(rc));
  return rc;
}

int auto_track::final_run(int) {
  scope s("decinvoke::auto_track::final_run");
  int rc = feed();
  // With the path by sentence, already reported: the report below repeats the earlier list.
  rc |= end_streaming_search(&final_path_);
  deliver(final_path_);
  rc |= write_debug_files();
  if (rc != 0) log_error("decinvoke::auto_track::final_run is failed! [0x%x]", static_cast<unsigned>(rc));
  return rc;
}

void auto_track::on_path(int, std::vector<TPathLabel>* list, void* self, int) {
  auto* me = static_cast<auto_track*>(self);
  if (me && list) me->deliver(*list);
}

void auto_track::deliver(const std::vector<TPathLabel>& path) {
  submod_data* d = data();
  auto cb = d ? reinterpret_cast<pcd::step_callback>(d->callback) : nullptr;
  for (const track_item& it : report_.report(path)) {
    // Stored before the callback runs, so the index passed already refers to this item. Without a
    // callback the events are still collected.
    reported_.push_back(it);
    if (cb) cb(7, static_cast<int>(reported_.size() - 1), track_event_value(it), d->owner);
  }
}

void install_track_submod() {
  decinvoke_submod_factory::install_maker("auto_track", pexa::make_named_sub_module<auto_track>);
}

}  // namespace decinvoke
