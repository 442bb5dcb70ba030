// The search's streaming decisions on real inputs: espeak-ng passages over the text module's paper
// (the lattice network the streaming aligner builds, with its sentence jumps) and the staged
// English CI model. Sentence commits: a passage aligned once without commits and once with them.
// What it shows: a commit takes the records that the plain search's best partial path
// holds at that frame, and the plain search's own partial path is not yet settled there (more
// than 300 frames back it still differs from the final path), so committed words differ from the
// whole-item path. The figures are printed and pinned (docs/performance.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/decode/search/network_mngr.h"
#include "engine/decode/search/search_score.h"
#include "tests/engine/decode/search/testutil/real_inputs.h"
#include "engine/decode/search/viterbi_decode.h"
#include "tools/acmodel/refalign/features.h"
#include "tools/espeakset/testutil/espeak_speech.h"

namespace streaming_real {

// Readings are spoken in a fixed order within the program.
using espeak_fixture::speak16k;

struct commit {
  int frame;
  std::vector<TPathLabel> records;
};

struct commits {
  viterbi_decode* v = nullptr;
  std::vector<commit> list;
  static void on_sent(int, std::vector<TPathLabel>* records, void* user, int) {
    auto* self = static_cast<commits*>(user);
    if (records) self->list.push_back({self->v->searched_frames(), *records});
  }
};

bool same_record(const TPathLabel& a, const TPathLabel& b) {
  return a.start == b.start && a.end == b.end && a.mark[1] == b.mark[1] && a.block_index[0] == b.block_index[0];
}

int item_of(const TPathLabel& r, const char* level) {
  const TPathLabel::position_item* it = r.find_item(level);
  return it ? it->v[0] : -1;
}

// The first frame at which path differs from the reference (its end when it never does).
int first_difference(const std::vector<TPathLabel>& path, const std::vector<TPathLabel>& reference) {
  for (std::size_t i = 0; i < path.size(); ++i)
    if (i >= reference.size() || !same_record(path[i], reference[i])) return path[i].start;
  return path.empty() ? 0 : path.back().end;
}

// Paper words (sentence, word, first, end) of a path, fillers left out.
struct word_span {
  int sentence, word, first, end;
};
std::vector<word_span> words_of(const std::vector<TPathLabel>& path) {
  std::vector<word_span> out;
  for (const TPathLabel& r : path) {
    const int s = item_of(r, "sentence"), w = item_of(r, "word");
    const std::string name = r.triphone_name;
    if (name == "sil" || name == "silv" || name == "fil" || name == "sp" || w < 0) continue;
    if (out.empty() || out.back().sentence != s || out.back().word != w) out.push_back({s, w, r.start, r.end});
    else out.back().end = r.end;
  }
  return out;
}

// The first ten of the school sentences.
const std::vector<std::string> kSentences(std::begin(espeak_fixture::kSchoolSentences),
                                          std::begin(espeak_fixture::kSchoolSentences) + 10);

TEST(StreamingReal, PassageCommitsTakeThePlainSearchsUnsettledPartialPath) {
  // The ten sentences twice, every third one first (as the streaming road test's second passage).
  std::string text;
  const std::size_t count = std::size(kSentences);
  for (std::size_t r = 0; r < 2; ++r)
    for (std::size_t i = 0; i < count; ++i) text += kSentences[(i * 3 + r) % count] + " ";
  auto model = search_test::staged_model();
  ASSERT_TRUE(model);
  search_test::parsed_paper paper("[content]" + text);
  ASSERT_TRUE(paper.tree);
  ASSERT_TRUE(paper.give_readings());
  network_mngr mngr;
  mngr.set_resources(model.get(), nullptr);
  ASSERT_EQ(mngr.build_network(4, paper.tree, nullptr, nullptr), 0);
  const net_head* h = mngr.get_network();
  refalign::Frames frames;
  std::string error;
  ASSERT_TRUE(refalign::engine_features(speak16k(text, 0.5, 1.5), &frames, &error)) << error;
  ASSERT_GT(frames.size(), 3000u);

  // With commits (the streaming aligner's beam).
  commits c;
  std::vector<TPathLabel> committed;
  {
    viterbi_decode v;
    ASSERT_EQ(v.init(), 0);
    v.set_param(82, 300);
    v.modes.path_by_sentence = true;
    c.v = &v;
    v.set_callback(0, &commits::on_sent, &c);
    ASSERT_EQ(v.start(-1, h, nullptr), 0);
    for (const auto& f : frames) ASSERT_EQ(v.process_frame(f.data(), 39), 0);
    std::vector<TPathLabel> scratch;
    ASSERT_EQ(v.end_search(&scratch, true), 0);
    committed = v.sent_path();
    v.fini();
  }
  ASSERT_GE(c.list.size(), 3u);

  // Without commits: the whole-item path, and the best partial path at every check.
  std::vector<TPathLabel> whole;
  std::vector<std::vector<TPathLabel>> partial_at(frames.size());
  int worst_lag = 0;  // frames between a check and the first frame its partial path gets wrong
  {
    viterbi_decode v;
    ASSERT_EQ(v.init(), 0);
    v.set_param(82, 300);
    ASSERT_EQ(v.start(-1, h, nullptr), 0);
    std::vector<std::pair<int, std::vector<TPathLabel>>> checks;
    for (std::size_t f = 0; f < frames.size(); ++f) {
      ASSERT_EQ(v.process_frame(frames[f].data(), 39), 0);
      if (f % 10 == 9) {
        std::vector<TPathLabel> part;
        v.trace_node(v.best_node(), &part, 0, false, false);
        checks.emplace_back(static_cast<int>(f), std::move(part));
      }
    }
    ASSERT_EQ(v.end_search(&whole, true), 0);
    v.fini();
    for (auto& [frame, part] : checks) {
      const int d = first_difference(part, whole);
      if (!part.empty() && d < part.back().end) worst_lag = std::max(worst_lag, frame - d);
      partial_at[static_cast<std::size_t>(frame)] = std::move(part);
    }
  }

  // The commits until the first wrong one follow the whole-item path; the first wrong one holds
  // exactly the plain search's partial records at the same frame.
  std::size_t at = 0;
  const commit* wrong = nullptr;
  for (const commit& k : c.list) {
    for (const TPathLabel& r : k.records) {
      if (at < whole.size() && same_record(r, whole[at])) {
        ++at;
        continue;
      }
      wrong = &k;
      break;
    }
    if (wrong) break;
  }
  std::printf("passage: %zu frames, %zu commits, plain search's worst settling lag %d frames\n", frames.size(),
              c.list.size(), worst_lag);
  // The plain search's partial path is not settled 300 frames back: the commit rule's margin.
  EXPECT_GT(worst_lag, 300);
  ASSERT_NE(wrong, nullptr) << "every commit followed the whole-item path";
  ASSERT_EQ(wrong->frame % 10, 9);
  const std::vector<TPathLabel>& plain = partial_at[static_cast<std::size_t>(wrong->frame)];
  const int first = wrong->records.front().start;
  auto from = std::find_if(plain.begin(), plain.end(), [&](const TPathLabel& r) { return r.start == first; });
  ASSERT_NE(from, plain.end()) << "the plain partial path has no record at frame " << first;
  ASSERT_GE(static_cast<std::size_t>(plain.end() - from), wrong->records.size());
  for (std::size_t i = 0; i < wrong->records.size(); ++i)
    EXPECT_TRUE(same_record(wrong->records[i], from[static_cast<std::ptrdiff_t>(i)])) << i;
  std::printf("first wrong commit at frame %d: records %d-%d\n", wrong->frame, wrong->records.front().start,
              wrong->records.back().end);

  // The committed path is whole and in time order; its words against the whole item's, pinned.
  ASSERT_FALSE(committed.empty());
  for (std::size_t i = 1; i < committed.size(); ++i) ASSERT_EQ(committed[i].start, committed[i - 1].end) << i;
  const auto a = words_of(whole), b = words_of(committed);
  std::size_t same = 0;
  for (const word_span& w : a)
    same += std::any_of(b.begin(), b.end(), [&](const word_span& x) {
      return x.sentence == w.sentence && x.word == w.word && std::abs(x.first - w.first) <= 1 && std::abs(x.end - w.end) <= 1;
    });
  std::printf("words: whole %zu, committed %zu, same boundaries %zu\n", a.size(), b.size(), same);
  // The level reached on 2026-12-18 (whole 146 words, committed 97, 65 the same), held so that a
  // change shows.
  EXPECT_GE(same, 60u);
}

// Engine features of each piece (its own mean), joined.
refalign::Frames pieces_features(const std::vector<std::vector<std::int16_t>>& pieces, std::string* error) {
  refalign::Frames out;
  for (const auto& p : pieces) {
    refalign::Frames part;
    if (!refalign::engine_features(p, &part, error)) return {};
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// A passage with 3 s of another sentence inserted, aligned with the garbage rollback on (hard
// rule, free scores from the rescoring search over the staged model's "fil"). Pinned below the goal
// (docs/performance.md): nothing rolls back, because every word the search lays over the inserted
// speech beats the free filler score by far more than cm_threshold (3) per frame with this model;
// the rollback switches then leave the path as it is without them.
TEST(StreamingReal, GarbageInsertedInAPassageIsNotRolledBackWithTheStagedModel) {
  const std::string before = kSentences[0] + " " + kSentences[1] + " " + kSentences[2] + " " +
                             kSentences[3] + " " + kSentences[4];
  const std::string after = kSentences[5] + " " + kSentences[6] + " " + kSentences[7];
  auto model = search_test::staged_model();
  ASSERT_TRUE(model);
  ASSERT_NE(model->GetHMMByName("fil"), nullptr);
  search_test::parsed_paper paper("[content]" + before + " " + after);
  ASSERT_TRUE(paper.tree);
  ASSERT_TRUE(paper.give_readings());
  network_mngr mngr;
  mngr.set_resources(model.get(), nullptr);
  ASSERT_EQ(mngr.build_network(4, paper.tree, nullptr, nullptr), 0);
  const net_head* h = mngr.get_network();
  const auto a = speak16k(before, 0.5, 0.3);
  auto garbage = speak16k("Yesterday afternoon the old farmer repaired his yellow tractor in the barn.", 0.0, 0.0);
  garbage.resize(std::min<std::size_t>(garbage.size(), 3 * 16000));
  const auto b = speak16k(after, 0.3, 1.5);
  std::string error;
  const refalign::Frames dirty = pieces_features({a, garbage, b}, &error);
  const int first = static_cast<int>(pieces_features({a}, &error).size());
  const int last = first + static_cast<int>(pieces_features({garbage}, &error).size());
  ASSERT_GT(last - first, 250) << error;

  auto align = [&](bool rollback, std::vector<TPathLabel>* out) {
    viterbi_decode v;
    ASSERT_EQ(v.init(), 0);
    v.set_param(82, 300);
    v.modes.realtime_give_path = rollback;
    v.modes.garbage_rollback = rollback;
    v.modes.track_type = 2;
    ASSERT_EQ(v.start(-1, h, rollback ? model.get() : nullptr), 0);
    for (const auto& f : dirty) ASSERT_EQ(v.process_frame(f.data(), 39), 0);
    ASSERT_EQ(v.end_search(out, true), 0);
    EXPECT_EQ(v.last_error(), 0);
    v.fini();
  };
  std::vector<TPathLabel> plain, checked;
  align(false, &plain);
  align(true, &checked);
  ASSERT_EQ(plain.size(), checked.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_TRUE(same_record(plain[i], checked[i])) << i;
    EXPECT_NE(checked[i].total_likelihood, -1.0f) << "a rollback link at " << checked[i].start;
  }

  // The words laid over the inserted speech against the free "fil" score of their frames.
  viterbi_decode w;
  ASSERT_EQ(w.init(), 0);
  ASSERT_EQ(w.start(-1, h, model.get()), 0);
  for (const auto& f : dirty) ASSERT_EQ(w.process_frame(f.data(), 39), 0);
  double margin = 0;
  int frames = 0, words = 0;
  for (const word_span& x : words_of(plain)) {
    if (x.first < first || x.end > last) continue;
    float g = 0;
    for (const TPathLabel& r : plain)
      if (r.start >= x.first && r.end <= x.end && item_of(r, "sentence") == x.sentence && item_of(r, "word") == x.word)
        g += r.total_likelihood;
    margin += g - w.score_label("fil", model.get(), x.first, x.end, 0);
    frames += x.end - x.first;
    ++words;
  }
  w.fini();
  ASSERT_GT(frames, 0);
  std::printf("inserted frames %d-%d: %d words laid over them, margin over the free filler %.2f per frame\n", first,
              last, words, margin / frames);
  EXPECT_GE(words, 5);
  EXPECT_GT(margin / frames, 3.0 * 2);  // cm_threshold, with room
}

}  // namespace streaming_real
