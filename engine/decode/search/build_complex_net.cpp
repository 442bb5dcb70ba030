/*
 * Lays out a word network in which arcs may also come from words that are not built yet.
 * ChooseRegion numbers the words; the counting pass (GetWordContexts, then CalcWordNodeCnt)
 * gathers contexts and creates holder nodes for a word's possible ends; the building pass hands a
 * frontier of possible predecessors from one BuildWord to the next. scores_ runs parallel to that
 * frontier, so code that changes one must change the other. After the last word AddSentenceFiller
 * closes the network, replaces the holders by real end nodes and frees them, so a further build
 * needs the counting pass again.
 */
#include "engine/decode/search/build_complex_net.h"

#include <algorithm>
#include <cstring>

#include "engine/framework/log.h"

namespace {

// The right context of a node name: empty for a name of one piece.
std::string right_context(const build_node* n) {
  // The '+' is searched only behind the '-': "a-b+c" gives "c", while "sil" has no '-' and gives
  // an empty string.
  const char* minus = std::strchr(n->name, '-');
  const char* plus = minus ? std::strchr(minus, '+') : nullptr;
  return plus ? std::string(plus + 1) : std::string();
}

}  // namespace

CBuildComplexNet::~CBuildComplexNet() = default;

const CBuildComplexNet::TComplexParam* CBuildComplexNet::ComplexParam() {
  static const TComplexParam defaults;
  // The cast yields null when param_ is null or of another type; the static defaults then stand
  // in, so callers can use the result without a test.
  const auto* p = dynamic_cast<const TComplexParam*>(param_);
  return p ? p : &defaults;
}

void CBuildComplexNet::ReleaseGraph() {
  subnets_.clear();
  holder_word_.clear();
  resolved_.clear();
  scores_.clear();
  begun_with_.clear();
  exits_.clear();
  word_list_.clear();
  word_number_.clear();
  paragraph_first_.clear();
  CBuildTriphoneNet::ReleaseGraph();
}

// Numbers run on across the alternatives: with 3 and 2 words, paragraph_first_ becomes {0, 3} and
// the words get 0 to 4. The addresses of the word entries serve as keys, so alternatives_ must not
// be rebuilt or reallocated while these tables are in use.
int CBuildComplexNet::ChooseRegion() {
  // Cleared before the base call, so a failure there leaves no pointers to words of an earlier
  // region.
  word_list_.clear();
  word_number_.clear();
  paragraph_first_.clear();
  subnets_.clear();
  holder_word_.clear();
  if (int rc = CBuildTriphoneNet::ChooseRegion()) return rc;
  for (TAlternative& alt : alternatives_) {
    paragraph_first_.push_back(static_cast<int>(word_list_.size()));
    for (TSentenceEntry& s : alt)
      for (TWordEntry& w : s.words) {
        word_number_[&w] = static_cast<int>(word_list_.size());
        word_list_.push_back(&w);
      }
  }
  subnets_.resize(word_list_.size());
  exits_.assign(word_list_.size(), node_list{});
  begun_with_.assign(word_list_.size(), std::set<build_node*>{});
  return 0;
}

// Adding "sil" to both sets lets a neighbouring word be entered from silence or left into it,
// whatever phones its pronunciations begin and end with.
void CBuildComplexNet::CollectEdgePhones(TSentenceEntry* sentence) {
  CBuildTriphoneNet::CollectEdgePhones(sentence);
  if (!sentence) return;
  for (TWordEntry& w : sentence->words) {
    w.first_phones.insert("sil");
    w.last_phones.insert("sil");
  }
}

int CBuildComplexNet::GlobalIndex(const TWordEntry& word) const {
  auto it = word_number_.find(&word);
  return it == word_number_.end() ? -1 : it->second;
}

// Computes a word's two context sets once and keeps them in its subnet. "sil" goes into both, so
// an empty set means "not computed yet". With a window of 1, word 5 of 10 takes left contexts from
// the ends of words 3 to 6 (skips forward, the word itself, a jump back from the next) and right
// contexts from the starts of words 4 to 7.
void CBuildComplexNet::GetWordContexts(TWordEntry& word, string_set* left, string_set* right) {
  left->clear();
  right->clear();
  const int w = GlobalIndex(word);
  if (w < 0) {
    CBuildTriphoneNet::GetWordContexts(word, left, right);
    return;
  }
  if (!subnets_[w]) subnets_[w] = std::make_unique<TWordSubnet>();
  TWordSubnet& net = *subnets_[w];
  const int n = static_cast<int>(word_list_.size());
  const int window = ComplexParam()->jump_window;
  if (net.left.empty()) {
    // An unlimited window reaches back to the first word: every earlier end may enter this word.
    const int first = window < 0 ? 0 : std::max(0, w - window - 1);
    net.left.insert("sil");
    for (int j = first; j <= std::min(w + 1, n - 1); ++j)
      for (const std::string& p : word_list_[j]->last_phones) net.left.insert(p);
  }
  if (net.right.empty()) {
    const int last = window < 0 ? n - 1 : std::min(w + window + 1, n - 1);
    net.right.insert("sil");
    for (int j = std::max(0, w - 1); j <= last; ++j)
      for (const std::string& p : word_list_[j]->first_phones) net.right.insert(p);
  }
  *left = net.left;
  *right = net.right;
}

int CBuildComplexNet::CalcWordNodeCnt(int left, int right, TWordEntry& word) {
  if (int rc = CBuildTriphoneNet::CalcWordNodeCnt(left, right, word)) return rc;
  // BuildWord takes these two nodes from cursor_ when it calls BuildSilFilLoop, so the two places
  // must change together.
  node_count_ += 2;  // the word's own silence and filler
  const int w = GlobalIndex(word);
  if (w >= 0) {
    BuildWordSubnet(w);
    word_index_ = w + 1;
  }
  return 0;
}

// Creates the holders for one word's ends. The left and right sets must have been filled by
// GetWordContexts; if they are empty, only the silence and filler holders come out.
void CBuildComplexNet::BuildWordSubnet(int w) {
  if (w < 0 || w >= static_cast<int>(word_list_.size())) return;
  if (!subnets_[w]) subnets_[w] = std::make_unique<TWordSubnet>();
  TWordSubnet& net = *subnets_[w];
  // The map is keyed by node address, so the old holders must leave it before they are freed;
  // otherwise IsHolder could later answer for an unrelated node at the same address.
  for (const auto& h : net.holders) holder_word_.erase(h.get());
  net.holders.clear();
  net.details.clear();
  net.by_right.clear();
  auto make = [&](const std::string& left, const std::string& label, const std::string& right) {
    auto node = std::make_unique<build_node>();
    auto detail = std::make_unique<node_detail>();
    std::memset(node.get(), 0, sizeof(build_node));
    std::memset(detail.get(), 0, sizeof(node_detail));
    node->type = 6;
    const std::string name = right.empty() ? label : left + "-" + label + "+" + right;
    copy_field(node->name, name.c_str());
    copy_field(node->label, label.c_str());
    copy_field(detail->left, left.c_str());
    copy_field(detail->label, label.c_str());
    copy_field(detail->right, right.c_str());
    node->detail = detail.get();
    // The serial advances with each holder, so holders made at the same node count still get
    // different order keys.
    node->index = node_count_ + holder_serial_++;
    build_node* raw = node.get();
    holder_word_[raw] = w;
    net.holders.push_back(std::move(node));
    net.details.push_back(std::move(detail));
    return raw;
  };
  // Silence must be made first and filler second: ConnectWordJumps and LinkWordExits address them
  // as holders 0 and 1.
  make("", "sil", "");
  make("", "fil", "");
  const TWordEntry& word = *word_list_[w];
  for (const std::string& r : net.right)
    for (const pron& p : word.prons) {
      if (p.empty()) continue;
      const std::string last = NormalisePhone(p.back());
      // The last phone of a longer pronunciation has a fixed left neighbour, but a single phone
      // borrows it from the word before, so it needs one holder per left context. With 2 left and
      // 2 right contexts, "t" gives 4 holders and "k t" gives 2.
      if (p.size() == 1) {
        for (const std::string& l : net.left) net.by_right[r].push_back(make(l, last, r));
      } else {
        net.by_right[r].push_back(make(NormalisePhone(p[p.size() - 2]), last, r));
      }
    }
}

int CBuildComplexNet::SetHeadNodeCnt() {
  // AddHeadFiller uses these four: opening silence, final silence, and one silence and filler
  // pair.
  start_nodes_ = 4;
  return 0;
}
int CBuildComplexNet::SetSentenceNodeCnt() {
  sentence_gap_nodes_ = 2;
  return 0;
}
int CBuildComplexNet::SetWordNodeCnt() {
  word_gap_nodes_ = 2;
  return 0;
}

// Resets what belongs to a single build. subnets_ and holder_word_ stay, because the counting pass
// made them and BuildWord is about to use them.
int CBuildComplexNet::MallocNodeSpecialDetail() {
  resolved_.clear();
  scores_.clear();
  final_sil_ = -1;
  paragraph_ = 0;
  // Only the contents go; the outer vectors keep one slot per word, which BuildWord indexes by
  // word number.
  for (auto& s : begun_with_) s.clear();
  for (auto& e : exits_) e.clear();
  return CBuildTriphoneNet::MallocNodeSpecialDetail();
}

// Sorts by position in the node array instead of by address, with the start node first, so that a
// merged frontier comes out in a repeatable order.
int CBuildComplexNet::OrderKey(const build_node* n) const {
  if (n == start_) return -1;
  if (nodes_ && n >= nodes_ && n < nodes_ + node_count_) return static_cast<int>(n - nodes_);
  return n->index;  // stand-ins come after the nodes, in the order they were made
}

// Pads with 0 or cuts off at the end, so that scores_[i] can be read for each frontier node.
void CBuildComplexNet::AlignScores(const node_list& frontier) { scores_.resize(frontier.size(), 0.0f); }

void CBuildComplexNet::BuildSilFilLoop(int* counter, node_list& frontier, float filler_penalty, bool keep,
                                       const char* filler_name) {
  AlignScores(frontier);
  const int c = *counter;
  if (!nodes_ || c < 0 || c + 1 >= node_count_) {
    SetNode("sil", k_node_hmm, c + 1, nullptr, 0, nullptr, nullptr, 0, "sil");  // logs and notes the failure
    return;
  }
  node_list preds;
  std::vector<float> scores;
  for (std::size_t i = 0; i < frontier.size(); ++i) {
    build_node* n = frontier[i];
    // A node such as "a-b+t" expects "t" next and cannot lead into silence; only the start,
    // context-free nodes and ends with right context "sil" qualify.
    if (n == start_ || right_context(n).empty() || right_context(n) == "sil") {
      preds.push_back(n);
      scores.push_back(scores_[i]);
    }
  }
  // Both slots join the list before they are built, which works because their addresses in nodes_
  // are already fixed. Sharing one list gives each an arc to itself and to the other, so silence
  // and filler can follow one another any number of times.
  preds.push_back(&nodes_[c]);
  preds.push_back(&nodes_[c + 1]);
  scores.push_back(0.0f);
  scores.push_back(0.0f);
  build_node** list = arena_.store(preds);
  const int count = static_cast<int>(preds.size());
  if (SetNode("sil", k_node_hmm, c, list, count, scores.data(), nullptr, 0, "sil") != 0) return;
  if (SetNode(filler_name, k_node_hmm, c + 1, list, count, scores.data(), nullptr, 0, "fil") != 0) return;
  for (int j = 0; j < 2; ++j) {
    build_node* n = &nodes_[c + j];
    n->label_info->kind = 1;
    if (j == 1) n->label_info->penalty = filler_penalty;
    if (details_) {
      node_detail* d = &details_[c + j];
      std::memset(d, 0, sizeof *d);
      copy_field(d->label, j == 0 ? "sil" : "fil");
      n->detail = d;
    }
  }
  node_list next{&nodes_[c], &nodes_[c + 1]};
  std::vector<float> next_scores{0.0f, 0.0f};
  // Keeping the old frontier makes the pair optional: what follows can be reached through it or
  // directly.
  if (keep) {
    next.insert(next.end(), frontier.begin(), frontier.end());
    next_scores.insert(next_scores.end(), scores_.begin(), scores_.end());
  }
  frontier = std::move(next);
  scores_ = std::move(next_scores);
  *counter = c + 2;
}

// The pointer stays good only until scores_ changes next. Null means that the frontier carries no
// extra scores, as after the final silence.
const float* CBuildComplexNet::GetExitPenalties() { return scores_.empty() ? nullptr : scores_.data(); }

void CBuildComplexNet::AddHeadFiller(node_list& frontier) {
  scores_.assign(frontier.size(), 0.0f);
  const int h = start_base_;
  if (!nodes_ || h + 3 >= node_count_) {
    SetNode("sil", k_node_hmm, h + 3, nullptr, 0, nullptr, nullptr, 0, "sil");
    return;
  }
  if (SetNode("sil", k_node_hmm, h, arena_.store(frontier), static_cast<int>(frontier.size()), scores_.data(), nullptr,
              0, "sil") != 0)
    return;
  nodes_[h].label_info->kind = 1;
  // The final silence: its predecessors come after the last sentence.
  if (SetNode("sil", k_node_hmm, h + 1, nullptr, 0, nullptr, nullptr, 0, "sil") != 0) return;
  nodes_[h + 1].label_info->kind = 1;
  // Set only once the node exists; AddSentenceFiller takes a negative value as "no final silence
  // to close".
  final_sil_ = h + 1;
  frontier.assign(1, &nodes_[h]);
  scores_.assign(1, 0.0f);
  start_base_ = h + 2;
  BuildSilFilLoop(&start_base_, frontier, 0.0f, true, "filler2");
}

void CBuildComplexNet::BeginSentenceWords(int) { word_gap_base_ = cursor_; }

void CBuildComplexNet::BeginParagraph(int) {
  sentence_gap_base_ = cursor_;
  // With paragraph_first_ {0, 3} the second call starts at word 3. The index matters because
  // MergeBestPreds and ApplyJumpWindow work relative to it.
  word_index_ = paragraph_ < static_cast<int>(paragraph_first_.size()) ? paragraph_first_[paragraph_] : 0;
  ++paragraph_;
}

void CBuildComplexNet::AddWordFiller(node_list& frontier) {
  BuildSilFilLoop(&word_gap_base_, frontier, 0.0f, true, "filler2");
}

// Collects the frontier in a map sorted by OrderKey. A node listed with 0.5 and 0.2 comes out once
// with 0.2. The holders that go are those of word_index_, so the result depends on when the caller
// moves that index on.
void CBuildComplexNet::MergeBestPreds(node_list& frontier) {
  AlignScores(frontier);
  std::map<int, std::pair<build_node*, float>> best;
  for (std::size_t i = 0; i < frontier.size(); ++i) {
    build_node* n = frontier[i];
    auto h = holder_word_.find(n);
    if (h != holder_word_.end() && h->second == word_index_) continue;
    auto [it, fresh] = best.emplace(OrderKey(n), std::make_pair(n, scores_[i]));
    if (!fresh) it->second.second = std::min(it->second.second, scores_[i]);
  }
  frontier.clear();
  scores_.clear();
  for (const auto& [key, entry] : best) {
    frontier.push_back(entry.first);
    scores_.push_back(entry.second);
  }
}

// Limits how many words can be skipped in a row by dropping nodes that were already waiting when
// word k - window began. With window 0 that is word k itself, so nothing that came before it can
// pass over it; with window 1 the ends of word k - 1 may still do so. A negative window drops
// nothing.
void CBuildComplexNet::ApplyJumpWindow(node_list& frontier) {
  const int window = ComplexParam()->jump_window;
  const int k = word_index_;
  if (window < 0 || k < window || k - window >= static_cast<int>(begun_with_.size())) return;
  const std::set<build_node*>& old = begun_with_[k - window];
  node_list kept;
  std::vector<float> kept_scores;
  for (std::size_t i = 0; i < frontier.size(); ++i)
    if (!old.count(frontier[i])) {
      kept.push_back(frontier[i]);
      kept_scores.push_back(scores_[i]);
    }
  frontier = std::move(kept);
  scores_ = std::move(kept_scores);
}

void CBuildComplexNet::ConnectWordJumps(node_list& frontier, int w) {
  const float jump = ComplexParam()->jump_penalty;
  const int n = static_cast<int>(word_list_.size());
  const TWordEntry& word = *word_list_[w];
  for (int i : {w + 1, w}) {
    if (i >= n || !subnets_[i]) continue;
    TWordSubnet& net = *subnets_[i];
    if (net.holders.size() < 2) continue;
    for (int j = 0; j < 2; ++j) {
      frontier.push_back(net.holders[j].get());
      scores_.push_back(jump);
    }
    // Last-phone holders are added only where their right context is a phone that word w can start
    // with; others would lead into the wrong model.
    for (const std::string& x : word.first_phones) {
      auto it = net.by_right.find(NormalisePhone(x));
      if (it == net.by_right.end()) continue;
      for (build_node* h : it->second) {
        frontier.push_back(h);
        scores_.push_back(jump);
      }
    }
  }
}

// Gives a word three parallel ways through: its pronunciations, its own silence and filler pair,
// and a skip that passes the entering nodes on. The three start from the same entering list, which
// is why that list and its scores are copied before BuildProns works on the frontier.
void CBuildComplexNet::BuildWord(node_list& frontier, const string_set& left, const string_set& right,
                                 TWordEntry& word) {
  const int w = GlobalIndex(word);
  if (w < 0) {
    CBuildTriphoneNet::BuildWord(frontier, left, right, word);
    return;
  }
  word_index_ = w;
  AlignScores(frontier);
  // Recorded before the back jumps are added, so ApplyJumpWindow later compares against the
  // frontier as the word received it.
  begun_with_[w] = std::set<build_node*>(frontier.begin(), frontier.end());
  MergeBestPreds(frontier);
  ConnectWordJumps(frontier, w);
  const node_list entering = frontier;
  const std::vector<float> entering_scores = scores_;
  node_list ends = frontier;
  BuildProns(ends, left, right, word.prons, &entering_scores);
  word.exit_list = arena_.store(ends);
  word.exit_count = static_cast<int>(ends.size());
  if (fill_error_) return;
  node_list own = entering;
  // BuildSilFilLoop reads scores_ as the scores of the list it is given, so they have to match
  // `own` again here.
  scores_ = entering_scores;
  BuildSilFilLoop(&cursor_, own, 0.0f, false, "filler1");
  node_list next = own;
  next.insert(next.end(), ends.begin(), ends.end());
  // Taken before the skipped nodes are appended: a jump back to this word must come from its own
  // ends, not from those of an earlier word.
  exits_[w] = next;
  std::vector<float> next_scores(next.size(), 0.0f);
  const float skip = ComplexParam()->skip_penalty;
  for (std::size_t i = 0; i < entering.size(); ++i) {
    next.push_back(entering[i]);
    // The penalty adds up over a run of skips: at 0.5 per word, a node passed over twice arrives
    // with 1.0 on top of its first score.
    next_scores.push_back(entering_scores[i] + skip);
  }
  frontier = std::move(next);
  scores_ = std::move(next_scores);
  // word_index_ is still w here, so this word's own holders go while those of the next word stay
  // until that word begins. Moving the index on earlier would change both this step and the
  // window.
  MergeBestPreds(frontier);
  ApplyJumpWindow(frontier);
  word_index_ = w + 1;
}

void CBuildComplexNet::AddSentenceFiller(node_list& frontier) {
  BuildSilFilLoop(&sentence_gap_base_, frontier, 0.0f, true, "filler2");
  // Until the last word has been built only the optional pair is added; the rest of the method
  // runs once, at the end of the text.
  if (word_index_ < static_cast<int>(word_list_.size()) || final_sil_ < 0 || fill_error_) return;
  node_list preds;
  std::vector<float> scores;
  for (std::size_t i = 0; i < frontier.size(); ++i) {
    build_node* n = frontier[i];
    if (IsHolder(n)) continue;
    if (n == start_ || right_context(n).empty() || right_context(n) == "sil") {
      preds.push_back(n);
      scores.push_back(scores_[i]);
    }
  }
  if (SetNode("sil", k_node_hmm, final_sil_, arena_.store(preds), static_cast<int>(preds.size()), scores.data(),
              nullptr, 0, "sil") != 0)
    return;
  nodes_[final_sil_].label_info->kind = 1;
  frontier.assign(1, &nodes_[final_sil_]);
  scores_.clear();
  CollectExitNodes();
  // The links must be complete before the loop below rewrites any predecessor list, since holders
  // without an entry in resolved_ are dropped there.
  for (int w = 0; w < static_cast<int>(word_list_.size()); ++w) LinkWordExits(w);
  // References no exit took are dropped with their scores: no arc leads into freed stand-ins.
  for (int i = 0; i < node_count_; ++i) {
    build_node& n = nodes_[i];
    bool touched = false;
    for (int j = 0; j < n.pred_count && !touched; ++j) touched = IsHolder(n.preds[j]);
    if (!touched) continue;
    node_list kept;
    std::vector<float> kept_scores;
    for (int j = 0; j < n.pred_count; ++j) {
      build_node* p = n.preds[j];
      if (IsHolder(p)) {
        // A list {A, h1, h2}, where h1 resolves to E and h2 to nothing, becomes {A, E}; the scores
        // are filtered in step.
        auto it = resolved_.find(p);
        if (it == resolved_.end()) continue;
        p = it->second;
      }
      kept.push_back(p);
      kept_scores.push_back(n.weights ? n.weights[j] : 0.0f);
    }
    const float base = default_arc_score_;
    for (float& s : kept_scores) s -= base;  // SetNode adds the default score again
    const node_detail* detail = n.detail;
    node_label_info* info = n.label_info;
    build_node* link = n.link;
    const int link_flag = n.link_flag;
    char name[32], label[32];
    // Local copies keep SetNode from reading its arguments out of the very node it fills. 32 bytes
    // are taken, so both fields of build_node must be at least that long.
    std::memcpy(name, n.name, sizeof name);
    std::memcpy(label, n.label, sizeof label);
    if (SetNode(name, n.type, i, arena_.store(kept), static_cast<int>(kept.size()), kept_scores.data(), link, link_flag,
                label) != 0)
      return;
    n.detail = const_cast<node_detail*>(detail);
    n.label_info = info;
  }
  // Freed only now that no predecessor list refers to a holder. The vector keeps its empty slots,
  // and ConnectWordJumps passes over words whose slot is empty.
  for (auto& net : subnets_) net.reset();
  holder_word_.clear();
  resolved_.clear();
}

void CBuildComplexNet::CollectExitNodes() {
  // References are found by scanning the predecessor lists of every node made so far.
  resolved_.clear();
}

// Walks the word's exits in order, and emplace keeps the first match. The silence and filler pair
// comes first in exits_, so it wins over a pronunciation end with the same label.
void CBuildComplexNet::LinkWordExits(int w) {
  if (w < 0 || w >= static_cast<int>(subnets_.size()) || !subnets_[w]) return;
  TWordSubnet& net = *subnets_[w];
  if (net.holders.size() < 2) return;
  for (build_node* x : exits_[w]) {
    const char* label = x->detail ? x->detail->label : x->label;
    if (std::strcmp(label, "sil") == 0) {
      resolved_.emplace(net.holders[0].get(), x);
    } else if (std::strcmp(label, "fil") == 0) {
      resolved_.emplace(net.holders[1].get(), x);
    } else {
      LinkMatchingExits(w, x);
    }
  }
}

// An exit "a-b+c" answers for holders with the same left, centre and right phone. Several holders
// may share one exit, for instance when two pronunciations end in the same two phones. Exits
// without a detail have no contexts to compare and are passed over.
void CBuildComplexNet::LinkMatchingExits(int w, build_node* x) {
  TWordSubnet& net = *subnets_[w];
  if (!x->detail) return;
  auto it = net.by_right.find(NormalisePhone(x->detail->right));
  if (it == net.by_right.end()) return;
  const std::string label = NormalisePhone(x->detail->label), left = NormalisePhone(x->detail->left);
  for (build_node* h : it->second)
    if (NormalisePhone(h->detail->label) == label && NormalisePhone(h->detail->left) == left) resolved_.emplace(h, x);
}
