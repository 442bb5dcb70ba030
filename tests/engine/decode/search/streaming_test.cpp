// The search's streaming decisions on small generated models and networks: sentence commits with
// the dropping of disagreeing tokens, the real-time begin/end events and the garbage rollback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/decode/search/net_records.h"
#include "engine/decode/search/search_records.h"
#include "engine/decode/search/search_score.h"
#include "tests/engine/decode/search/testutil/small_search.h"
#include "engine/decode/search/viterbi_decode.h"
#include "engine/res/acoustic/hmm_res.h"

namespace {
using namespace small_search;

// Level entries on a node of a built plan: {sentence, word, phone} indices with their remaining
// counts; a negative index leaves the level out.
struct levels {
  int s = -1, s_rem = 0, w = -1, w_rem = 0, p = -1, p_rem = 0;
};
void set_levels(node_label_info* info, const levels& l) {
  if (l.s >= 0) add_level_entry(info, "sentence", l.s, l.s, l.s_rem);
  if (l.w >= 0) add_level_entry(info, "word", l.w, l.w, l.w_rem);
  if (l.p >= 0) add_level_entry(info, "phone", l.p, l.p, l.p_rem);
}

// Frames of segments {mean, length} with a little noise (fixed seed).
std::vector<std::vector<float>> segment_frames(const std::vector<std::pair<float, int>>& segs) {
  std::mt19937 rng(11);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  std::vector<std::vector<float>> out;
  for (const auto& [mean, len] : segs)
    for (int f = 0; f < len; ++f) {
      std::vector<float> x(39);
      for (auto& v : x) v = mean + noise(rng);
      out.push_back(x);
    }
  return out;
}

// Segment scores of a link chain back to a first-frame limit, in time order.
std::vector<float> chain_segments(const TPathLinkList* l, int limit) {
  std::vector<float> out;
  for (; l; l = l->prev) {
    const TPathLinkList* q = l->prev;
    const int first = q ? q->frame + 1 : 0;
    if (first < limit) break;
    out.insert(out.begin(), l->score - (q ? q->score : 0.0f) + l->penalty);
  }
  return out;
}

struct recorder {
  struct entry {
    int event, flag, frame;
    std::vector<TPathLabel> list;
  };
  viterbi_decode* v = nullptr;
  std::vector<entry> entries;
  // Called at each commit before the end: every active token's chain must agree with the committed records.
  std::function<void(const std::vector<TPathLabel>&)> on_commit;
  static void record(int event, std::vector<TPathLabel>* list, void* user, int flag) {
    auto* self = static_cast<recorder*>(user);
    self->entries.push_back({event, flag, self->v->searched_frames(), list ? *list : std::vector<TPathLabel>{}});
    if (event == 0 && flag == 0 && list && self->on_commit) self->on_commit(*list);
  }
  std::vector<int> events() const {
    std::vector<int> e;
    for (const auto& x : entries) e.push_back(x.event);
    return e;
  }
};

// A chain of one-phone sentences over distinct means (start, nodes..., end).
struct chain_net {
  model_set set;
  std::vector<const sres::hmm_def*> hmms;
  std::unique_ptr<net_block> net;
  chain_net(const std::vector<float>& means, const std::vector<levels>& lv) {
    net_plan plan;
    plan.nodes.push_back({3, nullptr, "start"});
    for (std::size_t k = 0; k < means.size(); ++k) {
      const std::string name = "p" + std::to_string(k);
      hmms.push_back(set.add(name.c_str(), 5, {frame_of(means[k])}, std::log(0.9f), std::log(0.1f)));
      plan.nodes.push_back({1, hmms.back(), hmms.back()->name});
    }
    plan.nodes.push_back({4, nullptr, "end"});
    for (std::size_t k = 0; k + 1 < plan.nodes.size(); ++k)
      plan.arcs.push_back({static_cast<int>(k), static_cast<int>(k + 1), 0.0f});
    net = make_net(plan);
    for (std::size_t k = 0; k < lv.size(); ++k) set_levels(&net->infos[k + 1], lv[k]);
  }
};

// ---- sentence commits ------------------------------------------------------------------------

TEST(SentenceCommits, FirstCommitTakesSentencesUpToTheDoneMarkAndTokensAgreeWithIt) {
  const int S = 8, D = 120;
  std::vector<float> means;
  std::vector<levels> lv;
  std::vector<std::pair<float, int>> segs;
  for (int k = 0; k < S; ++k) {
    means.push_back(2.0f * (k % 4));
    lv.push_back({k, S - 1 - k, 0, 0, 0, 0});
    segs.push_back({means.back(), D});
  }
  chain_net fx(means, lv);
  const auto frames = segment_frames(segs);

  // Control: without commits, tokens that disagree with the best path's early sentences live on.
  int disagreeing_without = -1;
  int first_commit_frame = -1;
  std::vector<TPathLabel> first_commit;
  {
    viterbi_decode v;
    recorder rec;
    rec.v = &v;
    ASSERT_EQ(v.init(), 0);
    v.set_param(82, 100000);
    v.modes.path_by_sentence = true;
    v.set_callback(0, &recorder::record, &rec);
    int checked = 0;
    rec.on_commit = [&](const std::vector<TPathLabel>& P) {
      const int limit = P.front().start;
      for (TSearchNode* s = v.inst().head()->next; s != v.inst().head(); s = s->next)
        for (int k = 0; k <= s->state_count - 2; ++k) {
          const TToken& t = s->tokens[k];
          if (!t.link || !(t.score > LZ)) continue;
          const auto T = chain_segments(t.link, limit);
          ASSERT_GE(T.size(), P.size());
          for (std::size_t j = 0; j < P.size(); ++j) EXPECT_EQ(T[j], P[j].total_likelihood) << j;
          ++checked;
        }
    };
    ASSERT_EQ(v.start(-1, fx.net->head, nullptr), 0);
    for (auto& fr : frames) ASSERT_EQ(v.process_frame(fr.data(), 39), 0);
    ASSERT_GE(rec.entries.size(), 2u);
    EXPECT_GT(checked, 0);
    first_commit = rec.entries[0].list;
    first_commit_frame = rec.entries[0].frame;
    EXPECT_EQ(rec.entries[0].flag, 0);
    // sent_done 2: sentences 0 to 2 only, each whole.
    ASSERT_EQ(first_commit.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(first_commit[k].find_item("sentence")->v[0], k);
    // The second commit takes sentence 3 alone.
    ASSERT_EQ(rec.entries[1].list.size(), 1u);
    EXPECT_EQ(rec.entries[1].list[0].find_item("sentence")->v[0], 3);
    EXPECT_EQ(rec.entries[1].list[0].start, first_commit.back().end);

    // The final commit at the end completes the path.
    std::vector<TPathLabel> path;
    ASSERT_EQ(v.end_search(&path, true), 0);
    EXPECT_EQ(rec.entries.back().flag, 1);
    const auto& sent = v.sent_path();
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(S));
    EXPECT_EQ(sent.front().start, 0);
    EXPECT_EQ(sent.back().end, S * D);
    for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i].start, sent[i - 1].end) << i;
    for (int k = 0; k < S; ++k) EXPECT_EQ(sent[k].find_item("sentence")->v[0], k);
    v.fini();
  }
  {
    viterbi_decode v;
    ASSERT_EQ(v.init(), 0);
    v.set_param(82, 100000);
    ASSERT_EQ(v.start(-1, fx.net->head, nullptr), 0);
    for (int f = 0; f <= first_commit_frame; ++f) ASSERT_EQ(v.process_frame(frames[f].data(), 39), 0);
    disagreeing_without = 0;
    for (TSearchNode* s = v.inst().head()->next; s != v.inst().head(); s = s->next)
      for (int k = 0; k <= s->state_count - 2; ++k) {
        const TToken& t = s->tokens[k];
        if (!t.link || !(t.score > LZ)) continue;
        const auto T = chain_segments(t.link, 0);
        bool same = T.size() >= first_commit.size();
        for (std::size_t j = 0; same && j < first_commit.size(); ++j) same = T[j] == first_commit[j].total_likelihood;
        if (!same) ++disagreeing_without;
      }
    v.fini();
  }
  EXPECT_GT(disagreeing_without, 0);
}

TEST(SentenceCommits, BoundaryInsideAWordWaitsAndLongSpansForceTheCommit) {
  // Sentences 0-2 (C ends inside a word), D in sentence 3 (word index 0 or 1), E sentence 4 word 0,
  // F sentence 5. The first commit is always records A, B, C.
  struct row {
    int d_word, d_len;
    int commit_after, commit_before;  // first commit frame within [after, before)
  };
  const row rows[] = {
      {0, 400, 700, 1100},     // D starts a new word: settled once D's 400 frames are in
      {1, 400, 1100, 1300},    // D continues the word: waits for the first word of a later sentence
      {1, 6100, 6400, 6500},   // a span past 6000 frames forces the commit before E ends
  };
  for (const auto& r : rows) {
    const std::vector<float> means{0.0f, 2.0f, 4.0f, 6.0f, 8.0f, 10.0f};
    const std::vector<levels> lv{{0, 5, 0, 0, 0, 0}, {1, 4, 0, 0, 0, 0},     {2, 3, 0, 1, 0, 0},
                                 {3, 2, r.d_word, 0, 0, 0}, {4, 1, 0, 0, 0, 0}, {5, 0, 0, 0, 0, 0}};
    chain_net fx(means, lv);
    const auto frames = segment_frames({{0.0f, 100}, {2.0f, 100}, {4.0f, 100}, {6.0f, r.d_len}, {8.0f, 400}, {10.0f, 200}});
    viterbi_decode v;
    recorder rec;
    rec.v = &v;
    ASSERT_EQ(v.init(), 0);
    v.set_param(82, 100000);
    v.modes.path_by_sentence = true;
    v.set_callback(0, &recorder::record, &rec);
    ASSERT_EQ(v.start(-1, fx.net->head, nullptr), 0);
    for (auto& fr : frames) ASSERT_EQ(v.process_frame(fr.data(), 39), 0);
    ASSERT_FALSE(rec.entries.empty()) << r.d_word << " " << r.d_len;
    const auto& first = rec.entries[0];
    EXPECT_GE(first.frame, r.commit_after) << r.d_word << " " << r.d_len;
    EXPECT_LT(first.frame, r.commit_before) << r.d_word << " " << r.d_len;
    ASSERT_EQ(first.list.size(), 3u);
    EXPECT_EQ(first.list.back().find_item("sentence")->v[0], 2);
    v.fini();
  }
}

// ---- real-time end check ---------------------------------------------------------------------

// start, fil, word 0 ("a"), last word (three phones), sil, end.
struct reading_net {
  model_set set;
  std::unique_ptr<net_block> net;
  reading_net() {
    auto* fil = set.add("fil", 3, {frame_of(0.0f)}, std::log(0.95f), std::log(0.05f));
    auto* a = set.add("a", 3, {frame_of(3.0f)}, std::log(0.9f), std::log(0.1f));
    auto* b = set.add("b", 3, {frame_of(6.0f)}, std::log(0.9f), std::log(0.1f));
    auto* c = set.add("c", 3, {frame_of(9.0f)}, std::log(0.9f), std::log(0.1f));
    auto* d = set.add("d", 3, {frame_of(12.0f)}, std::log(0.9f), std::log(0.1f));
    auto* sil = set.add("sil", 3, {frame_of(15.0f)}, std::log(0.95f), std::log(0.05f));
    net = make_net({{{3, nullptr, "start"}, {1, fil, "fil"}, {1, a, "a"}, {1, b, "b"}, {1, c, "c"}, {1, d, "d"},
                     {1, sil, "sil"}, {4, nullptr, "end"}},
                    {{0, 1, 0}, {0, 2, 0}, {1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {4, 5, 0}, {5, 6, 0}, {6, 7, 0}}});
    set_levels(&net->infos[2], {0, 0, 0, 1, 0, 0});
    set_levels(&net->infos[3], {0, 0, 1, 0, 0, 2});
    set_levels(&net->infos[4], {0, 0, 1, 0, 1, 1});
    set_levels(&net->infos[5], {0, 0, 1, 0, 2, 0});
  }
};

TEST(RealTimeCheck, BeginAndEndEvents) {
  struct row {
    int filler, b, c, d, sil;
    std::vector<int> events;
  };
  const row rows[] = {
      {80, 20, 20, 20, 200, {3, 4, 5}},  // a long leading filler, then a credible end
      {30, 20, 20, 20, 200, {4, 5}},     // a short filler sends no event 3
      {80, 4, 4, 20, 600, {3, 4}},       // two of three last phones under 6 frames: no end
  };
  for (const auto& r : rows) {
    reading_net fx;
    const auto frames =
        segment_frames({{0.0f, r.filler}, {3.0f, 20}, {6.0f, r.b}, {9.0f, r.c}, {12.0f, r.d}, {15.0f, r.sil}});
    viterbi_decode v;
    recorder rec;
    rec.v = &v;
    ASSERT_EQ(v.init(), 0);
    v.set_param(82, 100000);
    v.modes.realtime_check = true;
    v.set_callback(5, &recorder::record, &rec);
    ASSERT_EQ(v.start(-1, fx.net->head, nullptr), 0);
    for (auto& fr : frames) ASSERT_EQ(v.process_frame(fr.data(), 39), 0);
    EXPECT_EQ(rec.events(), r.events) << r.filler << " " << r.b;
    for (const auto& e : rec.entries) {
      EXPECT_EQ(e.flag, 1);
      EXPECT_EQ(e.frame % 10, 9);  // at the checks only
      if (e.event == 3) {  // at the first check once the filler has ended, past frame 50
        EXPECT_GE(e.frame, r.filler);
        EXPECT_LT(e.frame, r.filler + 20);
      }
      if (e.event == 4) {
        EXPECT_GE(e.frame, r.filler + 20);  // after the first real phone ended
      }
      if (e.event == 5) {
        EXPECT_GE(e.frame, r.filler + 20 + r.b + r.c + r.d);
      }
    }
    // Event 5 unregisters the callback: a later end check sends nothing.
    const std::size_t before = rec.entries.size();
    v.real_time_check_end();
    EXPECT_EQ(rec.entries.size(), before);
    v.fini();
  }
}

// ---- garbage rollback ------------------------------------------------------------------------

struct fil_res : sres::hmm_res {
  sres::hmm_def* fil = nullptr;
  sres::hmm_def* GetHMMByName(const char* name) override { return std::strcmp(name, "fil") == 0 ? fil : nullptr; }
};

// start, leading fil (sentence 0, word 0, self-loop), words x1..x5 (sentence 1), a fil after each
// word, a "sil" after word 1, end. The search is fed `feed` frames of constant state scores `c`
// (the free score of a frame is c when the model set gives "fil"), then a hand-made path is put
// on one active node and the check is run.
struct rollback_fixture {
  model_set set;
  fil_res res;
  std::unique_ptr<net_block> net;
  std::vector<float> row;
  std::vector<const float*> rows;
  viterbi_decode v;
  enum { START = 0, FIL0 = 1, X1 = 2, FIL1 = 7, SIL = 12, END = 13 };
  // gmm: the search scores the frames with the models' mixtures (the free score of a word comes
  // from the rescoring search over the filler network) instead of rows of state scores.
  rollback_fixture(float c, bool with_fil, int feed, bool gmm = false) {
    auto* fil = set.add("fil", 3, {frame_of(0.0f)}, std::log(0.9f), std::log(0.1f));
    auto* x = set.add("x", 3, {frame_of(1.0f)}, std::log(0.9f), std::log(0.1f));
    auto* sil = set.add("sil", 3, {frame_of(2.0f)}, std::log(0.9f), std::log(0.1f));
    res.fil = with_fil ? fil : nullptr;
    net_plan plan;
    plan.nodes = {{3, nullptr, "start"}, {1, fil, "fil"}};
    for (int k = 0; k < 5; ++k) plan.nodes.push_back({1, x, "x"});
    for (int k = 0; k < 5; ++k) plan.nodes.push_back({1, fil, "fil"});
    plan.nodes.push_back({1, sil, "sil"});
    plan.nodes.push_back({4, nullptr, "end"});
    plan.arcs = {{START, FIL0, 0}, {FIL0, FIL0, 0}, {FIL0, X1, 0}, {X1, SIL, 0}, {SIL, X1 + 1, 0}};
    for (int k = 0; k < 5; ++k) {
      plan.arcs.push_back({X1 + k, FIL1 + k, 0});
      plan.arcs.push_back({FIL1 + k, k < 4 ? X1 + k + 1 : END, 0});
      plan.arcs.push_back({X1 + k, k < 4 ? X1 + k + 1 : END, 0});
    }
    net = make_net(plan);
    set_levels(&net->infos[FIL0], {0, 0, 0, 0, -1, 0});
    for (int k = 0; k < 5; ++k) {
      set_levels(&net->infos[X1 + k], {1, 0, k + 1, 4 - k, 0, 0});
      set_levels(&net->infos[FIL1 + k], {1, 0, k + 1, 4 - k, -1, 0});
    }
    set_levels(&net->infos[SIL], {1, 0, 1, 3, -1, 0});
    row.assign(8, c);
    rows.assign(static_cast<std::size_t>(feed), row.data());
    v.init();
    if (!gmm) v.set_score_vector(&rows);
    v.start(-1, net->head, &res);
    const auto fr = frame_of(0.0f);
    for (int f = 0; f < feed; ++f) v.process_frame(fr.data(), 39);
  }
  net_node* node(int i) { return &v.network()->nodes[i]; }
  // Links of {node, frames, segment score} in time order from frame 0; returns the last link.
  struct seg {
    int node, len;
    float g;
  };
  std::vector<TPathLinkList*> links;
  TPathLinkList* path(const std::vector<seg>& segs) {
    TPathLinkList* prev = nullptr;
    int end = 0;
    float score = 0.0f;
    int err = 0;
    for (const auto& s : segs) {
      end += s.len;
      score += s.g;
      prev = v.paths().take_link(node(s.node), end - 1, score, prev, 0.0f, &err);
      links.push_back(prev);
    }
    return prev;
  }
  // Puts the path's last link on one active node (the end node) as the only hypothesis.
  void hold(TPathLinkList* last) {
    v.inst().detach_all();
    int err = 0;
    TSearchNode* s = v.inst().attach(node(END), &err);
    ASSERT_NE(s, nullptr);
    s->tokens[0] = TToken{last->score, last, 0.0f};
    s->best = last->score;
    s->best_state = 0;
  }
  // True when some active token continues from a rollback link on `anchor`.
  bool rolled_back_to(const TPathLinkList* anchor) {
    for (TSearchNode* s = v.inst().head()->next; s != v.inst().head(); s = s->next)
      for (int k = 0; k < s->state_count; ++k) {
        const TPathLinkList* l = s->tokens[k].link;
        if (l && l->prev == anchor && l->score == anchor->score - 1.0f && l->net == node(FIL0)) return true;
      }
    return false;
  }
};

TEST(GarbageRollback, EasyAndHardRules) {
  struct row {
    const char* what;
    int track_type;
    float c;  // per-frame free score (a word's per-frame average margin is -c)
    bool with_fil;
    int words, sil, fil;
    float fil_g;
    bool rolls;
  };
  const row rows[] = {
      {"hard, 5 words scoring like the filler", 0, 0.0f, true, 5, 0, 0, -5.0f, true},
      {"hard, 4 words", 0, 0.0f, true, 4, 0, 0, -5.0f, false},
      {"hard, 5 good words", 0, -10.0f, true, 5, 0, 0, -5.0f, false},
      {"hard, 5 good words, filler twice their frames", 0, -10.0f, true, 5, 0, 200, -5.0f, true},
      {"easy, 4 words, 400 frames of silence", 1, -10.0f, true, 4, 400, 0, -5.0f, true},
      {"easy, 4 words, 399 frames of silence", 1, -10.0f, true, 4, 399, 0, -5.0f, false},
      {"easy, 4 garbage words", 1, 0.0f, true, 4, 0, 0, -5.0f, false},
      {"easy, 5 good words, a rollback link's filler", 1, -10.0f, true, 5, 0, 600, -1.0f, false},
      {"easy, 5 good words, plain filler", 1, -10.0f, true, 5, 0, 600, -2.0f, true},
      {"easy, no free scores, 400 frames of silence", 1, -10.0f, false, 4, 400, 0, -5.0f, false},
  };
  for (const auto& r : rows) {
    rollback_fixture fx(r.c, r.with_fil, 1600);
    fx.v.modes.track_type = r.track_type;
    std::vector<rollback_fixture::seg> segs{{rollback_fixture::FIL0, 30, -50.0f}};
    for (int k = 0; k < r.words; ++k) {
      segs.push_back({rollback_fixture::X1 + k, 20, 0.0f});
      if (k == 0 && r.sil > 0) segs.push_back({rollback_fixture::SIL, r.sil, -7.0f});
      if (k == 0 && r.fil > 0) segs.push_back({rollback_fixture::FIL1, r.fil, r.fil_g});
    }
    TPathLinkList* last = fx.path(segs);
    fx.hold(last);
    fx.v.check_garbage_rollback();
    EXPECT_EQ(fx.rolled_back_to(fx.links[0]), r.rolls) << r.what;
    EXPECT_EQ(fx.v.last_error(), 0) << r.what;
    fx.v.fini();
  }
}

TEST(GarbageRollback, MixtureScoresRescoreEachWordOnTheFillerNetwork) {
  // Five words of 20 frames after a leading filler; the frames sit on the "fil" mean, so the free
  // score of a word is 20 emissions of -0.5 (gconst 1), 19 self transitions and the exit. The
  // hard rule rolls back when the words' average margin per frame over that score is at most
  // cm_threshold (3): a margin of 59 a word rolls back, 61 does not; without a "fil" model every
  // word is skipped and nothing rolls back.
  const int dur = 20;
  const float free = -0.5f * dur + (dur - 1) * std::log(0.9f) + std::log(0.1f);
  struct row {
    float margin;
    bool with_fil, rolls;
  };
  const row rows[] = {{59.0f, true, true}, {61.0f, true, false}, {0.0f, false, false}};
  for (const auto& r : rows) {
    rollback_fixture fx(0.0f, r.with_fil, 400, true);
    fx.v.modes.track_type = 2;
    std::vector<rollback_fixture::seg> segs{{rollback_fixture::FIL0, 30, -50.0f}};
    for (int k = 0; k < 5; ++k) segs.push_back({rollback_fixture::X1 + k, dur, free + r.margin});
    TPathLinkList* last = fx.path(segs);
    fx.hold(last);
    fx.v.check_garbage_rollback();
    EXPECT_EQ(fx.rolled_back_to(fx.links[0]), r.rolls) << r.margin << " " << r.with_fil;
    EXPECT_EQ(fx.v.seg_score_count(), r.with_fil ? 5u : 0u);
    EXPECT_EQ(fx.v.last_error(), 0);
    fx.v.fini();
  }
}

TEST(GarbageRollback, FreeScoresAreCachedPerFrameRange) {
  rollback_fixture fx(0.0f, true, 400);
  TPathLinkList* last = fx.path({{rollback_fixture::FIL0, 30, -50.0f},
                                 {rollback_fixture::X1, 20, 0.0f},
                                 {rollback_fixture::X1 + 1, 20, 0.0f}});
  fx.hold(last);
  fx.v.check_garbage_rollback();
  EXPECT_EQ(fx.v.seg_score_count(), 2u);
  fx.v.check_garbage_rollback();
  EXPECT_EQ(fx.v.seg_score_count(), 2u);
  fx.v.clear();
  EXPECT_EQ(fx.v.seg_score_count(), 0u);
  fx.v.fini();
}

TEST(GarbageRollback, RollbackWithoutAFollowingFillerClearsTheSearchAndTheItemFails) {
  rollback_fixture fx(0.0f, true, 200);
  TPathLinkList* last = fx.path({{rollback_fixture::FIL0, 30, -50.0f}, {rollback_fixture::SIL, 20, 0.0f}});
  fx.hold(last);
  EXPECT_NE(fx.v.rollback_to(last), 0);  // nothing after "sil" is a filler of its word
  EXPECT_EQ(fx.v.inst().count(), 0);
  EXPECT_NE(fx.v.last_error(), 0);
  std::vector<TPathLabel> path;
  EXPECT_NE(fx.v.end_search(&path, true), 0);
  fx.v.fini();
}

TEST(GarbageRollback, RollbackRestartsAtTheWordsFiller) {
  rollback_fixture fx(0.0f, true, 200);
  TPathLinkList* last = fx.path({{rollback_fixture::FIL0, 30, -50.0f}, {rollback_fixture::X1, 20, -3.0f}});
  fx.hold(last);
  ASSERT_EQ(fx.v.rollback_to(last), 0);
  // The filler after word 1 holds the restart: its exit link continues from the word at -1.0.
  const TSearchNode* s = search_node_of(fx.node(rollback_fixture::FIL1));
  ASSERT_NE(s, nullptr);
  const TPathLinkList* l = s->tokens[s->state_count - 1].link;
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->prev, last);
  EXPECT_EQ(l->score, last->score - 1.0f);
  EXPECT_EQ(l->frame, fx.v.searched_frames());
  EXPECT_EQ(search_node_of(fx.node(rollback_fixture::END)), nullptr);  // the old hypothesis is gone
  fx.v.fini();
}

}  // namespace
