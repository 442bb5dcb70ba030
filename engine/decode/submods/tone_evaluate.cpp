/*
 * Judges the tones of the phones in a recognition tree from the item's pitch track and writes the
 * results back onto the phone nodes. tone_evaluate picks a recogniser by tone_type, and final_run
 * drives it through ready, pre_process, calc_tone_border, estimate_bias and last_rec; the order
 * matters because later steps read the labels, ranges and bias that earlier ones left. The steps
 * share pitch_, three floats a frame, and the tone_beg_pos and tone_end_pos values on the nodes.
 * The decoder reads pitch_buf_, not pitch_, so the buffer is refilled after pitch_ changes.
 */
#include "engine/decode/submods/tone_evaluate.h"

#include <xercesc/dom/DOMElement.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/sub_module_helpers.h"
#include "engine/decode/decinvoke/submod_factory.h"
#include "engine/decode/rectree/node_reads.h"
#include "engine/decode/search/network_mngr_eot.h"
#include "engine/decode/submods/decoder_wrappers.h"
#include "engine/decode/submods/fa_decoder_base.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"

namespace decinvoke {
namespace {

using node_reads::read_int;
using node_reads::read_text;

constexpr int k_any = paper_info_mgr_i::kind_node;
constexpr int k_out = 257;
// Written as tone_ratio when a final of non-zero length yields no usable pitch segment, in place
// of the measured share of its frames.
constexpr float k_abnormal_ratio = 0.2f;
// Starting value for the searches for the best score; it is also what calc_tone_gwpp subtracts
// when no alternative qualifies.
constexpr double k_low = -1e10;

// Declared as a local at the top of a method, so the timer and the trace cover the whole body,
// including every early return.
struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

int fail() { return scom::ret_code(scom::ec::fail); }
int illegal() { return scom::ret_code(scom::ec::illegal_data); }

// A final: is_yun stored as an integer (the tree makers) or a flag.
bool is_final(DOMElement* p) {
  // The integer form decides whenever it can be read, even when it is 0; the flag is tried only
  // after that read fails.
  std::int32_t v = 0;
  if (get_private_value("is_yun", p, &v) == 0) return v != 0;
  bool b = false;
  return get_private_value("is_yun", p, &b) == 0 && b;
}

// Tries the flag first and the integer second, the reverse of is_final. calc_tone_border stores
// is_abnormal_pitch as a flag, so that value is found on the first try.
bool read_bool(DOMElement* p, const char* name) {
  bool b = false;
  if (get_private_value(name, p, &b) == 0) return b;
  return read_int(p, name) != 0;
}

// Only the last character counts, and whatever is not 0 to 4 becomes '0': "a3" gives '3', "a5" and
// an empty text give '0'. The context labels thus keep one character for each tone.
char tone_digit(const std::string& tone) {
  const char c = tone.empty() ? '0' : tone.back();
  return c >= '0' && c <= '4' ? c : '0';
}

std::unique_ptr<feature_buffer<float>> new_pitch_buffer() {
  auto b = std::make_unique<feature_buffer<float>>();
  b->set_dims(1, 3, 24000);
  return b;
}

}  // namespace

// ---- tone ranges ----

tone_rec_base::tone_rec_base() = default;
tone_rec_base::~tone_rec_base() = default;

// Stores the pointer, not a copy, so the tone_data must outlive the steps that follow. An item
// without pitch is no error: the method returns 0 with skipped_ set, and the caller has to test
// skipped() before going on, because vctrl_ and network_ are not made for such an item.
int tone_rec_base::ready(tone_data* d) {
  data_ = d;
  skipped_ = false;
  if (!d || !d->data_mgr || !d->paper || !d->heap) {
    log_error("tone_rec_base::ready | invalid tone_data");
    return illegal();
  }
  DOMElement* item = d->data_mgr->current_item();
  if (!item) {
    log_error("tone_rec_base::ready | The current eval item is NULL!");
    skipped_ = true;
    return 0;
  }
  // Found for every item: a buffer kept from an earlier item would be another recording's.
  pitch_src_ = nullptr;
  // Cleared together with pitch_src_ so that an early return below leaves no reader of the
  // previous item behind.
  src_reader_ = nullptr;
  DOMElement* node = d->data_mgr->find_by_path("NODE_PITCH", item);
  feature_buffer<float>* src = nullptr;
  if (!node) {
    skipped_ = true;
    return 0;
  }
  if (get_slot_data(d->data_mgr, node, &src) != 0 || !src) {
    log_error("tone_rec_base::ready | There has no data on ED_PITCH_NODE!");
    skipped_ = true;
    return 0;
  }
  pitch_src_ = src;
  src_reader_ = static_cast<ring_reader<float>*>(src->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_td"));
  vctrl_ = std::make_unique<decinvoke_family::decinvoke_dec1_dec>(d->search);
  network_ = std::make_unique<network_mngr_eot>();
  if (!vctrl_) {
    log_error("tone_rec_base::ready | vctrl_ is NULL!");
    return scom::ret_code(scom::ec::out_of_memory);
  }
  return 0;
}

// Drops the state of one item but keeps the resources a derived class looked up, so the same
// recogniser can take the next item through ready. ranges_ and the two bias values stay readable
// until the next run overwrites them.
int tone_rec_base::release() {
  pitch_buf_.reset();
  vctrl_.reset();
  network_.reset();
  pitch_.clear();
  frames_ = 0;
  return 0;
}

// Must follow each change to the pitch column of pitch_. The features are recomputed in pitch_
// itself before the rows are copied, so array and buffer agree afterwards. A row that cannot be
// written ends the refill with out_of_memory.
int tone_rec_base::refill_pitch_buf() {
  if (!pitch_buf_) pitch_buf_ = new_pitch_buffer();
  if (!pitch_buf_) return scom::ret_code(scom::ec::out_of_memory);
  pitch_buf_->clear();
  if (frames_ > 0) transform_.calc_pitch_feature(pitch_.data(), frames_);
  for (std::uint32_t f = 0; f < frames_; ++f)
    if (pitch_buf_->write(pitch_.data() + 3 * f, 3 * sizeof(float)) != 0) return scom::ret_code(scom::ec::out_of_memory);
  return 0;
}

// Copies the whole track into pitch_, then lets the transform narrow each final's frames to its
// tone range and takes the processed pitch back for that range only; frames outside it keep their
// raw values. The source buffer itself is not written to.
int tone_rec_base::calc_tone_border() {
  ranges_.clear();
  pitch_.clear();
  frames_ = 0;
  if (src_reader_) {
    // The track has no length to ask for here: frames are fetched from 0 upwards until seek_frame
    // returns null.
    for (int f = 0;; ++f) {
      const float* v = seek_frame(src_reader_, f);
      if (!v) break;
      pitch_.insert(pitch_.end(), v, v + 3);
    }
  }
  frames_ = static_cast<std::uint32_t>(pitch_.size() / 3);
  paper_info_mgr_i* paper = data_->paper;
  heap_mgr* heap = data_->heap;
  DOMElement* root = paper->get_root();
  for (DOMElement* p = root ? paper->first_at_level(root, "phone", k_any) : nullptr; p;
       p = paper->next_of_kind(p, k_any, root)) {
    // Phones with dp_message 16 get no range here, although context_labels still counts them as
    // neighbours. The later passes leave them out through the 0x70 mask, so their missing range is
    // not read.
    if (!is_final(p) || read_int(p, "dp_message") == 16) continue;
    const int b = read_int(p, "beg_pos"), e = read_int(p, "end_pos");
    int tb = b, te = e;
    bool usable = false;
    if (e > b && transform_.pitch_buffer().alloc_frames(static_cast<std::size_t>(e - b))) {
      // The transform's buffer counts from the start of the phone, so track frame f sits at f - b.
      // Positions beyond the track are filled with 0, the value for unvoiced.
      for (int f = b; f < e; ++f)
        transform_.pitch_buffer().static_of(static_cast<std::size_t>(f - b))[0] =
            f >= 0 && static_cast<std::uint32_t>(f) < frames_ ? pitch_[3 * static_cast<std::size_t>(f)] : 0.0f;
      usable = transform_.process_segment(tb, te);
      for (int f = tb; f < te; ++f)
        if (f >= 0 && static_cast<std::uint32_t>(f) < frames_)
          pitch_[3 * static_cast<std::size_t>(f)] = transform_.pitch_buffer().static_of(static_cast<std::size_t>(f - b))[0];
    }
    // A final without a usable segment is listed too, so ranges_ is empty only when the tree holds
    // no final that passes the test above.
    ranges_.emplace_back(tb, te);
    put_heap_value(heap, "tone_beg_pos", p, std::int32_t{tb}, k_out);
    put_heap_value(heap, "tone_end_pos", p, std::int32_t{te}, k_out);
    if (b != e) {
      // With frames 100 to 120 narrowed to 103 to 118 the ratio is 15 / 20 = 0.75. The test on b
      // and e keeps the division away from zero-length phones, which get no tone_ratio at all.
      const float ratio = usable ? static_cast<float>(te - tb) / static_cast<float>(e - b) : k_abnormal_ratio;
      put_private_value(heap, p, "tone_ratio", ratio, k_out);
    }
    put_heap_bool(heap, "is_abnormal_pitch", p, !usable);
  }
  if (const int rc = refill_pitch_buf()) return rc;
  return calc_arithmetic_bias();
}

// Averages the voiced frames inside the tone ranges as the starting point for estimate_bias.
// Unvoiced frames would drag the mean down: 200, 0 and 220 give 210, not 140. Ranges without a
// voiced frame give 0.
int tone_rec_base::calc_arithmetic_bias() {
  if (pitch_.empty() || ranges_.empty()) {
    log_error("tone_rec_base::calc_arithmetic_bias pitch_buf is null or border is empty");
    return illegal();
  }
  double sum = 0.0;
  int count = 0;
  for (const auto& [tb, te] : ranges_)
    for (int f = tb; f < te; ++f)
      if (f >= 0 && static_cast<std::uint32_t>(f) < frames_ && pitch_[3 * static_cast<std::size_t>(f)] > 0.0f) {
        sum += pitch_[3 * static_cast<std::size_t>(f)];
        ++count;
      }
  arith_bias_ = count ? static_cast<float>(sum / count) : 0.0f;
  // Kept internal: no node of the tree is meant for it.
  log_debug("tone_rec_base::calc_arithmetic_bias arith_pitch_bias %.3f", arith_bias_);
  return 0;
}

// Tells the label forms apart by length: "TONE1-2+3" gives 1, 2, 3; "TONE2+3" has no left context,
// "TONE1-2" no right one, and "TONE2" only a centre. A label of seven characters with neither sign
// at index 5 leaves the outputs as they were.
void tone_rec_base::split_tone_label(const std::string& l, std::string* left, std::string* centre, std::string* right) {
  if (l.size() == 9) {
    *left = l.substr(4, 1), *centre = l.substr(6, 1), *right = l.substr(8, 1);
  } else if (l.size() == 7) {
    if (l[5] == '+') {
      left->clear(), *centre = l.substr(4, 1), *right = l.substr(6);
    } else if (l[5] == '-') {
      *left = l.substr(4, 1), *centre = l.substr(6), right->clear();
    }
  } else {
    left->clear(), right->clear();
    *centre = l.size() > 4 ? l.substr(4, 1) : std::string();
  }
}

// Compares scores per frame. With 10 frames, a reference at -500 and one alternative at -480 give
// -50 and -48: the sum is 1 + e^2 = 8.39, tgpp is -2.13, pair_score is -2, and rec_tone becomes
// the alternative. Without an alternative of the same contexts tgpp is 0 and pair_score is about
// 1e10.
int tone_rec_base::calc_tone_gwpp(const std::vector<TPathLabel>& r, const std::string& ref, float clamp,
                                  std::string* rec_tone, float* tgpp, float* pair_score) {
  *rec_tone = ref;
  std::string left, centre, right;
  split_tone_label(ref, &left, &centre, &right);
  if (centre == "0") {
    *tgpp = 0.0f;
    return 0;
  }
  if (r.empty()) {
    log_error("tone_rec_base::calc_tone_gwpp rec_label is empty!");
    return fail();
  }
  // The length of the first candidate serves for the whole list, so the candidates must cover the
  // same frames. A length of zero or less is refused below, before the divisions.
  const int d = r.front().end - r.front().start;
  const auto own = std::find_if(r.begin(), r.end(), [&](const TPathLabel& c) { return ref == c.label; });
  if (own == r.end() || d <= 0) {
    log_error("vctrl::calc_gwpp fa id is not in the rec label!");
    return fail();
  }
  const double s_ref = own->total_likelihood / d;
  double sum = 1.0, best = k_low;
  std::string best_name;
  for (const TPathLabel& c : r) {
    if (ref == c.label) continue;
    std::string l, m, x;
    split_tone_label(c.label, &l, &m, &x);
    // Only the centre tone may differ; a candidate with another neighbour would compare contexts
    // rather than tones.
    if (l != left || x != right) continue;
    const double s = c.total_likelihood / d;
    // The cap keeps one far stronger alternative from swamping the sum: with a clamp of 6 it adds
    // at most e^6, about 403. pair_score uses the uncapped difference.
    sum += std::exp(std::min(s - s_ref, static_cast<double>(clamp)));
    if (s > best) {
      best = s;
      best_name = c.label;
    }
  }
  // The recognised tone: the strongest alternative only where it beats the reference.
  if (best > s_ref) *rec_tone = best_name;
  *tgpp = static_cast<float>(-std::log(sum));
  *pair_score = static_cast<float>(s_ref - best);
  return 0;
}

// ---- the full recogniser ----

int tone_rec_zp::set_res(int type, const std::string& name) {
  // Types other than these three are accepted and ignored. For these, a resource that is missing
  // or of the wrong kind leaves the member null and returns an error.
  if (type != 1 && type != 4 && type != 5) return 0;
  if (name.empty()) return scom::ret_code(scom::ec::invalid_arg);
  sres::res_if* r = find_package_if(k_package, name);
  if (type == 1 && !(hmm_ = dynamic_cast<sres::hmm_res_i*>(r))) {
    log_error("tone_rec_zp::set_res | cannot find hmm_res %s", name.c_str());
    return scom::ret_code(scom::ec::load_resource);
  }
  if (type == 4 && !(dict_ = dynamic_cast<sres::dict_res_i*>(r))) {
    log_error("tone_rec_zp::set_res | cannot find hmm_dict %s", name.c_str());
    return scom::ret_code(scom::ec::load_resource);
  }
  if (type == 5 && !(errors_ = dynamic_cast<sres::err_list_res_i*>(r))) {
    log_error("tone_rec_zp::set_res | cannot find error_list %s", name.c_str());
    return scom::ret_code(scom::ec::load_resource);
  }
  return 0;
}

// Collects the phones that carry a tone text, then labels them in a second pass, since a label
// needs the digit of the following phone. Tones 1, 4, 3 become "TONEs-1+4", "TONE1-4+3" and
// "TONE4-3+s"; a single tone 3 becomes "TONEs-3+s".
std::vector<std::pair<DOMElement*, std::string>> tone_rec_zp::context_labels(paper_info_mgr_i* paper) {
  std::vector<std::pair<DOMElement*, std::string>> found;
  DOMElement* root = paper ? paper->get_root() : nullptr;
  for (DOMElement* p = root ? paper->first_at_level(root, "phone", k_any) : nullptr; p;
       p = paper->next_of_kind(p, k_any, root)) {
    const int dp = read_int(p, "dp_message");
    // These phones are dropped before the neighbours are worked out, so the phones on either side
    // of one become each other's context.
    if (dp == 32 || dp == 64) continue;
    std::string tone;
    if (get_private_attr_text("tone", p, &tone) != 0) continue;
    found.emplace_back(p, tone);
  }
  const std::size_t n = found.size();
  std::vector<char> digits;
  for (const auto& f : found) digits.push_back(tone_digit(f.second));
  for (std::size_t i = 0; i < n; ++i) {
    char text[16];
    const char c = digits[i];
    if (n == 1) std::snprintf(text, sizeof text, "TONEs-%c+s", c);
    else if (i == 0) std::snprintf(text, sizeof text, "TONEs-%c+%c", c, digits[i + 1]);
    else if (i + 1 < n) std::snprintf(text, sizeof text, "TONE%c-%c+%c", digits[i - 1], c, digits[i + 1]);
    else std::snprintf(text, sizeof text, "TONE%c-%c+s", digits[i - 1], c);
    found[i].second = text;
  }
  return found;
}

// Run it once for a tree: it replaces the tone text by the context label, and a second run would
// take the last character of that label, the right context, for the tone.
int tone_rec_zp::pre_process() {
  nodes_.clear();
  labels_.clear();
  for (auto& [node, label] : context_labels(data_->paper)) {
    nodes_.push_back(node);
    labels_[node] = label;
    // Has to be read before the last statement of the loop overwrites it.
    const std::string mono = read_text(node, "tone");
    put_private_attr_text(data_->heap, node, "mono_tone", mono.c_str());
    put_private_attr_text(data_->heap, node, "tone", label.c_str());
  }
  return 0;
}

// Recognises one range against a network built afresh for its label. The network is freed first so
// that nothing of the previous phone's alternatives remains in it.
int tone_rec_zp::tone_rec(DOMElement*, const std::string& label, int tb, int te, std::vector<TPathLabel>* out) {
  if (!network_ || !vctrl_ || !hmm_) return fail();
  network_->free_network();
  network_->set_resources(hmm_, dict_);
  TPathLabel record;
  record.reset();
  record.set_label(label.c_str());
  record.start = tb;
  record.end = te;
  // A label the tone model lacks is refused before a network is built on it, and the callers go on
  // with their next phone.
  if (!hmm_->GetHMMByName(record.label)) {
    log_error("tone_rec_base::tone_rec | cannot find mono_name_id of %s, ret = 0x%x.", record.label, 0x50e);
    return scom::ret_code(scom::ec::res_not_exist);
  }
  int rc = network_->BuildParalPhoneNetwork(&record, errors_);
  if (rc == 0) rc = vctrl_->set_value(10, network_.get());
  if (rc != 0) {
    log_error("tone_rec_zp::tone_rec::build_phone_paral_network with phone %s failed!", record.label);
    return rc;
  }
  out->clear();
  if ((rc = vctrl_->restrict_rec(&record, out, 1)) != 0) {
    log_error("tone_rec_base::detect_tone | vctrl_->restrict_rec error, ret = 0x%x.", static_cast<unsigned>(rc));
    return rc;
  }
  return 0;
}

// Sums the biases of up to the given number of adaptation rounds into delta. Take base 200 on the
// first pass: round one yields 3, the change test sees 200 / 0.01 and goes on; round two sees 3 /
// 200.01 = 0.015, below 0.02, and stops. Its own bias is already in delta by then, while estimate
// still holds 203.
int tone_rec_zp::calc_tone_bias(int iterations, float base, bool first, float* delta, float* estimate,
                                std::vector<adapt::adapt_data>* records) {
  *delta = 0.0f;
  adapt::adaptation* a = data_->adapt;
  if (!a) return scom::ret_code(scom::ec::module_instance_failed);
  float values[3] = {0.0f, 0.0f, 0.0f};
  adapt::bias_row bias{values, 1, 3};
  double prev = 0.0, cur = base;
  int r = 0;
  for (int i = 0; i < iterations; ++i) {
    if (const int rc = a->SetModel(hmm_, 0, 0)) return rc;
    if (const int rc = a->Initialize(false, 1, 1, true)) {
      log_error("tone_rec_zp::calc_tone_bias, adapt_inst_->Initialize failed!");
      return rc;
    }
    a->SetOccThreshold(100.0f);
    for (const adapt::adapt_data& d : *records)
      if (const int rc = a->DoBiasAdaptation(d.frames, d.labels, &bias)) return rc;
    r = a->GetBias(&bias);
    *delta += values[0];
    a->Release();
    const double t = first ? 0.02 : 0.005;
    // The 0.01 keeps the first round, where prev is 0, from dividing by zero. The test looks at
    // the change made by the round before, not by this one.
    if (std::fabs(cur - prev) / (prev + 0.01) < t) break;
    prev = cur;
    cur = base + *delta;
    *estimate = static_cast<float>(cur);
    if (r != 0) break;
  }
  return r;
}

// One pass: shift the pitch by the current bias, recognise the finals on the shifted track, then
// let calc_tone_bias measure what offset remains and add it to bias. Without usable records it
// returns 0 and leaves both bias and estimate untouched.
int tone_rec_zp::re_estimate_bias(float* bias, int iterations, bool first, float* estimate) {
  // Works on a copy, because bias is the full offset from the unshifted track; shifting pitch_
  // itself would apply it again on every pass. Unvoiced frames stay at 0.
  std::vector<float> shifted = pitch_;
  for (std::size_t f = 0; f < frames_; ++f)
    if (shifted[3 * f] > 0.0f) shifted[3 * f] -= *bias;
  if (frames_ > 0) transform_.calc_pitch_feature(shifted.data(), frames_);
  auto temp = new_pitch_buffer();
  for (std::uint32_t f = 0; f < frames_; ++f) temp->write(shifted.data() + 3 * f, 3 * sizeof(float));
  auto* reader = static_cast<ring_reader<float>*>(temp->reader_by_kind(feature_buffer<float>::k_frame_reader, "re_estimate_bias"));
  if (const int rc = vctrl_->set_value(19, reader)) return rc;
  results_.clear();
  for (DOMElement* node : nodes_) {
    const int dp = read_int(node, "dp_message");
    // The mask catches dp_message values with bit 16, 32 or 64. Finals with abnormal pitch are
    // kept out of the estimate, though last_rec still recognises them.
    if ((dp & 0x70) || read_bool(node, "is_abnormal_pitch")) continue;
    result res{node, {}};
    if (tone_rec(node, labels_[node], read_int(node, "tone_beg_pos"), read_int(node, "tone_end_pos"), &res.candidates) != 0) {
      log_error("tone_rec_zp::re_estimate_bias tone_rec failed");
      continue;
    }
    results_.push_back(std::move(res));
  }
  // One source a recognised final: its label (the expected one on the first pass, else the best
  // candidate's) and its frames of the shifted track, each frame copied once.
  std::map<int, std::unique_ptr<float[]>> table;
  std::vector<adapt::adapt_data> records;
  for (const result& res : results_) {
    adapt::adapt_unit unit;
    std::string label = read_text(res.node, "tone");
    if (!first) {
      double best = k_low;
      for (const TPathLabel& c : res.candidates)
        if (c.total_likelihood > best) best = c.total_likelihood, label = c.label;
    }
    std::strncpy(unit.label, label.c_str(), sizeof unit.label - 1);
    const int tb = read_int(res.node, "tone_beg_pos"), te = read_int(res.node, "tone_end_pos");
    for (int f = tb; f < te; ++f) {
      if (f < 0 || static_cast<std::uint32_t>(f) >= frames_) {
        log_error("adp::get_adapt_source copy PITCH fail at %d frame of %s.", f, unit.label);
        // An empty frame keeps the unit's frame count at te - tb.
        unit.frames.push_back(adapt::frame_ref{nullptr, 3, 1});
        continue;
      }
      // The records hold bare pointers into table, which owns the copies; it must stay alive until
      // calc_tone_bias has returned. Units that share a frame point to the same copy.
      auto& copy = table[f];
      if (!copy) {
        copy.reset(new float[4]{shifted[3 * f], shifted[3 * f + 1], shifted[3 * f + 2], 0.0f});
      }
      unit.frames.push_back(adapt::frame_ref{copy.get(), 3, 1});
    }
    adapt::adapt_data record;
    record.append(unit);
    records.push_back(std::move(record));
  }
  // The reader belongs to temp, which ends with this method, so the decoder must let go of it
  // here.
  vctrl_->set_value(19, nullptr);
  if (records.empty()) return 0;
  float delta = 0.0f;
  const int rc = calc_tone_bias(iterations, *bias, first, &delta, estimate, &records);
  *bias += delta;
  return rc;
}

// Starts from the arithmetic mean, makes one pass against the expected labels, then refines with
// single-round passes that use the best candidates' labels. Only the code of the last refining
// pass is returned.
int tone_rec_zp::estimate_bias() {
  if (!vctrl_ || !hmm_) return fail();
  vctrl_->set_res(1, hmm_);
  if (errors_) vctrl_->set_res(5, errors_);
  float bias = arith_bias_;
  float v_prev = 0.0f;
  re_estimate_bias(&bias, k_bias_passes, true, &v_prev);
  float v_cur = bias;
  int rc = 0;
  for (int i = 0; i < k_bias_passes; ++i) {
    float unused = 0.0f;
    rc = re_estimate_bias(&bias, 1, false, &unused);
    // Compares the two values from before this pass, so the pass just made still counts in bias.
    // With 203 and 203.5 the change is 0.5 / 203.01 = 0.0025, below 0.005, and the loop ends.
    if (std::fabs(v_cur - v_prev) / (v_prev + 0.01f) < 0.005f) break;
    v_prev = v_cur;
    v_cur = bias;
  }
  est_bias_ = bias;
  if (bias != 0.0f) {
    for (std::uint32_t f = 0; f < frames_; ++f)
      if (pitch_[3 * f] > 0.0f) pitch_[3 * f] -= bias;
    // The offset was taken from pitch_ only; without the refill last_rec would recognise on the
    // unshifted track.
    if (const int r = refill_pitch_buf()) return r;
  }
  return rc;
}

// Recognises each remaining final on the shifted track and writes its scores, taking the first
// candidate's label as the reference. A final whose recognition fails is left without scores, and
// its error is returned only if no final succeeded, in which case the last code counts.
int tone_rec_zp::last_rec() {
  scope s("tone_rec_zp::last_rec");
  if (!vctrl_ || !pitch_buf_) return fail();
  vctrl_->set_res(1, hmm_);
  if (errors_) vctrl_->set_res(5, errors_);
  auto* reader = static_cast<ring_reader<float>*>(pitch_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "default"));
  if (const int rc = vctrl_->set_value(19, reader)) return rc;
  results_.clear();
  int last = 0;
  for (DOMElement* node : nodes_) {
    const int dp = read_int(node, "dp_message");
    if (dp & 0x70) continue;
    result res{node, {}};
    last = tone_rec(node, labels_[node], read_int(node, "tone_beg_pos"), read_int(node, "tone_end_pos"), &res.candidates);
    if (last == 0) results_.push_back(std::move(res));
  }
  for (const result& res : results_) {
    if (res.candidates.empty()) continue;
    std::string rec_tone;
    // Zeros matter for a centre tone of "0", where calc_tone_gwpp does not set pair_score.
    float tgpp = 0.0f, pair = 0.0f;
    if (const int rc = calc_tone_gwpp(res.candidates, res.candidates.front().label, k_gwpp_clamp, &rec_tone, &tgpp, &pair)) {
      log_error("tone_rec_base::run | detect_tone error, ret 0x%x", static_cast<unsigned>(rc));
      return rc;
    }
    put_private_attr_text(data_->heap, res.node, "rec_tone", rec_tone.c_str());
    put_private_value(data_->heap, res.node, "tgpp", tgpp, k_out);
    put_private_value(data_->heap, res.node, "pair_score", pair, k_out);
  }
  return results_.empty() ? last : 0;
}

// ---- the sub-module ----

tone_evaluate::tone_evaluate(const char* name) : sub_module_base(name) {}

tone_evaluate::~tone_evaluate() { fini(); }

// The results of set_res are dropped on purpose: a missing resource does not stop the creation.
// For "zp" a missing tone model shows later, when estimate_bias returns fail; the base class
// accepts every type and uses none.
int tone_evaluate::make_recogniser() {
  if (type_ == "zp") {
    tone_recer_ = std::make_unique<tone_rec_zp>();
  } else if (type_ == "sy" || type_ == "dy") {
    tone_recer_ = std::make_unique<tone_rec_base>();
  } else {
    log_error("decinvoke::tone_evaluate| invalid tone type");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  (void)tone_recer_->set_res(1, hmm_name_);
  (void)tone_recer_->set_res(4, dict_name_);
  (void)tone_recer_->set_res(5, errors_name_);
  return 0;
}

// Copies the settings into members so that final_run can build a new recogniser after clear
// without another init.
int tone_evaluate::init() {
  scope s("decinvoke::tone_evaluate::init");
  adapt_inst_ = std::make_unique<adapt::adaptation>();
  if (!adapt_inst_) {
    log_error("decinvoke::tone_evaluate adapt_inst_ new error");
    return scom::ret_code(scom::ec::module_instance_failed);
  }
  submod_data* d = data();
  const cfghelper_decinvoke* cfg = d ? d->params : nullptr;
  if (!cfg) return scom::ret_code(scom::ec::cfg_item_missing);
  type_ = cfg->tone_evaluate.tone_type;
  hmm_name_ = cfg->tone_evaluate.tone_hmm_res;
  dict_name_ = cfg->tone_evaluate.tone_hmm_dict;
  errors_name_ = cfg->tone_evaluate.tone_err_list;
  rec_module_ = cfg->tone_evaluate.using_rec_module;
  return make_recogniser();
}

int tone_evaluate::fini() {
  scope s("decinvoke::tone_evaluate::fini");
  return clear();
}

// Keeps the recogniser and its resources and drops only the item's state, whereas clear destroys
// the recogniser and the adaptation engine.
int tone_evaluate::reset() {
  scope s("decinvoke::tone_evaluate::reset");
  return tone_recer_ ? tone_recer_->release() : 0;
}

int tone_evaluate::clear() {
  scope s("decinvoke::tone_evaluate::clear");
  tone_recer_.reset();
  if (adapt_inst_) {
    adapt_inst_->Release();
    adapt_inst_.reset();
  }
  return 0;
}

int tone_evaluate::final_run(int) {
  scope s("decinvoke::tone_evaluate::final_run");
  submod_data* d = data();
  eva_data_mgr_i* dm = d ? d->this_eva_data : nullptr;
  if (!dm || !dm->current_item()) {
    log_error("speechproc::sub_module_base::update_worked_data current eval item is NULL!");
    return fail();
  }
  paper_info_mgr_i* paper = find_rec_tree(d, rec_module_.c_str());
  if (!paper) {
    log_error("decinvoke::tone_evaluate::final_run | cannot get rec_paper node");
    return scom::ret_code(scom::ec::data_not_found);
  }
  // clear let the recogniser go: the next item gets a new one.
  if (!tone_recer_)
    if (const int rc = make_recogniser()) return rc;
  if (!adapt_inst_) adapt_inst_ = std::make_unique<adapt::adaptation>();
  const cfghelper_decinvoke* cfg = data() ? data()->params : nullptr;
  // Kept in a member because the recogniser holds a pointer to it beyond ready.
  tone_data_ = tone_data{dm, paper, content_heap(), adapt_inst_.get(), cfg ? cfg->search : search_options{}};
  if (const int rc = tone_recer_->ready(&tone_data_)) {
    log_error("decinvoke::tone_evaluate::final_run | tone_recer_ ready failed");
    return rc;
  }
  // An item without pitch counts as done: it returns 0 and its tree gets no tone values.
  if (tone_recer_->skipped()) return 0;
  if (const int rc = tone_recer_->pre_process()) return rc;
  if (const int rc = tone_recer_->calc_tone_border()) return rc;
  if (const int rc = tone_recer_->estimate_bias()) return rc;
  return tone_recer_->last_rec();
}

}  // namespace decinvoke
