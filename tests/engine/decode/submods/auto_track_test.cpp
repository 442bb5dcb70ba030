// The reading-position tracking's report: word items from a path, the incremental report with
// withdrawals, finished words staying finished, finished sentences silencing their withdrawals,
// and records without the entries an item needs.
#include "engine/decode/submods/auto_track.h"

#include "engine/api/pexapi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using decinvoke::track_item;
using decinvoke::track_report;

// A phone record of sentence s, word w (global id = 10 s + w; words_left words after it in its
// sentence), phones_left phones after it in its word, frames [start, end). A filler when word < 0.
TPathLabel rec(const char* label, int s, int w, int words_left, int phones_left, int start, int end) {
  TPathLabel r;
  r.reset();
  r.set_label(label);
  r.start = start;
  r.end = end;
  r.total_likelihood = -2.0f * static_cast<float>(end - start);
  if (w < 0) return r;
  r.item_count = 3;
  r.items[0] = {"sentence", {s, s, 0}};
  r.items[1] = {"word", {w, 10 * s + w, words_left}};
  r.items[2] = {"phone", {0, 0, phones_left}};
  return r;
}

// Items as "<id>:<state>".
std::vector<std::string> brief(const std::vector<track_item>& items) {
  std::vector<std::string> out;
  for (const track_item& i : items) out.push_back(std::to_string(i.word_id) + ":" + std::to_string(i.state));
  return out;
}

TEST(AutoTrack, ItemsOfAPath) {
  // Word 0 of two phones, a pause, word 1 still being read (one phone of it left).
  const std::vector<TPathLabel> path{rec("sil", 0, -1, 0, 0, 0, 10),    rec("g", 0, 0, 1, 1, 10, 20),
                                     rec("uh", 0, 0, 1, 0, 20, 30),     rec("sp", 0, -1, 0, 0, 30, 32),
                                     rec("m", 0, 1, 0, 1, 32, 40)};
  const std::vector<track_item> items = track_report::items_of(path);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, 3);
  EXPECT_EQ(items[0].word_id, 0);
  EXPECT_EQ(items[0].state, 2);
  EXPECT_EQ(items[0].first_frame, 10);
  EXPECT_EQ(items[0].end_frame, 30);
  EXPECT_FLOAT_EQ(items[0].average, -2.0f);  // the first record's score over its frames
  EXPECT_EQ(items[0].words_left, 1);
  EXPECT_EQ(items[0].ids[0], -1);
  EXPECT_EQ(items[1].word_id, 1);
  EXPECT_EQ(items[1].state, 1);
  // A path ending in a filler: its last word is finished.
  std::vector<TPathLabel> ended = path;
  ended.push_back(rec("sil", 0, -1, 0, 0, 40, 50));
  EXPECT_EQ(track_report::items_of(ended).back().state, 2);
  // A record without its word entry ends the items.
  std::vector<TPathLabel> broken = path;
  broken[2].item_count = 0;
  EXPECT_EQ(track_report::items_of(broken).size(), 1u);
  EXPECT_EQ(track_report::items_of(broken).front().end_frame, 20);
}

TEST(AutoTrack, ReportsAreIncremental) {
  struct step {
    std::vector<TPathLabel> path;
    std::vector<std::string> sent;
  };
  struct row {
    const char* what;
    std::vector<step> steps;
  } rows[] = {
      // A word being read that is finished later is withdrawn and sent again as finished.
      {"words arrive in order, a word being read becomes finished",
       {{{rec("a", 0, 0, 2, 1, 0, 10)}, {"0:1"}},
        {{rec("a", 0, 0, 2, 0, 0, 20), rec("b", 0, 1, 1, 0, 20, 30)}, {"0:0", "0:2", "1:2"}},
        {{rec("a", 0, 0, 2, 0, 0, 20), rec("b", 0, 1, 1, 0, 20, 30), rec("c", 0, 2, 0, 1, 30, 35)}, {"2:1"}}}},
      {"a finished word stays finished when the path says it is being read",
       {{{rec("a", 0, 0, 2, 0, 0, 20), rec("b", 0, 1, 1, 0, 20, 30)}, {"0:2", "1:2"}},
        {{rec("a", 0, 0, 2, 0, 0, 20), rec("b", 0, 1, 1, 1, 20, 32)}, {}}}},
      {"a changed path withdraws from the first difference, the last first",
       {{{rec("a", 0, 0, 3, 0, 0, 10), rec("b", 0, 1, 2, 0, 10, 20), rec("c", 0, 2, 1, 0, 20, 30)},
         {"0:2", "1:2", "2:2"}},
        {{rec("a", 0, 0, 3, 0, 0, 10), rec("d", 0, 3, 0, 0, 10, 25)}, {"2:0", "1:0", "3:2"}}}},
      {"a path of fillers only withdraws what followed its start",
       {{{rec("a", 0, 0, 2, 0, 0, 10), rec("b", 0, 1, 1, 0, 10, 20)}, {"0:2", "1:2"}},
        {{rec("sil", 0, -1, 0, 0, 10, 20)}, {"1:0"}}}},
      {"a finished sentence is not withdrawn",
       {{{rec("a", 0, 0, 0, 0, 0, 10), rec("b", 1, 0, 1, 0, 10, 20)}, {"0:2", "10:2"}},
        {{rec("sil", 0, -1, 0, 0, 0, 20)}, {"10:0"}}}},
      {"a paused reader's position is kept",
       {{{rec("a", 0, 0, 1, 0, 0, 10)}, {"0:2"}}, {{rec("a", 0, 0, 1, 0, 0, 10), rec("sil", 0, -1, 0, 0, 10, 40)}, {}}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    track_report t;
    int n = 0;
    for (const step& s : r.steps) {
      SCOPED_TRACE(n++);
      EXPECT_EQ(brief(t.report(s.path)), s.sent);
    }
  }
}

// The value event 7 carries reads back, through the host's readers, as the item's state, word and
// sentence; indices past a field's room are held at its largest value, negative ones at 0.
TEST(AutoTrack, EventValueCarriesStateWordAndSentence) {
  struct value_case {
    int state, word, sentence;
    int want_word, want_sentence;
  };
  const value_case cases[] = {
      {2, 0, 0, 0, 0}, {1, 5, 3, 5, 3}, {0, 16383, 32767, 16383, 32767}, {2, 20000, 40000, 16383, 32767},
      {1, -1, -1, 0, 0},
  };
  for (const value_case& c : cases) {
    track_item it;
    it.state = c.state;
    it.word = c.word;
    it.sentence = c.sentence;
    const std::int32_t v = decinvoke::track_event_value(it);
    EXPECT_GE(v, 0);
    void* reserved = reinterpret_cast<void*>(static_cast<std::intptr_t>(v));
    EXPECT_EQ(pxeTrackState(reserved), c.state) << c.word;
    EXPECT_EQ(pxeTrackWord(reserved), c.want_word) << c.word;
    EXPECT_EQ(pxeTrackSentence(reserved), c.want_sentence) << c.sentence;
  }
}

}  // namespace
