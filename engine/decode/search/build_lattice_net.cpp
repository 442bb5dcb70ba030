/*
 * Builds a recognition network in which a reader may skip, repeat or go back over words and
 * sentences, and a second form in which words loop. A counting pass fixes the number of nodes,
 * then a build pass fills them through cursors. The frontier, the list of nodes awaiting a
 * successor, is handed from step to step, and each step links its new nodes to it and replaces it.
 * Gap fillers live in blocks reserved ahead, so their indices are known before they are filled.
 * Both passes must therefore agree on node counts and on order.
 */
#include "engine/decode/search/build_lattice_net.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/framework/log.h"

namespace {

// Pieces of a node name split at "+" and "-".
std::vector<std::string> pieces_of(const char* name) {
  std::vector<std::string> out;
  std::string piece;
  for (const char* c = name; *c; ++c) {
    if (*c == '+' || *c == '-') {
      out.push_back(piece);
      piece.clear();
    } else {
      piece += *c;
    }
  }
  // The last piece is pushed even when empty, so the result has at least one element: "sil" gives
  // one piece and "a-b+c" gives three.
  out.push_back(piece);
  return out;
}

// The right context of a triphone name; empty for a name of one piece.
std::string right_of(const build_node* n) {
  const std::vector<std::string> p = pieces_of(n->name);
  return p.size() >= 3 ? p[2] : std::string();
}

// A node without a "phone" entry counts as a last phone, so it is not excluded from the word ends.
bool is_last_phone(const build_node* n) {
  const level_entry* e = find_level_entry(n->label_info, "phone");
  return !e || e->remaining == 0;
}

}  // namespace

const CBuildLatticeNet::TLatticeParam* CBuildLatticeNet::LatticeParam() {
  static const TLatticeParam defaults;
  // A parameter set of another type falls back to static defaults, so callers can use the result
  // without a null check.
  const auto* p = dynamic_cast<const TLatticeParam*>(param_);
  return p ? p : &defaults;
}

int CBuildLatticeNet::SetHeadNodeCnt() {
  // Two nodes per gap, one silence and one filler. MakeFillerPair relies on this when it fills r
  // and r + 1 and advances its counter by 2.
  start_nodes_ = 2;
  return 0;
}
int CBuildLatticeNet::SetSentenceNodeCnt() {
  sentence_gap_nodes_ = 2;
  return 0;
}
int CBuildLatticeNet::SetWordNodeCnt() {
  word_gap_nodes_ = 2;
  return 0;
}

// Reserves the one null node that AddSentenceJumps later takes from the cursor for a sentence.
void CBuildLatticeNet::CountSentenceJumpNode() { ++node_count_; }

int CBuildLatticeNet::MallocNodeSpecialDetail() {
  if (int rc = CBuildTriphoneNet::MallocNodeSpecialDetail()) return rc;
  const TLatticeParam* p = LatticeParam();
  // The ring stays empty unless lst_oper is set with a positive size, and NoteRecentFiller then
  // returns early.
  recent_.assign(p->lst_oper && p->lst_node_cnt > 0 ? static_cast<std::size_t>(p->lst_node_cnt) : 0, nullptr);
  recent_pos_ = 0;
  return 0;
}

void CBuildLatticeNet::PredWindow(int a, int n, int* first, int* last) {
  // Gives the words that may come directly before word a, where -1 is the sentence start and a
  // limit of -1 means no limit. With a = 5, n = 10, word_lost_max = 1 and word_repeat_max = 2 the
  // window is 3 to 6: 3 skips word 4, 4 is normal reading, 5 repeats the word and 6 goes back one.
  const TLatticeParam* p = LatticeParam();
  *first = p->word_lost_max == -1 ? -1 : std::max(a - p->word_lost_max - 1, -1);
  *last = p->word_repeat_max == -1 ? n - 1 : std::min(a + p->word_repeat_max - 1, n - 1);
}

void CBuildLatticeNet::SuccWindow(int a, int n, int* first, int* last) {
  // Mirror image of PredWindow and must change with it. With the same numbers the window is 4 to
  // 7, and word 5 lies in the PredWindow of each of those words. The sentence end has no index
  // here, so the window stops at n - 1.
  const TLatticeParam* p = LatticeParam();
  *first = p->word_repeat_max == -1 ? 0 : std::max(a - p->word_repeat_max + 1, 0);
  *last = p->word_lost_max == -1 ? n - 1 : std::min(a + p->word_lost_max + 1, n - 1);
}

void CBuildLatticeNet::GetWordContexts(TWordEntry& word, string_set* left, string_set* right) {
  left->clear();
  right->clear();
  if (!cur_sentence_) return;
  auto& words = cur_sentence_->words;
  const int n = static_cast<int>(words.size());
  const int a = word.index;
  int first, last;
  PredWindow(a, n, &first, &last);
  for (int j = first; j <= last; ++j) {
    // The direct neighbour is ordinary reading and needs no jump; any other pair in the window is
    // recorded, including a word followed by itself.
    if (j + 1 != a) cur_sentence_->jumps.insert({j, a});
    if (j != -1) left->insert(words[j].last_phones.begin(), words[j].last_phones.end());
  }
  // A silence or filler may stand between words, so "sil" is a possible context on both sides.
  if (word_gap_nodes_ != 0) left->insert("sil");
  SuccWindow(a, n, &first, &last);
  for (int f = first; f <= last; ++f) {
    if (f != a + 1) cur_sentence_->jumps.insert({a, f});
    right->insert(words[f].first_phones.begin(), words[f].first_phones.end());
  }
  if (word_gap_nodes_ != 0) right->insert("sil");
  // The word keeps the contexts it was first given (the arc estimate reads them).
  if (word.further_a.empty()) word.further_a = *left;
  if (word.further_b.empty()) word.further_b = *right;
}

// Estimates the arcs that word jumps add, using the same window as GetWordContexts, which must
// have set further_a and further_b first. A one-phone pronunciation has a node per outer context,
// so its arcs are multiplied by the number of those contexts. For one source and two target
// pronunciations, all longer than one phone, a jump adds 1 * 2 + 2 * 2 = 6.
int CBuildLatticeNet::CalcArcCnt() {
  long long sum = 0;
  for (TAlternative& alt : alternatives_)
    for (TSentenceEntry& s : alt) {
      const int n = static_cast<int>(s.words.size());
      for (int a = 0; a < n; ++a) {
        const TWordEntry& to = s.words[a];
        auto factor_to = [&](const pron& p) { return p.size() == 1 ? static_cast<long long>(to.further_b.size()) : 1; };
        int first, last;
        PredWindow(a, n, &first, &last);
        for (int j = first; j <= last; ++j) {
          if (j + 1 == a) continue;
          if (j == -1) {
            for (const pron& p : to.prons) sum += factor_to(p);
            continue;
          }
          const TWordEntry& from = s.words[j];
          for (const pron& pj : from.prons) {
            const long long fj = pj.size() == 1 ? static_cast<long long>(from.further_a.size()) : 1;
            for (const pron& pa : to.prons) sum += fj * factor_to(pa);
          }
          for (const pron& pa : to.prons) sum += 2 * factor_to(pa);
        }
      }
    }
  // The sum is kept in 64 bits and capped before narrowing, because products over long sentences
  // could exceed an int.
  arc_count_ += static_cast<int>(std::min<long long>(sum, 0x3fffffff));
  return 0;
}

void CBuildLatticeNet::BeginSentenceWords(int gaps) {
  // word_gap_base_ moves on with each filler pair, while word_block_ keeps the start of the block
  // so that pair g can be found at word_block_ + 2 * g. The cursor is not moved here; the caller
  // must step over the block.
  word_gap_base_ = word_block_ = cursor_;
  gaps_ = std::max(gaps, 0);
}

void CBuildLatticeNet::BeginParagraph(int sentences) {
  // The sentence gaps follow the same scheme: the base advances and paragraph_block_ stays, which
  // lets AddSentenceJumps address the pair after sentence t as paragraph_block_ + 2 * t.
  sentence_gap_base_ = paragraph_block_ = cursor_;
  sentences_ = sentences;
  sentences_built_ = 0;
}

void CBuildLatticeNet::AddFillerNodes(node_list& frontier, float penalty, int* counter, bool after_sentence) {
  MakeFillerPair(frontier, penalty, counter, after_sentence, after_sentence, true);
}

void CBuildLatticeNet::MakeFillerPair(node_list& frontier, float penalty, int* counter, bool after_sentence,
                                      bool drop_rest, bool word_end_jumps) {
  // Fills a silence and a filler at *counter and makes them part of the frontier. The counter
  // advances even when the fill fails, so later pairs keep their reserved places.
  const TLatticeParam* p = LatticeParam();
  const int r = *counter;
  *counter = r + 2;
  if (!nodes_ || r < 0 || r + 1 >= node_count_) {
    SetNode("sil", k_node_hmm, r + 1, nullptr, 0, nullptr, nullptr, 0, "sil");  // logs and notes the failure
    return;
  }
  build_node* sil = &nodes_[r];
  build_node* fil = &nodes_[r + 1];
  // Only nodes that can be followed by silence lead into the pair: those with a one-piece name
  // (a_list) and triphones with right context "sil" (c_list). The others (d_list) expect a
  // particular phone, so they bypass the pair and stay on the frontier unless drop_rest is set.
  node_list a_list, c_list, d_list;
  for (build_node* n : frontier) {
    const std::vector<std::string> parts = pieces_of(n->name);
    if (parts.size() == 1)
      a_list.push_back(n);
    else if (parts.size() >= 3 && parts[2] == "sil")
      c_list.push_back(n);
    else
      d_list.push_back(n);
  }
  node_list preds = a_list;
  preds.insert(preds.end(), c_list.begin(), c_list.end());
  // Both nodes are also predecessors of both, so silence and filler can alternate for any length.
  preds.push_back(sil);
  preds.push_back(fil);
  std::vector<float> scores(preds.size(), 0.0f);
  if (after_sentence && p->word_jump && cur_sentence_) {
    // Word ends of the sentence that expect silence, and its between-word pairs.
    node_set seen(preds.begin(), preds.end());
    auto jump = [&](build_node* n) {
      // A node already in the list must not get a second arc. Each accepted node adds one score
      // too, which keeps preds and scores the same length.
      if (!seen.insert(n).second) return;
      preds.push_back(n);
      scores.push_back(p->jump_sent_end_penalty);
    };
    if (word_end_jumps)
      for (TWordEntry& w : cur_sentence_->words)
        for (build_node* n : w.last_nodes)
          if (right_of(n) == "sil" && is_last_phone(n)) jump(n);
    for (int g = 0; g < gaps_; ++g)
      for (int k : {word_block_ + 2 * g, word_block_ + 2 * g + 1})
        if (k >= 0 && k < node_count_) jump(&nodes_[k]);
  }
  const int count = static_cast<int>(preds.size());
  // Both nodes share this one stored list, so changing it in place for one would change it for the
  // other.
  build_node** list = arena_.store(preds);
  if (SetNode("sil", k_node_hmm, r, list, count, scores.data(), nullptr, 0, "sil") != 0) return;
  if (SetNode(p->replace_fil ? "sil" : "fil", k_node_hmm, r + 1, list, count, scores.data(), nullptr, 0, "fil") != 0)
    return;
  sil->label_info->kind = 1;
  fil->label_info->kind = 1;
  fil->label_info->penalty = penalty;
  for (int j = 0; j < 2; ++j) {
    if (!details_) break;
    node_detail* d = &details_[r + j];
    std::memset(d, 0, sizeof *d);
    copy_field(d->label, j == 0 ? "sil" : "fil");
    nodes_[r + j].detail = d;
  }
  if (drop_rest) d_list.clear();
  d_list.push_back(sil);
  d_list.push_back(fil);
  frontier = std::move(d_list);
  NoteRecentFiller(sil, 2);
}

void CBuildLatticeNet::NoteRecentFiller(build_node* first, int count) {
  if (!LatticeParam()->lst_oper || recent_.empty()) return;
  for (int i = 0; i < count; ++i) {
    // The match is on the node's name, so a filler that was named "sil" is passed over.
    if (std::strcmp(first[i].name, "fil") != 0) continue;
    // When the ring is full, writing restarts at slot 0 and replaces the oldest entry.
    if (recent_pos_ >= static_cast<int>(recent_.size())) recent_pos_ = 0;
    recent_[recent_pos_++] = &first[i];
    return;
  }
}

void CBuildLatticeNet::AddHeadFiller(node_list& frontier) {
  AddFillerNodes(frontier, LatticeParam()->filin_head_tail_penalty, &start_base_, false);
}

void CBuildLatticeNet::AddSentenceFiller(node_list& frontier) {
  AddFillerNodes(frontier, LatticeParam()->filin_sent_penalty, &sentence_gap_base_, true);
  // The count doubles as the index of the next sentence, which AddSentenceJumps reads as b.
  ++sentences_built_;
}

void CBuildLatticeNet::AddWordFiller(node_list& frontier) {
  AddFillerNodes(frontier, LatticeParam()->filin_word_penalty, &word_gap_base_, false);
}

void CBuildLatticeNet::AddSentenceJumps(node_list& frontier) {
  const TLatticeParam* p = LatticeParam();
  const int total = sentences_;
  const int prev = p->jump_prev_sent == -1 ? total : p->jump_prev_sent;
  const int next = p->jump_next_sent == -1 ? total : p->jump_next_sent;
  const int b = sentences_built_;
  TAlternative* alt = nullptr;
  // Finds the alternative that owns the current sentence by address range, so cur_sentence_ must
  // point into the alternatives and not to a copy.
  for (TAlternative& x : alternatives_)
    if (cur_sentence_ >= x.data() && cur_sentence_ < x.data() + x.size()) alt = &x;
  // Skipping sentences from..to (inclusive): the cheaper of the sentence and the word cost.
  auto skip_cost = [&](int from, int to) {
    int words = 0;
    for (int s = from; alt && s <= to && s < static_cast<int>(alt->size()); ++s)
      words += static_cast<int>((*alt)[s].words.size());
    return std::min(p->jump_next_sent_penalty * static_cast<float>(to - from + 1),
                    p->word_lost_penalty * static_cast<float>(words));
  };
  node_list preds = frontier;
  std::vector<float> scores(preds.size(), 0.0f);
  auto add = [&](int k, float score) {
    if (k < 0 || k >= node_count_) return;
    preds.push_back(&nodes_[k]);
    scores.push_back(score);
  };
  // Jumps from the first filler pair to sentence b, skipping sentences 0 to b - 1.
  if (b >= 1 && b <= next) {
    const float cost = skip_cost(0, b - 1);
    add(0, cost);
    add(1, cost);
  }
  // Forward jumps from the filler after sentence l. With b = 4 and next = 2, l runs from 1 to 2
  // and skips sentences 2 and 3, then 3 alone. The pair after b - 1 is left out because it is the
  // normal way in, through the frontier.
  for (int l = std::max(0, b - next - 1); l <= b - 2; ++l) {
    const float cost = skip_cost(l + 1, b - 1);
    add(paragraph_block_ + 2 * l, cost);
    add(paragraph_block_ + 2 * l + 1, cost);
  }
  // Backward jumps from the filler after sentence t to the start of b; t = b repeats the sentence.
  // With b = 1, prev = 2 and total = 5, t is 1 and 2, at one and two times the penalty. When the
  // range reaches the last sentence, its filler is included only if end_jump_prev is set. These
  // pairs may still be unfilled, but their addresses are already fixed.
  const int until = b + prev < total ? b + prev : (p->end_jump_prev ? total : total - 1);
  for (int t = b; t < until; ++t) {
    const float cost = p->jump_prev_sent_penalty * static_cast<float>(t - b + 1);
    add(paragraph_block_ + 2 * t, cost);
    add(paragraph_block_ + 2 * t + 1, cost);
  }
  const int k = cursor_++;
  if (SetNode("null", k_node_null, k, arena_.store(preds), static_cast<int>(preds.size()), scores.data(), nullptr, 0,
              "null") != 0)
    return;
  build_node* null = &nodes_[k];
  null->label_info->kind = 1;
  if (cur_sentence_ && !cur_sentence_->entry_node) cur_sentence_->entry_node = null;
  // Everything now enters the sentence through this single null node, so later nodes need just one
  // predecessor for all the jumps.
  frontier.assign(1, null);
}

void CBuildLatticeNet::FinishNetwork() {
  // Overwrites the penalty given when the noted fillers were made, so it has to run after the
  // nodes are built.
  const TLatticeParam* p = LatticeParam();
  if (!p->lst_oper) return;
  for (int i = 0; i < recent_pos_ && i < static_cast<int>(recent_.size()); ++i)
    if (recent_[i] && recent_[i]->label_info) recent_[i]->label_info->penalty = p->lst_filin_word_penalty;
}

void CBuildLatticeNet::KeepFrontierByRightContext(node_list& frontier, const char* name) {
  const std::string want = name ? name : "";
  node_list kept;
  for (build_node* n : frontier) {
    const std::string r = right_of(n);
    // Nodes without a right context fit any phone and are kept. A null name leaves only those.
    if (r.empty() || r == want) kept.push_back(n);
  }
  frontier = std::move(kept);
}

// ---- word loop ------------------------------------------------------------------------------------

void CBuildWordLoopNet::ReleaseGraph() {
  // The map points at nodes of the graph, so it is emptied before the base class releases them.
  heads_.clear();
  single_phone_ = false;
  CBuildLatticeNet::ReleaseGraph();
}

void CBuildWordLoopNet::LoopContexts(const TSentenceEntry& sentence, int d, string_set* left, string_set* right) {
  // Word d counts on both sides because it may repeat, and all earlier and later words count
  // because words can be skipped. With three words and d = 1, the left contexts come from words 0
  // and 1 and the right ones from words 1 and 2.
  left->clear();
  right->clear();
  const int n = static_cast<int>(sentence.words.size());
  for (int j = 0; j <= d && j < n; ++j)
    for (const std::string& p : sentence.words[j].last_phones) left->insert(NormalisePhone(p));
  for (int j = std::max(d, 0); j < n; ++j)
    for (const std::string& p : sentence.words[j].first_phones) right->insert(NormalisePhone(p));
  if (word_gap_nodes_ != 0) {
    left->insert("sil");
    right->insert("sil");
  }
}

int CBuildWordLoopNet::CalcSentenceNodeCnt(TSentenceEntry& sentence) {
  CountSentenceJumpNode();
  cur_sentence_ = &sentence;
  const int n = static_cast<int>(sentence.words.size());
  string_set left, right;
  for (int d = 0; d < n; ++d) {
    TWordEntry& w = sentence.words[d];
    w.index = d;
    // BuildSentence calls this with the same arguments; different contexts there would make the
    // nodes built differ from the nodes counted.
    LoopContexts(sentence, d, &left, &right);
    w.entry_count = static_cast<int>(left.size());
    const int l = static_cast<int>(left.size()), r = static_cast<int>(right.size());
    if (int rc = CalcWordNodeCnt(l, r, w)) return rc;
    if (int rc = CalcReadingNodeCnt(l, r, w, sentence)) return rc;
  }
  node_count_ += word_gap_nodes_ * std::max(n - 1, 0);
  return 0;
}

void CBuildWordLoopNet::BuildSentence(node_list& frontier, string_set&, TSentenceEntry& sentence) {
  const int n = static_cast<int>(sentence.words.size());
  BeginSentenceWords(n - 1);
  // Steps over the n - 1 gap pairs, so word nodes start behind the block that AddWordFiller fills.
  cursor_ += std::max(n - 1, 0) * word_gap_nodes_;
  string_set left, right;
  for (int b = 0; b < n && !fill_error_; ++b) {
    TWordEntry& w = sentence.words[b];
    cur_word_ = &w;
    w.index = b;
    if (b > 0) {
      AddWordFiller(frontier);
      // AddWordFiller has already advanced the base, so the pair just built lies directly below
      // it. Its nodes also count as ends of the previous word.
      for (int i = std::max(word_gap_base_ - word_gap_nodes_, 0); i < word_gap_base_ && i < node_count_; ++i) {
        add_level_entry(&label_infos_[i], "word", b, 0, n - b);
        sentence.words[b - 1].last_nodes.insert(&nodes_[i]);
      }
    }
    w.entry_list = arena_.store(frontier);
    // Replaces the context count stored by the counting pass with the real number of entering
    // nodes.
    w.entry_count = static_cast<int>(frontier.size());
    const int begin = cursor_;
    LoopContexts(sentence, b, &left, &right);
    BuildNodeOfWord(frontier, left, right, w);
    for (int i = std::max(begin, 0); i < cursor_ && i < node_count_; ++i)
      add_level_entry(&label_infos_[i], "word", b, word_counter_, n - b - 1);
    ++word_counter_;
  }
}

void CBuildWordLoopNet::BuildNodeOfWord(node_list& frontier, const string_set& left, const string_set& right,
                                        TWordEntry& word) {
  const TLatticeParam* p = LatticeParam();
  heads_.clear();
  single_phone_ = false;
  for (const pron& ph : word.prons) single_phone_ |= ph.size() == 1;
  const node_list entering = frontier;
  node_list ends;
  std::vector<build_node*> lasts;
  for (const pron& ph : word.prons) {
    if (fill_error_) return;
    float penalty = p->speech_penalty;
    if (ph.size() == 1 && ph[0] == "sil") penalty = p->sil_juxta_penl;
    if (ph.size() == 1 && ph[0] == "fil") penalty = p->fil_juxta_penl;
    // Each pronunciation starts from the same entering nodes, which makes them parallel
    // alternatives.
    node_list f = entering;
    const int begin = cursor_;
    BuildPronNodesOfWord(f, left, right, ph, penalty);
    for (int i = begin; i < cursor_ && i < node_count_; ++i) {
      build_node* n = &nodes_[i];
      const level_entry* e = find_level_entry(n->label_info, "phone");
      if (!e || !n->detail) continue;
      // Heads are keyed by left context and phone. A one-phone pronunciation is both a head and a
      // last phone, so it can loop to itself.
      if (e->index == 0) heads_.emplace(std::string(n->detail->left) + "-" + n->detail->label, n);
      if (e->remaining == 0) lasts.push_back(n);
    }
    ends.insert(ends.end(), f.begin(), f.end());
  }
  // Loop arcs: a last phone whose right context is the word's first phone leads back to the
  // first-phone node whose left context is that last phone.
  for (build_node* last : lasts) {
    const char* minus = std::strchr(last->name, '-');
    const char* plus = minus ? std::strchr(minus, '+') : nullptr;
    if (!minus || !plus) continue;
    // A last phone "ae-t+k" gives the key "t-k", which finds the heads for phone k after t.
    // Several heads can share a key and each gets an arc. With right context "sil" there is
    // usually no such head, and the node is skipped.
    const std::string key = std::string(minus + 1, plus) + "-" + std::string(plus + 1);
    auto [lo, hi] = heads_.equal_range(key);
    if (lo == hi) log_debug("CBuildWordLoopNet::BuildNodeOfWord Cannot find the head loop phone %s", key.c_str());
    for (auto it = lo; it != hi; ++it) {
      build_node* head = it->second;
      node_list preds(head->preds, head->preds + head->pred_count);
      preds.push_back(last);
      // The weights are a heap array owned by the node, so the old one is freed after copying,
      // while the predecessor list goes to the arena. Both must grow together with pred_count.
      auto* weights = new float[preds.size()];
      for (int j = 0; j < head->pred_count; ++j) weights[j] = head->weights ? head->weights[j] : default_arc_score_;
      weights[head->pred_count] = default_arc_score_;
      delete[] head->weights;
      head->weights = weights;
      head->preds = arena_.store(preds);
      ++head->pred_count;
      ++arc_count_;
    }
  }
  frontier = std::move(ends);
  // Keeping the entering nodes on the frontier lets the whole word be skipped.
  frontier.insert(frontier.end(), entering.begin(), entering.end());
}

void CBuildWordLoopNet::BuildPronNodesOfWord(node_list& frontier, const string_set& left, const string_set& right,
                                             const pron& phones, float penalty) {
  ExpandPron(frontier, left, right, phones, penalty, nullptr);
}

void CBuildWordLoopNet::AddWordFiller(node_list& frontier) {
  const TLatticeParam* p = LatticeParam();
  const int r = word_gap_base_;
  word_gap_base_ = r + 2;
  if (!nodes_ || r < 0 || r + 1 >= node_count_) {
    SetNode("fil", k_node_hmm, r + 1, nullptr, 0, nullptr, nullptr, 0, "fil");  // logs and notes the failure
    return;
  }
  node_list ac, d_list;
  for (build_node* n : frontier) {
    const char* minus = std::strchr(n->name, '-');
    const char* plus = minus ? std::strchr(minus, '+') : nullptr;
    if (!minus || !plus || std::strcmp(plus + 1, "sil") == 0)
      ac.push_back(n);
    else
      d_list.push_back(n);
  }
  build_node* fil = &nodes_[r];
  build_node* sil = &nodes_[r + 1];
  if (SetNode(p->replace_fil ? "sil" : "fil", k_node_hmm, r, arena_.store(ac), static_cast<int>(ac.size()), nullptr,
              nullptr, 0, "fil") != 0)
    return;
  node_list sil_preds = ac;
  // Here the filler comes first and silence may follow it, but there is no arc back from silence
  // to filler, unlike in MakeFillerPair.
  sil_preds.push_back(fil);
  if (SetNode("sil", k_node_hmm, r + 1, arena_.store(sil_preds), static_cast<int>(sil_preds.size()), nullptr, nullptr,
              0, "sil") != 0)
    return;
  fil->label_info->kind = sil->label_info->kind = 1;
  fil->label_info->penalty = p->filin_word_penalty;
  for (int j = 0; j < 2 && details_; ++j) {
    node_detail* d = &details_[r + j];
    std::memset(d, 0, sizeof *d);
    copy_field(d->label, j == 0 ? "fil" : "sil");
    nodes_[r + j].detail = d;
  }
  d_list.push_back(fil);
  d_list.push_back(sil);
  frontier = std::move(d_list);
  NoteRecentFiller(fil, 1);
}

void CBuildWordLoopNet::AddFillerNodes(node_list& frontier, float, int* counter, bool after_sentence) {
  // The penalty passed in is ignored in favour of the sentence one, and drop_rest is always set,
  // so nodes expecting a particular phone never pass around the pair. Jumps after a sentence come
  // only from its between-word pairs.
  MakeFillerPair(frontier, LatticeParam()->filin_sent_penalty, counter, after_sentence, true, false);
}

void CBuildWordLoopNet::AddSentenceFiller(node_list& frontier) {
  AddFillerNodes(frontier, LatticeParam()->filin_sent_penalty, &sentence_gap_base_, true);
  ++sentences_built_;
}
