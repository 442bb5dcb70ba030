// The reading-position tracking over real speech: the build's espeak-ng readings of a paper of
// three sentences (list fa_submods) fed to "auto_track" in 100 ms chunks (10 frames) with partial
// paths and the garbage rollback on, the items of event 7 as the module's callback gets them. Read
// as written, every word is reported finished, in word order, each sentence's words before any
// item of the next; with a sentence read that the paper does not hold, items reported for it are
// withdrawn or corrected later, and the paper's words after it are still all reported finished.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "engine/decode/submods/auto_track.h"
#include "tests/engine/decode/submods/testutil/fa_item.h"
#include "engine/framework/getters.h"

namespace {

const char* const k_paper = "good morning. the weather is lovely this morning. open the window please";
const std::vector<std::string> k_sentences = {"good morning", "the weather is lovely this morning",
                                              "open the window please"};

struct events {
  static int on_event(int kind, int, int, void*) {
    if (kind == 7) ++count();
    return 0;
  }
  static int& count() {
    static int n = 0;
    return n;
  }
};

// The items the tracker reported for a recording of `spoken`, fed in 10-frame chunks.
std::vector<decinvoke::track_item> track(const std::vector<std::string>& spoken, int* callbacks) {
  submods_test::fa_item item(k_paper, spoken);
  EXPECT_TRUE(item.ready);
  if (!item.ready) return {};
  EXPECT_TRUE(item.prepare_tracking());
  item.cfg.auto_track.is_garbage_rollback = true;
  item.data.callback = reinterpret_cast<void*>(&events::on_event);
  auto t = item.make<decinvoke::auto_track>("auto_track");
  EXPECT_EQ(t->first_run(0), 0);
  const int before = events::count();
  for (std::size_t f = 0; f < item.frames.size(); f += 10) {
    item.put_simp(f, f + 10);
    EXPECT_EQ(t->run(0), 0);
  }
  EXPECT_EQ(t->final_run(0), 0);
  *callbacks = events::count() - before;
  std::vector<decinvoke::track_item> out = t->reported();
  EXPECT_EQ(t->fini(), 0);
  return out;
}

// The paper's words as (sentence, word) in reading order.
std::vector<std::pair<int, int>> paper_words() {
  std::vector<std::pair<int, int>> out;
  for (std::size_t s = 0; s < k_sentences.size(); ++s) {
    int n = 1;
    for (char c : k_sentences[s]) n += c == ' ';
    for (int w = 0; w < n; ++w) out.emplace_back(static_cast<int>(s), w);
  }
  return out;
}

std::string summary(const std::vector<decinvoke::track_item>& items) {
  std::string out;
  for (const auto& it : items)
    out += std::to_string(it.sentence) + "." + std::to_string(it.word) + "/" + std::to_string(it.state) + " ";
  return out;
}

TEST(AutoTrackRoad, ReadAsWrittenEveryWordFinishesInOrder) {
  int callbacks = 0;
  const std::vector<decinvoke::track_item> items = track(k_sentences, &callbacks);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(callbacks, static_cast<int>(items.size()));
  // The place of each word's first finished report.
  std::map<std::pair<int, int>, std::size_t> finished;
  std::map<int, std::size_t> first_of_sentence;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto key = std::make_pair(items[i].sentence, items[i].word);
    if (items[i].state == 2 && !finished.count(key)) finished[key] = i;
    if (!first_of_sentence.count(items[i].sentence)) first_of_sentence[items[i].sentence] = i;
  }
  const std::vector<std::pair<int, int>> words = paper_words();
  std::size_t last = 0;
  for (std::size_t k = 0; k < words.size(); ++k) {
    SCOPED_TRACE(std::to_string(words[k].first) + "." + std::to_string(words[k].second) + ": " + summary(items));
    ASSERT_TRUE(finished.count(words[k]));
    if (k > 0) EXPECT_GT(finished[words[k]], last);
    last = finished[words[k]];
    // Finished before the next sentence's first item.
    const int next = words[k].first + 1;
    if (first_of_sentence.count(next)) EXPECT_LT(finished[words[k]], first_of_sentence[next]);
  }
}

TEST(AutoTrackRoad, AnInsertedSentenceIsTakenBack) {
  int callbacks = 0;
  const std::vector<decinvoke::track_item> items =
      track({k_sentences[0], "she sells sea shells", k_sentences[1], k_sentences[2]}, &callbacks);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(callbacks, static_cast<int>(items.size()));
  std::printf("items: %s\n", summary(items).c_str());
  // Words reported finished while the inserted sentence was taken for the paper's are withdrawn
  // when the path changes, and reported again after it.
  std::map<std::pair<int, int>, std::string> history;
  for (const auto& it : items) history[{it.sentence, it.word}] += static_cast<char>('0' + it.state);
  int taken_back = 0;
  for (const auto& [word, states] : history) {
    const std::size_t done = states.find('2');
    const std::size_t withdrawn = done == std::string::npos ? done : states.find('0', done);
    taken_back += withdrawn != std::string::npos && states.find('2', withdrawn) != std::string::npos;
  }
  EXPECT_GT(taken_back, 0) << summary(items);
  // Every paper word after the inserted sentence is finished in the end: its last report.
  std::map<std::pair<int, int>, int> last_state;
  for (const auto& it : items) last_state[{it.sentence, it.word}] = it.state;
  for (const auto& w : paper_words()) {
    SCOPED_TRACE(std::to_string(w.first) + "." + std::to_string(w.second) + ": " + summary(items));
    ASSERT_TRUE(last_state.count(w));
    EXPECT_EQ(last_state[w], 2);
  }
}

}  // namespace
