// Road test: the reading-position tracking through the engine interface as a host drives it. The
// shipped follow-along category ("read_follow": the simplified MFCC stream and the tracker with
// partial paths, the garbage rollback and the easy search) reads the build's espeak-ng readings of
// a paper of three sentences, appended in 100 ms chunks. The tracker's items reach the host's
// status callback as events of kind 7 while the audio is still coming in, numbered in order, each
// with its state, sentence and word; read as written, the words are finished in word order, each
// sentence before the next one's first item; with a sentence read that the paper does not hold,
// items are withdrawn (state 0) and reported again. The staged host's road is
// evalhost_track_road_test.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/track_events.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace {

using namespace pexapi_test;

const std::vector<std::string> k_sentences = {"good morning", "the weather is lovely this morning",
                                              "open the window please"};

// One item in 100 ms appends; the events, and how many had come when the last chunk was appended.
std::vector<track_event> track(const pexapi_lib& pxe, const engine_home& home, const std::string& paper,
                               const std::string& wav, std::size_t* while_streaming) {
  track_log log;
  HPXEINST h = 0;
  EXPECT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  EXPECT_EQ(pxe.pxeSetParam(h, "category", "read_follow", 11), 0);
  EXPECT_EQ(pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &track_log::on_status, &log), 0)
      << home.all_logs().substr(0, 3000);
  const std::size_t chunk = 3200;
  for (std::size_t at = 0; at < wav.size();) {
    const std::size_t n = std::min(at == 0 ? 44 + chunk : chunk, wav.size() - at);
    EXPECT_EQ(pxe.pxeInputAppend(h, wav.data() + at, static_cast<int>(n)), 0) << at;
    at += n;
  }
  // The tracker works on the appended frames while the input is open (bounded wait).
  for (int i = 0; i < 200 && log.size() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  *while_streaming = log.size();
  EXPECT_EQ(pxe.pxeInputFinish(h, nullptr), 0);
  for (int i = 0; i < 2400 && !log.ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(log.ended());
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  return log.copy();
}

TEST(TrackRoad, TheTrackersItemsReachTheHostWhileTheReadingStreams) {
  engine_home home;
  std::string text;
  for (const std::string& s : k_sentences) text += s + ". ";
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(text));
  const std::string as_written = track_reading(k_sentences);
  const std::string inserted = track_reading({k_sentences[0], "she sells sea shells", k_sentences[1], k_sentences[2]});
  ASSERT_FALSE(as_written.empty()) << "the fa_submods espeak-ng list was not made";
  ASSERT_FALSE(inserted.empty());
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  for (const auto& [what, wav] : {std::pair{"as written", &as_written}, std::pair{"with an inserted sentence", &inserted}}) {
    SCOPED_TRACE(what);
    std::size_t streaming = 0;
    const std::vector<track_event> events = track(pxe, home, paper, *wav, &streaming);
    std::printf("%s: %zu items (%zu while streaming): %s\n", what, events.size(), streaming,
                track_summary(events).c_str());
    ASSERT_FALSE(events.empty()) << home.all_logs().substr(0, 4000);
    EXPECT_GT(streaming, 0u);
    expect_numbered(events);
    // Every word of the paper ends finished.
    const auto last = last_states(events);
    for (const auto& w : track_words(k_sentences)) EXPECT_EQ(last.count(w) ? last.at(w) : -1, 2) << w.first << "." << w.second;
    if (wav == &as_written) expect_word_order(events, k_sentences);
    else EXPECT_FALSE(sent_again(events).empty()) << "no word withdrawn and sent again";
  }
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

}  // namespace
