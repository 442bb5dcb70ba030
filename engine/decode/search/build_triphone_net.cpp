/*
 * Builds a phone network from a document in two passes over one text model of alternatives,
 * sentences and words. The count pass sizes the node arrays, and the fill pass then writes nodes
 * by index, so both must apply the same rules for contexts, gaps and skipped readings. During
 * filling, a frontier list carries the nodes that the next node will follow, and cursor_ is the
 * next free index after any reserved gap blocks. Nodes, label infos and details share that index.
 * Once fill_error_ is set, the building loops stop early.
 */
#include "engine/decode/search/build_triphone_net.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace {

int fail_code() { return scom::ret_code(scom::ec::fail); }

// "sp" is left out on purpose: as a phone of a word it is counted and expanded per context like a
// speech phone, although its nodes carry the plain name "sp".
bool is_sil_or_fil(const std::string& p) { return p == "sil" || p == "fil"; }
bool is_pause_like(const std::string& p) { return p == "sil" || p == "sp" || p == "fil"; }

// Removes one trailing zero only: "ah0" becomes "ah", while "ah1" stays as it is.
std::string strip_zero(std::string s) {
  if (!s.empty() && s.back() == '0') s.pop_back();
  return s;
}

std::string node_name_of(DOMElement* node, paper_info_mgr_i* paper) {
  // The buffer starts zeroed, so a null node or paper gives an empty name, which matches none of
  // the level names.
  char buf[260] = {};
  if (paper && node) paper->get_node_name(node, buf, sizeof buf);
  return buf;
}

// "k-ae+t" gives three parts and "sil" gives one. BuildSilSpPair relies on these part counts to
// tell context names from plain ones.
std::vector<std::string> split_name(const char* name) {
  std::vector<std::string> parts;
  std::string piece;
  for (const char* c = name; *c; ++c) {
    if (*c == '+' || *c == '-') {
      parts.push_back(piece);
      piece.clear();
    } else {
      piece += *c;
    }
  }
  parts.push_back(piece);
  return parts;
}

}  // namespace

std::string CBuildTriphoneNet::NormalisePhone(const std::string& phone) {
  // Filler and short pause count as silence when they serve as a neighbour's context, which keeps
  // the context sets small.
  if (phone == "fil" || phone == "sp") return "sil";
  return strip_zero(phone);
}

CBuildTriphoneNet::CBuildTriphoneNet() : CBuildTriphoneNet(new TTriphoneParam) {}

CBuildTriphoneNet::CBuildTriphoneNet(TNetNodeParam* own_param) : CBuildNetNode(own_param) { CBuildTriphoneNet::Init(); }

CBuildTriphoneNet::~CBuildTriphoneNet() {
  std::free(details_);
  details_ = nullptr;
}

void CBuildTriphoneNet::ReleaseGraph() {
  // The detail pointers of the nodes lead into this array, so no node's detail may be read after
  // this point.
  std::free(details_);
  details_ = nullptr;
  groups_.clear();
  groups_used_ = 0;
  CBuildNetNode::ReleaseGraph();
}

void CBuildTriphoneNet::Init() {
  // Only clears the pointer. Releasing the array is left to ReleaseGraph, the destructor and the
  // next allocation.
  details_ = nullptr;
  start_nodes_ = sentence_gap_nodes_ = word_gap_nodes_ = phone_extra_nodes_ = 0;
  start_base_ = sentence_gap_base_ = word_gap_base_ = 0;
  cur_sentence_ = nullptr;
  cur_word_ = nullptr;
  last_phone_counter_ = nullptr;
  groups_.clear();
  groups_used_ = 0;
  word_counter_ = 0;
}

const CBuildTriphoneNet::TTriphoneParam* CBuildTriphoneNet::TriphoneParam() {
  static const TTriphoneParam defaults;
  // Derived builders may own a parameter block of another type. The shared defaults then stand in,
  // so callers need no null check.
  const auto* p = dynamic_cast<const TTriphoneParam*>(Param());
  return p ? p : &defaults;
}

// ---- region ---------------------------------------------------------------------------------------

int CBuildTriphoneNet::ChooseRegion() {
  TNetNodeParam* p = Param();
  DOMElement* start = p ? p->region_start : nullptr;
  DOMElement* end = p ? p->region_end : nullptr;
  DOMElement* root = paper_->get_root();
  if (start && end) {
    const int ls = paper_->level_of(start), le = paper_->level_of(end);
    // Both ends must lie on one level, because ParseRegion takes the level from the start element
    // alone and reads every element of the range that way.
    if (ls < 0 || le < 0 || ls != le) return fail_code();
  } else if (start) {
    if (paper_->level_of(start) < 0) return fail_code();
    // With one end given, the region runs to the last element of the same name under the root, or
    // from the first one in the case below.
    end = paper_->last_at_level(root, node_name_of(start, paper_).c_str(), 0);
  } else if (end) {
    if (paper_->level_of(end) < 0) return fail_code();
    start = paper_->first_at_level(root, node_name_of(end, paper_).c_str(), 0);
  } else {
    const std::string root_name = node_name_of(root, paper_);
    // Without a region, the root's name picks the kind of element to look for, and a single one is
    // used as both start and end.
    const char* wanted = root_name == "free_choice" ? "choice" : root_name == "read_word" ? "word" : "content";
    start = end = root ? paper_->find_by_content(root, "node", "node_name", wanted, 0) : nullptr;
  }
  if (!start || !end) return fail_code();
  return ParseRegion(start, end);
}

int CBuildTriphoneNet::ParseRegion(DOMElement* start, DOMElement* end) {
  const std::string level = node_name_of(start, paper_);
  TAlternative alt;
  TSentenceEntry one_sentence;
  TWordEntry one_word;
  // The range includes its end element: n is compared with end before moving on. If end is not
  // met, the walk runs until no next element is returned.
  for (DOMElement* n = start; n; n = n == end ? nullptr : paper_->next_of_kind(n, 0, nullptr)) {
    if (level == "sentence") {
      TSentenceEntry s;
      if (int rc = ReadSentenceWords(n, &s)) return rc;
      alt.push_back(std::move(s));
    } else if (level == "word") {
      TWordEntry w;
      if (int rc = ReadWordContent(n, &w)) return rc;
      if (int rc = GetPhoneArrFromWord(n, &w)) return rc;
      one_sentence.words.push_back(std::move(w));
    } else if (level == "phone") {
      pron phones;
      if (int rc = GetPhoneArrFromPhones(n, &phones)) return rc;
      // Each phone element adds another pronunciation to one shared word, so several phone
      // elements are read as parallel choices and not as a sequence.
      if (!phones.empty()) one_word.prons.push_back(std::move(phones));
    } else {
      TAlternative a;
      if (int rc = ReadParagraphs(n, &a)) return rc;
      // Each element of a higher level becomes an alternative of its own, a separate branch from
      // the head of the network.
      alternatives_.push_back(std::move(a));
    }
  }
  if (level == "phone") one_sentence.words.push_back(std::move(one_word));
  if (level == "word" || level == "phone") {
    // The edge sets have to be filled before the count pass, since GetWordContexts reads them from
    // the neighbouring words.
    CollectEdgePhones(&one_sentence);
    one_sentence.last_word = static_cast<int>(one_sentence.words.size()) - 1;
    alt.push_back(std::move(one_sentence));
  }
  // On the three lower levels the whole region forms one alternative, however many elements it
  // has.
  if (level == "sentence" || level == "word" || level == "phone") alternatives_.push_back(std::move(alt));
  return 0;
}

// ---- edge phones and contexts -----------------------------------------------------------------

void CBuildTriphoneNet::AddEdgePhones(const pron_list& prons, string_set* set, bool last) {
  // The target is a set of normalised phones, so pronunciations ending in "ah0" and "ah" add a
  // single context between them. This keeps the number of context nodes down.
  for (const pron& p : prons)
    if (!p.empty()) set->insert(NormalisePhone(last ? p.back() : p.front()));
}

void CBuildTriphoneNet::CollectEdgePhones(TSentenceEntry* sentence) {
  if (!sentence) return;
  for (TWordEntry& w : sentence->words) {
    AddEdgePhones(w.prons, &w.first_phones, false);
    for (const linked_reading& r : w.linked) AddEdgePhones(r.prons, &w.first_phones, false);
    // Only the outer segments touch neighbouring words. Contexts between segments come from
    // SegmentLeft and SegmentRight.
    for (const segmented_reading& r : w.segmented)
      if (!r.empty()) AddEdgePhones(r.front(), &w.first_phones, false);
    AddEdgePhones(w.prons, &w.last_phones, true);
    for (const linked_reading& r : w.linked) AddEdgePhones(r.prons, &w.last_phones, true);
    for (const segmented_reading& r : w.segmented)
      if (!r.empty()) AddEdgePhones(r.back(), &w.last_phones, true);
    // A spanning reading ends with this word: its last phones are the word's too, so the next
    // word's contexts cover every node that leaves the word.
    for (const spanning_reading& r : w.spanning) AddEdgePhones(r.prons, &w.last_phones, true);
  }
}

void CBuildTriphoneNet::GetWordContexts(TWordEntry& word, string_set* left, string_set* right) {
  left->clear();
  right->clear();
  if (cur_sentence_) {
    const auto& words = cur_sentence_->words;
    // Needs word.index to be set by the caller. The first word has no left neighbour and the last
    // no right one, so without word gaps those sets stay empty, which the counting treats as one
    // context.
    const int b = word.index;
    if (b > 0 && b - 1 < static_cast<int>(words.size())) *left = words[b - 1].last_phones;
    if (b + 1 < static_cast<int>(words.size())) *right = words[b + 1].first_phones;
  }
  // A gap node can stand next to the word, so silence is a possible context besides the
  // neighbour's phones. This also holds at the two ends of the sentence.
  if (word_gap_nodes_ != 0) {
    left->insert("sil");
    right->insert("sil");
  }
}

string_set CBuildTriphoneNet::SegmentLeft(const pron_list& previous) {
  // Silence is always included because BuildReadings puts a "sil" and "sp" pair in front of every
  // segment after the first.
  string_set s{"sil"};
  AddEdgePhones(previous, &s, true);
  return s;
}

string_set CBuildTriphoneNet::SegmentRight(const pron_list& next) {
  string_set s;
  if (word_gap_nodes_ != 0) s.insert("sil");
  AddEdgePhones(next, &s, false);
  return s;
}

// ---- count pass -------------------------------------------------------------------------------

int CBuildTriphoneNet::CalcNodeCnt() {
  if (!paper_) {
    log_error("CBuildTriphoneNet::CalcNodeCnt no data input.");
    return fail_code();
  }
  // A builder may be driven again: the text model and the counts start afresh.
  alternatives_.clear();
  node_count_ = 0;
  arc_count_ = 0;
  if (int rc = ChooseRegion()) return rc;
  // The gap sizes come before any counting: GetWordContexts checks word_gap_nodes_ to decide on
  // silence contexts, so a late change would alter the number of nodes.
  SetHeadNodeCnt();
  SetSentenceNodeCnt();
  SetWordNodeCnt();
  if (int rc = SetPhoneNodeCnt()) return rc;
  for (TAlternative& alt : alternatives_)
    if (int rc = CalcAlternativeNodeCnt(alt)) return rc;
  // The head block is added once because all alternatives share it. The "start" and "end" nodes
  // are not part of this count.
  node_count_ += start_nodes_;
  return 0;
}

int CBuildTriphoneNet::CalcAlternativeNodeCnt(TAlternative& alternative) {
  for (TSentenceEntry& s : alternative)
    if (int rc = CalcSentenceNodeCnt(s)) return rc;
  CountSentenceJumpNode();
  node_count_ += SentenceNodeCnt(static_cast<int>(alternative.size()));
  return 0;
}

int CBuildTriphoneNet::CalcSentenceNodeCnt(TSentenceEntry& sentence) {
  CountSentenceJumpNode();
  cur_sentence_ = &sentence;
  string_set left, right;
  const int n = static_cast<int>(sentence.words.size());
  for (int i = 0; i < n; ++i) {
    TWordEntry& w = sentence.words[i];
    w.index = i;
    GetWordContexts(w, &left, &right);
    // In this pass entry_count holds the number of left contexts, which later words read for
    // spanning readings. BuildSentence overwrites it with the length of the real entry list.
    w.entry_count = static_cast<int>(left.size());
    const int l = static_cast<int>(left.size()), r = static_cast<int>(right.size());
    if (int rc = CalcWordNodeCnt(l, r, w)) return rc;
    if (int rc = CalcReadingNodeCnt(l, r, w, sentence)) return rc;
  }
  // There is one gap fewer than there are words. The lower bound keeps an empty sentence from
  // subtracting a gap.
  node_count_ += word_gap_nodes_ * std::max(n - 1, 0);
  return 0;
}

int CBuildTriphoneNet::CalcWordNodeCnt(int left, int right, TWordEntry& word) {
  word.exit_count = 0;
  // The pointer stays set after this method returns, so the readings counted next for the same
  // word add their final nodes to exit_count too.
  last_phone_counter_ = &word.exit_count;
  const int rc = CalcPronsNodeCnt(left, right, word.prons);
  word.pron_count = static_cast<int>(word.prons.size());
  return rc;
}

int CBuildTriphoneNet::CalcPronsNodeCnt(int left, int right, const pron_list& prons) {
  for (const pron& p : prons)
    if (int rc = CalcPronNodeCnt(left, right, p)) return rc;
  return 0;
}

int CBuildTriphoneNet::CalcPronNodeCnt(int left, int right, const pron& phones) {
  const int n = static_cast<int>(phones.size());
  for (int i = 0; i < n; ++i) {
    // "sil" and "fil" make one node wherever they stand.
    const int a = (i == 0 && left != 0) ? left : 1;
    const int b = (i == n - 1 && right != 0) ? right : 1;
    const int c = is_sil_or_fil(phones[i]) ? 1 : a * b;
    node_count_ += c;
    if (i == n - 1 && last_phone_counter_) *last_phone_counter_ += c;
  }
  // One filler slot group before each phone and one after the last, in step with the calls made by
  // ExpandPron.
  node_count_ += (n + 1) * phone_extra_nodes_;
  return 0;
}

int CBuildTriphoneNet::CalcReadingNodeCnt(int left, int right, TWordEntry& word, TSentenceEntry& sentence) {
  for (const spanning_reading& r : word.spanning) {
    // BuildReadings skips the same readings by the same test. If the two differed, the fill pass
    // would use a different number of nodes than was counted.
    if (r.start_word < 0 || r.start_word >= word.index) continue;
    // Words are counted in order, so the start word's left context count is already known here.
    if (int rc = CalcPronsNodeCnt(sentence.words[r.start_word].entry_count, right, r.prons)) return rc;
  }
  for (const segmented_reading& r : word.segmented) {
    const int m = static_cast<int>(r.size());
    for (int k = 0; k < m; ++k) {
      const int lk = k == 0 ? left : static_cast<int>(SegmentLeft(r[k - 1]).size());
      const int rk = k == m - 1 ? right : static_cast<int>(SegmentRight(r[k + 1]).size());
      if (int rc = CalcPronsNodeCnt(lk, rk, r[k])) return rc;
    }
    // Two nodes for each join between segments: three segments need 4.
    if (m > 0) node_count_ += 2 * m - 2;
  }
  return 0;
}

int CBuildTriphoneNet::SetHeadNodeCnt() {
  start_nodes_ = 0;
  return 0;
}
int CBuildTriphoneNet::SetSentenceNodeCnt() {
  sentence_gap_nodes_ = 0;
  return 0;
}
int CBuildTriphoneNet::SetWordNodeCnt() {
  word_gap_nodes_ = 0;
  return 0;
}
int CBuildTriphoneNet::SetPhoneNodeCnt() {
  phone_extra_nodes_ = 0;
  return 0;
}
int CBuildTriphoneNet::SentenceNodeCnt(int sentences) { return sentences * sentence_gap_nodes_; }

// ---- allocation -----------------------------------------------------------------------------------

int CBuildTriphoneNet::MallocNodeSpecialDetail() {
  std::free(details_);
  details_ = nullptr;
  // Sized from the finished count, so it has to follow CalcNodeCnt. The extra element keeps the
  // request above zero when there are no nodes.
  if (int rc = malloc_data(&details_, static_cast<std::size_t>(node_count_) + 1)) return rc;
  groups_.clear();
  groups_used_ = 0;
  log_debug("CBuildTriphoneNet::MallocNodeSpecialDetail malloc node!");
  return 0;
}

// ---- fill pass ----------------------------------------------------------------------------------

void CBuildTriphoneNet::AddEntries(int first, int end, const char* level, int index, int id, int remaining) {
  if (!label_infos_) return;
  // The range excludes end and is cut to the array. A hook that does not advance its base can make
  // first negative, for instance 0 - 2.
  for (int i = std::max(first, 0); i < end && i < node_count_; ++i)
    add_level_entry(&label_infos_[i], level, index, id, remaining);
}

int CBuildTriphoneNet::SetNodeInfo() {
  fill_error_ = 0;
  word_counter_ = 0;
  if (int rc = SetNode("start", k_node_start, 0, nullptr, 0, nullptr, nullptr, 0, "start")) return rc;
  node_list frontier{start_};
  // Indices below start_nodes_ belong to the head block, which AddHeadFiller fills through
  // start_base_.
  cursor_ = start_nodes_;
  start_base_ = 0;
  AddHeadFiller(frontier);
  // Reads the block backwards from start_base_, so AddHeadFiller must already have advanced it
  // past the nodes it made.
  AddEntries(start_base_ - start_nodes_, start_base_, "sentence", 0, 0, -1);
  const node_list start_frontier = frontier;
  node_list collected;
  for (TAlternative& alt : alternatives_) {
    if (fill_error_) break;
    // Every alternative starts from the same head nodes, which makes them parallel. Their last
    // nodes are gathered for the end node.
    frontier = start_frontier;
    BuildAlternative(frontier, alt);
    collected.insert(collected.end(), frontier.begin(), frontier.end());
  }
  if (fill_error_) return fill_error_;
  // With no alternatives the head frontier is kept, and the end node follows the head directly.
  if (!collected.empty()) frontier = collected;
  // Lets a path go from the head straight to the end without any text.
  if (TriphoneParam()->start_to_end) frontier.insert(frontier.end(), start_frontier.begin(), start_frontier.end());
  const int count = static_cast<int>(frontier.size());
  if (int rc = SetNode("end", k_node_end, 0, arena_.store(frontier), count, GetEndPenalties(count), nullptr, 0, "end"))
    return rc;
  FinishNetwork();
  return fill_error_;
}

void CBuildTriphoneNet::BuildAlternative(node_list& frontier, TAlternative& alternative) {
  const int n = static_cast<int>(alternative.size());
  // BeginParagraph must run before the cursor moves, as overrides save it as the start of the
  // sentence gap block. With cursor 2, three sentences and gaps of 2, that block is 2 to 7 and the
  // content starts at 8.
  BeginParagraph(n);
  cursor_ += SentenceNodeCnt(n);
  for (int i = 0; i < n && !fill_error_; ++i) {
    cur_sentence_ = &alternative[i];
    AddSentenceJumps(frontier);
    const int begin = cursor_;
    string_set left;
    BuildSentence(frontier, left, alternative[i]);
    // The range starts before BuildSentence reserves its word gaps, so the gap nodes get the
    // sentence entry as well.
    AddEntries(begin, cursor_, "sentence", i, 0, n - i - 1);
    AddSentenceFiller(frontier);
    AddEntries(sentence_gap_base_ - sentence_gap_nodes_, sentence_gap_base_, "sentence", i + 1, 0, n - i - 1);
  }
  // The hook runs once more after the last sentence, so an override sees one call more than there
  // are sentences.
  AddSentenceJumps(frontier);
}

void CBuildTriphoneNet::BuildSentence(node_list& frontier, string_set& left, TSentenceEntry& sentence) {
  const int n = static_cast<int>(sentence.words.size());
  BeginSentenceWords(n - 1);
  cursor_ += std::max(n - 1, 0) * word_gap_nodes_;
  left.clear();
  string_set& right = left;  // the given set is reused as the right set
  // A separate set is needed because GetWordContexts clears both of its outputs and fills them
  // independently.
  string_set word_left;
  for (int b = 0; b < n && !fill_error_; ++b) {
    TWordEntry& w = sentence.words[b];
    cur_word_ = &w;
    w.index = b;
    if (b > 0) {
      AddWordFiller(frontier);
      // AddWordFiller has already moved word_gap_base_ past its nodes, so they lie just below it.
      // They are labelled with the coming word but also count as last nodes of the word before.
      for (int i = std::max(word_gap_base_ - word_gap_nodes_, 0); i < word_gap_base_ && i < node_count_; ++i) {
        add_level_entry(&label_infos_[i], "word", b, 0, n - b);
        sentence.words[b - 1].last_nodes.insert(&nodes_[i]);
      }
    }
    // Saved after the gap nodes have joined the frontier. Readings that start at this word,
    // including spanning ones that end at a later word, begin again from this list.
    w.entry_list = arena_.store(frontier);
    w.entry_count = static_cast<int>(frontier.size());
    const int begin = cursor_;
    GetWordContexts(w, &word_left, &right);
    BuildWord(frontier, word_left, right, w);
    BuildReadings(frontier, word_left, right, w, sentence);
    // word_counter_ runs on through the whole network, while b restarts in each sentence.
    AddEntries(begin, cursor_, "word", b, word_counter_, n - b - 1);
    ++word_counter_;
  }
}

void CBuildTriphoneNet::BuildWord(node_list& frontier, const string_set& left, const string_set& right,
                                  TWordEntry& word) {
  BuildProns(frontier, left, right, word.prons, nullptr);
  // Taken before BuildReadings runs, so the exit list holds only the ends of the word's own
  // pronunciations.
  word.exit_list = arena_.store(frontier);
  word.exit_count = static_cast<int>(frontier.size());
}

void CBuildTriphoneNet::BuildProns(node_list& frontier, const string_set& left, const string_set& right,
                                   const pron_list& prons, const std::vector<float>* weights) {
  const TTriphoneParam* p = TriphoneParam();
  // Every pronunciation begins from this copy, so they run side by side and their ends are joined
  // below.
  const node_list entering = frontier;
  node_list collected;
  for (const pron& phones : prons) {
    if (fill_error_) return;
    float penalty = p->speech_penalty;
    if (phones.size() == 1 && phones[0] == "sil") penalty = p->sil_juxta_penl;
    if (phones.size() == 1 && phones[0] == "fil") penalty = p->fil_juxta_penl;
    // The last matching test wins: a first phone such as "ah0" takes this penalty whatever was
    // chosen above.
    if (!phones.empty() && !phones[0].empty() && phones[0].back() == '0') penalty = 30.0f;
    node_list f = entering;
    ExpandPron(f, left, right, phones, penalty, weights);
    collected.insert(collected.end(), f.begin(), f.end());
  }
  frontier = std::move(collected);
}

void CBuildTriphoneNet::BuildReadings(node_list& frontier, const string_set& left, const string_set& right,
                                      TWordEntry& word, TSentenceEntry& sentence) {
  if (word.spanning.empty() && word.segmented.empty()) return;
  node_list collected = frontier;
  for (const spanning_reading& r : word.spanning) {
    if (fill_error_) return;
    if (r.start_word < 0 || r.start_word >= word.index) continue;
    TWordEntry& from = sentence.words[r.start_word];
    // The reading starts from the nodes that led into its first word, bypassing the words in
    // between.
    node_list f(from.entry_list, from.entry_list + from.entry_count);
    // The reading begins where the start word begins: the start word's left contexts.
    string_set span_left, unused;
    GetWordContexts(from, &span_left, &unused);
    const int begin = cursor_;
    BuildProns(f, span_left, right, r.prons, nullptr);
    for (int i = begin; i < cursor_ && i < node_count_; ++i) label_infos_[i].start_word = r.start_word;
    collected.insert(collected.end(), f.begin(), f.end());
  }
  for (const segmented_reading& r : word.segmented) {
    const int m = static_cast<int>(r.size());
    // The frontier has already moved past this word, so the saved entry list is used to make the
    // segments an alternative to the normal pronunciations.
    node_list f(word.entry_list, word.entry_list + word.entry_count);
    for (int k = 0; k < m && !fill_error_; ++k) {
      string_set lk = left;
      if (k > 0) {
        BuildSilSpPair(f, &cursor_);
        // The pair sits in the two slots just taken from the cursor and is labelled with the
        // segment before it. With three segments and k = 1, the pair gets segment 0 with 2 left,
        // and the next phones get segment 1 with 1 left.
        for (int i = std::max(cursor_ - 2, 0); i < cursor_ && i < node_count_; ++i) {
          label_infos_[i].segment = k - 1;
          label_infos_[i].segments_left = m - k;
        }
        lk = SegmentLeft(r[k - 1]);
      }
      const string_set rk = k == m - 1 ? right : SegmentRight(r[k + 1]);
      const int begin = cursor_;
      BuildProns(f, lk, rk, r[k], nullptr);
      for (int i = begin; i < cursor_ && i < node_count_; ++i) {
        label_infos_[i].segment = k;
        label_infos_[i].segments_left = m - k - 1;
      }
    }
    collected.insert(collected.end(), f.begin(), f.end());
  }
  frontier = std::move(collected);
}

void CBuildTriphoneNet::BuildSilSpPair(node_list& frontier, int* next_index) {
  node_list sil_side, pause_side;
  for (build_node* n : frontier) {
    const std::vector<std::string> parts = split_name(n->name);
    // Sorts predecessors by the right context in their names: "sil" and "k-ae+sil" lead to the
    // "sil" node, while "sp" and "k-ae+t" lead to the "sp" node.
    const bool silence = (parts.size() == 1 && parts[0] != "sp") || (parts.size() == 3 && parts[2] == "sil");
    (silence ? sil_side : pause_side).push_back(n);
  }
  frontier = sil_side;
  frontier.insert(frontier.end(), pause_side.begin(), pause_side.end());
  const int k = *next_index;
  build_node* made[2] = {nullptr, nullptr};
  const char* names[2] = {"sil", "sp"};
  const node_list* sides[2] = {&sil_side, &pause_side};
  for (int j = 0; j < 2; ++j) {
    // On failure the index is not advanced and neither new node joins the frontier.
    if (SetNode(names[j], k_node_hmm, k + j, arena_.store(*sides[j]), static_cast<int>(sides[j]->size()), nullptr,
                nullptr, 0, names[j]) != 0)
      return;
    build_node* n = &nodes_[k + j];
    node_detail* d = details_ ? &details_[k + j] : nullptr;
    if (d) {
      std::memset(d, 0, sizeof *d);
      // ExpandPron reads this label to tell a short pause from a silence when it groups
      // predecessors.
      copy_field(d->label, names[j]);
      n->detail = d;
    }
    if (n->label_info) n->label_info->kind = 1;
    made[j] = n;
  }
  // The earlier nodes remain in the frontier, so whatever comes next can follow them with or
  // without the pause.
  frontier.push_back(made[0]);
  frontier.push_back(made[1]);
  *next_index = k + 2;
}

int CBuildTriphoneNet::FindGroup(const std::string& name) const {
  // Both sides drop a trailing zero, so "ah0" and "ah" fall into one group, which keeps the name
  // it was created with.
  const std::string key = strip_zero(name);
  for (int i = 0; i < static_cast<int>(groups_.size()); ++i)
    if (strip_zero(groups_[i].name) == key) return i;
  return -1;
}

int CBuildTriphoneNet::AddGroup(const std::string& name) {
  groups_.push_back(TContextGroup{name, {}, {}, nullptr});
  // Hands out an index because a pointer into the vector could become invalid when another group
  // is added.
  return static_cast<int>(groups_.size()) - 1;
}

build_node* CBuildTriphoneNet::MakePhoneNode(const char* name, const char* left, const char* centre,
                                             const char* right, build_node** preds, int count,
                                             const float* weights, build_node* master, int alternatives) {
  // The index is read first and the cursor moves only after success, so a failed node does not use
  // up a slot.
  const int index = cursor_;
  if (SetNode(name, k_node_hmm, index, preds, count, weights, master, alternatives, centre) != 0) return nullptr;
  build_node* n = &nodes_[index];
  if (details_) {
    node_detail* d = &details_[index];
    std::memset(d, 0, sizeof *d);
    // The contexts are kept apart from the name, because the name may show "sil" where the real
    // right context is another pause. Later words read the right field to decide whether they
    // connect.
    copy_field(d->left, left);
    copy_field(d->label, centre);
    copy_field(d->right, right);
    n->detail = d;
  }
  ++cursor_;
  return n;
}

void CBuildTriphoneNet::ExpandPron(node_list& frontier, const string_set& left, const string_set& right,
                                   const pron& phones, float penalty, const std::vector<float>* weights) {
  groups_.clear();
  const int n = static_cast<int>(phones.size());
  // Reserves the slots for the filler calls: one before each phone and one after the last.
  cursor_ += (n + 1) * phone_extra_nodes_;
  auto weight_at = [&](std::size_t i) { return weights && i < weights->size() ? (*weights)[i] : 0.0f; };
  for (int w = 0; w < n && !fill_error_; ++w) {
    const std::string& phone = phones[w];
    {
      const node_list before = frontier;
      AddPhoneFiller(frontier);
      // When a filler was added, the old frontier is put back beside it, so the filler can be
      // skipped. The base hook changes nothing, and then no duplicates arise.
      if (frontier != before) frontier.insert(frontier.end(), before.begin(), before.end());
    }
    // Grouping of the frontier by the left context it gives.
    groups_.clear();
    if (w > 0) {
      // Inside a pronunciation all predecessors share the same centre phone, so one group is
      // enough.
      const int g = AddGroup(phones[w - 1]);
      groups_[g].members = frontier;
      groups_[g].weights.assign(frontier.size(), 0.0f);
    } else {
      const std::string e = phone == "fil" ? "sil" : phone;
      node_list pauses;
      std::vector<float> pause_weights;
      int last_used = -1;
      auto join = [&](int g, build_node* p, float wt) {
        groups_[g].members.push_back(p);
        groups_[g].weights.push_back(wt);
        last_used = g;
      };
      auto join_by_kind = [&](build_node* p, float wt, const std::string& group_name) {
        // The kind decides the grouping: 1 gets the group of its own context, 3 follows the group
        // used last and is dropped if there is none, and 2 joins every group made so far. The
        // order of the frontier therefore matters.
        const int kind = p->label_info ? p->label_info->kind : 1;
        if (kind == 1) {
          int g = FindGroup(group_name);
          if (g < 0) g = AddGroup(group_name);
          join(g, p, wt);
        } else if (kind == 3) {
          if (last_used >= 0) join(last_used, p, wt);
        } else if (kind == 2) {
          const int made = static_cast<int>(groups_.size());
          for (int g = 0; g < made; ++g) join(g, p, wt);
        }
      };
      // Made up front so that group 0 exists for the joins below, even if the frontier is empty.
      if (e == "sil") AddGroup("sil");
      for (std::size_t i = 0; i < frontier.size(); ++i) {
        build_node* p = frontier[i];
        const float wt = weight_at(i);
        const node_detail* d = p->detail;
        const std::string centre = d ? d->label : "";
        // For a speech phone, short pauses wait until all groups are known, since they give no
        // left context themselves. They are then added to every group except "sil".
        if (d && centre == "sp") {
          if (e == "sil") {
            join(0, p, wt);
          } else {
            pauses.push_back(p);
            pause_weights.push_back(wt);
          }
        } else if (!d || centre == "sil" || centre == "fil" || centre == "null") {
          if (e == "sil")
            join(0, p, wt);
          else
            join_by_kind(p, wt, "sil");
        } else {
          // A "fil" or "sp" right context stands for silence when the word starts with it.
          const std::string r = d->right;
          const bool connected = r == e || (e == "sil" && NormalisePhone(r) == "sil");
          // A context node leads only to the phone it was built for: "k-ae+t" is skipped when this
          // pronunciation starts with "s".
          if (!connected) continue;
          if (e == "sil")
            join(0, p, wt);
          else
            join_by_kind(p, wt, centre);
        }
      }
      for (TContextGroup& g : groups_) {
        if (g.name == "sil") continue;
        g.members.insert(g.members.end(), pauses.begin(), pauses.end());
        g.weights.insert(g.weights.end(), pause_weights.begin(), pause_weights.end());
      }
      // Without left contexts the position still has the one node the count reserved.
      if (groups_.empty() && left.empty()) AddGroup("sil");
    }
    // Done once all members are in. Nodes that differ only in their right context share this
    // stored list.
    for (TContextGroup& g : groups_) g.list = arena_.store(g.members);
    groups_used_ = std::max(groups_used_, static_cast<int>(groups_.size()));

    string_set t;
    if (w == n - 1) {
      // An empty right set becomes one silence context, matching the count, which takes zero as
      // one.
      t = right.empty() ? string_set{"sil"} : right;
    } else {
      t.insert(phones[w + 1]);
    }
    node_list next;
    // Points to the slot of the first node about to be made at this position, which all its
    // context variants then share as master.
    build_node* master = (nodes_ && cursor_ >= 0 && cursor_ < node_count_) ? &nodes_[cursor_] : nullptr;
    const char* entry_level = "phone";
    if (is_sil_or_fil(phone)) {
      // Group 0 holds every usable predecessor here: at the start it is the "sil" group made
      // above, and later it is the only group.
      const TContextGroup* g0 = groups_.empty() ? nullptr : &groups_[0];
      build_node* node = MakePhoneNode(phone.c_str(), "", phone.c_str(), "", g0 ? g0->list : nullptr,
                                       g0 ? static_cast<int>(g0->members.size()) : 0, nullptr, nullptr, 0);
      if (!node) return;
      node->label_info->kind = 1;
      node->label_info->penalty = penalty;
      add_level_entry(node->label_info, entry_level, w, 0, n - w - 1);
      next.push_back(node);
    } else {
      std::vector<std::string> left_only;
      if (w == 0)
        for (const std::string& x : left)
          if (FindGroup(x) < 0) left_only.push_back(x);
      const int alternatives = static_cast<int>((groups_.size() + left_only.size()) * t.size());
      auto make = [&](const std::string& l, const std::string& r, const TContextGroup* g) -> bool {
        char name[256];
        // Only "sp" reaches this test as a true case, since "sil" and "fil" took the branch above.
        if (is_pause_like(phone))
          std::snprintf(name, sizeof name, "%s", phone.c_str());
        else
          std::snprintf(name, sizeof name, "%s-%s+%s", l.c_str(), phone.c_str(),
                        is_pause_like(r) ? "sil" : r.c_str());
        build_node* node = MakePhoneNode(name, l.c_str(), phone.c_str(), r.c_str(), g ? g->list : nullptr,
                                         g ? static_cast<int>(g->members.size()) : 0,
                                         g ? g->weights.data() : nullptr, master, alternatives);
        if (!node) return false;
        node->label_info->kind = 1;
        add_level_entry(node->label_info, entry_level, w, 0, n - w - 1);
        if (w == 0) {
          // Set on first-phone nodes only, so a path pays it once per pronunciation.
          node->label_info->penalty = penalty;
          if (cur_word_) cur_word_->first_nodes.insert(node);
        }
        if (w == n - 1 && cur_word_) cur_word_->last_nodes.insert(node);
        next.push_back(node);
        return true;
      };
      for (const TContextGroup& g : groups_)
        for (const std::string& r : t)
          if (!make(g.name, r, &g)) return;
      for (const std::string& x : left_only)
        for (const std::string& r : t)
          if (!make(x, r, nullptr)) return;
    }
    frontier = std::move(next);
  }
  // Unlike inside the loop, the frontier from before is not put back: the hook alone decides what
  // follows the last phone.
  if (!fill_error_) AddPhoneFiller(frontier);
}

// ---- hooks ----------------------------------------------------------------------------------------

void CBuildTriphoneNet::AddHeadFiller(node_list&) {}
// The empty fillers match the zero counts set above. An override that makes nodes here also needs
// its count hook to reserve the same number.
void CBuildTriphoneNet::AddSentenceFiller(node_list&) {}
void CBuildTriphoneNet::AddWordFiller(node_list&) {}
void CBuildTriphoneNet::AddPhoneFiller(node_list&) {}
void CBuildTriphoneNet::BeginSentenceWords(int) {}
void CBuildTriphoneNet::BeginParagraph(int) {}
void CBuildTriphoneNet::SpareHook() {}
int CBuildTriphoneNet::SpareCheck() { return 0; }
void CBuildTriphoneNet::AddSentenceJumps(node_list&) {}
void CBuildTriphoneNet::CountSentenceJumpNode() {}
CBuildNetNode::TNetNodeParam* CBuildTriphoneNet::Param() { return GetParam(); }
void CBuildTriphoneNet::FinishNetwork() {}
// An override gets the number of predecessors of the end node; null passes no penalties to it.
const float* CBuildTriphoneNet::GetEndPenalties(int) { return nullptr; }
