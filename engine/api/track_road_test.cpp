// Road test: the reading-position tracking through the engine interface as a host drives it. A
// private engine home whose read_sentence category adds the simplified MFCC stream
// ("mfcc_on_simp_cmn") and the tracker ("auto_track": partial paths, garbage rollback, "easy") to
// its chain (an override: no shipped category tracks) reads the build's espeak-ng readings of a
// paper of three sentences, appended in 100 ms chunks. The tracker's items reach the host's status
// callback as events of kind 7 (the item's position in the tracker's report, its state) while the
// audio is still coming in, numbered in order; read as written, items are reported finished; with
// a sentence read that the paper does not hold, items are withdrawn (state 0) and reported again.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/api/testutil/category_override.h"
#include "engine/api/testutil/pexapi_home.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

using namespace pexapi_test;

const std::vector<std::string> k_sentences = {"good morning", "the weather is lovely this morning",
                                              "open the window please"};

// The events of kind 7 (position, state) in arrival order, and how many came before the input ended.
struct track_events {
  std::mutex lock;
  std::vector<std::pair<int, int>> items;
  static int on_status(HPXEINST h, int kind, int status, void* reserved, void* user) {
    if (kind == 7 && user) {
      auto* self = static_cast<track_events*>(user);
      std::lock_guard<std::mutex> g(self->lock);
      self->items.emplace_back(status, static_cast<int>(reinterpret_cast<std::intptr_t>(reserved)));
    }
    return finished::on_status(h, kind, status, reserved, user);
  }
  std::size_t size() {
    std::lock_guard<std::mutex> g(lock);
    return items.size();
  }
};

// The list's readings of `spoken` one after another (half a second before, 0.3 s after each).
std::string reading(const std::vector<std::string>& spoken) {
  std::vector<std::int16_t> samples(8000, 0);
  for (const std::string& s : spoken) {
    const espeak_fixture::recording r = espeak_fixture::find("fa_submods", s);
    if (r.samples.empty()) return {};
    samples.insert(samples.end(), r.samples.begin(), r.samples.end());
    samples.insert(samples.end(), 4800, 0);
  }
  samples.insert(samples.end(), 8000, 0);
  return espeak_fixture::wav16k(samples);
}

// One item in 100 ms appends; the events, and how many had come when the last chunk was appended.
std::vector<std::pair<int, int>> track(const pexapi_lib& pxe, const engine_home& home, const std::string& paper,
                                       const std::string& wav, std::size_t* while_streaming) {
  track_events events;
  HPXEINST h = 0;
  EXPECT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  EXPECT_EQ(pxe.pxeSetParam(h, "category", "read_sentence", 13), 0);
  const int done = finished::count();
  EXPECT_EQ(pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &track_events::on_status, &events), 0)
      << home.all_logs().substr(0, 3000);
  const std::size_t chunk = 3200;
  for (std::size_t at = 0; at < wav.size();) {
    const std::size_t n = std::min(at == 0 ? 44 + chunk : chunk, wav.size() - at);
    EXPECT_EQ(pxe.pxeInputAppend(h, wav.data() + at, static_cast<int>(n)), 0) << at;
    at += n;
  }
  // The tracker works on the appended frames while the input is open (bounded wait).
  for (int i = 0; i < 200 && events.size() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  *while_streaming = events.size();
  EXPECT_EQ(pxe.pxeInputFinish(h, nullptr), 0);
  EXPECT_TRUE(finished::wait_for(done + 1));
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  std::lock_guard<std::mutex> g(events.lock);
  return events.items;
}

std::string summary(const std::vector<std::pair<int, int>>& items) {
  std::string out;
  for (const auto& [position, state] : items) out += std::to_string(position) + "/" + std::to_string(state) + " ";
  return out;
}

TEST(TrackRoad, TheTrackersItemsReachTheHostWhileTheReadingStreams) {
  engine_home home;
  override_category(home.root, "read_sentence",
                    "[module\\speechproc\\sub_module]\nvalue = tonal_invoking|mfcc_off_cmn|model_vad|ivect_extract|pitch_base|"
                    "mfcc_on_simp_cmn\n"
                    "[module\\decinvoke\\sub_module]\nvalue = on_1st_fa|on_1st_rec|rej|auto_track\ntree_maker = tree_en_common\n"
                    "[module\\decinvoke\\auto_track]\nis_realtime_decision = false\nis_realtime_give_path = true\n"
                    "is_get_path_by_sent = false\nis_garbage_rollback = true\ncm_threshold = 0.0\ntrack_type = easy\n"
                    "decode_type = 1\nhmm_res_trk = hmm_main\n");
  std::string text;
  for (const std::string& s : k_sentences) text += s + ". ";
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(text));
  const std::string as_written = reading(k_sentences);
  const std::string inserted = reading({k_sentences[0], "she sells sea shells", k_sentences[1], k_sentences[2]});
  ASSERT_FALSE(as_written.empty()) << "the fa_submods espeak-ng list was not made";
  ASSERT_FALSE(inserted.empty());
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  for (const auto& [what, wav] : {std::pair{"as written", &as_written}, std::pair{"with an inserted sentence", &inserted}}) {
    SCOPED_TRACE(what);
    std::size_t streaming = 0;
    const std::vector<std::pair<int, int>> items = track(pxe, home, paper, *wav, &streaming);
    std::printf("%s: %zu items (%zu while streaming): %s\n", what, items.size(), streaming, summary(items).c_str());
    ASSERT_FALSE(items.empty()) << home.all_logs().substr(0, 4000);
    EXPECT_GT(streaming, 0u);
    int finished_items = 0, withdrawn = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].first, static_cast<int>(i));
      EXPECT_GE(items[i].second, 0);
      EXPECT_LE(items[i].second, 2);
      finished_items += items[i].second == 2;
      withdrawn += items[i].second == 0;
    }
    // Every word of the paper (12) is reported finished at least once.
    EXPECT_GE(finished_items, 12);
    if (wav == &inserted) EXPECT_GT(withdrawn, 0);
  }
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

}  // namespace
