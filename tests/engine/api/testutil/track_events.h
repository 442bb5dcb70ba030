#pragma once
// Tests only: the reading-position tracking as a host sees it. The events of kind 7 an instance
// sends while a recording streams in, collected by its status callback and read back as items
// (number, state, sentence, word); the build's espeak-ng readings of sentences one after another
// (list fa_submods) as a wav image; and what the events say about the reading: each word's last
// state, whether the finished words came in word order with every sentence finished before the
// next one's first item, and which withdrawn words were sent again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/api/pexapi.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace pexapi_test {

struct track_event {
  int number = 0;
  int state = 0;  // 2 finished, 1 being read, 0 withdrawn
  int sentence = 0;
  int word = 0;
};

// Collects the events of kind 7 of one instance and counts its ends (kind 2, status 2).
struct track_log {
  std::mutex lock;
  std::vector<track_event> events;
  int ends = 0;
  static int on_status(HPXEINST, int kind, int status, void* reserved, void* user) {
    auto* self = static_cast<track_log*>(user);
    if (!self) return 0;
    std::lock_guard<std::mutex> g(self->lock);
    if (kind == 7)
      self->events.push_back({status, pxeTrackState(reserved), pxeTrackSentence(reserved), pxeTrackWord(reserved)});
    else if (kind == 2 && status == 2)
      ++self->ends;
    return 0;
  }
  std::size_t size() {
    std::lock_guard<std::mutex> g(lock);
    return events.size();
  }
  bool ended() {
    std::lock_guard<std::mutex> g(lock);
    return ends > 0;
  }
  std::vector<track_event> copy() {
    std::lock_guard<std::mutex> g(lock);
    return events;
  }
};

// The list's readings of `spoken` one after another (half a second before, 0.3 s after each; the
// last one cut to `last_part` of its samples), as a 16 kHz wav image; empty when a reading is
// missing.
inline std::string track_reading(const std::vector<std::string>& spoken, double last_part = 1.0) {
  std::vector<std::int16_t> samples(8000, 0);
  for (std::size_t i = 0; i < spoken.size(); ++i) {
    const espeak_fixture::recording r = espeak_fixture::find("fa_submods", spoken[i]);
    if (r.samples.empty()) return {};
    const std::size_t n = i + 1 == spoken.size() ? static_cast<std::size_t>(r.samples.size() * last_part) : r.samples.size();
    samples.insert(samples.end(), r.samples.begin(), r.samples.begin() + static_cast<std::ptrdiff_t>(n));
    samples.insert(samples.end(), 4800, 0);
  }
  samples.insert(samples.end(), 8000, 0);
  return espeak_fixture::wav16k(samples);
}

// The words of the sentences as (sentence, word) in reading order.
inline std::vector<std::pair<int, int>> track_words(const std::vector<std::string>& sentences) {
  std::vector<std::pair<int, int>> out;
  for (std::size_t s = 0; s < sentences.size(); ++s) {
    const int n = 1 + static_cast<int>(std::count(sentences[s].begin(), sentences[s].end(), ' '));
    for (int w = 0; w < n; ++w) out.emplace_back(static_cast<int>(s), w);
  }
  return out;
}

// Each word's last reported state.
inline std::map<std::pair<int, int>, int> last_states(const std::vector<track_event>& events) {
  std::map<std::pair<int, int>, int> out;
  for (const track_event& e : events) out[{e.sentence, e.word}] = e.state;
  return out;
}

// The events numbered 0, 1, ... in arrival order, each state one of the three.
inline void expect_numbered(const std::vector<track_event>& events) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].number, static_cast<int>(i));
    EXPECT_GE(events[i].state, 0);
    EXPECT_LE(events[i].state, 2);
  }
}

// Read as written: the first time each word is reported finished follows word order, and every
// word of a sentence is finished before any item of the next sentence is reported.
inline void expect_word_order(const std::vector<track_event>& events, const std::vector<std::string>& sentences) {
  const std::vector<std::pair<int, int>> words = track_words(sentences);
  std::vector<std::pair<int, int>> finished;
  std::set<std::pair<int, int>> seen;
  for (const track_event& e : events) {
    if (e.sentence > 0) {
      for (const auto& w : words) {
        if (w.first == e.sentence - 1) {
          EXPECT_TRUE(seen.count(w)) << "word " << w.second << " of sentence " << w.first
                                     << " not finished before an item of sentence " << e.sentence;
        }
      }
    }
    if (e.state == 2 && seen.insert({e.sentence, e.word}).second) finished.emplace_back(e.sentence, e.word);
  }
  EXPECT_EQ(finished, words);
}

// The words withdrawn at some point and reported again (being read or finished) after it.
inline std::set<std::pair<int, int>> sent_again(const std::vector<track_event>& events) {
  std::set<std::pair<int, int>> withdrawn, again;
  for (const track_event& e : events) {
    const std::pair<int, int> w{e.sentence, e.word};
    if (e.state == 0) withdrawn.insert(w);
    else if (withdrawn.count(w)) again.insert(w);
  }
  return again;
}

inline std::string track_summary(const std::vector<track_event>& events) {
  std::string out;
  for (const track_event& e : events)
    out += std::to_string(e.sentence) + "." + std::to_string(e.word) + "/" + std::to_string(e.state) + " ";
  return out;
}

}  // namespace pexapi_test
