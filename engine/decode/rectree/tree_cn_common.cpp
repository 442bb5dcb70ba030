/*
 * Writes decoded Chinese units back as paper-shaped trees. identify_word pairs speech units into
 * syllables, an alignment sets them against the keys collected from the paper, and write_syllable
 * turns the steps into nodes while a cursor moves through the units, so steps and units must be
 * used up at the same pace. create_rec_paper aligns the whole paper at once and copies its nodes
 * level by level; create_rec_tree aligns sentence by sentence. Both rebuild the shared labels,
 * roles and syllable tables, and need set_context first for the heap, the trees and the amplitude
 * list.
 */
#include "engine/decode/rectree/tree_cn_common.h"

#include <xercesc/dom/DOMElement.hpp>

#include <cctype>
#include <cstring>
#include <deque>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/decode/rectree/node_reads.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/lexical/list_res.h"

namespace decinvoke {
namespace {

using node_reads::read_int;
using node_reads::read_text;

constexpr int k_paper = paper_info_mgr_i::kind_paper;
constexpr int k_pause = paper_info_mgr_i::kind_sil;  // fillers, "sil" and "silv"
constexpr int k_sp = paper_info_mgr_i::kind_sp;
constexpr int k_any = paper_info_mgr_i::kind_node;
constexpr std::int32_t k_out = 0x101, k_ser = 0x001;
constexpr std::size_t k_key_bytes = 32;

int fail() { return scom::ret_code(scom::ec::fail); }

// Declared at the top of a method, it lives until that method returns, by whichever path.
struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

// Attribute writers over one heap.
struct writer {
  // Borrowed. The writers skip a null node, which lets callers pass on the result of create_child
  // without a test of their own.
  heap_mgr* heap;
  void text(DOMElement* n, const char* name, const std::string& v) const {
    if (n) put_heap_string(heap, v.c_str(), n, name, k_out);
  }
  void i32(DOMElement* n, const char* name, std::int32_t v, std::int32_t flags = k_out) const {
    if (n) put_heap_value(heap, name, n, v, flags);
  }
  void u32(DOMElement* n, const char* name, std::uint32_t v, std::int32_t flags = k_out) const {
    if (n) put_heap_value(heap, name, n, v, flags);
  }
  void f32(DOMElement* n, const char* name, float v) const {
    if (n) put_private_value(heap_or_node(heap, n), n, name, v, k_out);
  }
};

// Gives an empty name for a null tree or node and when the read fails; ensure_root then keeps its
// default name.
std::string node_name(paper_info_mgr_i* tree, DOMElement* n) {
  char name[260] = {};
  if (!tree || !n || tree->get_node_name(n, name, sizeof name) != 0) return std::string();
  return name;
}

// The part of a key before its "_" (the toneless pinyin).
std::string pinyin_of(const std::string& key) { return key.substr(0, key.find('_')); }

// "TONE" and the digit.
std::string tone_text(int tone) { return std::string("TONE") + static_cast<char>('0' + (tone >= 0 && tone <= 9 ? tone : 0)); }

// Without the unsigned cast, the high bytes of Chinese text would be negative where char is signed
// and would be trimmed as blanks.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string trimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && is_blank(s[a])) ++a;
  while (b > a && is_blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// The key lookup text of a toneless symbol: letters B-Y lower-cased, at most 31 bytes (a longer
// symbol is cut, with a line).
std::string lookup_key(const std::string& toneless) {
  std::string key = toneless;
  if (key.size() >= k_key_bytes) {
    log_warning("tree_cn_common::identify_word the syllable \"%s\" is longer than %d bytes: cut.", toneless.c_str(),
                static_cast<int>(k_key_bytes - 1));
    key.resize(k_key_bytes - 1);
  }
  for (char& c : key)
    if (c > 'A' && c < 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return key;
}

// strnlen stops at the field's size, so a field filled to its last byte without a terminator is
// read correctly.
std::string bounded(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

// The walk of one writing pass: the unit cursor and the kind of the last pause written.
struct tree_cn_common::run_state {
  paper_info_mgr_i* tree = nullptr;
  // Index in labels_ of the next unit to write. It is carried across words and sentences, so a
  // unit skipped or used twice would shift all syllables after it.
  std::size_t cursor = 0;
  std::string pause_type;
  int pause_kind = k_pause;

  // The type and class a pause unit of that role is written with; a role without one of its own
  // (another non-speech unit, or speech among the trailing units) keeps the last pause's.
  void take(int role) {
    switch (role) {
      case cn_filler:
      case cn_filler_v:
        pause_type = "fil", pause_kind = k_pause;
        break;
      case cn_sil:
        pause_type = "sil", pause_kind = k_pause;
        break;
      case cn_silv:
        pause_type = "silv", pause_kind = k_pause;
        break;
      case cn_sp:
        pause_type = "sp", pause_kind = k_sp;
        break;
      default:
        break;
    }
  }
};

tree_cn_common::tree_cn_common()
    : word_dp_(-1.0f, -1.0f, -1.2f, 0.1f, 0.1f, 0.1f), sent_dp_(-1.0f, -1.0f, -1.2f, 0.1f, 0.1f, 0.1f) {}
tree_cn_common::~tree_cn_common() = default;

int tree_cn_common::set_context(rec_tree_context* context) {
  context_ = context;
  if (!context) return 0;
  eva_data_mgr_i* dm = context->data_mgr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->find_by_path("NODE_WAV_AMPLITUDE", item) : nullptr;
  if (!node) {
    log_error("decinvoke::tree_cn_common::ready-->wav_magnitude_node is NULL!");
    return fail();
  }
  // The list belongs to the item: an item without one leaves none (never the previous item's).
  int32_list* list = nullptr;
  // With a null list, create_rec_paper hands over a count of 0 and no syllable is silenced for
  // being quiet.
  amplitude_ = get_slot_data(dm, node, &list) == 0 ? list : nullptr;
  // The base call comes last, so the serialise flags change only after the amplitude node has been
  // found.
  return tree_base::set_context(context);
}

int tree_cn_common::role_of(const decoded_unit& u) const {
  // The same number can mean different things: 33 is a filler among the built-in codes, but with
  // model form 3 it is an index whose name in the set decides.
  const int code = u.mark[1];
  sres::hmm_res_i* set = context_ ? context_->hmm : nullptr;
  if (set && set->GetModelForm() == 3) {
    // The set's codes are indexes into its own phone table: its name for the code says the role.
    const char* name = set->GetPhoneName(code);
    // A code the set has no name for is treated as speech, and so is a name not listed below.
    if (!name) return cn_speech;
    if (std::strcmp(name, "fil") == 0) return cn_filler;
    if (std::strcmp(name, "filv") == 0 || std::strcmp(name, "filler") == 0) return cn_filler_v;
    if (std::strcmp(name, "sil") == 0) return cn_sil;
    if (std::strcmp(name, "silv") == 0) return cn_silv;
    if (std::strcmp(name, "sp") == 0) return cn_sp;
    return cn_speech;
  }
  switch (code) {
    case cn_filler:
    case cn_filler_v:
    case cn_sil:
    case cn_silv:
    case cn_sp:
    case cn_other:
      // The enum values are the built-in codes themselves, so the code can be returned as the
      // role.
      return code;
    default:
      return cn_speech;
  }
}

void tree_cn_common::prepare_roles(const std::vector<decoded_unit>& units) {
  // A copy, because remove_abnormal_dp later renames units; the caller's vector stays as decoded.
  labels_ = units;
  roles_.assign(labels_.size(), cn_speech);
  for (std::size_t i = 0; i < labels_.size(); ++i) roles_[i] = role_of(labels_[i]);
}

// ---- recognised and expected syllables ------------------------------------------------------

int tree_cn_common::identify_word(const std::vector<decoded_unit>& units) {
  // Runs over the units once and groups them: a pause stands alone, two speech units in a row form
  // a syllable. Syllables go to recognised_ in time order, which is the order the alignment and
  // the cursor rely on.
  recognised_.clear();
  unit_kinds_.clear();
  // Called with labels_ itself and matching roles, nothing is rebuilt. Another vector is copied
  // into labels_ first, since the loop below reads from there.
  if (roles_.size() != units.size() || &units != &labels_) prepare_roles(units);
  int rc = 0;
  // From initial plus final to the toneless symbol of the paper, so that a decoded pair of units
  // can be named the way the paper names it. When two symbols share their phones, emplace keeps
  // the first.
  std::map<std::string, std::string> by_phones;
  paper_info_mgr_i* paper = context_ ? context_->paper : nullptr;
  DOMElement* root = paper ? paper->get_root() : nullptr;
  if (root && pinyin_) {
    for (DOMElement* s = paper->first_at_level(root, "syll", k_paper); s; s = paper->next_of_kind(s, k_paper, nullptr)) {
      std::string symbol = read_text(s, "symbol");
      // Drops the tone digit: "ma1" becomes "ma". The text is tested for emptiness because
      // pop_back on an empty string is undefined.
      if (!symbol.empty()) symbol.pop_back();
      const sres::pinyin_item* item = pinyin_->lookup(lookup_key(symbol).c_str());
      if (!item) {
        log_error("sre::identify_word() can not find pinyin  resource!");
        rc = fail();
        // Ends the collection of symbols, not the method: the units are still grouped below, and
        // the failing code is returned at the end.
        break;
      }
      by_phones.emplace(bounded(item->initial, sizeof item->initial) + bounded(item->final_, sizeof item->final_),
                        symbol);
    }
  }
  for (std::size_t i = 0; i < labels_.size();) {
    const int role = roles_[i];
    if (role == cn_filler || role == cn_filler_v) {
      // The pair holds a kind and the number of units it covers: 1 for a filler, 0 for "sil", 2
      // for "silv", and 3 with two units for a syllable.
      unit_kinds_.emplace_back(1, 1);
      ++i;
      continue;
    }
    if (role == cn_sil) {
      unit_kinds_.emplace_back(0, 1);
      ++i;
      continue;
    }
    if (role == cn_silv) {
      unit_kinds_.emplace_back(2, 1);
      ++i;
      continue;
    }
    if (cn_non_speech(role)) {
      // Short pauses and other non-speech units are written as pauses: never half a syllable.
      ++i;
      continue;
    }
    // A single speech unit at the end cannot make a syllable. It gets no entry here and is left to
    // write_trailing.
    if (i + 1 >= labels_.size()) break;
    const decoded_unit& a = labels_[i];
    const decoded_unit& b = labels_[i + 1];
    std::string key;
    if (const auto* word = a.find_item("word")) {
      const auto it = by_phones.find(std::string(a.label) + b.label);
      // Builds the same shape as collect_expected: symbol "ma" and number 3 give "ma_3", so equal
      // keys mean the same place in the paper. Phones the paper does not have give "_3".
      key = (it != by_phones.end() ? it->second : std::string()) + "_" + std::to_string(word->v[1]);
    } else if (pinyin_) {
      char buffer[k_key_bytes] = {};
      if (pinyin_->GetSzkeyfromSmYm(a.label, b.label, buffer) == 0) key = bounded(buffer, sizeof buffer);
    }
    // Pushed even when the key is empty. Later code counts two units for each recognised syllable,
    // and a dropped entry would put the steps out of line with the units. The score is the mean of
    // both units: 0.5 and 0.75 give 0.625.
    recognised_.push_back({key, 2, (b.gwpp + a.gwpp) * 0.5f});
    unit_kinds_.emplace_back(3, 2);
    i += 2;
  }
  return rc;
}

void tree_cn_common::collect_expected() {
  paper_syllables_.clear();
  sentence_syllables_.clear();
  expected_keys_.clear();
  paper_info_mgr_i* paper = context_ ? context_->paper : nullptr;
  DOMElement* root = paper ? paper->get_root() : nullptr;
  if (!root) return;
  for (DOMElement* s = paper->first_at_level(root, "syll", k_paper); s; s = paper->next_of_kind(s, k_paper, nullptr)) {
    cn_syllable_info info;
    std::string symbol = read_text(s, "symbol");
    info.content = read_text(s, "content");
    info.sent_index = read_int(s, "sent_index");
    info.word_index = read_int(s, "word_index");
    info.word_content = read_text(s, "word_content");
    info.word_symbol = read_text(s, "word_symbol");
    info.tone = read_text(s, "tone");
    info.last_syllable = read_int(s, "is_last_syllable") != 0;
    info.sent_content = read_text(s, "sent_content");
    if (!symbol.empty()) symbol.pop_back();
    // The running number keeps repeated syllables apart: "ma1" as first and as third syllable
    // gives "ma_0" and "ma_2". pinyin_of cuts the number off again.
    const std::string key = symbol + "_" + std::to_string(expected_keys_.size());
    expected_keys_.push_back(key);
    sentence_syllables_[info.sent_index].push_back(key);
    paper_syllables_.emplace(key, std::move(info));
  }
}

int tree_cn_common::do_all_word_dp() {
  scope s("tree_cn_common::do_all_word_dp");
  collect_expected();
  dp::align_input in;
  // The paper is the first sequence and the recognition the second. A delete step is thus an
  // expected syllable without units, and an insert step a recognised one without a place in the
  // paper.
  in.first = expected_keys_;
  for (const cn_rec_syllable& r : recognised_) {
    in.second.push_back(r.key);
    in.weights.push_back(r.score);
  }
  in.mode = 1;
  return word_dp_.align(in) == 0 ? 0 : -1;
}

int tree_cn_common::process_dp(int first, const std::vector<std::string>& expected,
                               const std::vector<std::string>& recognised, int last) {
  scope s("tree_cn_common::process_dp");
  // Cleared so that a failed alignment does not leave the steps of the previous sentence behind.
  sent_dp_.entries.clear();
  word_dp_.position_gain = 0.0f;
  dp::align_input in;
  in.first = expected;
  in.second = recognised;
  // first and last are inclusive indexes into recognised_: 3 and 5 give three weights, one for
  // each key in recognised. An index outside the list weighs 0.
  for (int i = first; i <= last; ++i)
    in.weights.push_back(i >= 0 && static_cast<std::size_t>(i) < recognised_.size() ? recognised_[static_cast<std::size_t>(i)].score
                                                                                    : 0.0f);
  in.mode = 1;
  return sent_dp_.align(in) == 0 ? 0 : -1;
}

bool tree_cn_common::pinyin_phones(const std::string& symbol, std::string* initial, std::string* final_) const {
  // Emptied before anything can fail, so a caller that ignores the result, as the missing-syllable
  // branch does, writes empty phone names.
  initial->clear();
  final_->clear();
  std::string key = symbol.substr(0, 47);
  // "ma1" is looked up as "ma"; a key of one character is left whole.
  if (key.size() > 1 && std::isdigit(static_cast<unsigned char>(key.back()))) key.pop_back();
  if (!pinyin_) {
    log_error("cannot parse pinyin item->[%s]", key.c_str());
    return false;
  }
  const sres::pinyin_item* item = pinyin_->lookup(key.c_str());
  if (!item) return false;
  *initial = bounded(item->initial, sizeof item->initial);
  *final_ = bounded(item->final_, sizeof item->final_);
  return true;
}

// ---- writing --------------------------------------------------------------------------------

DOMElement* tree_cn_common::ensure_root(paper_info_mgr_i* tree, int* rc) {
  *rc = 0;
  // An existing root is reused, so a second pass over the same tree adds below it.
  if (DOMElement* r = tree->get_root()) return r;
  std::string name = "rec_paper";
  paper_info_mgr_i* paper = context_->paper;
  if (DOMElement* proot = paper ? paper->get_root() : nullptr) {
    const std::string n = node_name(paper, proot);
    if (!n.empty()) name = n;
  }
  DOMElement* root = nullptr;
  const int code = tree->create_root(name.c_str(), &root, context_->heap);
  // A root that already exists is no failure, as get_root fetches it below.
  if (code != 0 && code != scom::ec::already_exists.code) {
    *rc = code;
    return nullptr;
  }
  return tree->get_root();
}

void tree_cn_common::write_pauses(run_state* run, DOMElement* word) {
  const writer put{context_->heap};
  // Uses up the pauses in front of the next speech unit. Afterwards the cursor stands on speech or
  // past the end, which write_syllable needs before it takes its two units.
  while (run->cursor < labels_.size() && cn_non_speech(roles_[run->cursor])) {
    const decoded_unit& u = labels_[run->cursor];
    run->take(roles_[run->cursor]);
    // Fillers are marked 32 and other pauses 0. Neither is the 16 of a missing syllable, so the
    // filler analysis does not skip them as unread.
    const std::int32_t dp = run->pause_type == "fil" ? 32 : 0;
    DOMElement* syll = word ? run->tree->create_child(word, -1, "syll", run->pause_kind, serialize_flag(2), 1) : nullptr;
    DOMElement* phone = syll ? run->tree->create_child(syll, -1, "phone", run->pause_kind, serialize_flag(3), 1) : nullptr;
    for (DOMElement* n : {syll, phone}) {
      put.text(n, "content", u.label);
      put.u32(n, "beg_pos", static_cast<std::uint32_t>(u.start));
      put.u32(n, "end_pos", static_cast<std::uint32_t>(u.end));
      put.u32(n, "time_len", static_cast<std::uint32_t>(u.end - u.start), k_ser);
      put.i32(n, "dp_message", dp);
      put.text(n, "rec_node_type", run->pause_type);
      // The unit's score too: the filler analysis sums it when it merges fillers.
      put.f32(n, "likelihood", u.total_likelihood);
    }
    // Moves on even if no node could be made, so the following syllables still get their own
    // units.
    ++run->cursor;
  }
}

void tree_cn_common::write_trailing(run_state* run, DOMElement* word) {
  const writer put{context_->heap};
  bool wrote = false;
  std::int32_t end = 0;
  // Takes all remaining units whatever their role, one syllable with one phone for each. Speech
  // left over here has no type of its own and is written like the last pause.
  while (run->cursor < labels_.size()) {
    const decoded_unit& u = labels_[run->cursor];
    run->take(roles_[run->cursor]);
    DOMElement* syll = word ? run->tree->create_child(word, -1, "syll", run->pause_kind, serialize_flag(2), 1) : nullptr;
    put.text(syll, "content", u.label);
    put.u32(syll, "beg_pos", static_cast<std::uint32_t>(u.start));
    put.u32(syll, "end_pos", static_cast<std::uint32_t>(u.end));
    put.u32(syll, "time_len", static_cast<std::uint32_t>(u.end - u.start), k_ser);
    put.i32(syll, "dp_message", run->pause_type == "fil" ? 32 : 0);
    put.text(syll, "rec_node_type", run->pause_type);
    put.f32(syll, "likelihood", u.total_likelihood);
    if (DOMElement* phone = syll ? run->tree->create_child(syll, -1, "phone", run->pause_kind, serialize_flag(3), 1) : nullptr) {
      put.text(phone, "content", u.label);
      put.u32(phone, "beg_pos", static_cast<std::uint32_t>(u.start));
      put.u32(phone, "end_pos", static_cast<std::uint32_t>(u.end));
      put.u32(phone, "time_len", static_cast<std::uint32_t>(u.end - u.start), k_ser);
    }
    wrote = true;
    end = u.end;
    ++run->cursor;
  }
  // The units just written lie behind the word's former end, so the end moves: with a begin of 100
  // and a last unit ending at 180, time_len becomes 80.
  if (wrote && word) {
    put.u32(word, "end_pos", static_cast<std::uint32_t>(end));
    put.u32(word, "time_len", static_cast<std::uint32_t>(end - read_int(word, "beg_pos")), k_ser);
  }
}

void tree_cn_common::write_phone(run_state* run, DOMElement* syll, const decoded_unit& u, int kind, std::int32_t dp,
                                 std::int32_t single, bool initial, int tone, bool full) {
  const writer put{context_->heap};
  DOMElement* p = run->tree->create_child(syll, -1, "phone", kind, serialize_flag(3), 1);
  if (!p) return;
  // full is false for an inserted syllable. It has no place in a paper word, so the attributes
  // that describe such a place are left out.
  if (full) put.i32(p, "is_single_syll_word", single);
  put.text(p, "content", u.label);
  put.u32(p, "beg_pos", static_cast<std::uint32_t>(u.start));
  put.u32(p, "end_pos", static_cast<std::uint32_t>(u.end));
  put.f32(p, "gwpp", u.gwpp);
  put.u32(p, "time_len", static_cast<std::uint32_t>(u.end - u.start), k_ser);
  put.f32(p, "likelihood", u.total_likelihood);
  put.i32(p, "dp_message", dp);
  put.text(p, "rec_node_type", "paper");
  put.i32(p, "is_yun", initial ? 0 : 1);
  if (!initial && full) {
    put.text(p, "tone", tone_text(tone));
    put.i32(p, "is_first_syll", first_syllable_ ? 1 : 0);
  }
}

void tree_cn_common::write_syllable(run_state* run, DOMElement* word, const dp::align_entry& step,
                                    const std::string& character, int tone, bool paper_mode, std::int32_t single) {
  const writer put{context_->heap};
  // Pauses go in first because they precede the syllable in time. This also happens before the
  // null test, so the cursor moves on without a word node.
  write_pauses(run, word);
  if (!word) return;
  const int code = step.kind;
  if (code == dp::op_delete) {
    // The sentence-by-sentence tree shows what was heard, so a missing syllable gets no node
    // there. The paper mode keeps one to hold its place.
    if (!paper_mode) return;
    DOMElement* syll = run->tree->create_child(word, -1, "syll", k_paper, serialize_flag(2), 1);
    if (!syll) return;
    const std::string pinyin = pinyin_of(step.word);
    // The syllable before it in the tree (any kind) gives the place.
    DOMElement* before = run->tree->prev_of_kind(syll, k_any, nullptr);
    const std::uint32_t at = static_cast<std::uint32_t>(read_int(before, "end_pos"));
    put.text(syll, "rec_node_type", "paper");
    put.text(syll, "content", character);
    put.text(syll, "symbol", pinyin);
    put.i32(syll, "dp_message", dp::op_delete);
    put.i32(syll, "is_first_syll", first_syllable_ ? 1 : 0);
    put.i32(syll, "is_single_syll_word", single);
    put.u32(syll, "beg_pos", at);
    put.u32(syll, "end_pos", at);
    put.i32(syll, "time_len", 0, k_ser);
    std::string initial, final_;
    // No decoded units exist for this syllable, so its phone names come from the pinyin table.
    // Both phones are created even when the table has no entry. The cursor is not touched.
    pinyin_phones(pinyin, &initial, &final_);
    for (int k = 0; k < 2; ++k) {
      DOMElement* p = run->tree->create_child(syll, -1, "phone", k_paper, serialize_flag(3), 1);
      put.text(p, "content", k == 0 ? initial : final_);
      put.i32(p, "is_yun", k);
      put.i32(p, "dp_message", dp::op_delete);
      put.text(p, "rec_node_type", "paper");
      put.i32(p, "is_single_syll_word", single);
      if (k == 1) {
        put.text(p, "tone", tone_text(tone));
        put.i32(p, "is_first_syll", first_syllable_ ? 1 : 0);
      }
    }
    // A missing syllable still counts as the first of its word, so the one after it is not marked
    // first.
    first_syllable_ = false;
    return;
  }
  const bool inserted = code == dp::op_insert || code == dp::op_insert_weak;
  const bool full = !inserted;
  DOMElement* syll = run->tree->create_child(word, -1, "syll", k_paper, serialize_flag(2), 1);
  if (!syll) return;
  const std::string pinyin = pinyin_of(step.word);
  put.text(syll, "rec_node_type", "paper");
  put.text(syll, "content", inserted && character.empty() ? pinyin : character);
  put.text(syll, "symbol", pinyin);
  put.i32(syll, "dp_message", code);
  if (full) {
    put.i32(syll, "is_first_syll", first_syllable_ ? 1 : 0);
    put.i32(syll, "is_single_syll_word", single);
  }
  std::string names[2];
  // For a substitution the phones are named after the recognised pinyin in step.word; if the table
  // lacks it, they are written with empty names.
  const bool renamed = code == dp::op_substitute && pinyin_phones(pinyin, &names[0], &names[1]);
  std::int32_t beg = 0, end = 0;
  for (int k = 0; k < 2 && run->cursor < labels_.size(); ++k) {
    // A copy, so the new label reaches the node but not labels_.
    decoded_unit u = labels_[run->cursor];
    if (code == dp::op_substitute) u.set_label(renamed ? names[k].c_str() : "");
    write_phone(run, syll, u, k_paper, code, single, k == 0, tone, full);
    if (k == 0) beg = u.start;
    end = u.end;
    ++run->cursor;
  }
  put.u32(syll, "beg_pos", static_cast<std::uint32_t>(beg));
  put.u32(syll, "end_pos", static_cast<std::uint32_t>(end));
  put.u32(syll, "time_len", static_cast<std::uint32_t>(end - beg), k_ser);
  // An inserted syllable leaves the flag as it is: when one stands before the word's first real
  // syllable, that syllable is still marked first.
  if (full) first_syllable_ = false;
}

void tree_cn_common::set_span(paper_info_mgr_i* tree, DOMElement* node, const char* level) {
  const writer put{context_->heap};
  // Begin comes from the first node of the level and end from the last, of any kind, so pauses at
  // the edges count. The children must have their positions by now; without such children the node
  // is left unchanged.
  DOMElement* first = tree->first_at_level(node, level, k_any);
  DOMElement* last = tree->last_at_level(node, level, k_any);
  if (!first || !last) return;
  const std::int32_t beg = read_int(first, "beg_pos"), end = read_int(last, "end_pos");
  put.u32(node, "beg_pos", static_cast<std::uint32_t>(beg));
  put.u32(node, "end_pos", static_cast<std::uint32_t>(end));
  put.u32(node, "time_len", static_cast<std::uint32_t>(end - beg), k_ser);
}

// ---- the recognition tree -----------------------------------------------------------------------

void tree_cn_common::write_sentence(paper_info_mgr_i* tree, DOMElement* sentence,
                                    const std::vector<cn_syllable_info*>& records, run_state* run) {
  const writer put{context_->heap};
  const std::vector<dp::align_entry>& steps = sent_dp_.entries;
  if (steps.empty() || records.empty()) return;
  const auto begin_at = [&](std::size_t i) { return i < labels_.size() ? labels_[i].start : 0; };
  const auto end_at = [&](std::size_t i) { return i < labels_.size() ? labels_[i].end : 0; };
  put.text(sentence, "content", records.front()->sent_content);
  put.u32(sentence, "beg_pos", static_cast<std::uint32_t>(begin_at(run->cursor)));
  put.i32(sentence, "sent_index", records.front()->sent_index);
  DOMElement* word = nullptr;
  int word_index = -1;
  const auto close_word = [&]() {
    // The unit before the cursor is the last one written, so its end closes the word. With the
    // cursor at 0 nothing has been written yet.
    if (!word || run->cursor == 0) return;
    const std::int32_t end = end_at(run->cursor - 1);
    put.u32(word, "end_pos", static_cast<std::uint32_t>(end));
    put.u32(word, "time_len", static_cast<std::uint32_t>(end - read_int(word, "beg_pos")), k_ser);
  };
  // Counts the records used by steps with a recognised syllable. A delete step takes none and
  // finds its record by its own key, so the two sources do not get out of line.
  std::size_t u = 0;
  for (const dp::align_entry& step : steps) {
    cn_syllable_info* record = nullptr;
    if (step.kind == dp::op_delete) {
      record = &paper_syllables_[step.word];
    } else {
      if (u >= records.size()) break;
      record = records[u++];
    }
    // A change of word index starts a new word: indexes 0, 0, 1 give two words, the first with two
    // syllables.
    if (word && record->word_index == word_index) {
      first_syllable_ = false;
    } else {
      close_word();
      word = tree->create_child(sentence, -1, "word", k_paper, 1, 1);
      word_index = record->word_index;
      first_syllable_ = true;
      put.text(word, "content", record->word_content);
      put.text(word, "symbol", record->word_symbol);
      // The begin is that of the next unit. With fewer than two units left no further syllable can
      // follow, and the end of the unit written last is used.
      put.u32(word, "beg_pos",
              static_cast<std::uint32_t>(run->cursor + 1 < labels_.size() ? begin_at(run->cursor)
                                                                          : (run->cursor ? end_at(run->cursor - 1) : 0)));
    }
    // Takes the digit at the end: "TONE3" gives 3, and an empty text gives 0.
    const int tone = record->tone.empty() ? 0 : record->tone.back() - '0';
    write_syllable(run, word, step, record->content, tone, false, 0);
  }
  // Pauses after the last syllable belong to the last word, so they are written before close_word
  // reads the cursor.
  write_pauses(run, word);
  close_word();
  if (run->cursor > 0) {
    const std::int32_t end = end_at(run->cursor - 1);
    put.u32(sentence, "end_pos", static_cast<std::uint32_t>(end));
    put.u32(sentence, "time_len", static_cast<std::uint32_t>(end - read_int(sentence, "beg_pos")), k_ser);
  }
}

int tree_cn_common::create_rec_tree() {
  scope s("tree_cn_common::create_rec_tree");
  paper_info_mgr_i* tree = context_ ? context_->rec_tree : nullptr;
  if (!units_ || units_->empty() || !tree) return 0;
  prepare_roles(*units_);
  // Passing labels_ itself keeps the roles prepared one line above.
  if (const int rc = identify_word(labels_)) {
    log_error("tree_cn_common::create_rec_tree::identify_word failed!");
    return rc;
  }
  collect_expected();
  int rc = 0;
  DOMElement* root = ensure_root(tree, &rc);
  if (!root) return rc;
  run_state run;
  run.tree = tree;
  const std::size_t n = recognised_.size();
  for (std::size_t i = 0; i < n;) {
    std::vector<cn_syllable_info*> records;
    records.push_back(&paper_syllables_[recognised_[i].key]);
    const int sentence = records.front()->sent_index;
    std::size_t last = i;
    // A sentence ends at its last syllable, at a change of sentence index or at the end of the
    // list. Indexes 0, 0, 1 without a last-syllable mark give the groups 0-1 and 2. Each group
    // holds at least one syllable, so the outer loop moves forward.
    while (!records.back()->last_syllable && last + 1 < n) {
      cn_syllable_info* next = &paper_syllables_[recognised_[last + 1].key];
      if (next->sent_index != sentence) break;
      records.push_back(next);
      ++last;
    }
    std::vector<std::string> keys;
    for (std::size_t k = i; k <= last; ++k) keys.push_back(recognised_[k].key);
    const int dp_rc = process_dp(static_cast<int>(i), sentence_syllables_[sentence], keys, static_cast<int>(last));
    DOMElement* node = tree->create_child(root, -1, "sentence", k_paper, 1, 1);
    if (node) {
      writer{context_->heap}.text(node, "content", records.front()->sent_content);
      if (dp_rc == 0) write_sentence(tree, node, records, &run);
    }
    i = last + 1;
  }
  // Comes last because the root's span is read from the finished sentences.
  set_span(tree, root, "sentence");
  return 0;
}

// ---- the recognition paper ------------------------------------------------------------------------

int tree_cn_common::copy_node(DOMElement* node, std::size_t* step_counter, run_state* pass) {
  paper_info_mgr_i* paper = context_->paper;
  paper_info_mgr_i* rec = context_->rec_paper;
  const writer put{context_->heap};
  auto* parent = static_cast<DOMElement*>(paper->parent_of(node));
  const auto image_of = node_map_.find(parent);
  // Parents must be copied before their children. Words are not entered in the map, so the paper's
  // syllables below them end here; those nodes come from the alignment steps instead.
  if (!parent || image_of == node_map_.end()) return scom::ret_code(scom::ec::data_not_found);
  DOMElement* image = image_of->second;
  const std::string name = node_name(paper, node);
  // Nodes above the word level are copied as empty shells and entered in the map. Their positions
  // follow when their first and last words are written.
  if (name != "word") {
    DOMElement* made = rec->create_child(image, -1, name.c_str(), k_paper, name == "sentence" ? serialize_flag(0) : 1, 1);
    if (made) node_map_[node] = made;
    return 0;
  }
  DOMElement* word = rec->create_child(image, -1, "word", k_paper, serialize_flag(1), 1);
  first_syllable_ = true;
  const std::string content = read_text(node, "content");
  const std::string symbol = read_text(node, "symbol");
  put.text(word, "content", content);
  put.text(word, "symbol", symbol);
  const std::int32_t single = read_int(node, "is_single_syll_word");
  std::vector<int> tones;
  // One tone for each digit in the symbol: "ni3hao3" gives 3 and 3. Digits from 5 to 9 are stored
  // as 0 so that the list keeps one entry for each syllable.
  for (char c : symbol) {
    if (c >= '0' && c <= '4') tones.push_back(c - '0');
    else if (c >= '5' && c <= '9') tones.push_back(0);
  }
  std::string toneless;
  for (char c : trimmed(symbol))
    if (!std::isdigit(static_cast<unsigned char>(c))) toneless += c;

  const std::vector<dp::align_entry>& steps = word_dp_.entries;
  const std::size_t from = *step_counter;
  std::size_t to = from;
  DOMElement* proot = paper->get_root();
  // The paper's last word takes all steps that are left, so none remain unwritten even if the
  // pinyin does not add up.
  if (paper->last_at_level(proot, "word", k_any) == node) {
    to = steps.size();
  } else {
    // Finds where the word's steps end by joining the expected pinyin until it equals the word's:
    // for "nihao", "ni_0" gives "ni" and "hao_1" completes it. Inserted steps add nothing. If the
    // texts do not meet, the word gets no steps and the counter stays.
    std::string accumulated;
    for (std::size_t k = from; k < steps.size(); ++k) {
      const dp::align_entry& e = steps[k];
      if (e.kind == dp::op_match || e.kind == dp::op_delete) accumulated += pinyin_of(e.word);
      else if (e.kind == dp::op_substitute) accumulated += pinyin_of(e.other_word);
      if (accumulated == toneless) {
        // Insertions right after the word are counted to it, so the next word begins with an
        // expected syllable.
        to = k + 1;
        while (to < steps.size() && (steps[to].kind == dp::op_insert || steps[to].kind == dp::op_insert_weak)) ++to;
        break;
      }
    }
  }
  *step_counter = to;

  run_state& run = *pass;
  std::size_t offset = 0, tone_at = 0;
  for (std::size_t k = from; k < to; ++k) {
    const dp::align_entry& e = steps[k];
    std::string character;
    int tone = 0;
    if (e.kind == dp::op_match || e.kind == dp::op_delete || e.kind == dp::op_substitute) {
      // A character takes two bytes: the second syllable of a 4-byte content reads bytes 2 and 3.
      // Inserted syllables have no character, so neither offset nor tone index moves for them.
      if (offset + 2 <= content.size()) character = content.substr(offset, 2);
      offset += 2;
      if (tone_at < tones.size()) tone = tones[tone_at];
      ++tone_at;
    }
    write_syllable(&run, word, e, character, tone, true, single);
  }
  if (word) {
    // Any kind of child counts, so pauses written before a syllable are inside the word's span.
    DOMElement* first = rec->first_at_depth(word, 1, k_any);
    DOMElement* last = rec->last_at_depth(word, 1, k_any);
    if (first && last) {
      const std::int32_t beg = read_int(first, "beg_pos"), end = read_int(last, "end_pos");
      put.u32(word, "beg_pos", static_cast<std::uint32_t>(beg));
      put.u32(word, "end_pos", static_cast<std::uint32_t>(end));
      put.u32(word, "time_len", static_cast<std::uint32_t>(end - beg), k_ser);
    }
    // Has to follow the span above: write_trailing reads the word's begin to work out the new
    // length.
    if (to == steps.size() && paper->last_at_level(proot, "word", k_any) == node) write_trailing(&run, word);
  }
  // The parent takes its begin from its first word and its end from its last. The length reads the
  // begin back, which works because words are copied from left to right.
  if (paper->first_child(parent) == node) put.u32(image, "beg_pos", static_cast<std::uint32_t>(read_int(word, "beg_pos")));
  if (paper->last_child(parent) == node) {
    const std::int32_t end = read_int(word, "end_pos");
    put.u32(image, "end_pos", static_cast<std::uint32_t>(end));
    put.u32(image, "time_len", static_cast<std::uint32_t>(end - read_int(image, "beg_pos")), k_ser);
  }
  return 0;
}

int tree_cn_common::create_rec_paper() {
  scope s("tree_cn_common::create_rec_paper");
  if (!units_ || !context_ || !context_->rec_paper) return 0;
  // Set before remove_abnormal_dp, which does nothing while the count is 0.
  filler_obj_.set_amplitude(amplitude_ ? amplitude_->data() : nullptr, amplitude_ ? amplitude_->size() : 0);
  prepare_roles(*units_);
  if (const int rc = identify_word(labels_)) {
    log_error("tree_cn_common::create_rec_paper::identify_word failed!");
    return rc;
  }
  if (const int rc = do_all_word_dp()) {
    log_error("tree_cn_common::create_rec_paper::do_all_word_dp failed!");
    return rc;
  }
  // Must stand between alignment and writing: it changes units, roles and steps together, and the
  // writer then meets silenced units as pauses and their steps as missing syllables.
  if (const int rc = filler_obj_.remove_abnormal_dp(&labels_, &roles_, &word_dp_.entries)) {
    log_error("tree_cn_common::create_rec_paper::remove_abnormal_dp failed!");
    return rc;
  }
  paper_info_mgr_i* paper = context_->paper;
  paper_info_mgr_i* rec = context_->rec_paper;
  // The keys are nodes of the paper copied last time and must not be matched against the current
  // one.
  node_map_.clear();
  int rc = 0;
  DOMElement* root = ensure_root(rec, &rc);
  DOMElement* proot = paper ? paper->get_root() : nullptr;
  if (!root || !proot) return rc ? rc : fail();
  node_map_[proot] = root;

  run_state run;
  run.tree = rec;
  std::size_t counter = 0;
  // Taken after remove_abnormal_dp, which may have erased steps.
  const std::size_t total = word_dp_.entries.size();
  // First in, first out: a level is finished before the next one starts, so a parent's image
  // exists when its children come up, and words draw their steps in paper order.
  std::deque<DOMElement*> queue;
  const auto queue_children = [&](DOMElement* n) {
    for (DOMElement* c = paper->first_at_depth(n, 1, k_paper); c; c = paper->next_sibling(c)) queue.push_back(c);
  };
  queue_children(proot);
  while (!queue.empty()) {
    DOMElement* n = queue.front();
    queue.pop_front();
    copy_node(n, &counter, &run);
    // All steps have been handed out, so nodes still in the queue are not visited.
    if (counter == total) break;
    queue_children(n);
  }
  set_span(rec, root, "sentence");

  // Runs on the finished tree, since it moves edges and removes fillers that the span calculations
  // above still read.
  const int filler = filler_obj_.filler_process(rec, context_->heap);
  if (filler != 0) log_error("tree_cn_common::create_rec_paper::filler_obj_.filler_process failed!");
  return filler;
}

}  // namespace decinvoke
