/*
 * Builds phone networks in which an expected phone stands in parallel with the errors listed for
 * it. ParseRegion turns a range of the paper into one long pronunciation plus a frame span per
 * phone, the counting methods size the node array, and ExpandPron fills it while passing a
 * frontier from phone to phone. The later builders add to this through virtual hooks: one makes
 * optional phones skippable and allows insertions, the other puts insertion loops between phones
 * and adds variants with one consonant left out. Counting and building take the same decisions
 * separately, so a change to one needs the matching change in the other.
 */
#include "engine/decode/search/build_error_list_net.h"

#include <algorithm>
#include <cstring>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/lexical/list_res.h"

namespace {

// Alternatives of this kind are scored by ExpandPron with the miss penalty and get no context in
// their names; other alternatives count as a wrong phone.
bool is_non_speech(const std::string& a) {
  return a == "sil" || a == "sp" || a == "fil" || a == "chfiller" || a == "null";
}
bool is_context_free(const std::string& p) { return p == "sil" || p == "sp" || p == "fil" || p == "null"; }

// A stored number of a paper node as a 32-bit integer (0 when absent).
std::int32_t stored_int(DOMElement* node, const char* name) {
  const data_mgr_impl::private_attr* rec = node ? find_private_attr(name, node) : nullptr;
  // An absent, empty or too short record reads as 0, which callers cannot tell from a stored 0.
  if (!rec || !rec->data || rec->size < 4) return 0;
  // Type 3 is read as floating point, as a double or a float depending on the size, and loses its
  // fraction: 12.9 becomes 12.
  if (rec->type == 3 && rec->size == static_cast<std::int32_t>(sizeof(double)))
    return static_cast<std::int32_t>(*static_cast<const double*>(rec->data));
  if (rec->type == 3) return static_cast<std::int32_t>(*static_cast<const float*>(rec->data));
  return *static_cast<const std::int32_t*>(rec->data);
}

// Cuts at each '-' and '+': "a-b+c" gives three parts, "sil" one. ExpandPron takes contexts from
// the name only when there are exactly three.
std::vector<std::string> three_parts(const std::string& name) {
  std::vector<std::string> out(1);
  for (char c : name) {
    if (c == '-' || c == '+')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// The context in the language of alternative a: "%sen", "%scn" or "%sna".
std::string tagged(const std::string& context, const std::string& a) {
  // An alternative of two characters or fewer is taken as a phone without a tag. With a longer one
  // ending in "en", the context "t" becomes "ten".
  if (context == "sil" || context == "fil" || a.size() <= 2) return context;
  const std::string tag = a.substr(a.size() - 2);
  if (tag == "en" || tag == "cn" || tag == "na") return context + tag;
  return context;
}

std::string entry_text(const sres::err_list_item* e, int i) {
  // strnlen stops at the end of the field, so an entry that fills it without a terminating zero is
  // still read correctly.
  return std::string(e->entries[i], strnlen(e->entries[i], sizeof e->entries[i]));
}

// The stored count is held to the size of the array, and a null item counts as 0, so callers can
// loop without further tests.
int entry_count(const sres::err_list_item* e) {
  return e ? std::clamp(e->count, 0, sres::k_err_entries) : 0;
}

}  // namespace

// ---- error list -----------------------------------------------------------------------------------

const CBuildErrorListNet::TErrorParam* CBuildErrorListNet::ErrorParam() {
  static const TErrorParam defaults;
  const auto* p = dynamic_cast<const TErrorParam*>(param_);
  return p ? p : &defaults;
}

std::string CBuildErrorListNet::ContextName(const std::string& phone) {
  // These have no sound of their own to lend to a neighbour, so neighbours are named as if silence
  // stood there.
  if (phone == "sp" || phone == "fil" || phone == "word_filler") return "sil";
  return phone;
}

// The same lookup serves counting and building, and both must pass the same span. ParseRegion
// widens short spans where the range has room, so a "fil" under 3 frames, which gets no
// alternatives, remains only when the whole range is that short.
const sres::err_list_item* CBuildErrorListNet::EntryOf(const std::string& phone, const phone_span* span) {
  sres::err_list_res_i* list = ErrorParam()->err_list;
  if (!list) return nullptr;
  if (phone == "fil" && span && span->end - span->begin < 3) return nullptr;
  return static_cast<const sres::err_list_item*>(list->item_by_key(phone.c_str()));
}

const sres::err_list_item* CBuildErrorListNet::NullEntry() {
  sres::err_list_res_i* list = ErrorParam()->err_list;
  return list ? static_cast<const sres::err_list_item*>(list->item_by_key("null")) : nullptr;
}

const phone_span* CBuildErrorListNet::SpanOf(int i) {
  return i >= 0 && i < static_cast<int>(spans_.size()) ? &spans_[i] : nullptr;
}

void CBuildErrorListNet::ReleaseGraph() {
  spans_.clear();
  CBuildTriphoneNet::ReleaseGraph();
}

// Accepts phone nodes or larger units, which are narrowed to their first and last phone. The whole
// range becomes one sentence with one word and one pronunciation, in which phone i belongs to
// spans_[i]; SpanOf depends on that match.
int CBuildErrorListNet::ParseRegion(DOMElement* start, DOMElement* end) {
  if (!paper_ || !start || !end) return scom::ret_code(scom::ec::fail);
  if (paper_->has_children(start)) {
    start = paper_->first_at_level(start, "phone", 0);
    end = paper_->last_at_level(end, "phone", 0);
    if (!start || !end) {
      log_error("CBuildErrorListNet::ReadPaperRange no phone in the range.");
      return scom::ret_code(scom::ec::fail);
    }
  }
  std::vector<DOMElement*> phones;
  // The end node is included; if it is not met, the walk stops when no further node is found.
  for (DOMElement* n = start; n; n = n == end ? nullptr : paper_->next_of_kind(n, 0, nullptr)) phones.push_back(n);
  const std::int32_t range_begin = stored_int(start, "beg_pos"), range_end = stored_int(end, "end_pos");
  spans_.clear();
  try {
    spans_.resize(phones.size());
  } catch (const std::bad_alloc&) {
    log_error("::malloc_data malloc failed.");
    return scom::ret_code(scom::ec::out_of_memory);
  }
  pron list;
  for (std::size_t i = 0; i < phones.size(); ++i) {
    std::string content;
    get_private_attr_text("content", phones[i], &content);
    list.push_back(content);
    phone_span& s = spans_[i];
    s.begin = stored_int(phones[i], "beg_pos");
    s.end = stored_int(phones[i], "end_pos");
    // Grows a span to at least 3 frames, one step on each side per round, without leaving the
    // range. 10 to 11 becomes 9 to 12; at the start of a range 0 to 1 can grow only to the right
    // and becomes 0 to 3. The break ends the loop when neither side can move.
    while (s.end - s.begin < 3) {
      bool moved = false;
      if (s.begin > range_begin) {
        --s.begin;
        moved = true;
      }
      if (s.end < range_end) {
        ++s.end;
        moved = true;
      }
      if (!moved) break;
    }
    copy_field(s.name, content.c_str());
    s.kind = 1;
  }
  TWordEntry word;
  word.prons.push_back(std::move(list));
  TSentenceEntry sentence;
  sentence.words.push_back(std::move(word));
  CollectEdgePhones(&sentence);
  sentence.last_word = 0;
  alternatives_.push_back(TAlternative{std::move(sentence)});
  return 0;
}

// Adds up the nodes that ExpandPron will need. The context counts multiply only the first and last
// phone, and 0 counts as 1.
int CBuildErrorListNet::CalcPronNodeCnt(int left, int right, const pron& phones) {
  const int n = static_cast<int>(phones.size());
  for (int i = 0; i < n; ++i) {
    const int l = (i == 0 && left != 0) ? left : 1;
    const int r = (i == n - 1 && right != 0) ? right : 1;
    const std::string& phone = phones[i];
    int v = 1;
    if (const sres::err_list_item* e = EntryOf(phone, SpanOf(i))) {
      const int count = entry_count(e);
      bool self = false;
      for (int k = 0; k < count; ++k) self |= entry_text(e, k) == phone;
      // The expected phone has a node even if the list leaves it out. For "t", the entries {d, k}
      // need 3 nodes and {t, d} need 2, because ExpandPron passes over the entry equal to the
      // phone.
      v = self ? count : count + 1;
    } else if (phone == "word_filler" || phone == "sil" || phone == "sp") {
      if (int rc = CalcExtendCnt(phone == "word_filler")) return rc;
    }
    node_count_ += l * r * v;
  }
  // One block for each gap between phones; max keeps an empty pronunciation from giving a negative
  // number.
  node_count_ += std::max(n - 1, 0) * phone_extra_nodes_;
  return 0;
}

int CBuildErrorListNet::CalcExtendCnt(bool) { return 0; }

// Fills slot k with its label info and, if details were allocated, its detail. The frames come
// from begin_frame_ and end_frame_, which callers must set beforehand. Returns null when SetNode
// fails, and the caller then stops without moving its counter.
build_node* CBuildErrorListNet::MakeNode(int k, const std::string& name, const std::string& label,
                                         const std::string& left, const std::string& right, build_node** preds,
                                         int count, const float* scores, int kind, const char* unit_name,
                                         float unit_penalty, int phone_index, int phone_count, bool expected) {
  const int type = name == "null" ? k_node_null : k_node_hmm;
  if (SetNode(name.c_str(), type, k, preds, count, scores, nullptr, 0, label.c_str()) != 0) return nullptr;
  build_node* node = &nodes_[k];
  node_label_info* info = node->label_info;
  info->kind = kind;
  info->penalty = unit_penalty;
  copy_field(info->name, unit_name);
  add_level_entry(info, "phone", phone_index, 0, phone_count - phone_index - 1);
  if (details_) {
    node_detail* d = &details_[k];
    std::memset(d, 0, sizeof *d);
    copy_field(d->left, left.c_str());
    copy_field(d->label, label.c_str());
    copy_field(d->right, right.c_str());
    d->begin_frame = begin_frame_;
    d->end_frame = end_frame_;
    // CloseOptionalPhone reads the phone's position back from here.
    d->value = phone_index;
    d->expected = expected ? 1 : 0;
    node->detail = d;
  }
  return node;
}

// Lays the phones one after another. For each one, the expected node and its alternatives share
// the same predecessors, and together they form the frontier for the next phone.
void CBuildErrorListNet::ExpandPron(node_list& frontier, const string_set&, const string_set&, const pron& phones,
                                    float penalty, const std::vector<float>*) {
  const TErrorParam* p = ErrorParam();
  const int n = static_cast<int>(phones.size());
  // The gap nodes lie in one block ahead of the phone nodes. With 3 phones and 4 extra nodes per
  // gap, 8 slots are set aside and the first phone goes to slot cursor_ + 8; AddPhoneFiller then
  // draws on the block through phone_block_.
  phone_block_ = cursor_;
  cursor_ += std::max(n - 1, 0) * phone_extra_nodes_;
  for (int i = 0; i < n && !fill_error_; ++i) {
    const std::string& phone = phones[i];
    const phone_span* span = SpanOf(i);
    begin_frame_ = span ? span->begin : 0;
    end_frame_ = span ? span->end : 0;
    const std::vector<std::string> parts = three_parts(phone);
    std::string centre = phone;
    if (parts.size() == 3) {
      left_context_ = parts[0];
      centre = parts[1];
      right_context_ = parts[2];
    } else {
      // Without contexts in the name, the nearest neighbour other than "sp" is used, so in "t sp
      // a" the left context of "a" is "t". At the edges prev_name and next_name take over.
      left_context_ = p->prev_name;
      for (int j = i - 1; j >= 0; --j)
        if (phones[j] != "sp") {
          left_context_ = phones[j];
          break;
        }
      right_context_ = p->next_name;
      for (int j = i + 1; j < n; ++j)
        if (phones[j] != "sp") {
          right_context_ = phones[j];
          break;
        }
    }
    left_context_ = ContextName(left_context_);
    right_context_ = ContextName(right_context_);
    const sres::err_list_item* entry = EntryOf(phone, span);
    const bool word_filler = phone == "word_filler";
    const std::string label = word_filler ? "sil" : centre;
    std::string name;
    if (word_filler)
      name = "sil";
    else if (is_context_free(phone))
      name = phone;
    else
      name = left_context_ + "-" + centre + "+" + right_context_;
    const int count = static_cast<int>(frontier.size());
    build_node** preds = arena_.store(frontier);
    const bool free_name = word_filler || is_context_free(phone);
    build_node* node = MakeNode(cursor_, name, label, free_name ? "" : left_context_, free_name ? "" : right_context_,
                                preds, count, nullptr, span ? span->kind : 1, label.c_str(), penalty, i, n, true);
    if (!node) return;
    ++cursor_;
    if (cur_word_) {
      // Only the expected node is registered with the word; the alternatives are not among its
      // first or last nodes.
      if (i == 0) cur_word_->first_nodes.insert(node);
      if (i == n - 1) cur_word_->last_nodes.insert(node);
    }
    if (entry) {
      // The expected node stays at the front, where AddPhoneFiller of the complex phone network
      // looks for the phone just built.
      node_list next{node};
      const int alts = entry_count(entry);
      for (int k = 0; k < alts && !fill_error_; ++k) {
        std::string a = entry_text(entry, k);
        if (a == phone) continue;
        build_node* alt;
        if (is_non_speech(a)) {
          const std::string alt_name = a == "chfiller" ? "sil" : a;
          // One score per predecessor, so the penalty is paid on whichever arc enters the
          // alternative.
          std::vector<float> scores(static_cast<std::size_t>(count), p->miss_penalty);
          alt = MakeNode(cursor_, alt_name, alt_name, "", "", preds, count, scores.data(), 4, span ? span->name : "",
                         0.0f, i, n, false);
        } else {
          const std::string l = tagged(left_context_, a), r = tagged(right_context_, a);
          std::vector<float> scores(static_cast<std::size_t>(count), p->error_penalty);
          alt = MakeNode(cursor_, l + "-" + a + "+" + r, a, l, r, preds, count, scores.data(), 3,
                         span ? span->name : "", 0.0f, i, n, false);
        }
        if (!alt) return;
        ++cursor_;
        next.push_back(alt);
      }
      frontier = std::move(next);
    } else if (word_filler || phone == "sil" || phone == "sp") {
      // The node is appended, not substituted, so that CloseOptionalPhone still sees the earlier
      // nodes and can build a way around it.
      frontier.push_back(node);
      CloseOptionalPhone(frontier, node, word_filler);
    } else {
      frontier.assign(1, node);
    }
    if (i < n - 1) AddPhoneFiller(frontier);
  }
}

// Here the phone cannot be skipped: the earlier nodes are dropped. No node is added, which matches
// CalcExtendCnt returning without counting any.
void CBuildErrorListNet::CloseOptionalPhone(node_list& frontier, build_node* phone, bool) {
  frontier.assign(1, phone);
}

void CBuildErrorListNet::FinishNetwork() {
  if (!details_ || !end_) return;
  // The end node uses the element behind those of the ordinary nodes, so details_ needs room for
  // node_count_ + 1. Its value is the number of spans, one past the last phone index.
  node_detail* d = &details_[node_count_];
  d->value = static_cast<std::int32_t>(spans_.size());
  end_->detail = d;
}

// ---- phone loop -----------------------------------------------------------------------------------

int CBuildPhoneLoopNet::GetPhoneArrFromPhones(DOMElement* node, pron* phones) {
  if (!phones) return 0;
  // Without a paper only the given node is read. Results are appended to what the caller's list
  // already holds.
  for (DOMElement* n = node; n; n = paper_ ? paper_->next_sibling(n) : nullptr) {
    std::string content;
    get_private_attr_text("content", n, &content);
    phones->push_back(content);
  }
  return 0;
}

int CBuildPhoneLoopNet::SetHeadNodeCnt() {
  const auto* p = dynamic_cast<const TPhoneLoopParam*>(param_);
  // One node for a mandatory silence, otherwise two: the silence and a null node around it.
  // Parameters of another type count as not mandatory.
  start_nodes_ = p && p->mandatory_sil != 0 ? 1 : 2;
  return 0;
}

void CBuildPhoneLoopNet::AddHeadFiller(node_list& frontier) {
  const int count = static_cast<int>(frontier.size());
  build_node** preds = arena_.store(frontier);
  begin_frame_ = end_frame_ = 0;
  node_list next;
  build_node* sil = MakeNode(start_base_, "sil", "sil", "", "", preds, count, nullptr, 1, "sil", 0.0f, 0, 1, true);
  if (!sil) return;
  ++start_base_;
  next.push_back(sil);
  // The null node has the same predecessors as the silence, which makes the silence optional.
  if (start_nodes_ > 1) {
    build_node* skip = MakeNode(start_base_, "null", "null", "", "", preds, count, nullptr, 4, "null", 0.0f, 0, 1, true);
    if (!skip) return;
    ++start_base_;
    next.push_back(skip);
  }
  frontier = std::move(next);
}

// Counts what CloseOptionalPhone adds: one null node for the skip and, for "word_filler" with an
// error list, a loop node plus one node per insertable phone. With 5 entries under "null" that
// makes 1 + 6 = 7.
int CBuildPhoneLoopNet::CalcExtendCnt(bool word_filler) {
  node_count_ += 1;
  if (!word_filler || !ErrorParam()->err_list) return 0;
  const sres::err_list_item* e = NullEntry();
  if (!e) {
    log_error("CBuildErrorListNet::CalcExtendCnt null node has no error list");
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  node_count_ += entry_count(e) + 1;
  return 0;
}

void CBuildPhoneLoopNet::CloseOptionalPhone(node_list& frontier, build_node* phone, bool word_filler) {
  // The bypass has to start from the nodes before the phone, so the phone itself is taken out of
  // its predecessors.
  node_list others;
  for (build_node* n : frontier)
    if (n != phone) others.push_back(n);
  // Passing over a word filler is free, while leaving out an expected "sil" or "sp" costs the miss
  // penalty.
  const float penalty = word_filler ? 0.0f : ErrorParam()->miss_penalty;
  const int index = phone->detail ? phone->detail->value : 0;
  build_node* skip = MakeNode(cursor_, "null", "null", "", "", arena_.store(others), static_cast<int>(others.size()),
                              nullptr, 4, "null", penalty, index, index + 1, false);
  if (!skip) return;
  ++cursor_;
  frontier = {phone, skip};
  if (word_filler && ErrorParam()->err_list) AddInsertionLoop(frontier, &cursor_);
}

// Puts a null node in slot r and the insertable phones behind it, each of them leaving the null
// node and returning to it, so none, one or many can be inserted. With 2 entries and r = 10, the
// loop is 10, the phones are 11 and 12, and the counter ends at 13. The names use left_context_
// and right_context_, which must be set before the call.
void CBuildPhoneLoopNet::AddInsertionLoop(node_list& frontier, int* counter) {
  const sres::err_list_item* e = ErrorParam()->err_list ? NullEntry() : nullptr;
  const int k = entry_count(e);
  const int r = *counter;
  node_list preds = frontier;
  // The phones are listed as predecessors before they are built; their places in the array are
  // already known.
  for (int j = 0; j < k; ++j)
    if (nodes_ && r + 1 + j < node_count_) preds.push_back(&nodes_[r + 1 + j]);
  build_node* loop = MakeNode(r, "null", "null", "", "", arena_.store(preds), static_cast<int>(preds.size()), nullptr,
                              1, "null", 0.0f, 0, 1, false);
  if (!loop) return;
  build_node** back = arena_.store(&loop, 1);
  for (int j = 0; j < k && !fill_error_; ++j) {
    const std::string x = entry_text(e, j);
    const bool free_name = x == "sil" || x == "sp" || x == "fil";
    const std::string name = free_name ? x : left_context_ + "-" + x + "+" + right_context_;
    const float score = GetInsertPenalty(x);
    // Inserted phones get begin frame 0 in their detail; the old value is put back at once so that
    // nodes made later keep the frames of the expected phone.
    const int saved_begin = begin_frame_;
    begin_frame_ = 0;
    build_node* ins = MakeNode(r + 1 + j, name, x, free_name ? "" : left_context_, free_name ? "" : right_context_,
                               back, 1, &score, 2, "sil", 0.0f, 0, 1, false);
    begin_frame_ = saved_begin;
    if (!ins) return;
  }
  *counter = r + 1 + k;
  frontier.assign(1, loop);
}

float CBuildPhoneLoopNet::GetInsertPenalty(const std::string&) { return ErrorParam()->insert_penalty; }

// ---- complex phone --------------------------------------------------------------------------------

namespace {

// The test for empty is needed: strchr would find the terminating zero of "aiueo", and an empty
// phone would count as a vowel.
bool is_vowel_start(const std::string& p) { return !p.empty() && std::strchr("aiueo", p[0]) != nullptr; }
bool is_not_phone(const std::string& p) {
  // The search for "fil" also catches longer names such as "word_filler" and "chfiller".
  return p == "sil" || p == "silv" || p == "sp" || p == "null" || p.find("fil") != std::string::npos;
}
bool is_boundary_consonant(const std::string& p) { return p == "b" || p == "p" || p == "d" || p == "hh"; }

}  // namespace

void CBuildComplexPhoneNet::ReleaseGraph() {
  start_frontier_.clear();
  ends_.clear();
  end_penalties_.clear();
  built_ = 0;
  boundary_ = false;
  phone_count_ = 0;
  span_map_.clear();
  CBuildPhoneLoopNet::ReleaseGraph();
}

// Clears the collected ends but leaves span_map_ and phone_count_, which ChooseRegion set and the
// building pass still needs.
int CBuildComplexPhoneNet::MallocNodeSpecialDetail() {
  ends_.clear();
  end_penalties_.clear();
  built_ = 0;
  return CBuildPhoneLoopNet::MallocNodeSpecialDetail();
}

int CBuildComplexPhoneNet::InsertionCount() {
  if (!ErrorParam()->err_list) return 0;
  const sres::err_list_item* e = NullEntry();
  if (!e) {
    log_error("CBuildErrorListNet::CalcExtendCnt %s node has no error list", "null");
    return 0;
  }
  return entry_count(e);
}

int CBuildComplexPhoneNet::SetHeadNodeCnt() {
  // The size of one AddSilenceLoop: a silence, the null loop node and the insertable phones.
  // Sentence gaps and phone gaps reserve the same amount.
  start_nodes_ = InsertionCount() + 2;
  return 0;
}
int CBuildComplexPhoneNet::SetSentenceNodeCnt() {
  sentence_gap_nodes_ = InsertionCount() + 2;
  return 0;
}
int CBuildComplexPhoneNet::SetPhoneNodeCnt() {
  phone_extra_nodes_ = InsertionCount() + 2;
  return 0;
}
int CBuildComplexPhoneNet::SentenceNodeCnt(int sentences) {
  // Each variant has a closing loop and all but the first an opening one, as the first uses the
  // head's. Three variants need 3 + 2 = 5 loops.
  return sentences > 0 ? (2 * sentences - 1) * sentence_gap_nodes_ : 0;
}

// Replaces the region by a list of variants: the full phone string, then one copy for each phone
// that may be dropped, which excludes vowels and non-phones. "k a t" yields "k a t", "a t" and "k
// a". They are stored as sentences of one alternative, though AddSentenceFiller connects them in
// parallel.
int CBuildComplexPhoneNet::ChooseRegion() {
  if (int rc = CBuildTriphoneNet::ChooseRegion()) return rc;
  span_map_.clear();
  if (alternatives_.empty() || alternatives_[0].empty() || alternatives_[0][0].words.empty() ||
      alternatives_[0][0].words[0].prons.empty())
    return 0;
  const pron full = alternatives_[0][0].words[0].prons[0];
  phone_count_ = static_cast<int>(full.size());
  TAlternative paragraph;
  auto add = [&](int skipped) {
    TWordEntry word;
    pron phones;
    // Maps a position in the variant to the one in the full string: without its first phone, "k a
    // t" has the map {1, 2}.
    std::vector<int> map;
    for (int i = 0; i < phone_count_; ++i) {
      if (i == skipped) continue;
      phones.push_back(full[i]);
      map.push_back(i);
    }
    word.prons.push_back(std::move(phones));
    TSentenceEntry sentence;
    sentence.words.push_back(std::move(word));
    CollectEdgePhones(&sentence);
    sentence.last_word = 0;
    paragraph.push_back(std::move(sentence));
    span_map_.push_back(std::move(map));
  };
  add(-1);
  // Dropping the only phone would leave an empty variant, so a single phone is kept as it is.
  if (phone_count_ > 1)
    for (int i = 0; i < phone_count_; ++i) {
      const std::string& p = full[i];
      if (!is_vowel_start(p) && !is_not_phone(p)) add(i);
    }
  alternatives_.clear();
  alternatives_.push_back(std::move(paragraph));
  return 0;
}

const phone_span* CBuildComplexPhoneNet::SpanOf(int i) {
  if (!alternatives_.empty() && cur_sentence_) {
    const TAlternative& alt = alternatives_[0];
    // The distance from the first sentence tells which variant is being built, so cur_sentence_
    // must point into alternatives_[0]. Position 0 of the variant "a t" then gives the span of
    // phone 1.
    const std::ptrdiff_t k = cur_sentence_ - alt.data();
    if (k >= 0 && k < static_cast<std::ptrdiff_t>(span_map_.size())) {
      const std::vector<int>& map = span_map_[static_cast<std::size_t>(k)];
      return i >= 0 && i < static_cast<int>(map.size()) ? CBuildErrorListNet::SpanOf(map[i]) : nullptr;
    }
  }
  return CBuildErrorListNet::SpanOf(i);
}

// Adds a silence whose only predecessor is the loop node after it, and which leads back into that
// node, so silence can be inserted repeatedly like the phones. With 2 entries and r = 20, the
// silence is 20, the loop 21 and the phones 22 and 23; the counter ends at 24.
void CBuildComplexPhoneNet::AddSilenceLoop(node_list& frontier, int* counter) {
  const int r = *counter;
  if (!nodes_ || r < 0 || r + 1 >= node_count_) {
    SetNode("sil", k_node_hmm, r + 1, nullptr, 0, nullptr, nullptr, 0, "sil");  // logs and notes the failure
    return;
  }
  build_node* loop = &nodes_[r + 1];
  build_node* sil = MakeNode(r, "sil", "sil", "", "", arena_.store(&loop, 1), 1, nullptr, 1, "sil", 0.0f, 0, 1, false);
  if (!sil) return;
  frontier.push_back(sil);
  int next = r + 1;
  AddInsertionLoop(frontier, &next);
  *counter = next;
}

static std::string first_phone(const TSentenceEntry& s) {
  if (s.words.empty() || s.words[0].prons.empty() || s.words[0].prons[0].empty()) return "sil";
  return s.words[0].prons[0].front();
}
static std::string last_phone(const TSentenceEntry& s) {
  if (s.words.empty() || s.words[0].prons.empty() || s.words[0].prons[0].empty()) return "sil";
  return s.words[0].prons[0].back();
}

void CBuildComplexPhoneNet::AddHeadFiller(node_list& frontier) {
  // Kept before the loop is added, because AddSentenceFiller starts the other variants from the
  // same point.
  start_frontier_ = frontier;
  boundary_ = true;
  left_context_ = ContextName(ErrorParam()->prev_name);
  right_context_ = "sil";
  if (!alternatives_.empty() && !alternatives_[0].empty()) right_context_ = ContextName(first_phone(alternatives_[0][0]));
  begin_frame_ = end_frame_ = 0;
  AddSilenceLoop(frontier, &start_base_);
}

void CBuildComplexPhoneNet::BeginParagraph(int) {
  sentence_gap_base_ = cursor_;
  built_ = 0;
}

void CBuildComplexPhoneNet::AddPhoneFiller(node_list& frontier) {
  boundary_ = false;
  // Between the phone just built and the next one.
  if (cur_word_ == nullptr || frontier.empty()) return;
  const build_node* built = frontier.front();
  // right_context_ needs no update: ExpandPron set it to the neighbour that follows the phone just
  // built.
  left_context_ = built->detail ? ContextName(built->detail->label) : left_context_;
  AddSilenceLoop(frontier, &phone_block_);
}

// Ends one variant and starts the next. The finished variant's frontier is moved to ends_, and
// building resumes from the saved start with an opening loop of its own. After the last variant
// the frontier becomes the collected ends, so the variants join there.
void CBuildComplexPhoneNet::AddSentenceFiller(node_list& frontier) {
  const auto* p = dynamic_cast<const TCplxPhoneParam*>(param_);
  boundary_ = true;
  if (cur_sentence_) left_context_ = ContextName(last_phone(*cur_sentence_));
  right_context_ = ContextName(ErrorParam()->next_name);
  AddSilenceLoop(frontier, &sentence_gap_base_);
  const std::size_t first = ends_.size();
  ends_.insert(ends_.end(), frontier.begin(), frontier.end());
  end_penalties_.resize(ends_.size(), 0.0f);
  // A variant is known to lack a phone by its length: with 3 phones in full, one of 2 gets the
  // delete penalty on its end and the full one gets 0.
  const bool deletion = cur_sentence_ && !cur_sentence_->words.empty() && !cur_sentence_->words[0].prons.empty() &&
                        static_cast<int>(cur_sentence_->words[0].prons[0].size()) == phone_count_ - 1;
  if (deletion && first < end_penalties_.size()) end_penalties_[first] = p ? p->consonant_delete_penalty : 0.0f;
  ++built_;
  const TAlternative* alt = alternatives_.empty() ? nullptr : &alternatives_[0];
  if (!alt || built_ >= static_cast<int>(alt->size())) {
    frontier = ends_;
    return;
  }
  frontier = start_frontier_;
  left_context_ = ContextName(ErrorParam()->prev_name);
  // built_ has already been raised, so it names the variant about to start.
  right_context_ = ContextName(first_phone((*alt)[built_]));
  AddSilenceLoop(frontier, &sentence_gap_base_);
}

const float* CBuildComplexPhoneNet::GetEndPenalties(int count) {
  // Penalties and ends match by position, so a list of another length gets none.
  if (count != static_cast<int>(end_penalties_.size())) return nullptr;
  return end_penalties_.data();
}

// The order of the tests decides the price: vowels first, then silence and fillers, then the few
// consonants that cost differently at an edge. "b" takes the boundary penalty in the head or at a
// variant's end, but the ordinary consonant penalty between phones, where AddPhoneFiller has
// cleared boundary_.
float CBuildComplexPhoneNet::GetInsertPenalty(const std::string& x) {
  const auto* p = dynamic_cast<const TCplxPhoneParam*>(param_);
  if (!p) return CBuildPhoneLoopNet::GetInsertPenalty(x);
  if (is_vowel_start(x)) return p->vowel_insert_penalty;
  if (is_not_phone(x)) return p->insert_penalty;
  if (boundary_ && is_boundary_consonant(x)) return p->boundary_insert_penalty;
  return p->consonant_insert_penalty;
}
