// Road test: the follow-along category ("read_follow") through the staged host. The host's task
// protocol passes a whole recording in one append and acts only on the end of an evaluation, so
// a client cannot receive the tracker's events through it: the staged program scores a
// read_follow "domark" like any other category (the recognised paper comes back), and the
// tracking itself is followed through the host's own binding of the engine interface (EngineFunc)
// on the staged program's engine library, the recording appended in 100 ms chunks as a streaming
// host would. Events of kind 7 arrive while the audio streams, numbered in order: read as written,
// the words are finished in word order, each sentence before the next one's first item; with a
// sentence the paper does not hold, items are withdrawn and sent again; silence gives no item.
// With the sentence-wise path ("is_get_path_by_sent"), the end of the item reports the earlier
// final-path list (none): the words of the sentence left unfinished are withdrawn, where without
// it the final path keeps them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/track_events.h"
#include "evalhost/engine_func.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"

namespace {

using evalhost_test::Peer;
using evalhost_test::Received;
using namespace pexapi_test;

const std::vector<std::string> k_sentences = {"good morning", "the weather is lovely this morning",
                                              "open the window please"};

std::string paper_text() {
  std::string text;
  for (const std::string& s : k_sentences) text += s + ". ";
  return text;
}

// The staged program with the three-sentence paper.
struct follow_host : evalhost_test::staged_host {
  follow_host() { testutil::WriteText(paper, paper_fixture::make_paper(paper_fixture::read_aloud_text(paper_text()))); }
  std::string library() const { return program + "/engine/PEXA65_EN_Study_LMT/bin/libPexapi.so"; }
};

// One read_follow item through the host's binding, appended in 100 ms chunks; the events.
std::vector<track_event> follow(EngineFunc& engine, const follow_host& staged, const std::string& wav) {
  const std::string paper = testutil::ReadText(staged.paper);
  track_log log;
  HPXEINST h = 0;
  EXPECT_EQ(engine.pxeCreateInstanceEX(&h), 0);
  EXPECT_EQ(engine.pxeSetParamEx(h, "category", "read_follow"), 0);
  EXPECT_EQ(engine.pxeInputBeginEx(h, paper.data(), static_cast<int>(paper.size()), &track_log::on_status, &log), 0)
      << staged.home.all_logs().substr(0, 3000);
  std::size_t streaming = 0;
  for (std::size_t at = 0, chunk = 3200; at < wav.size();) {
    const std::size_t n = std::min(at == 0 ? 44 + chunk : chunk, wav.size() - at);
    EXPECT_EQ(engine.pxeInputAppendEx(h, wav.data() + at, static_cast<int>(n)), 0) << at;
    at += n;
    // A live recording's pace, loosely: the worker takes the chunks as they come.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    streaming = log.size();
  }
  // The input is still open: its first item may come after the last chunk on a loaded machine,
  // whose worker trails the appends (they run at about twenty times a recording's pace).
  for (int i = 0; i < 200 && streaming == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    streaming = log.size();
  }
  EXPECT_EQ(engine.pxeInputFinishEx(h), 0);
  for (int i = 0; i < 2400 && !log.ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(log.ended()) << staged.home.all_logs().substr(0, 3000);
  EXPECT_EQ(engine.pxeDestroyInstanceEx(&h), 0);
  const std::vector<track_event> events = log.copy();
  std::printf("%zu items (%zu while streaming): %s\n", events.size(), streaming, track_summary(events).c_str());
  if (!events.empty()) {
    EXPECT_GT(streaming, 0u) << "no item before the input ended";
  }
  return events;
}

void expect_all_finished(const std::vector<track_event>& events, int sentences) {
  const auto last = last_states(events);
  for (const auto& w : track_words(k_sentences)) {
    if (w.first < sentences) {
      EXPECT_EQ(last.count(w) ? last.at(w) : -1, 2) << "word " << w.first << "." << w.second;
    }
  }
}

TEST(TrackRoad, TheStagedHostScoresAFollowAlongTask) {
  follow_host staged;
  testutil::WriteText(staged.wave, track_reading(k_sentences));
  Peer client("VekTrackClient");
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekTrackClient", "false", "false"});
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000));
  HWND host = FindWindow(nullptr, "RidiruVI");
  ASSERT_NE(host, nullptr);
  win::SendCopyDataText(host, evalhost_test::Request(
      "3", "domark", evalhost_test::MarkContent(staged.paper, staged.wave, "read_follow", ""), "1", "VekTrackClient"));
  const bool replied = evalhost_test::pump_until([&] { return !client.of("resultmark").empty(); }, 120000);
  PostMessage(host, WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));
  ASSERT_TRUE(replied) << staged.home.all_logs().substr(0, 4000);
  const Received result = client.of("resultmark")[0];
  EXPECT_EQ(result.c("msgcode"), "0") << result.text;
  EXPECT_EQ(result.c("category"), "read_follow");
  const std::string xml = result.c("resultxml");
  EXPECT_NE(xml.find("<read_follow version="), std::string::npos) << result.text;
  EXPECT_NE(xml.find("<rec_paper>"), std::string::npos) << result.text;
  for (const char* word : {"morning", "weather", "lovely", "window", "please"})
    EXPECT_NE(xml.find(std::string("content=\"") + word + "\""), std::string::npos) << word << "\n" << xml;
}

TEST(TrackRoad, TheStagedEngineReportsTheReadersPositionWhileTheReadingStreams) {
  follow_host staged;
  const std::string as_written = track_reading(k_sentences);
  const std::string inserted = track_reading({k_sentences[0], "she sells sea shells", k_sentences[1], k_sentences[2]});
  const std::string cut = track_reading(k_sentences, 0.5);
  ASSERT_FALSE(as_written.empty()) << "the fa_submods espeak-ng list was not made";
  EngineFunc engine;
  ASSERT_TRUE(engine.Load(staged.library()));
  ASSERT_EQ(engine.pxeInitializeEx(), 0) << staged.home.all_logs().substr(0, 3000);
  {
    SCOPED_TRACE("as written");
    const std::vector<track_event> events = follow(engine, staged, as_written);
    ASSERT_FALSE(events.empty()) << staged.home.all_logs().substr(0, 4000);
    expect_numbered(events);
    expect_word_order(events, k_sentences);
    expect_all_finished(events, 3);
  }
  {
    SCOPED_TRACE("with an inserted sentence");
    const std::vector<track_event> events = follow(engine, staged, inserted);
    expect_numbered(events);
    EXPECT_FALSE(sent_again(events).empty()) << "no word withdrawn and sent again";
    expect_all_finished(events, 3);
  }
  {
    SCOPED_TRACE("the last sentence cut off, the path at the end of the item");
    const std::vector<track_event> events = follow(engine, staged, cut);
    expect_all_finished(events, 2);
    // The final path holds the words read of the last sentence.
    const auto last = last_states(events);
    EXPECT_GE(last.count({2, 0}) ? last.at({2, 0}) : -1, 1);
  }
  {
    SCOPED_TRACE("silence");
    std::vector<std::int16_t> zeros(32000, 0);
    EXPECT_TRUE(follow(engine, staged, espeak_fixture::wav16k(zeros)).empty());
  }
  EXPECT_EQ(engine.pxeUninitializeEx(), 0);
}

TEST(TrackRoad, WithTheSentenceWisePathTheEndReportsTheEarlierList) {
  follow_host staged;
  override_category(staged.home.root, "read_follow", "[module\\decinvoke\\auto_track]\nis_get_path_by_sent = true\n");
  EngineFunc engine;
  ASSERT_TRUE(engine.Load(staged.library()));
  ASSERT_EQ(engine.pxeInitializeEx(), 0) << staged.home.all_logs().substr(0, 3000);
  const std::vector<track_event> events = follow(engine, staged, track_reading(k_sentences, 0.5));
  EXPECT_EQ(engine.pxeUninitializeEx(), 0);
  ASSERT_FALSE(events.empty()) << staged.home.all_logs().substr(0, 4000);
  expect_numbered(events);
  // The finished sentences stay finished (their withdrawals are not sent); the one left
  // unfinished, which the final path keeps without the sentence-wise path, is not sent again.
  expect_all_finished(events, 2);
  const auto last = last_states(events);
  for (const auto& [word, state] : last) {
    if (word.first == 2) {
      EXPECT_EQ(state, 0) << "word " << word.second << " of the unfinished sentence";
    }
  }
}

}  // namespace
