// Path tracing of the Viterbi search: chains of path links into path-label records, the best path
// at the end of a search, the trimming of its end, and the partial and final path reports.
#include <algorithm>
#include <cstring>

#include "engine/decode/search/search_score.h"
#include "engine/decode/search/viterbi_decode.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/hmm_res_i.h"

namespace {
// The floor of the end-node choice: a token whose score is not above it can never be picked by
// get_best_path_after.
constexpr float LZ = k_search_log_zero;

// Phones that are dropped from the end of a path when trimming is on: the names of the built-in
// phone table's codes 0-5, 18-21, 32, 36, 37, 54, 56-59, 67-71, 75, 95, 97 and 98.
constexpr const char* k_cut_names[] = {"_a", "_e", "_i", "_o", "_u", "_v", "b", "c",  "ch", "d", "f", "g", "h", "j",
                                       "k",  "l",  "m",  "n",  "p",  "q",  "r", "s",  "sh", "t", "x", "z", "zh"};
// Looked up only when there is no HMM set to give names; the lookup scans the whole table, so the
// order of entries has no effect on it.
constexpr int k_cut_codes[] = {0, 1, 2, 3, 4, 5, 18, 67, 58, 32, 21, 75, 59, 57, 36, 56, 37, 54, 68, 95, 97, 19, 70, 98, 20, 71, 69};
}  // namespace

// Score is left out of the comparison, so two labels with the same span, marks and first tail
// index are equal even when their scores differ.
bool path_label_equal(const TPathLabel& a, const TPathLabel& b) {
  if (&a == &b) return true;
  return a.start == b.start && a.end == b.end && a.mark[0] == b.mark[0] && a.mark[1] == b.mark[1] &&
         a.mark[2] == b.mark[2] && a.tail_index[0] == b.tail_index[0];
}

// Walks back from the newest link and appends to out, leaving records already there untouched.
// Scores and frames in links are cumulative, so each label is the difference to the link before
// it. With links at frames 9 and 24 scoring -50 and -120 and no penalty, the labels are [0, 10)
// with -50 and [10, 25) with -70. With limit 10 only the second is kept.
void viterbi_decode::trace_links(const TPathLinkList* link, std::vector<TPathLabel>* out, std::uint32_t limit) const {
  if (!out) return;
  const std::size_t base = out->size();
  for (const TPathLinkList* p = link; p; p = p->prev) {
    const TPathLinkList* q = p->prev;
    const std::int32_t first = q ? q->frame + 1 : 0;
    const float score = p->score - (q ? q->score : 0.0f) + p->penalty;
    if (static_cast<std::uint32_t>(first) < limit) break;
    // A link without a net gives no label, but it still serves as the predecessor of the next one,
    // so its frames and score are not added to a neighbour.
    if (!p->net) continue;
    out->push_back(make_label(*p->net, first, p->frame + 1, score));
  }
  // Only the part added here is reversed, into time order.
  std::reverse(out->begin() + static_cast<std::ptrdiff_t>(base), out->end());
}

// Rebuilds the path of the node's best state. With unfinished set, it also adds a label for the
// phone the search is still inside, which has no link of its own yet. A null node returns before
// out is cleared, so callers clear it themselves.
void viterbi_decode::trace_node(const TSearchNode* node, std::vector<TPathLabel>* out, std::uint32_t limit,
                                bool unfinished, bool exit_score) const {
  if (!node || !out || !node->net || !node->tokens) return;
  out->clear();
  const int N = node->state_count;
  const int b = node->best_state >= 0 && node->best_state < N ? node->best_state : 0;
  const TToken& best = node->tokens[b];
  if (best.link) trace_links(best.link, out, limit);
  if (!unfinished || b == N - 1 || out->empty() || node->net->type != k_node_hmm || !best.link) return;
  // The open phone must have lasted at least N - 2 frames. With N = 5 and the last label ending at
  // 10, frame_index 11 gives 2 and adds nothing, while 12 gives 3 and adds [10, 13). This relies
  // on frame_index being the last frame processed, not the count.
  if (state_.frame_index - out->back().end + 1 < N - 2) return;
  const TPathLinkList* l = best.link;
  const float score = exit_score ? node->tokens[N - 1].score - l->score + node->tokens[N - 1].penalty
                                 : node->best - l->score + best.penalty;
  out->push_back(make_label(*node->net, l->frame + 1, state_.frame_index + 1, score));
}

// The active list is a ring closed by its head, which is skipped. On equal scores the earlier node
// wins; the result is null when no node has a net.
TSearchNode* viterbi_decode::best_active_node() const {
  TSearchNode* head = const_cast<CSearchInst&>(state_.inst).head();
  TSearchNode* pick = nullptr;
  for (TSearchNode* s = head->next; s != head; s = s->next) {
    if (!s->net) continue;
    if (!pick || s->best > pick->best) pick = s;
  }
  return pick;
}

int viterbi_decode::get_best_path_after(std::vector<TPathLabel>* out, std::uint32_t limit) {
  if (!out) return scom::ret_code(scom::ec::null_pointer);
  out->clear();
  if (!state_.network) {
    log_error("viterbi_decode::get_best_path no network (the path of a search is given once)");
    return scom::ret_code(scom::ec::not_initialised);
  }
  // An end node that holds tokens settles the result, with no fallback to the active nodes and no
  // trimming of the path end.
  if (const TSearchNode* e = state_.network->end ? search_node_of(state_.network->end) : nullptr) {
    if (e->tokens) {
      int pick = 0;
      float top = LZ;
      for (int i = 0; i < e->state_count; ++i) {
        if (e->tokens[i].score > top) {
          top = e->tokens[i].score;
          pick = i;
        }
      }
      if (e->tokens[pick].link) trace_links(e->tokens[pick].link, out, limit);
      else trace_node(e, out, limit, true, false);
      return 0;
    }
  }
  trace_node(best_active_node(), out, limit, true, false);
  if (modes.cut_exp_phone && !out->empty()) cut_path_end(out);
  return 0;
}

int viterbi_decode::get_best_path(std::vector<TPathLabel>* out, bool end_node) {
  if (end_node) return get_best_path_after(out, 0);
  if (!out) return scom::ret_code(scom::ec::null_pointer);
  out->clear();
  if (!state_.network) {
    log_error("viterbi_decode::get_best_path no network (the path of a search is given once)");
    return scom::ret_code(scom::ec::not_initialised);
  }
  trace_node(best_active_node(), out, 0, true, false);
  if (modes.cut_exp_phone && !out->empty()) cut_path_end(out);
  return 0;
}

// A path ending in a word label loses trailing labels for as long as their first item has a
// non-zero v[2]; otherwise at most one phone is dropped, chosen by its middle mark.
void viterbi_decode::cut_path_end(std::vector<TPathLabel>* out) const {
  if (!out || out->empty()) return;
  if (out->back().has_word()) {
    while (!out->empty() && out->back().item_count > 0 && out->back().items[0].v[2] != 0) out->pop_back();
    return;
  }
  const int code = out->back().mark[1];
  sres::hmm_res_i* set = source.hmm_set ? source.hmm_set : model_res_;
  bool cut = false;
  if (set) {
    // The set's own name for the code: on sets whose codes are indexes the code alone says nothing.
    const char* name = set->GetPhoneName(code);
    // With a set present, a code it has no name for is kept; the code table is not tried.
    if (name)
      for (const char* c : k_cut_names) cut = cut || std::strcmp(name, c) == 0;
  } else {
    for (int c : k_cut_codes) cut = cut || c == code;
  }
  if (cut) out->pop_back();
}

void viterbi_decode::report_partial_path(bool final) {
  state_.partial.clear();
  const TSearchNode* best = best_active_node();
  if (!state_.committed.empty() && state_.commit_base != 0) {
    const std::size_t at = static_cast<std::size_t>(state_.commit_base - 1);
    // commit_base is the number of labels committed before the latest batch, so the partial path
    // starts where that older part ends. With commit_base 3 the limit is the end of committed[2].
    const std::uint32_t limit = at < state_.committed.size() ? static_cast<std::uint32_t>(state_.committed[at].end) : 0u;
    trace_node(best, &state_.partial, limit, false, false);
  } else if (best && best->tokens && best->tokens[best->best_state].link) {
    trace_links(best->tokens[best->best_state].link, &state_.partial, 0);
  }
  if (user_data_ && path_fn_) path_fn_(1, &state_.partial, user_data_, final ? 1 : 0);
}

void viterbi_decode::commit_final_path() {
  const TSearchNode* best = best_active_node();
  const std::uint32_t limit = state_.committed.empty() ? 0u : static_cast<std::uint32_t>(state_.committed.back().end);
  std::vector<TPathLabel> added;
  if (best && best->tokens && best->tokens[best->best_state].link)
    trace_links(best->tokens[best->best_state].link, &added, limit);
  const auto before = static_cast<std::int32_t>(state_.committed.size());
  state_.committed.insert(state_.committed.end(), added.begin(), added.end());
  // An empty addition leaves commit_base as it was, so it keeps marking the last batch that held
  // labels.
  if (!added.empty() && !state_.committed.empty()) {
    state_.commit_base = before;
    state_.commit_max = std::max(state_.commit_max, static_cast<std::int32_t>(state_.committed.size()));
  }
  if (modes.realtime_decision && user_data_ && final_fn_ && path_fn_) {
    if (!added.empty()) path_fn_(2, &added, user_data_, 0);
    // The closing "end" label is sent even when nothing new was committed.
    std::vector<TPathLabel> end(1);
    end[0].set_label("end");
    path_fn_(2, &end, user_data_, 0);
  }
}

int viterbi_decode::end_search(std::vector<TPathLabel>* out, bool end_node) {
  state_.ending = true;
  while (state_.network && state_.error == 0 && state_.frame_index < state_.received) {
    if (frame_step() != 0) break;
    ++state_.frame_index;
  }
  // The loop leaves frame_index one past the last completed frame, also when a step fails;
  // trace_node needs the index of that frame itself.
  if (state_.frame_index > 0) --state_.frame_index;
  int rc = get_best_path(out, end_node);
  if (rc == 0 && state_.error != 0) rc = state_.error;  // the search was cleared by a failure
  if (out) {
    state_.window_reach = state_.window.reach(*out);
    if (state_.window_reach >= 0)
      log_debug("viterbi_decode::end_search the best path lay at most %d words from the window's centre (window %d)",
                state_.window_reach, state_.window.width());
  }
  if (rc == 0) {
    // The partial report must precede commit_final_path, which moves the commit_base that the
    // report starts from.
    if (modes.realtime_give_path) report_partial_path(true);
    if (modes.realtime_decision) commit_final_path();
    if (modes.path_by_sentence) commit_sentences(true);
  }
  // Freed last, and on failure too: tracing and the reports above still need the network and its
  // nodes.
  free_network();
  return rc;
}
