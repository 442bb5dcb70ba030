// Streaming decisions of the Viterbi search: sentence commits with the dropping of the tokens that
// disagree with them, the real-time end check (filler begin, phone begin, end of the reading) and
// the garbage rollback (a restart after the last good word when the recent words of the best path
// score no better than a free filler).
#include <cstring>
#include <utility>
#include <vector>

#include "engine/decode/search/network_mngr.h"
#include "engine/decode/search/search_score.h"
#include "engine/decode/search/viterbi_decode.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/acoustic/hmm_set.h"

namespace {
constexpr float LZ = k_search_log_zero;

// Whole-name filler test: "sil", "silv", "fil", "sp".
bool is_filler_name(const char* name) {
  if (!name) return false;
  for (const char* f : {"sil", "silv", "fil", "sp"})
    if (std::strcmp(name, f) == 0) return true;
  return false;
}

const char* model_name(const net_node* n) { return n ? n->label : ""; }

// A real phone for the begin and end events: no "fil" in the model name and not a filler label.
bool real_phone(const net_node* n) {
  // The null test comes first because is_real_phone answers true for null.
  return n && std::strstr(model_name(n), "fil") == nullptr && is_real_phone(n);
}

// The last-word test's phone: anything but "sil", "fil" and "sp" ("chfiller" counts).
bool last_word_phone(const net_node* n) {
  if (!n) return false;
  const char* m = model_name(n);
  return std::strcmp(m, "sil") != 0 && std::strcmp(m, "fil") != 0 && std::strcmp(m, "sp") != 0;
}

int node_index(const node_label_info* info, const char* level) {
  const level_entry* e = find_level_entry(info, level);
  return e ? e->index : 0;
}
// A level without an entry reads as 0 remaining, so the end check treats it as finished.
int node_remaining(const node_label_info* info, const char* level) {
  const level_entry* e = find_level_entry(info, level);
  return e ? e->remaining : 0;
}

int label_index(const TPathLabel& r, const char* level) {
  const TPathLabel::position_item* it = r.find_item(level);
  return it ? it->v[0] : 0;
}
// A record without a word item counts as outside a word.
bool inside_word(const TPathLabel& r) {
  const TPathLabel::position_item* it = r.find_item("word");
  return it && it->v[2] != 0;
}

// Segment scores of a token chain back to the first-frame limit, latest first.
void chain_scores(const TPathLinkList* link, std::uint32_t limit, std::vector<float>* out) {
  // Cleared first, so that callers can reuse one vector for many chains.
  out->clear();
  for (const TPathLinkList* l = link; l; l = l->prev) {
    const TPathLinkList* q = l->prev;
    // A segment starts on the frame after its predecessor's last one; the oldest link starts at
    // frame 0.
    const std::int32_t first = q ? q->frame + 1 : 0;
    if (static_cast<std::uint32_t>(first) < limit) break;
    // Link scores accumulate along the chain, so the segment's own score is a difference: -50
    // after -30 with a penalty of 2 gives -18.
    out->push_back(l->score - (q ? q->score : 0.0f) + l->penalty);
  }
}

// Quicksort of search nodes by best score, highest first (median-of-three pivot).
void sort_by_best(TSearchNode** a, int lo, int hi) {
  while (hi - lo > 0) {
    const int mid = lo + (hi - lo) / 2;
    // The three swaps leave lo, mid and hi in descending order, so the ends stop the two scans
    // below before they leave the range.
    if (a[mid]->best > a[lo]->best) std::swap(a[mid], a[lo]);
    if (a[hi]->best > a[lo]->best) std::swap(a[hi], a[lo]);
    if (a[hi]->best > a[mid]->best) std::swap(a[hi], a[mid]);
    const float pivot = a[mid]->best;
    int i = lo, j = hi;
    while (i <= j) {
      while (a[i]->best > pivot) ++i;
      while (a[j]->best < pivot) --j;
      // Both indices move even when the two scores equal the pivot, so ties cannot stall the loop.
      if (i <= j) std::swap(a[i++], a[j--]);
    }
    // Recurse into the smaller side, loop over the larger one.
    if (j - lo < hi - i) {
      // Recursing only into the smaller side keeps the stack depth logarithmic in the node count,
      // even for badly split input.
      sort_by_best(a, lo, j);
      lo = i;
    } else {
      sort_by_best(a, i, hi);
      hi = j;
    }
  }
}
}  // namespace

// ---- sentence commits -----------------------------------------------------------------------------

void viterbi_decode::commit_sentences(bool final) {
  // Traces the part of the best path that follows the last committed record, picks the leading
  // records to commit, drops the tokens that contradict them and reports them. The final call
  // commits whatever is left instead of looking for a settled boundary.
  TSearchNode* best = best_active_node();
  const std::uint32_t limit = state_.sent_path.empty() ? 0u : static_cast<std::uint32_t>(state_.sent_path.back().end);
  std::vector<TPathLabel> L, P;
  if (!final) {
    if (state_.sent_path.empty()) {
      if (best && best->tokens && best->tokens[best->best_state].link)
        trace_links(best->tokens[best->best_state].link, &L, 0);
    } else {
      trace_node(best, &L, limit, false, false);
    }
  } else if (state_.network) {
    get_best_path_after(&L, limit);
  }

  if (final) {
    if (state_.sent_path.empty() && L.empty()) {
      // Nothing was committed and nothing is left to commit, so the report falls back to the whole
      // best path; sent_path stays empty.
      if (state_.network) get_best_path(&P, true);
    } else {
      P = L;
      state_.sent_path.insert(state_.sent_path.end(), L.begin(), L.end());
    }
  } else if (!L.empty()) {
    const std::size_t before = state_.sent_path.size();
    const int last_sentence = label_index(L.back(), "sentence");
    // No commit happens before the path has reached sentence min_sentence.
    if (last_sentence >= options_.min_sentence) {
      // i counts the leading records up to sentence sent_done. With records of sentences 1, 1, 2,
      // 2, 3, 3 and sent_done 2 it stops at 4: the first four can be committed and sent_done
      // becomes 3.
      std::size_t i = 0;
      while (i < L.size() && static_cast<std::uint32_t>(label_index(L[i], "sentence")) <=
                                 static_cast<std::uint32_t>(state_.sent_done))
        ++i;
      long long after = 0;
      for (std::size_t k = i; k < L.size(); ++k) after += L[k].end - L[k].start;
      // A boundary inside a word: the text must have moved on to the first word of a later
      // sentence before the sentence counts as settled.
      const bool in_word = i > 0 && inside_word(L[i - 1]);
      // w starts at 1 so that the test stays unmet until a record with a word item really shows
      // word 0.
      int s = 0, e = 0, w = 1;
      if (in_word) {
        s = e = label_index(L[i - 1], "sentence");
        for (std::size_t k = i; k < L.size(); ++k) {
          e = label_index(L[k], "sentence");
          if (L[k].has_word()) w = label_index(L[k], "word");
          if (s < e && w == 0) break;
        }
      }
      // The path must run more than 300 past the boundary: 320 can settle it, 300 cannot. Such a
      // sum also proves that a record exists at i, which the read of L[i] below relies on.
      const bool settled = i > 0 && after > 300 && !(in_word && (s >= e || w != 0));
      if (settled) {
        P.assign(L.begin(), L.begin() + static_cast<std::ptrdiff_t>(i));
        state_.sent_done = label_index(L[i], "sentence");
      } else if (i > 0 && L.back().end - L.front().start > 6000) {
        P.assign(L.begin(), L.begin() + static_cast<std::ptrdiff_t>(i));
        // i may equal L.size(), so the last committed record stands in. Its sentence is not above
        // sent_done, and the counter then stays as it is.
        const int next = label_index(i < L.size() ? L[i] : L[i - 1], "sentence");
        if (next > state_.sent_done) state_.sent_done = next;
      }
      if (!P.empty()) {
        // The size was saved in before ahead of this append, because drop_inconsistent_tokens
        // needs the end of the record that precedes the new ones.
        state_.sent_path.insert(state_.sent_path.end(), P.begin(), P.end());
        drop_inconsistent_tokens(before, P);
        // The drop may have removed nodes or changed their best scores, so the best node is looked
        // up again.
        state_.best_node = best_active_node();
      }
    }
  }
  // P is a local vector: the receiver must copy what it wants to keep beyond the call.
  if (user_data_ && sent_fn_ && !P.empty()) sent_fn_(0, &P, user_data_, final ? 1 : 0);
}

// Keeps the tokens whose history contains the committed records. It compares the segment scores of
// each token's chain with those of the best chain, then rebuilds the active list from the nodes
// that still have a live token.
void viterbi_decode::drop_inconsistent_tokens(std::size_t before, const std::vector<TPathLabel>& committed) {
  if (state_.sent_path.empty() || committed.empty()) return;
  const std::uint32_t limit = before > 0 ? static_cast<std::uint32_t>(state_.sent_path[before - 1].end) : 0u;
  // S: the best chain's segment scores from the link of the last committed record back to the limit.
  std::vector<float> S;
  const TSearchNode* best = best_active_node();
  const TPathLinkList* from = nullptr;
  if (best && best->tokens) {
    const TPathLabel& last = committed.back();
    // Looks for the link behind the last committed record, by score, first frame and centre phone.
    // Without a match S stays empty, and no token is then dropped for disagreeing.
    for (const TPathLinkList* l = best->tokens[best->best_state].link; l; l = l->prev) {
      const TPathLinkList* q = l->prev;
      const std::int32_t first = q ? q->frame + 1 : 0;
      if (static_cast<std::uint32_t>(first) < limit) break;
      const float seg = l->score - (q ? q->score : 0.0f) + l->penalty;
      if (seg == last.total_likelihood && first == last.start && l->net && l->net->centre_phone == last.mark[1]) {
        from = l;
        break;
      }
    }
  }
  if (from) chain_scores(from, limit, &S);

  std::vector<TSearchNode*>& nodes = state_.node_array;
  nodes.clear();
  std::vector<TSearchNode*>& dropped = state_.dropped;
  dropped.clear();
  std::vector<float> T;
  // Nodes are only sorted into two lists here; removing them waits until the walk over the active
  // list is over.
  for (TSearchNode* s = state_.inst.head()->next; s != state_.inst.head(); s = s->next) {
    bool kept = false;
    float top = LZ;
    int top_state = 0;
    // Covers the tokens before the exit state, which is the last one, at state_count - 1.
    for (int k = 0; s->tokens && k <= s->state_count - 2; ++k) {
      TToken& t = s->tokens[k];
      if (!t.link) continue;
      chain_scores(t.link, limit, &T);
      // Both lists run latest first, so the committed part is the tail of T. With S = {-12, -9}, T
      // = {-4, -7, -12, -9} agrees and T = {-4, -12, -8} does not; a chain shorter than S fails
      // too.
      bool same = T.size() >= S.size();
      for (std::size_t j = 0; same && j < S.size(); ++j) same = T[T.size() - S.size() + j] == S[j];
      if (!same) {
        t.score = LZ;
        continue;
      }
      // A token already at log zero does not keep its node alive, even when its history agrees.
      kept = kept || t.score > LZ;
      if (t.score > top) {
        top = t.score;
        top_state = k;
      }
    }
    if (kept) {
      // The node's best is that of its surviving tokens.
      s->best = top;
      s->best_state = top_state;
      nodes.push_back(s);
    } else {
      dropped.push_back(s);
    }
  }
  const int count = static_cast<int>(nodes.size());
  // Only the kept nodes are sorted; the dropped ones are appended behind them, and count marks
  // where they begin for drop_nodes and relink_nodes.
  if (count > 1) sort_by_best(nodes.data(), 0, count - 1);
  nodes.insert(nodes.end(), dropped.begin(), dropped.end());
  state_.inst.drop_nodes(nodes.data(), count, static_cast<int>(nodes.size()));
  state_.inst.relink_nodes(nodes.data(), count);
}

// ---- real-time end check --------------------------------------------------------------------------

void viterbi_decode::send_event(int event) {
  if (real_time_fn_) real_time_fn_(event, nullptr, user_data_, 1);
}

void viterbi_decode::real_time_check_end() {
  // After the end event this returns at once, so each search reports at most one end.
  if (!real_time_fn_ || state_.end_sent) return;
  const TSearchNode* best = best_active_node();
  const TPathLinkList* q = best && best->tokens ? best->tokens[best->best_state].link : nullptr;
  const net_node* r = q ? q->net : nullptr;
  if (!r || !r->label_info) return;
  // Once the phone event is out, neither begin event can follow. The filler event may come before
  // it or not at all.
  if (!state_.phone_sent) {
    if (!state_.filler_sent && std::strstr(model_name(r), "fil")) {
      const std::int32_t since = q->prev ? q->prev->frame : 0;
      // The wait is counted from the last frame of the link before the filler. With filler_frames
      // 50 and that link ending at frame 40, frame 90 is too early and frame 91 sends the event.
      if (static_cast<std::uint32_t>(state_.frame_index - since) > static_cast<std::uint32_t>(options_.filler_frames)) {
        send_event(3);
        state_.filler_sent = true;
        log_debug("viterbi_decode::real_time_check_end has checked filler begin, frame_index = \"%d\"!", state_.frame_index);
      }
    } else if (real_phone(r)) {
      send_event(4);
      state_.phone_sent = true;
      log_debug("viterbi_decode::real_time_check_end has checked phone begin, frame_index = \"%d\"!", state_.frame_index);
    }
  }
  const node_label_info* a = r->label_info;
  // The end is considered only when the best path's last link is the last phone of the last word
  // of the last sentence.
  if (node_remaining(a, "sentence") != 0 || node_remaining(a, "word") != 0 || node_remaining(a, "phone") != 0) return;
  const TPathLinkList* b = q;
  // Steps back over trailing fillers and silence to the latest real phone that itself closes the
  // text; that phone's word is then judged.
  for (; b; b = b->prev) {
    const net_node* n = b->net;
    if (!real_phone(n) || !n->label_info) continue;
    const node_label_info* i = n->label_info;
    if (node_remaining(i, "sentence") == 0 && node_remaining(i, "word") == 0 && node_remaining(i, "phone") == 0) break;
  }
  if (!b || !check_last_word(b)) return;
  callback fn = real_time_fn_;
  if (fn) fn(5, nullptr, user_data_, 1);
  // Cleared after the call, so no event of any kind can be sent through it again.
  real_time_fn_ = nullptr;
  log_debug("viterbi_decode::real_time_check_end has checked end, frame_index = \"%d\", last phone is %s!", state_.frame_index,
            model_name(b->net));
  state_.end_sent = true;
}

// Walks back over the phones of the last word and accepts it when few of them are very short and
// their mean score per frame is high enough.
bool viterbi_decode::check_last_word(const TPathLinkList* last) const {
  if (!last || !last->net) return false;
  // The phone index counts from 0, so a last phone with index 4 means a word of 5 phones.
  const int phones = node_index(last->net->label_info, "phone") + 1;
  if (phones <= 0) return false;  // no phone to judge: no end
  int short_count = 0;
  float sum = 0.0f;
  for (const TPathLinkList* l = last; l && last_word_phone(l->net); l = l->prev) {
    const TPathLinkList* q = l->prev;
    // A link that ends at frame 29 after one that ended at 23 lasts 6 frames, which is just long
    // enough not to count as short.
    const int dur = q ? l->frame - q->frame : l->frame + 1;
    if (dur < 6) ++short_count;
    // Each phone adds its own score per frame, so a long phone weighs no more than a short one.
    // The test on dur avoids a division by zero.
    if (dur > 0) sum += (l->score - (q ? q->score : 0.0f)) / static_cast<float>(dur);
    if (!q) break;
    // The previous word's last phone (or a unit of no phone) ends the word.
    const node_label_info* pi = q->net ? q->net->label_info : nullptr;
    if (pi) {
      const level_entry* pe = find_level_entry(pi, "phone");
      if (!pe || pe->remaining == 0) break;
    }
  }
  // Both figures are divided by the word's phone count, not by the links visited: one short phone
  // in 5 gives 0.2, which must lie below short_ratio.
  return static_cast<float>(short_count) / static_cast<float>(phones) < options_.short_ratio &&
         sum / static_cast<float>(phones) >= options_.min_avg_score;
}

// ---- garbage rollback -----------------------------------------------------------------------------

bool viterbi_decode::free_score(int first, int last, std::vector<float>* frames, float* out) {
  // The rollback check walks the same words again and again, so each span's score is kept by its
  // first and last frame. Failures return before the store and are tried anew next time.
  const auto key = std::make_pair(first, last);
  if (auto it = state_.segment_scores.find(key); it != state_.segment_scores.end()) {
    *out = it->second;
    return true;
  }
  float f = 0.0f;
  if (scorer_->network_scores()) {
    if (first < 0 || last >= static_cast<int>(state_.filler_scores.size())) {
      log_debug("viterbi_decode::check_garbage_rollback no filler scores for frames %d-%d", first, last);
      return false;
    }
    // With per-frame filler scores at hand, the free score of a span is simply their sum, and no
    // second search is needed.
    for (int k = first; k <= last; ++k) f += state_.filler_scores[static_cast<std::size_t>(k)];
  } else {
    network_mngr mngr;
    const net_head* net = nullptr;
    if (model_res_) {
      mngr.build_filler_network(model_res_);
      net = mngr.get_network();
    }
    bool usable = net != nullptr;
    // An HMM node without its model cannot be scored, so one such node rules out the whole
    // network.
    for (int k = 0; usable && k < net->node_count; ++k)
      if (net->nodes[k].type == k_node_hmm && !net->nodes[k].hmm) usable = false;
    if (!usable) {
      log_error("viterbi_decode::check_garbage_rollback no filler network for frames %d-%d, word skipped", first, last);
      return false;
    }
    // The caller passes the same vector for every word of one check, so the buffer is copied at
    // most once per check.
    if (frames->empty()) *frames = feature_copy();
    if (!rescore_) rescore_ = std::make_unique<viterbi_decode>();
    viterbi_decode& r = *rescore_;
    std::vector<TPathLabel> path;
    // The first failing step leaves its code in rc and skips the rest, but fini below still runs.
    int rc = r.init();
    r.source.feature_dim = source.feature_dim;
    r.set_scale(source.score_scale);
    if (rc == 0) rc = r.set_options(options_);
    if (rc == 0) rc = r.start(-1, net, nullptr);
    if (rc == 0) {
      r.modes = search_modes{};  // a one-shot search: no reports, no trimming
      // Frame 0 of the rescoring search is frame first of this one. With first 120 and a base of
      // 0, both offsets become 120.
      r.state_.frame_base = first + state_.frame_base;
      r.source.dbn_offset = first + state_.frame_base;
      const int stride = frame_values();
      // Whole frames in the copy: 4000 values at a stride of 40 are 100 frames. The loop stops
      // there even when last lies beyond.
      const int held = stride > 0 ? static_cast<int>(frames->size()) / stride : 0;
      for (int k = first; k <= last && k < held; ++k)
        if (r.process_frame(frames->data() + static_cast<std::size_t>(k) * stride, stride) != 0) break;
      rc = r.end_search(&path, true);
    }
    r.fini();
    if (rc != 0 || path.empty()) {
      log_debug("viterbi_decode::check_garbage_rollback rescoring of frames %d-%d gave no path", first, last);
      return false;
    }
    f = path.front().total_likelihood;
  }
  state_.segment_scores.emplace(key, f);
  *out = f;
  return true;
}

// Walks the best path from its latest link backwards, comparing each word with the free filler
// score of the same frames. When the recent words do no better, it restarts the search after link
// M, the word found before the examined stretch.
void viterbi_decode::check_garbage_rollback() {
  const TSearchNode* best = best_active_node();
  const TPathLinkList* O = best && best->tokens ? best->tokens[best->best_state].link : nullptr;
  if (!O || !O->net) return;
  // The path currently sits in a filler outside the words, so there is no recent word to judge.
  if (node_index(O->net->label_info, "word") == 0 && is_filler_name(model_name(O->net))) return;
  const float H = modes.cm_threshold;
  std::vector<float> frames;  // copied from the feature buffer when a rescoring needs them
  int I = 0, v = 0, J = 0, Lr = 0, Lmax = 0, G = 0;
  float K = 0.0f;
  bool X = false;
  const TPathLinkList* M = nullptr;
  std::size_t n = 0;
  const node_label_info* Wp = nullptr;  // the later link's block
  bool Wp_known = false;
  const TPathLinkList* l = O;
  while (l) {
    const net_node* node = l->net;
    const TPathLinkList* pr = l->prev;
    const char* name = model_name(node);
    const node_label_info* own = node ? node->label_info : nullptr;
    if (X) {
      // With the stretch closed, the walk only seeks the link to restart from: the first that is
      // no filler, or one at sentence 0, word 0.
      if (!is_filler_name(name) || (node_index(own, "sentence") == 0 && node_index(own, "word") == 0)) {
        M = l;
        std::vector<TPathLabel> chain;
        trace_links(M, &chain, 0);
        // The record count up to M is compared with commit_max below, so that a rollback does not
        // reach back before the committed part.
        n = chain.size();
        break;
      }
      l = pr;
      continue;
    }
    const int b = pr ? pr->frame + 1 : 0, e = l->frame, dur = e - b + 1;
    const float g = l->score - (pr ? pr->score : 0.0f) + l->penalty;
    const node_label_info* W = own;
    // Wp belongs to the link after this one in time, because the walk runs backwards.
    bool boundary = Wp_known && node_index(W, "sentence") != node_index(Wp, "sentence");
    if (!boundary && node_index(own, "sentence") == 0 && node_index(own, "word") == 0) {
      if (is_filler_name(name)) boundary = true;
      else if (Wp_known) W = Wp;
    }
    // An earlier link at word 7 followed by a later one at word 3 of the same sentence meets this
    // test.
    if (!boundary && Wp_known && node_index(Wp, "sentence") == node_index(W, "sentence") &&
        node_index(Wp, "word") < node_index(W, "word"))
      boundary = true;  // the path went back in the text
    if (boundary) {
      // Five judged links, a 400-frame silence or 500 filler frames are enough evidence to stop at
      // a boundary.
      if (I >= 5 || Lmax >= 400 || G >= 500) X = true;
      else if (node_index(W, "sentence") != 0) Wp_known = false;  // a sentence change is accepted once
      else X = true;
      // The link is not advanced, yet the loop cannot hang: either X is set and the search for M
      // takes over, or Wp_known is false and the comparisons with the later link no longer apply.
      continue;  // the same link again
    }
    // The counting tests read the node's own indices (W' only stands in for the text tests).
    const int wi = node_index(own, "word"), si = node_index(own, "sentence");
    if (wi == 0 && is_filler_name(name)) {
      G += dur;
    } else if (std::strcmp(name, "sil") == 0 || std::strcmp(name, "sp") == 0) {
      Lr += dur;
      G = 0;
    } else if (std::strcmp(name, "fil") == 0) {
      // rollback_to gives its link a score exactly 1 below its predecessor's and no penalty, which
      // is how it shows up here.
      if (g != -1.0f) {  // -1.0 marks a rollback link: not filler time
        J += dur;
        Lr += dur;
      }
      G = 0;
    } else {
      Lmax = Lr > Lmax ? Lr : Lmax;
      Lr = 0;
      G = 0;
      if (wi != 0 || si != 0) {
        float f = 0.0f;
        // A word whose free score cannot be had is left out of I, v and K alike, so it does not
        // shift the average.
        if (free_score(b, e, &frames, &f)) {
          ++I;
          v += dur;
          K += g - f;
        }
      } else {
        ++I;
        v += dur;
        // Speech outside the text is credited with H + 1 per frame and so always averages above
        // the threshold. With H = -2, 10 frames add -10, an average of -1.
        K += (H + 1.0f) * static_cast<float>(dur);
      }
    }
    Wp = W;
    Wp_known = true;
    l = pr;
  }
  if (v == 0) return;  // no checked frames: no ratio, no rollback
  const float ratio = static_cast<float>(J) / static_cast<float>(v);
  // Mean gain per frame over the free filler. K = -30 over v = 60 gives -0.5, which calls for a
  // rollback when H is 0 and five links were judged.
  const float avg = K / static_cast<float>(v);
  bool roll = false;
  if (M && n >= static_cast<std::size_t>(state_.commit_max < 0 ? 0 : state_.commit_max)) {
    // Track type 1 is quicker to roll back: filler time need only equal the judged time, not
    // double it, and a long silence is enough when fewer than five links were judged.
    if (modes.track_type == 1) roll = (I >= 5 && (ratio >= 1.0f || H >= avg)) || (I < 5 && Lmax >= 400);
    else roll = I >= 5 && (H >= avg || ratio >= 2.0f);
  }
  log_debug("viterbi_decode::check_garbage_rollback frame %d: words %d, frames %d, ratio %.3f, avg %.3f, "
            "silence %d, rollback %d",
            state_.frame_index, I, v, static_cast<double>(ratio), static_cast<double>(avg), Lmax, roll ? 1 : 0);
  if (!roll) return;
  rollback_to(M);
  state_.best_node = best_active_node();
}

// Restarts the search from one token: all active nodes go, and the filler after the link's word
// takes over as if it had just ended at the current frame. A failure clears the search and returns
// its code.
int viterbi_decode::rollback_to(const TPathLinkList* link) {
  if (!link) return scom::ret_code(scom::ec::null_pointer);
  state_.inst.detach_all();
  net_node* filler = find_filler_after_word(link->net);
  int err = 0;
  TSearchNode* s = filler ? state_.inst.attach(filler, &err) : nullptr;
  if (!s) {
    // A zero err means that no code was reported, as when no filler was found, so a general
    // failure is filled in.
    if (err == 0) {
      log_error("viterbi_decode::rollback_to no filler follows the word of frame %d", link->frame);
      err = scom::ret_code(scom::ec::fail);
    }
    fail_clear(err);
    return err;
  }
  const int N = s->state_count;
  // Only the exit token may live on; the others are set to log zero and lose their links.
  for (int k = 0; k < N - 1; ++k) {
    s->tokens[k].score = LZ;
    s->tokens[k].link = nullptr;
  }
  // The 1 subtracted here is the mark check_garbage_rollback looks for, so the two must change
  // together.
  const float score = link->score - 1.0f;
  TPathLinkList* l =
      state_.paths.take_link(filler, state_.frame_index, score, const_cast<TPathLinkList*>(link), 0.0f, &err);
  if (!l) {
    fail_clear(err != 0 ? err : scom::ret_code(scom::ec::out_of_memory));
    return state_.error;
  }
  s->tokens[N - 1] = TToken{score, l, 0.0f};
  s->best = score;
  s->best_state = N - 1;
  // The best score must drop to the restart score along with the tokens, since the former best
  // belonged to nodes that are now detached.
  state_.best_score = score;
  // Passes the exit token on to the filler's successors, with the beam measured from the restart
  // score.
  err = propagate_pass(score - options_.beam_width, options_.prune && !modes.bucket_prune);
  if (err != 0) {
    fail_clear(err);
    return err;
  }
  return 0;
}
