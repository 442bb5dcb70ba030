/*
 * Estimates a transform matrix for the user's acoustic model from speech that has already been
 * aligned with a recognition tree. first_run creates the matrix, registers it in the item's user
 * model and prepares the adaptation engine; final_run picks a tree, turns its nodes into labelled
 * runs of frames, feeds them to the engine and has the result written through the matrix pointer.
 * A second pass over pitch frames may follow with the tone models. The selection methods share one
 * unit list, and its units point into the frame stores, so the stores must stay untouched until
 * the engine has used the records.
 */
#include "engine/decode/submods/adp.h"

#include <xercesc/dom/DOMElement.hpp>

#include <cstring>
#include <set>

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/inner/user_model.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/sub_module_helpers.h"
#include "engine/decode/decinvoke/submod_factory.h"
#include "engine/decode/rectree/node_reads.h"
#include "engine/decode/submods/fa_decoder_base.h"
#include "engine/decode/submods/tone_evaluate.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/framework/unique_stamp.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/acoustic/hmm_set.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/models/matrix_res.h"

namespace decinvoke {
namespace {

using node_reads::read_int;
using node_reads::read_text;

constexpr int k_any = paper_info_mgr_i::kind_node;
// A frame handed to the engine is described as 3 by 13 values; the pitch frame below is 3 by 1.
constexpr int k_mfcc_values = 39;
constexpr int k_pitch_values = 3;

// Times and traces the enclosing block. Members are destroyed in reverse order, so the timer
// encloses the trace.
struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

int fail() { return scom::ret_code(scom::ec::fail); }
int cfg_missing() { return scom::ret_code(scom::ec::cfg_item_missing); }
int load_failed() { return scom::ret_code(scom::ec::load_resource); }
int invalid_arg() { return scom::ret_code(scom::ec::invalid_arg); }

// Used for the words next to a sentence; "sp" and the fillers do not count here.
bool is_pause_content(const std::string& c) { return c == "sil" || c == "silv"; }

// The silence or filler name a unit of that centre is aligned as, or "" for a phone.
std::string pause_label(const std::string& centre) {
  if (centre == "sil" || centre == "silv") return "sil";
  if (centre == "sp") return "sp";
  // Any name containing "fil" is a filler: "filv" becomes "fil", while "word_filler" is returned
  // as it is. The empty result at the end is what context_label reads as a phone.
  if (centre.find("fil") != std::string::npos) return centre == "filv" ? "fil" : centre;
  return "";
}

// The node carries the attribute (whatever its value).
bool has_float(DOMElement* n, const char* name, float* out) { return n && get_private_value(name, n, out) == 0; }

// The dynamic cast gives null for a missing entry and also for one of another type, so a single
// null check at the caller covers both.
template <class I>
I* find_typed(const std::string& package, const std::string& name) {
  return dynamic_cast<I*>(find_package_if(package, name));
}

}  // namespace

adp::adp(const char* name) : sub_module_base(name) {}

adp::~adp() { fini(); }

// Units and records hold pointers into the two frame stores, so they have to be dropped together
// with them. Emptying a store alone would leave those pointers dangling.
void adp::empty_lists() {
  units_.clear();
  records_.clear();
  sentences_.clear();
  sentences_taken_ = 0;
  mfcc_store_.clear();
  pitch_store_.clear();
}

// Brings the item state to its start values and reads the settings. The user matrix is not touched
// here, since release_matrix decides its lifetime.
int adp::init() {
  scope s("decinvoke::adp::init");
  tone_adapt_ = global_ = false;
  paper_checked_ = model_set_ = false;
  tree_ = nullptr;
  hmm_ = tone_hmm_ = nullptr;
  hmm_list_ = nullptr;
  mfcc_reader_ = pitch_reader_ = nullptr;
  empty_lists();
  submod_data* d = data();
  const cfghelper_decinvoke* cfg = d ? d->params : nullptr;
  if (!cfg) {
    log_error("decinvoke::adp::init the configuration is missing.");
    return cfg_missing();
  }
  package_ = cfg->res.package;
  tone_adapt_ = cfg->adp_attribute.tone_adapt;
  adapt_data_frame_ = cfg->adp_strategy.adapt_data_frame;
  global_ = cfg->adp_strategy.global;
  // An empty name in the configuration keeps the name the object already has.
  if (!cfg->flow.user_model_name.empty()) user_model_name_ = cfg->flow.user_model_name;
  adapt_inst_ = std::make_unique<adapt::adaptation>();
  if (!adapt_inst_) {
    log_error("decinvoke::adp::init adapt_inst_ new error");
    return scom::ret_code(scom::ec::module_instance_failed);
  }
  return 0;
}

// Nothing is dropped here; the item's state goes in clear.
int adp::reset() {
  scope s("decinvoke::adp::reset");
  return 0;
}

// Ends an item but keeps the matrix, because the user model entry registered in first_run still
// names it. The matrix goes when a later first_run has registered its successor, or in fini. The
// engine goes as well, and first_run makes a new one.
int adp::clear() {
  paper_checked_ = false;
  model_set_ = false;
  tree_ = nullptr;
  empty_lists();
  if (adapt_inst_) {
    adapt_inst_->Release();
    adapt_inst_.reset();
  }
  return 0;
}

// Frees the matrix when this object made it, and can be called repeatedly because the flag and the
// pointer are reset.
void adp::release_matrix() {
  if (matrix_made_ && user_matrix_) release_matrix_resource(&user_matrix_);
  matrix_made_ = false;
  user_matrix_ = nullptr;
  matrix_name_.clear();
}

// clear runs first, so the engine is gone before the matrix it filled is released.
int adp::fini() {
  scope s("decinvoke::adp::fini");
  clear();
  release_matrix();
  submod_data_ = nullptr;
  result_node_ = nullptr;
  return 0;
}

// Accepts a paper with enough syllables and enough different tones for phone-wise adaptation. A
// tree without a root counts as 0 syllables.
int adp::check_paper(paper_info_mgr_i* paper) {
  DOMElement* root = paper ? paper->get_root() : nullptr;
  if (!paper) {
    log_error("decinvoke::adp::check_paper input paper_tree is NULL!");
    return fail();
  }
  const int syllables = root ? paper->count_descendants(root, "syll", k_any) : 0;
  if (syllables < k_min_syllables) {
    log_error("decinvoke::adp::check_paper the syllabel_cnt of current paper [%d] < [%d].", syllables, k_min_syllables);
    return scom::ret_code(scom::ec::ex_adapt_text);
  }
  // The set counts distinct tone texts: phones with TONE1, TONE2 and TONE1 give 2. Phones without
  // the attribute add nothing.
  std::set<std::string> tones;
  for (DOMElement* p = paper->first_at_level(root, "phone", k_any); p; p = paper->next_of_kind(p, k_any, root)) {
    std::string tone;
    if (get_private_attr_text("tone", p, &tone) == 0) tones.insert(tone);
  }
  if (static_cast<int>(tones.size()) < k_min_tones) {
    log_error("decinvoke::adp::check_paper the tone_type_cnt of current paper [%d] < [%d].",
              static_cast<int>(tones.size()), k_min_tones);
    return scom::ret_code(scom::ec::ex_adapt_text);
  }
  return 0;
}

// Looks up the resources that the selection methods need later: the model set, the name list used
// by model_label, and the tone models. A name that is not configured and a resource that cannot be
// found give different codes.
int adp::load_res() {
  submod_data* d = data();
  const cfghelper_decinvoke* cfg = d ? d->params : nullptr;
  if (!cfg) return cfg_missing();
  const std::string& hmm_name = cfg->res.hmm_res;
  if (hmm_name.empty()) {
    log_error("decinvoke::adp::load_res hmm_res is't configured!");
    return cfg_missing();
  }
  hmm_ = find_typed<sres::hmm_res_i>(package_, hmm_name);
  if (!hmm_) {
    log_error("decinvoke::adp::load_res load %s - %s failed.", package_.c_str(), hmm_name.c_str());
    return load_failed();
  }
  // Forms 3 and 4 do without the name list; for other forms a missing list is an error.
  const std::uint32_t form = hmm_->GetModelForm();
  if (form != 3 && form != 4) {
    const std::string& list_name = cfg->res.hmm_dict;
    if (list_name.empty()) {
      log_error("decinvoke::adp::load_res hmm_list_ is't configured!");
      return cfg_missing();
    }
    hmm_list_ = find_typed<sres::dict_res_i>(package_, list_name);
    if (!hmm_list_) {
      log_error("decinvoke::adp::load_res %s - %s failed.", package_.c_str(), list_name.c_str());
      return load_failed();
    }
  }
  // The tone models are required when tone adaptation is switched on, and are not looked up
  // otherwise.
  if (tone_adapt_) {
    const std::string& tone_name = cfg->sub_module_res.tone_hmm_res;
    if (tone_name.empty()) {
      log_error("decinvoke::adp::load_res tone_hmm_res is't configured!");
      return cfg_missing();
    }
    tone_hmm_ = find_typed<sres::hmm_res_i>(package_, tone_name);
    if (!tone_hmm_) {
      log_error("decinvoke::adp::load_res load %s - %s failed.", package_.c_str(), tone_name.c_str());
      return load_failed();
    }
  }
  return 0;
}

// Prepares one item. The order matters: the new matrix is registered before the old one is
// released, and the engine gets its model before it is initialised and given its threshold.
int adp::first_run(int) {
  scope s("decinvoke::adp::first_run");
  submod_data* d = data();
  const cfghelper_decinvoke* cfg = d ? d->params : nullptr;
  if (!cfg) return fail();
  // Lowered first, so that an early return below makes final_run skip the item instead of using
  // the model of an earlier one.
  model_set_ = false;
  if (d->mfcc_buf_)
    mfcc_reader_ = static_cast<ring_reader<float>*>(
        d->mfcc_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_adapt"));
  // The paper is checked once, until clear or init lowers the flag. Without a paper tree the
  // method returns 0 with no model set, and final_run then adapts nothing.
  if (cfg->adp_attribute.select_strategy == "phone_segment" && !paper_checked_) {
    if (!d->paper_tree) return 0;
    if (const int rc = check_paper(d->paper_tree)) return rc;
    paper_checked_ = true;
  }
  eva_data_mgr_i* dm = d->this_eva_data;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->find_by_path("NODE_USER_MODEL", item) : nullptr;
  usm::user_model_t* model = nullptr;
  if (!node || get_slot_data(dm, node, &model) != 0 || !model) {
    log_error("decinvoke::adp::first_run cannot get user model handle.");
    return fail();
  }
  // A new matrix for this item; the one the entry held before (made here for an earlier item)
  // is released once the entry names the new one.
  const std::string name = user_model_name_ + scom::make_unique_stamp();
  sres::matrix_res_i* made = nullptr;
  if (create_matrix_resource(name.c_str(), &made) != 0 || !made) return load_failed();
  // The identity text names the user's HMM set made from this transform.
  if (char* text = static_cast<char*>(made->head_text_1())) std::strncpy(text, name.c_str(), 63);
  if (model->set_adapt(user_model_name_.c_str(), name.c_str(), made) != 0) {
    log_error("decinvoke::adp::first_run cannot register %s in the user model.", name.c_str());
    // The new matrix is not yet held by the object, so it has to be released here. The earlier
    // matrix and its name stay as they were.
    release_matrix_resource(&made);
    return fail();
  }
  release_matrix();
  user_matrix_ = made;
  matrix_name_ = name;
  matrix_made_ = true;
  if (cfg->res.hmm_res.empty()) {
    log_error("decinvoke::adp::first_run hmm_res is't configured!");
    return cfg_missing();
  }
  hmm_ = find_typed<sres::hmm_res_i>(package_, cfg->res.hmm_res);
  if (!hmm_) {
    log_error("decinvoke::adp::first_run load %s - %s failed.", package_.c_str(), cfg->res.hmm_res.c_str());
    return load_failed();
  }
  // clear let the engine go: an instance adapts every item it is given.
  if (!adapt_inst_) adapt_inst_ = std::make_unique<adapt::adaptation>();
  if (const int rc = adapt_inst_->SetModel(hmm_, 0, 0)) return rc;
  if (const int rc = adapt_inst_->Initialize(false, 1, 1, global_)) {
    log_error("decinvoke::adp::first_run() --> \"adapt_inst_->Initialize failed!\"");
    return rc;
  }
  adapt_inst_->SetOccThreshold(k_occ_threshold);
  // Raised once the engine has accepted the model and its settings; final_run tests it before it
  // selects data.
  model_set_ = true;
  if (const int rc = load_res()) return rc;
  return update_worked_data();
}

// Takes the first configured tree that contains a sentence. With trees A and B where A has none, B
// is chosen; if neither has one, A is taken. tree_ is emptied first, so an earlier item's tree
// cannot remain.
paper_info_mgr_i* adp::select_rec_tree() {
  submod_data* d = data();
  const cfghelper_decinvoke* cfg = d ? d->params : nullptr;
  tree_ = nullptr;
  if (!cfg) return nullptr;
  std::vector<std::string> names;
  split_names(cfg->adp_strategy.using_rec_module.c_str(), &names);
  for (const std::string& n : names) {
    paper_info_mgr_i* t = find_rec_tree(d, n.c_str());
    DOMElement* root = t ? t->get_root() : nullptr;
    if (root && t->first_at_level(root, "sentence", k_any)) {
      tree_ = t;
      return tree_;
    }
  }
  // The fallback may be null or have no root; final_run checks for both.
  if (!names.empty()) tree_ = find_rec_tree(d, names.front().c_str());
  return tree_;
}

// Turns a label into a model name in steps: names that are not phones stay, then an entry of the
// name list wins, then a context name unknown to the set is reduced to its centre phone. If no
// step applies, the label comes back unchanged with 0.
int adp::model_label(const std::string& label, std::string* out) const {
  *out = label;
  if (!is_phone_label(label.c_str()) || is_null_label(label.c_str())) return 0;
  std::string mapped;
  if (hmm_list_ && hmm_list_->Lookup(label.c_str(), &mapped) && !mapped.empty()) {
    // The limit is applied to the name from the list, not to the label that was looked up.
    if (mapped.size() > k_max_model_name) {
      log_error("decinvoke::adp::get_adapt_source the model name of %s is longer than %d characters.", label.c_str(),
                static_cast<int>(k_max_model_name));
      return invalid_arg();
    }
    *out = mapped;
    return 0;
  }
  // A set of context-free models takes the centre phone of a context name it does not hold.
  sres::hmm_set_head* set = hmm_ && hmm_->GetModelForm() != 3 ? hmm_->GetHMMSet() : nullptr;
  // A context name that the set does hold is kept, so the reduction below applies to absent names.
  if (!set || sres::FindHMMInSet(set, label.c_str())) return 0;
  // The first minus and the last plus enclose the centre: in "k-ae+t" they are at 1 and 4, and
  // substr(2, 2) gives "ae". A label without this shape is left alone.
  const std::size_t minus = label.find('-'), plus = label.rfind('+');
  if (minus == std::string::npos || plus == std::string::npos || plus <= minus) return 0;
  const std::string centre = label.substr(minus + 1, plus - minus - 1);
  // The centre is taken when the set has a model for it; otherwise the full context name remains.
  if (sres::FindHMMInSet(set, centre.c_str())) *out = centre;
  return 0;
}

// Builds the "left-centre+right" name of a unit from its neighbours in the tree. Silences and
// fillers have no context and return early under their pause name.
std::string adp::context_label(DOMElement* node) {
  const std::string centre = read_text(node, "content");
  const std::string pause = pause_label(centre);
  if (!pause.empty()) return pause;
  const std::int32_t beg = read_int(node, "beg_pos"), end = read_int(node, "end_pos");
  // "sil" is the context where no neighbour adjoins the unit.
  std::string left = "sil", right = "sil";
  DOMElement* p = tree_->prev_of_kind(node, k_any, nullptr);
  while (p && read_int(p, "dp_message") == 16) p = tree_->prev_of_kind(p, k_any, nullptr);
  // A neighbour counts when its time touches the unit, after nodes with dp_message 16 have been
  // passed over. For "ae" over 10 to 18, a "k" ending at 10 and a "t" starting at 20 give
  // "k-ae+sil".
  if (p && read_int(p, "end_pos") == beg) left = read_text(p, "content");
  DOMElement* n = tree_->next_of_kind(node, k_any, nullptr);
  while (n && read_int(n, "dp_message") == 16) n = tree_->next_of_kind(n, k_any, nullptr);
  if (n && read_int(n, "beg_pos") == end) right = read_text(n, "content");
  return left + "-" + centre + "+" + right;
}

// Returns a lasting copy of a frame, made at the first request and shared by later units that use
// the same frame. The copies are separate heap objects, so their addresses stay valid while the
// store grows. A frame the reader cannot give returns null and is not stored, so a later call
// tries again.
const float* adp::mfcc_copy(int frame) {
  auto it = mfcc_store_.find(frame);
  if (it != mfcc_store_.end()) return it->second->v;
  const float* values = seek_frame(mfcc_reader_, frame);
  if (!values) return nullptr;
  auto copy = std::make_unique<mfcc_frame>();
  std::memcpy(copy->v, values, k_mfcc_values * sizeof(float));
  // The stored frame has room for one value more than the 39 copied, and it is set to zero.
  copy->v[k_mfcc_values] = 0.0f;
  // The address is taken before the copy moves into the store, as the local pointer is empty
  // afterwards.
  const float* at = copy->v;
  mfcc_store_.emplace(frame, std::move(copy));
  return at;
}

// Works as mfcc_copy does, with 3 values per frame. tone_adaptation must have set the pitch reader
// before.
const float* adp::pitch_copy(int frame) {
  auto it = pitch_store_.find(frame);
  if (it != pitch_store_.end()) return it->second->v;
  const float* values = seek_frame(pitch_reader_, frame);
  if (!values) return nullptr;
  auto copy = std::make_unique<pitch_frame>();
  std::memcpy(copy->v, values, k_pitch_values * sizeof(float));
  const float* at = copy->v;
  pitch_store_.emplace(frame, std::move(copy));
  return at;
}

// Appends one unit, a label with its frames, to units_. With an attribute name the label is that
// attribute's text as it stands; with null it is the context name mapped by model_label.
int adp::get_adapt_source(DOMElement* node, const char* label_attr) {
  adapt::adapt_unit unit;
  const std::int32_t beg = read_int(node, "beg_pos"), end = read_int(node, "end_pos");
  std::string label;
  if (label_attr) {
    label = read_text(node, label_attr);
  } else if (const int rc = model_label(context_label(node), &label)) {
    return rc;
  }
  if (label.size() > k_max_label) {
    log_error("decinvoke::adp::get_adapt_source the label %s is longer than %d characters.", label.c_str(),
              static_cast<int>(k_max_label));
    return invalid_arg();
  }
  // The copy includes the terminating zero, so the length check has to come before it.
  std::memcpy(unit.label, label.c_str(), label.size() + 1);
  // The end is exclusive, but the first frame is taken even for an empty span: 5 to 8 gives frames
  // 5, 6 and 7, while 5 to 5 gives frame 5.
  for (std::int32_t f = beg; f == beg || f < end; ++f) {
    const float* copy = mfcc_copy(f);
    if (!copy) log_error("decinvoke::adp::get_adapt_source copy MFCC fail at %d frame of %s.", f, unit.label);
    unit.frames.push_back(adapt::frame_ref{const_cast<float*>(copy), 3, k_mfcc_values / 3});
  }
  units_.push_back(std::move(unit));
  return 0;
}

// The counterpart of get_adapt_source for tones: the label is the phone's tone and the span comes
// from its own tone positions, which are read separately from beg_pos and end_pos. It fills the
// same units_ list.
int adp::get_pitch_source(DOMElement* phone) {
  adapt::adapt_unit unit;
  const std::string label = read_text(phone, "tone");
  if (label.size() > k_max_label) {
    log_error("decinvoke::adp::get_adapt_source the label %s is longer than %d characters.", label.c_str(),
              static_cast<int>(k_max_label));
    return invalid_arg();
  }
  std::memcpy(unit.label, label.c_str(), label.size() + 1);
  const std::int32_t beg = read_int(phone, "tone_beg_pos"), end = read_int(phone, "tone_end_pos");
  for (std::int32_t f = beg; f == beg || f < end; ++f) {
    const float* copy = pitch_copy(f);
    if (!copy) log_error("decinvoke::adp::get_adapt_source copy PITCH fail at %d frame of %s.", f, unit.label);
    unit.frames.push_back(adapt::frame_ref{const_cast<float*>(copy), 3, 1});
  }
  units_.push_back(std::move(unit));
  return 0;
}

// A syllable from the paper gives one unit per phone, another kind gives one unit under its own
// content. The labels are used directly, without context or name list.
int adp::collect_phone_units() {
  DOMElement* root = tree_->get_root();
  for (DOMElement* s = tree_->first_at_level(root, "syll", k_any); s; s = tree_->next_of_kind(s, k_any, root)) {
    if (read_int(s, "dp_message") == 16) continue;
    // The preset value makes a syllable without the attribute count as one from the paper.
    std::string type = "paper";
    get_private_attr_text("rec_node_type", s, &type);
    if (type != "paper") {
      if (const int rc = get_adapt_source(s, "content")) return rc;
      continue;
    }
    for (DOMElement* p = tree_->first_at_level(s, "phone", k_any); p; p = tree_->next_of_kind(p, k_any, s)) {
      // Tests the lowest bit: phones with perr_msg 1 or 3 are left out, one with 2 stays.
      if (read_int(p, "perr_msg") & 1) continue;
      if (const int rc = get_adapt_source(p, "content")) return rc;
    }
  }
  return 0;
}

int adp::select_phone_adapt_data() {
  if (const int rc = collect_phone_units()) return rc;
  // A unit becomes a record of its own here, whereas the sentence strategy joins a whole sentence
  // into one record.
  for (const adapt::adapt_unit& u : units_) {
    adapt::adapt_data record;
    record.append(u);
    records_.push_back(std::move(record));
  }
  return 0;
}

// Keeps the sentences whose mean phone score gwpp lies above the configured threshold and gathers
// their units, one list per sentence. Filler and silence sentences are passed over.
int adp::select_correct_sent() {
  const cfghelper_decinvoke* cfg = data()->params;
  const float threshold = cfg->adp_attribute.selete_label_gete;
  DOMElement* root = tree_->get_root();
  for (DOMElement* s = tree_->first_at_level(root, "sentence", k_any); s; s = tree_->next_of_kind(s, k_any, root)) {
    const std::string content = read_text(s, "content");
    if (content == "fil" || content == "sp" || content == "sil") continue;
    // get_adapt_source appends to this list, so it has to start empty for the sentence.
    units_.clear();
    float sum = 0.0f;
    int with = 0, without = 0;
    for (DOMElement* p = tree_->first_at_level(s, "phone", k_any); p; p = tree_->next_of_kind(p, k_any, s)) {
      // Phones without a score are counted apart and do not lower the mean: 0.8, 0.6 and one
      // missing score give 0.7.
      float g = 0.0f;
      if (has_float(p, "gwpp", &g)) {
        sum += g;
        ++with;
      } else {
        ++without;
      }
    }
    float mean = k_no_phone_mean;
    // A sentence whose phones all lack the score is dropped. One without phones goes on with the
    // preset mean.
    if (with == 0 && without > 0) {
      log_warning("adp::select_correct_sent | too much delete phone");
      continue;
    }
    if (with > 0) mean = sum / static_cast<float>(with);
    // The comparison is strict, so a mean equal to the threshold is rejected. Written this way it
    // also rejects a mean that is not a number.
    if (!(threshold < mean)) continue;
    DOMElement* first = tree_->first_at_level(s, "word", k_any);
    DOMElement* last = tree_->last_at_level(s, "word", k_any);
    // A silence word just before the sentence is added as its first unit; the same is done below
    // for one just after it.
    if (DOMElement* before = first ? tree_->prev_of_kind(first, k_any, nullptr) : nullptr)
      if (is_pause_content(read_text(before, "content")))
        if (const int rc = get_adapt_source(before, nullptr)) return rc;
    for (DOMElement* w = first; w; w = tree_->next_of_kind(w, k_any, s)) {
      const std::string word = read_text(w, "content");
      if (word == "word_filler" || word == "sp" || word == "filv" || word == "silv") continue;
      if (read_int(w, "dp_message") == 16) continue;
      // A silence or filler inside the sentence is taken as one unit through its first syllable,
      // not phone by phone.
      if (word == "sil" || word == "fil") {
        if (DOMElement* syll = tree_->first_at_level(w, "syll", k_any))
          if (const int rc = get_adapt_source(syll, nullptr)) return rc;
        continue;
      }
      for (DOMElement* p = tree_->first_at_level(w, "phone", k_any); p; p = tree_->next_of_kind(p, k_any, w))
        if (const int rc = get_adapt_source(p, nullptr)) return rc;
    }
    if (DOMElement* after = last ? tree_->next_of_kind(last, k_any, nullptr) : nullptr)
      if (is_pause_content(read_text(after, "content")))
        if (const int rc = get_adapt_source(after, nullptr)) return rc;
    // The list is moved to avoid copying the frame references; clear then brings the moved-from
    // list to a known empty state.
    sentences_.push_back(std::move(units_));
    units_.clear();
  }
  return 0;
}

// Joins the units of a sentence into one record and checks that there is enough speech. Having no
// accepted sentence and having too few frames give the same code.
int adp::select_sent_adapt_data() {
  if (const int rc = select_correct_sent()) return rc;
  if (sentences_.empty()) return scom::ret_code(scom::ec::ex_adapt_speech);
  std::int64_t total = 0;
  // Starts after the sentences that an earlier call has already turned into records.
  for (std::size_t i = sentences_taken_; i < sentences_.size(); ++i) {
    adapt::adapt_data record;
    for (const adapt::adapt_unit& u : sentences_[i]) record.append(u);
    total += static_cast<std::int64_t>(record.frames.size());
    records_.push_back(std::move(record));
  }
  sentences_taken_ = sentences_.size();
  // The total must exceed the setting: with 300 configured, 300 frames fail and 301 pass. The
  // total covers the sentences taken in this call.
  if (adapt_data_frame_ < total) return 0;
  return scom::ret_code(scom::ec::ex_adapt_speech);
}

// Gathers pitch units for phones that carry a tone. Silences, TONE0, phones under a syllable with
// dp_message 16 and phones marked in perr_msg are left out.
int adp::select_tone_adapt_data() {
  DOMElement* root = tree_->get_root();
  for (DOMElement* p = tree_->first_at_level(root, "phone", k_any); p; p = tree_->next_of_kind(p, k_any, root)) {
    DOMElement* syll = static_cast<DOMElement*>(p->getParentNode());
    if (syll && read_int(syll, "dp_message") == 16) continue;
    const std::string tone = read_text(p, "tone");
    if (tone.empty() || tone == "TONE0") continue;
    const std::string content = read_text(p, "content");
    if (content == "sil" || content == "sp") continue;
    // This tests the second bit, unlike the phone selection: values 2 and 3 are skipped, 1 is
    // kept.
    if (read_int(p, "perr_msg") & 2) continue;
    if (const int rc = get_pitch_source(p)) return rc;
  }
  for (const adapt::adapt_unit& u : units_) {
    adapt::adapt_data record;
    record.append(u);
    records_.push_back(std::move(record));
  }
  return 0;
}

// Feeds the records to the engine and fetches the transform. A failure here is logged and returned
// as 0, so the item goes on without user_model_updated being set by this method. The code of the
// tone pass, in contrast, is passed on.
int adp::spectral_adaptation() {
  int rc = 0;
  {
    scope s("decinvoke::adp::final_run::adapt_inst_->DoAdaptation");
    for (const adapt::adapt_data& r : records_)
      if ((rc = adapt_inst_->DoAdaptation(r.frames, r.labels)) != 0) break;
  }
  if (rc != 0) {
    log_error("%s -->%s", "decinvoke", "decinvoke::adp::final_run adapt_inst_->DoAdaptation failed!");
    return 0;
  }
  adapt_inst_->SetUpdateModel(false);
  {
    scope s("adapt_inst_->Get_transform_matrix");
    // The engine is given the matrix pointer that first_run registered, so the user model entry
    // and this object refer to the same matrix.
    rc = adapt_inst_->Get_transform_matrix(&user_matrix_);
  }
  if (rc != 0) {
    log_error("decinvoke::adp::final_run::Get_transform_matrix failed!");
    return 0;
  }
  // Set after the transform has been fetched and before the tone pass, so a failing tone pass does
  // not take it back.
  data()->user_model_updated = true;
  return tone_adapt_ ? tone_adaptation() : 0;
}

// Runs the engine a second time, over pitch frames and the tone models. An item without normalised
// pitch is left with its spectral result and returns 0.
int adp::tone_adaptation() {
  if (!tone_hmm_) {
    log_error("decinvoke::adp::final_run can't find hmm_res or hmm_list");
    return load_failed();
  }
  eva_data_mgr_i* dm = data()->this_eva_data;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->find_by_path("NODE_NORM_PITCH", item) : nullptr;
  feature_buffer<float>* pitch = nullptr;
  if (!node || get_slot_data(dm, node, &pitch) != 0 || !pitch) return 0;
  pitch_reader_ = static_cast<ring_reader<float>*>(pitch->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_adapt"));
  adapt_inst_->Release();
  // The lists still hold the MFCC units of the first pass; left in place, they would be fed to the
  // tone models too.
  units_.clear();
  records_.clear();
  if (const int rc = adapt_inst_->SetModel(tone_hmm_, 0, 0)) return rc;
  // The last argument is fixed to true here, while the spectral pass takes it from the
  // configuration.
  if (const int rc = adapt_inst_->Initialize(false, 1, 1, true)) {
    log_error("decinvoke::adp::final_run --> \"adapt_inst_->Initialize failed!\"");
    return rc;
  }
  adapt_inst_->SetOccThreshold(k_tone_occ_threshold);
  if (const int rc = select_tone_adapt_data()) {
    log_error("decinvoke::adp::select_tone_adapt_data --> \"select_tone_adapt_data failed!\"");
    return rc;
  }
  for (const adapt::adapt_data& r : records_)
    if (const int rc = adapt_inst_->DoAdaptation(r.frames, r.labels)) {
      log_error("decinvoke::adp::final_run --> \"adapt_inst_->DoAdaptation failed\"");
      return rc;
    }
  // The same matrix pointer as in the spectral pass is handed over.
  if (const int rc = adapt_inst_->Get_transform_matrix(&user_matrix_)) {
    log_error("decinvoke::adp::final_run --> \"Get_transform_matrix failed\"");
    return rc;
  }
  return 0;
}

// Runs the adaptation once the item has been recognised. The tree is chosen here rather than in
// first_run because its sentences decide the choice.
int adp::final_run(int) {
  scope s("decinvoke::adp::final_run");
  submod_data* d = data();
  const cfghelper_decinvoke* cfg = d ? d->params : nullptr;
  if (!cfg) return fail();
  select_rec_tree();
  // No tree to read, or a first_run that set no model (the item had no paper to check): nothing
  // is adapted for the item.
  if (!tree_ || !tree_->get_root() || !model_set_ || !adapt_inst_ || !user_matrix_) {
    log_info("decinvoke::adp::final_run nothing to adapt for the item (no recognition tree or no model).");
    return 0;
  }
  const std::string& strategy = cfg->adp_attribute.select_strategy;
  int rc = 0;
  if (strategy == "phone_segment") {
    rc = select_phone_adapt_data();
  } else if (strategy == "sent_segment") {
    rc = select_sent_adapt_data();
  }
  // Too little or unsuitable speech is not an error of the run: it is logged, and the user model
  // is not marked as updated.
  if (rc != 0) {
    log_error("decinvoke::adp::final_run select %s adapt data is failed!", strategy.c_str());
    return 0;
  }
  return spectral_adaptation();
}

// Makes both sub-modules available to the factory by name, so it has to run before they are
// requested there.
void install_adapt_submods() {
  decinvoke_submod_factory::install_maker("adp", pexa::make_named_sub_module<adp>);
  decinvoke_submod_factory::install_maker("tone_evaluate", pexa::make_named_sub_module<tone_evaluate>);
}

}  // namespace decinvoke
