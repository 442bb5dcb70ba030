// The Trellis recognition: its life cycle, the cutting and feeding of utterances, the results of
// an utterance and of the item.
#include "engine/decode/submods/trvd_rec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/inner/tree_values.h"
#include "engine/data/vad_endpoint.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/decinvoke/submod_factory.h"
#include "engine/decode/rectree/tree_cn_common.h"
#include "engine/decode/rectree/tree_en_common.h"
#include "engine/decode/submods/edit_measures.h"
#include "engine/decode/submods/network_pass.h"
#include "engine/decode/submods/fa_helpers.h"
#include "engine/decode/submods/trvd_paper.h"
#include "engine/decode/trellis_dec/trellis_wrapper.h"
#include "engine/control/ifaces/pcd_if.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/trvd_res_if.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"

namespace decinvoke {

namespace {

constexpr const char* k_paper_if = "paper_info_mgr";

int fail() { return scom::ret_code(scom::ec::fail); }

// Members are destroyed in reverse order, so on each way out of a method the trace ends before the
// timer.
struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

// The length is bounded by the array's size, so a label that fills its array without a NUL is
// still read within it.
std::string text_of(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// The tree maker's word ids from the private dictionary.
class dict_word_ids final : public rec_word_dict {
 public:
  explicit dict_word_ids(sres::trvd_dict_res_i* dict) : dict_(dict) {}
  // A missing dictionary or text gives -1 rather than a call through null.
  std::int32_t word_id(const char* text) override { return dict_ && text ? dict_->word_to_id(text) : -1; }

 private:
  sres::trvd_dict_res_i* dict_;
};

// Clamps instead of letting the cast wrap: frame 40000 becomes 32767, not -25536.
std::int16_t short_frame(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
}

}  // namespace

// Joins each one-best word with the confusion bins to find its probability: the highest posterior
// among entries of the same text that overlap it in time. Words and bins must both still be in the
// utterance's own frames, since offset is added only to the output.
std::vector<onebest_word> onebest_for_tree(const std::vector<trvd_word_result>& words, const std::vector<trvd_cn_bin>& bins,
                                           int offset) {
  std::vector<onebest_word> out;
  out.reserve(words.size());
  for (const trvd_word_result& w : words) {
    onebest_word o;
    o.name = text_of(w.text, sizeof w.text);
    o.beg = w.start + offset;
    o.end = w.end + offset;
    // -1 marks that no entry matched; a matching entry with posterior 0 still counts as a match
    // and keeps the word's own confidence out.
    float p = -1.0f;
    for (const trvd_cn_bin& bin : bins)
      for (const trvd_cn_entry* e : bin)
        if (e && e->start_time < w.end && w.start < e->end_time && o.name == text_of(e->word, sizeof e->word))
          p = std::max(p, e->posterior);
    if (p < 0.0f) p = w.confidence;
    o.wpp = std::clamp(p, 0.0f, 1.0f);
    out.push_back(std::move(o));
  }
  return out;
}

// Null entries are dropped but their slot is kept, even when it ends up empty, so slot i always
// stands for bin i.
std::vector<cn_slot> slots_for_tree(const std::vector<trvd_cn_bin>& bins, int offset) {
  std::vector<cn_slot> out;
  out.reserve(bins.size());
  for (const trvd_cn_bin& bin : bins) {
    cn_slot slot;
    for (const trvd_cn_entry* e : bin) {
      if (!e) continue;
      cn_entry c;
      c.text = text_of(e->word, sizeof e->word);
      c.value1 = short_frame(e->start_time + offset);
      c.value2 = short_frame(e->end_time + offset);
      c.score = e->posterior;
      slot.push_back(std::move(c));
    }
    out.push_back(std::move(slot));
  }
  return out;
}

// What the cutting of the voice-activity segments asks of the recogniser.
class trvd_rec::steps final : public trvd_feed::decoder_steps {
 public:
  explicit steps(trvd_rec& r) : r_(r) {}
  // While the speech network is to hear the item the utterances are only counted: the decoder
  // is left out (its words would all be replaced).
  int start_decode() override { return r_.skip_decoder_ ? 0 : r_.start_decode(); }
  int frames_held() override { return r_.frames_held(); }
  bool feed_frame(int n, bool last) override {
    // With the decoder left out, the frame is only looked up: a frame that has not arrived still
    // answers false, so the cutting sees the same availability as the reader.
    return r_.skip_decoder_ ? seek_frame(r_.reader_, n) != nullptr : r_.feed_frame(n, last);
  }
  int end_decode(int offset) override {
    if (!r_.skip_decoder_) return r_.end_decode(offset);
    // Keeps the offset and the count that trvd_rec::end_decode would otherwise record, so both
    // ways leave the same bookkeeping.
    r_.utterance_offsets_.push_back(offset);
    ++r_.utterances_;
    return 0;
  }

 private:
  trvd_rec& r_;
};

trvd_rec::trvd_rec(const char* name) : sub_module_base(name) {}

trvd_rec::~trvd_rec() { fini(); }

// Does nothing when a wrapper exists, which lets init and first_run both call it.
int trvd_rec::make_wrapper() {
  if (decoder_) return 0;
  decoder_ = std::make_unique<decinvoke_family::decinvoke_trellis_dec>(trvd_type_);
  if (!decoder_) return scom::ret_code(scom::ec::module_instance_failed);
  return 0;
}

int trvd_rec::make_tree_maker() {
  if (tree_maker_) return 0;
  // The conditional yields a temporary string, which the const reference keeps alive to the end of
  // the function. Without a configuration the name is empty and falls through to the refusal.
  const std::string& maker = cfg_ ? cfg_->sub_module.tree_maker : std::string();
  if (maker == "tree_en_common") {
    tree_maker_ = std::make_unique<tree_en_common>();
    return 0;
  }
  if (maker == "tree_cn_common") {
    // The Chinese maker builds its trees from decoded syllables: an utterance's one-best words
    // leave its tree as it is.
    tree_maker_ = std::make_unique<tree_cn_common>();
    return 0;
  }
  log_error("rec_decoder_base::init | invalid config ->tree_maker");
  return scom::ret_code(scom::ec::invalid_arg);
}

// Copies the configuration into members and makes the decoder wrapper, the recognition tree and
// the tree maker. Resources are not loaded here: that waits for first_run, when the item is known.
int trvd_rec::init() {
  scope s("decinvoke::trvd_rec::init");
  submod_data* d = data();
  // A configuration taken by an earlier init stays in use when the data brings none.
  if (d && d->params) cfg_ = d->params;
  if (!cfg_) {
    log_error("decinvoke::trvd_rec::init the configuration is missing.");
    return scom::ret_code(scom::ec::cfg_item_missing);
  }
  const decinvoke_trc_options& t = cfg_->trc_strategy;
  package_ = cfg_->res.package;
  output_str_ = cfg_->flow.is_output_str;
  dbn_skip_ = cfg_->sub_module_strategy.is_dbn_skip;
  output_result_ = cfg_->sub_module_strategy.is_output_result;
  cutter_ = trvd_feed::segmenter(t.max_segment_len);
  trvd_type_ = t.trvd_type;
  ac_scale_ = t.ac_scale;
  lm_scale_ = t.lm_scale;
  fini_merged_lm_ = t.is_fini_merged_lm;
  realtime_onebest_ = t.is_realtime_get_onebest;
  user_model_name_ = cfg_->flow.user_model_name;
  use_vec_buf_ = cfg_->sub_module_strategy.is_use_vec_buf;
  use_network_ = t.is_use_speech_network;
  model_res_ = cfg_->ctc.model_res;
  net_load_ = cfg_->ctc.load;
  net_pass_ = network_pass(cfg_->ctc);
  net_stream_on_ = cfg_->ctc.stream;
  net_cut_ = cfg_->ctc.stream_cut();
  net_stream_.reset();
  beam_ = cfg_->ctc.beam;
  if (const int rc = make_wrapper()) {
    log_error("trvd_rec::init create the decoder of type %d failed!", trvd_type_);
    return rc;
  }
  std::memset(frame_, 0, sizeof frame_);
  if (!tree_) {
    tree_ = static_cast<paper_info_mgr_i*>(scom::data_mngr_create(k_paper_if));
    if (!tree_) {
      log_error("trvd_rec::init acquire_if module_of_data_mngr failed!");
      return scom::ret_code(scom::ec::data_mngr_unreachable);
    }
  }
  // make_tree_maker keeps a maker that exists, so the old one is dropped first for the configured
  // name to take effect.
  tree_maker_.reset();
  if (const int rc = make_tree_maker()) return rc;
  // reset turns this flag off and zeroes the costs, so they hold again only after another init.
  // The order of the five costs is the one store_measures reads them in.
  calc_edit_dist_ = t.is_calc_edit_dist;
  costs_[0] = t.insert_cost;
  costs_[1] = t.delete_cost;
  costs_[2] = t.replace_cost;
  costs_[3] = t.pre_insert_cost;
  costs_[4] = t.post_insert_cost;
  return 0;
}

void trvd_rec::release_merged() {
  // Models named from the paper carry a fresh unique text: nothing reuses them, so they go with
  // the instance (and when the next item makes its own), whatever is_fini_merged_lm says.
  for (std::string* name : {&merged_fwd_name_, &merged_bwd_name_}) {
    if (name->empty()) continue;
    // The lookup goes by name in package_, so this must run before package_ is cleared. A name no
    // longer found is simply forgotten.
    if (auto* res = static_cast<sres::SRes_Resource*>(find_package_res(package_, *name))) submods::release_package_res(res);
    name->clear();
  }
  // These pointers refer to the models just given back, so they must not reach a later set_lm_res.
  if (named_from_paper_) final_fwd_ = final_bwd_ = nullptr;
  named_from_paper_ = false;
}

// Can run twice, as the destructor calls it again after an explicit call: names are emptied and
// pointers nulled on the first pass. clear comes first so that the decoder is closed before the
// merged models go.
int trvd_rec::fini() {
  clear();
  release_merged();
  package_.clear();
  if (tree_) {
    tree_->clear_paper();
    scom::data_mngr_release(k_paper_if, tree_);
    tree_ = nullptr;
  }
  cfg_ = nullptr;
  submod_data_ = nullptr;
  result_node_ = nullptr;
  return 0;
}

int trvd_rec::reset() {
  // The tree and the instance's own resources are kept or given back rather than forgotten:
  // forgotten, the next item would make new ones and these would stay in the package for good.
  if (tree_) tree_->reset();
  if (tree_maker_) tree_maker_->clear();
  // Closed ahead of the two releases below, because the open decoder uses those resources. The
  // wrapper itself is kept, unlike in clear.
  if (decoder_ && decoder_->opened()) decoder_->close();
  release_private();
  release_merged();
  cutter_.reset();
  calc_edit_dist_ = false;
  for (float& c : costs_) c = 0.0f;
  return 0;
}

int trvd_rec::clear() {
  net_stream_.reset();
  one_best_.clear();
  utterance_offsets_.clear();
  heard_by_network_ = false;
  lat_nodes_.clear();
  lat_arcs_.clear();
  // cn_ holds pointers into cn_cells_, so the two are emptied together, pointers first.
  cn_.clear();
  cn_cells_.clear();
  // The decoder lets go of the resources before they are released.
  if (decoder_ && decoder_->opened()) decoder_->close();
  decoder_.reset();
  release_private();
  if (tree_maker_) tree_maker_->clear();
  tree_maker_.reset();
  word_ids_.reset();
  user_model_name_.clear();
  // The readers came from the feature buffers, so they are forgotten here and not deleted;
  // first_run asks for them again.
  reader_ = score_reader_ = nullptr;
  cutter_.reset();
  rec_text_.clear();
  ref_text_.clear();
  return 0;
}

int trvd_rec::update_worked_data() {
  submod_data* d = data();
  if (!d) return fail();
  // Published before the node is looked up, so the tree is available to others even when this
  // method then fails.
  d->trvd_tree = tree_;
  eva_data_mgr_i* dm = d->this_eva_data;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->find_by_path("NODE_DNN_STATESCORE", item) : nullptr;
  if (!node) {
    log_warning("decinvoke::trvd_rec::update_worked_data dbn_inst is NULL!");
    return fail();
  }
  bool need = false;
  // When the attribute cannot be read, need_vad_info_ keeps its earlier value and 0 is still
  // returned.
  if (get_private_value("NODE_DNN_IS_NEED_VAD_INFO", node, &need) == 0) need_vad_info_ = need;
  return 0;
}

// Prepares one item: makes what clear let go, empties the per-item state, loads the resources,
// opens the decoder, then gives the tree maker its context. The order matters, since the decoder
// and the context both take pointers that load_res has to set first.
int trvd_rec::first_run(int) {
  scope s("decinvoke::trvd_rec::first_run");
  submod_data* d = data();
  eva_data_mgr_i* dm = d ? d->this_eva_data : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item || !cfg_) {
    log_error("trvd_rec::ready The current eval item is NULL!");
    return fail();
  }
  // A wrapper and a tree maker that the previous item's clear let go are made again.
  if (const int rc = make_wrapper()) return rc;
  if (const int rc = make_tree_maker()) return rc;
  if (!tree_) tree_ = static_cast<paper_info_mgr_i*>(scom::data_mngr_create(k_paper_if));
  if (!tree_) {
    log_error("trvd_rec::init acquire_if module_of_data_mngr failed!");
    return scom::ret_code(scom::ec::data_mngr_unreachable);
  }
  tree_->clear_paper();
  user_model_name_ = cfg_->flow.user_model_name;
  reader_ = d->mfcc_buf_ ? static_cast<ring_reader<float>*>(
                               d->mfcc_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_dc"))
                         : nullptr;
  score_reader_ = nullptr;
  // Scores are read through a ring reader only for type 4 without the vector buffer; in other
  // cases the pointer stays null and feed_frame does not use it.
  if (trvd_type_ == 4 && !use_vec_buf_ && d->dbn_score_buf_)
    score_reader_ = static_cast<ring_reader<float>*>(
        d->dbn_score_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "dbn_for_trvd"));
  cutter_.reset();
  utterances_ = 0;
  utterance_offsets_.clear();
  heard_by_network_ = false;
  skip_decoder_ = false;
  has_sent_models_ = false;
  if (calc_edit_dist_) {
    DOMElement* paper = dm->find_by_path("NODE_PAPER", item);
    void* data_ptr = nullptr;
    std::int32_t size = 0;
    // The size is read only once the data pointer has been obtained; if either is missing,
    // has_sent_models_ stays false.
    if (paper && get_private_attr_data("ATTR_BIN_PAPER_DATA", paper, &data_ptr) == 0 &&
        get_private_attr_int(nullptr, paper, "ATTR_BIN_PAPER_SIZE", &size, false) == 0)
      has_sent_models_ = trvd_paper::has_sentence_models(static_cast<const char*>(data_ptr), size);
    // A paper without all three entries ends the preparation with success, before any resource is
    // loaded or the decoder opened.
    if (!has_sent_models_) return 0;
  }
  if (const int rc = load_res()) return rc;
  if (const int rc = load_network()) return rc;

  decoder_->set_hmm_res(hmm_);
  decoder_->set_dict_res(dict_, lexnet_);
  decoder_->set_lm_res(final_fwd_, final_bwd_);
  decoder_->set_dnn_res(dnn_);
  if (study()) decoder_->set_state_map_res(cost_weight_.get());
  // Set in both cases, so a wrapper kept from an earlier item does not hold on to that item's
  // choice.
  decoder_->set_use_state_map(study() ? 1 : 0);
  // A decoder that did not open makes the first start fail.
  (void)decoder_->open();

  word_ids_ = std::make_unique<dict_word_ids>(dict_);
  tree_params_.root_name = cfg_->trc_strategy.rec_paper_name;
  tree_params_.serialize = cfg_->trc_strategy.is_rec_paper_seri;
  // The maker is given the address of this member, and the context in turn points at tree_params_
  // and word_ids_, so all three have to outlive its use. Assigning a fresh context first drops the
  // previous item's pointers.
  context_ = rec_tree_context{};
  context_.data_mgr = dm;
  context_.paper = d->paper_tree;
  context_.rec_paper = tree_;
  context_.heap = content_heap();
  context_.serialize_level = cfg_->sub_module.seri_level;
  context_.params = &tree_params_;
  context_.dict = word_ids_.get();
  const int rc = tree_maker_->set_context(&context_);
  (void)update_worked_data();
  // The decoder is left out of an item the network will hear, unless the client asked for each
  // utterance's words as it ends or the item is measured in study mode.
  skip_decoder_ = rc == 0 && !realtime_onebest_ && !study() && network_ready();
  return rc;
}

// Counts frames from the start of the recording, including those already released from the buffer.
// With a step of 100 bytes, a frame of 300, 1000 bytes released and 800 held, that is 10 + (800 -
// 300) / 100 + 1 = 16. When less than one frame is held, only the released ones count.
int trvd_rec::frames_held() const {
  if (!reader_) return 0;
  data_buffer<float>* b = reader_->buffer();
  if (!b) return 0;
  // Held over both reads: released() and data_size() have to describe the same moment, or frames
  // could be counted twice or missed.
  vek::RecursiveMutexLock hold(b->mutex());
  const std::uint64_t step = reader_->step(), frame = reader_->frame_bytes();
  if (step == 0) return 0;
  const std::uint64_t first = b->released() / step;
  const std::uint64_t bytes = b->data_size();
  return static_cast<int>(first + (bytes >= frame ? (bytes - frame) / step + 1 : 0));
}

trvd_feed::segments trvd_rec::item_segments(bool final) const {
  trvd_feed::segments v;
  const submod_data* d = data();
  const vad_ns::vad_endpoint* vad = d ? d->vad_bound : nullptr;
  const int held = frames_held();
  if (vad) {
    for (const auto& s : vad->segments)
      if (s.second >= s.first && s.first >= 0) v.closed.emplace_back(s.first, s.second);
    return v;
  }
  // Without a voice-activity record the item is one segment from frame 0, open while the
  // recording streams in and closed at its last frame at the end.
  if (held <= 0) return v;
  if (final) {
    // Bounds are inclusive: 500 frames held give the segment 0 to 499.
    v.closed.emplace_back(0, held - 1);
  } else {
    v.has_open = true;
    v.open_first = 0;
    v.open_last = held - 1;
  }
  return v;
}

int trvd_rec::run(int) {
  scope s("decinvoke::trvd_rec::run");
  if (net_stream_on_ && data()) net_stream_.note_input(data()->this_eva_data, net_cut_);
  // Comes before the test below, so the network is fed even during an item that is passed over or
  // has no decoder.
  if (net_stream_on_ && network_ready()) feed_network();
  if (passed_over() || !decoder_) return 0;
  steps st(*this);
  // The segments are worked out afresh on each call, while cutter_ carries the progress from call
  // to call until it is reset.
  return cutter_.run(item_segments(false), st);
}

int trvd_rec::start_decode() {
  if (const int rc = decoder_ ? decoder_->start() : fail()) {
    log_error("trvd_rec::start_decode trvd_decoder_->start failed.");
    return rc;
  }
  // The scale travels as whole hundredths and the cast cuts the rest: 0.256 is sent as 25. The
  // language model scale below is passed unscaled.
  if (const int rc = decoder_->set_param(DEC_AC_SCALE, static_cast<int>(ac_scale_ * 100.0f))) {
    log_error("trvd_rec::start_decode trvd_decoder_->set_param(DEC_AC_SCALE, %f) failed.", static_cast<double>(ac_scale_));
    return rc;
  }
  if (const int rc = decoder_->set_param(DEC_LM_SCALE, lm_scale_)) {
    log_error("trvd_rec::start_decode trvd_decoder_->set_param(DEC_LM_SCALE, %d) failed.", lm_scale_);
    return rc;
  }
  return 0;
}

// Feeds one frame, with its scores for type 4. False means that the features or scores are not
// there yet; nothing has been given to the decoder by then, so the same frame can be asked for
// again.
bool trvd_rec::feed_frame(int n, bool last) {
  const float* mfcc = seek_frame(reader_, n);
  if (!mfcc) return false;
  if (trvd_type_ == 4) {
    submod_data* d = data();
    const float* scores = nullptr;
    if (use_vec_buf_) {
      auto* rows = d ? static_cast<const std::vector<const float*>*>(d->vec_score_buf) : nullptr;
      const bool phase = d && d->skip_flag;
      // skip_flag may be null; phase guards the dereference and also tells vector_frame whether
      // the flag exists.
      const int k = trvd_feed::vector_frame(n, dbn_skip_, phase,
                                            phase && *static_cast<const std::int32_t*>(d->skip_flag) != 0);
      const int delivered = d && d->calc_size ? *d->calc_size : 0;
      // The row must lie below the delivered count as well as inside the vector. Without calc_size
      // the count is 0 and each frame with a row of 0 or more is refused.
      if (!rows || k >= delivered || k >= static_cast<int>(rows->size())) return false;
      scores = (*rows)[static_cast<std::size_t>(k)];
    } else {
      const int k = trvd_feed::score_frame(n, dbn_skip_);
      if (need_vad_info_ && d && d->calc_size && *d->calc_size < k) return false;
      scores = seek_frame(score_reader_, k);
    }
    if (!scores) return false;
    // The scores have to be in place before process_frame, which decodes the frame they belong to.
    decoder_->update_dbn_score(scores);
  }
  trvd_feed::to_decoder_frame(mfcc, scales_, frame_);
  (void)decoder_->process_frame(frame_, last);
  return true;
}

// Collects an utterance's words and confusion bins, stops the decoder, moves the times to the
// item's frames and adds the utterance to the recognition tree. offset is the utterance's place in
// the item, while the decoder's own times start afresh.
int trvd_rec::end_decode(int offset) {
  std::vector<trvd_word_result> words;
  std::vector<trvd_cn_bin> bins;
  if (decoder_->get_one_best(words) == 0) {
    if (const int rc = decoder_->get_cn_net(bins)) return rc;
    if (output_result_ || output_str_) {
      for (const trvd_cn_bin& bin : bins) {
        trvd_cn_bin copy;
        for (const trvd_cn_entry* e : bin) {
          if (!e) continue;
          // Shifted as a copy: onebest_for_tree compares the bins with unshifted words, and
          // slots_for_tree adds the offset itself, so a shift in place would spoil the match and
          // count the offset twice.
          trvd_cn_entry c = *e;
          c.start_time += offset;
          c.end_time += offset;
          cn_cells_.push_back(c);
          // The copied bin keeps the address of the stored cell, so cn_cells_ must be a container
          // whose elements stay put while it grows.
          copy.push_back(&cn_cells_.back());
        }
        cn_.push_back(std::move(copy));
      }
    }
  } else {
    // Failure here is only logged: the decoder is still stopped and the utterance still goes to
    // the tree maker and is counted.
    log_error("trvd_rec::end_decode get one best failed.");
  }
  if (const int rc = decoder_->stop()) {
    log_error("trvd_rec::end_decode trvd_decoder_->stop failed.");
    return rc;
  }
  const std::vector<onebest_word> tree_words = onebest_for_tree(words, bins, offset);
  const std::vector<cn_slot> tree_slots = slots_for_tree(bins, offset);
  // Taken by value, so words keeps the utterance's own times and only the stored one-best is
  // shifted.
  for (trvd_word_result w : words) {
    w.start += offset;
    w.end += offset;
    one_best_.push_back(w);
  }
  tree_maker_->set_onebest(&tree_words, &tree_slots);
  const int rc = tree_maker_->create_rec_paper_by_onebest();
  // The maker was given pointers to locals of this method, so they are withdrawn before any
  // return, on failure too.
  tree_maker_->set_onebest(nullptr, nullptr);
  if (rc != 0) {
    log_error("trvd_rec::end_decode tree_maker_->create_trellis_tree failed.");
    return rc;
  }
  // Counted once the tree is made; the event below therefore sends utterances_ - 1, which numbers
  // the first utterance 0.
  ++utterances_;
  utterance_offsets_.push_back(offset);
  if (realtime_onebest_) {
    const std::string text = trvd_feed::realtime_text(words.data(), words.size());
    submod_data* d = data();
    // The engine's event values are 32-bit: the event carries the utterance's number and its
    // text's length; the text itself is the utterance's sentence of the recognition tree.
    if (auto cb = d ? reinterpret_cast<pcd::step_callback>(d->callback) : nullptr)
      cb(14, utterances_ - 1, static_cast<int>(text.size()), d->owner);
    log_info("trvd_rec::end_decode real-time one-best %d: %s", utterances_ - 1, text.c_str());
  }
  return 0;
}

// Gives the recognition tree's root, making and typing it on first need, so that results can be
// stored even when no utterance created one. Null means that there is no tree or the root could
// not be made.
DOMElement* trvd_rec::tree_root() {
  if (!tree_) return nullptr;
  if (DOMElement* root = tree_->get_root()) return root;
  DOMElement* root = nullptr;
  heap_mgr* heap = content_heap();
  const std::string name = cfg_ ? cfg_->trc_strategy.rec_paper_name : std::string("rec_paper");
  if (tree_->create_root(name.c_str(), &root, heap) != 0 || !root) return nullptr;
  put_heap_value(heap, "tree_type", root, static_cast<std::int32_t>(rec_tree::tree_onebest), 1);
  return root;
}

std::string trvd_rec::debug_path(const char* file) const {
  // The engine's folders (its log folder among them) are in the '\\' form: mapped to the file
  // system's form before use.
  const std::string given = debug_folder_.empty() ? fa_helpers::instance_log_folder() : debug_folder_;
  const std::string folder = win::ResolvePath(win::NormalizePath(given));
  std::error_code ec;
  // The error-code form does not throw; a folder that cannot be made is ignored and the path is
  // returned all the same.
  std::filesystem::create_directories(folder, ec);
  return folder + "/" + file;
}

// Compares the item's one-best words with the units the configured module left in the work list,
// and stores the edit distance and the common-subsequence ratio on root. Needs cfg_ and a non-null
// root, and all utterances already in one_best_.
int trvd_rec::store_measures(DOMElement* root) {
  const submod_data* d = data();
  const std::string& fa_name = cfg_->trc_strategy.using_fa_module;
  std::vector<std::string> expected;
  if (d)
    if (auto* units = static_cast<const std::vector<decoded_unit>*>(find_worked_data(d->work_list, fa_name)))
      for (const decoded_unit& u : *units) expected.push_back(text_of(u.label, sizeof u.label));
  const std::vector<std::string> recognised = edit_measures::recognised_tokens(one_best_.data(), one_best_.size());
  const std::vector<std::string> reference = edit_measures::reference_tokens(expected);
  // Appended rather than assigned: the text builds up until clear empties it, each token followed
  // by a space.
  for (const std::string& t : recognised) rec_text_ += t + " ";
  for (const std::string& t : reference) ref_text_ += t + " ";
  edit_measures::costs c;
  c.insert = costs_[0];
  c.del = costs_[1];
  c.replace = costs_[2];
  c.pre_insert = costs_[3];
  c.post_insert = costs_[4];
  edit_dist_ = edit_measures::edit_distance(recognised, reference, c);
  lcs_ratio_ = edit_measures::lcs_ratio(recognised, reference);
  heap_mgr* heap = content_heap();
  int rc = put_heap_float(heap, root, "edit_dist", edit_dist_, 257);
  // Both values are stored whatever happens to the first; the code returned is that of the first
  // failure.
  if (const int r2 = put_heap_float(heap, root, "integrity_lcs_ratio", lcs_ratio_, 257); rc == 0) rc = r2;
  return rc;
}

// Ends the item: cuts what is left, lets the network hear it, falls back to the decoder if that
// fails, then writes the files, strings and measures asked for. The outputs come last because they
// read the lists that the earlier steps fill.
int trvd_rec::final_run(int) {
  scope s("decinvoke::trvd_rec::final_run");
  if (passed_over() || !decoder_) return 0;
  // What the recording's end closes is decoded now: the last segment, or the open one.
  {
    steps st(*this);
    if (const int rc = cutter_.run(item_segments(true), st)) return rc;
  }
  heard_by_network_ = hear_by_network();
  if (!heard_by_network_ && skip_decoder_) {
    // The network's pass failed (or its tree was not made): the decoder hears the item after
    // all, from its first frame.
    log_warning("decinvoke::trvd_rec the speech network did not hear the item: the decoder decodes it.");
    skip_decoder_ = false;
    // The counting pass has already walked the segments, so the cutter and both tallies start
    // over; otherwise three utterances would end up counted as six. one_best_ needs no clearing,
    // as the counting pass does not add to it.
    cutter_.reset();
    utterance_offsets_.clear();
    utterances_ = 0;
    // skip_decoder_ is false by now, so these steps really decode, where the first pass only
    // counted.
    steps st(*this);
    if (const int rc = cutter_.run(item_segments(true), st)) return rc;
  }
  if (output_result_) {
    decoder_->write_one_best(one_best_, debug_path("trvd_one_best.mlf").c_str());
    decoder_->write_lattice(lat_nodes_, lat_arcs_, debug_path("trvd_lattice.lat").c_str());
    decoder_->write_cn(cn_, debug_path("trvd_cn.mesh").c_str());
  }
  if (output_str_) {
    heap_mgr* heap = content_heap();
    char scratch[1024] = {};
    if (!one_best_.empty()) {
      std::string text;
      decoder_->one_best_to_text(one_best_, text, scratch);
      // Without a root the string is dropped quietly and the item still succeeds.
      if (DOMElement* root = tree_root()) put_heap_string(heap, text.c_str(), root, "one_best", 257);
    }
    if (!cn_.empty()) {
      std::string text;
      decoder_->cn_to_text(cn_, text, scratch);
      if (DOMElement* root = tree_root()) put_heap_string(heap, text.c_str(), root, "cn_net", 257);
    }
  }
  // Unlike the strings above, a measure that cannot be stored fails the run.
  if (study())
    if (DOMElement* root = tree_root())
      if (const int rc = store_measures(root)) return rc;
  return 0;
}

// Registers the maker under the name "trc"; the factory can build this recogniser by that name
// only after this has been called.
void install_trc_submod() { decinvoke_submod_factory::install_maker("trc", pexa::make_named_sub_module<trvd_rec>); }

}  // namespace decinvoke
