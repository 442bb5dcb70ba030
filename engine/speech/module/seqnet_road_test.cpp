// The recurrent acoustic scores from end to end: a private engine home whose package "en" holds a
// seeded block-RNN network of tools/netblob as "rnn_res" (its text head naming the weight blob
// below the home, loaded in mode 5 and in mode 0), and a read_sentence category naming
// "mfcc_on_evad_cmn|mfcc_on_2mvad_cmn|online_seqnet_ac_ftr" for the speech module. Through
// libPexapi.so (each case in a fresh copy of this program) a padded fixture in 100 ms appends
// gives one score row per MFCC frame, each the network's output for the chain's filter-bank frames
// (read from the module's dumps), the same rows as the fixture in one append, and the same rows
// again from the library's plain build (the home's AVX2 file replaced by it).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/testutil/category_override.h"
#include "engine/api/testutil/pexapi_home.h"
#include "engine/res/models/network_blob.h"
#include "engine/speech/module/testutil/recurrent_road.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/netblob/netblob.h"
#include "tools/netblob/ubrnn_record.h"

namespace seqnet_road_test {

namespace fs = std::filesystem;
using pexapi_test::set_unit_key;
using pexapi_test::engine_home;
using pexapi_test::pexapi_lib;
using pexapi_test::lines_with;

constexpr const char* k_fixture = "en-us_hello_r150_padded.wav";
constexpr int k_ftbk = 120, k_outputs = 8, k_mfcc = 39;

// The seeded network of the road, as the weight blob the resource loads.
std::string network_blob() {
  netblob::ubrnn_record net{netblob::blob_shape(k_ftbk, 21)};
  return netblob::record_blob(*net.record());
}

// The network in package "en" as "rnn_res" (a text head naming the blob and the id files below
// the home), loaded in the given mode; the speech module keeps the network's outputs as they are
// and dumps them with the worked frames; read_sentence names the recurrent chain.
void stage_network(const fs::path& home, int mode) {
  testutil::WriteText((home / "data/en/rnn_res.dat").string(), network_blob());
  std::vector<std::string> names;
  std::vector<netblob::dbn_row> rows;
  for (int i = 0; i < k_outputs; ++i) {
    names.push_back("s" + std::to_string(i));
    rows.push_back({names.back(), i, 0.0f});
  }
  testutil::WriteText((home / "data/en/rnn_trvd.txt").string(), netblob::trvd_id_text(names));
  testutil::WriteText((home / "data/en/rnn_dbn.txt").string(), netblob::dbn_id_text(rows));
  testutil::WriteText((home / "data/en/rnn_res.txt").string(),
                      netblob::weight_res_text("rnn_res", 31,
                                               {"fea_dim = 120", "output_size = 8", "window_size = 4", "use_type = 0",
                                                "task_delay = 15", "task_step = 5", "data_file = data/en/rnn_res.dat",
                                                "trvd_id_file = data/en/rnn_trvd.txt",
                                                "dbn_id_file = data/en/rnn_dbn.txt"}));
  testutil::WriteText((home / "cfg/pexares.cfu").string(),
                      testutil::ReadText((home / "cfg/pexares.cfu").string()) +
                          "\n[resource\\en\\rnn_res]\nfile = rnn_res.txt\nname = rnn_res\nmode = " + std::to_string(mode) +
                          "\n");
  const fs::path unit = home / "cfg/speechproc.cfu";
  set_unit_key(unit, "online_seqnet_ac_ftr", "save_rnn", "true");
  set_unit_key(unit, "mfcc_on_2mvad_cmn", "save_mfcc", "true");
  set_unit_key(unit, "online_seqnet_ac_ftr\\strategy", "do_softmax", "false");
  recurrent_road::identity_sections(unit, "online_seqnet_ac_ftr\\softmax", "7");
  pexapi_test::override_category(home, "read_sentence",
                                 "[module\\speechproc\\sub_module]\n"
                                 "value = mfcc_on_evad_cmn|mfcc_on_2mvad_cmn|online_seqnet_ac_ftr|pitch_base\n");
}

struct marked {
  std::vector<float> mfcc, ftbk, scores;
};

// One read_sentence item of wav through the library, in 100 ms appends or in one.
marked mark(const engine_home& home, const pexapi_lib& pxe, const std::string& wav, bool chunked) {
  const auto d = recurrent_road::mark(home, pxe, wav, chunked, {"_2mvad_online_cmn.mfc", "_2mvad_online_cmn.ftbk", "_rnn_result.mfc"});
  return {d[0], d[1], d[2]};
}

// The scores of the chunked run are written to out_file when one is named.
void scores_through_the_library(int mode, bool plain_build = false, const std::string& out_file = "") {
  engine_home home;
  stage_network(home.root, mode);
  if (plain_build)
    fs::copy_file(home.root / "bin" / fs::path(SEQNET_PATH).filename(),
                  home.root / "bin" / fs::path(SEQNET_AVX2_PATH).filename(), fs::copy_options::overwrite_existing);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs().substr(0, 20000);
  const std::string wav = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/" + k_fixture);
  ASSERT_GT(wav.size(), 44u);
  const marked chunked = mark(home, pxe, wav, true);
  const marked whole = mark(home, pxe, wav, false);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);

  const std::size_t n = (wav.size() - 44 - 800) / 320 + 1;
  ASSERT_EQ(chunked.mfcc.size(), n * k_mfcc) << home.all_logs().substr(0, 20000);
  ASSERT_EQ(chunked.ftbk.size(), n * k_ftbk);
  ASSERT_EQ(chunked.scores.size(), n * k_outputs) << lines_with(home.all_logs(), "[ERR]");
  EXPECT_EQ(chunked.ftbk, whole.ftbk);
  EXPECT_EQ(chunked.scores, whole.scores);
  if (!out_file.empty()) {
    std::string text;
    for (float v : chunked.scores) text += std::to_string(v) + "\n";
    testutil::WriteText(out_file, text);
  }

  // The network the resource builds from the same blob, fed the dumped filter-bank frames. The
  // dumps hold three decimals: the frames' rounding moves an output by a few thousandths.
  const std::string blob = network_blob();
  sres::nnblob::network_holder holder{nullptr, 0};
  ASSERT_EQ(sres::nnblob::parse_network_blob(reinterpret_cast<const unsigned char*>(blob.data()), blob.size(), &holder), 0);
  std::vector<std::vector<float>> frames(n);
  for (std::size_t i = 0; i < n; ++i)
    frames[i].assign(chunked.ftbk.begin() + static_cast<std::ptrdiff_t>(i * k_ftbk),
                     chunked.ftbk.begin() + static_cast<std::ptrdiff_t>((i + 1) * k_ftbk));
  const auto want = netblob::ubrnn_reference(*holder.record, frames);
  sres::nnblob::free_network(holder.record);
  double worst = 0, spread = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < k_outputs; ++k) {
      worst = std::max(worst, std::fabs(chunked.scores[i * k_outputs + k] - want[i][k]));
      spread = std::max(spread, std::fabs(want[i][k] - want[0][k]));
    }
  EXPECT_LT(worst, 0.005);
  EXPECT_GT(spread, 0.2);  // the rows follow the audio: a fixed row would not pass
  const std::string errors = lines_with(home.all_logs(), "[ERR]");
  for (const char* who : {"speechproc", "online_seqnet_ac_ftr", "rnn_online", "rnn_res", "Seqnet"})
    EXPECT_EQ(errors.find(who), std::string::npos) << errors;
}

TEST(SeqnetRoad, ThroughTheLibraryTheTextHeadInModeFive) { PEXAPI_ISOLATED(scores_through_the_library(5)); }

TEST(SeqnetRoad, ThroughTheLibraryTheTextHeadInModeZero) { PEXAPI_ISOLATED(scores_through_the_library(0)); }

// The two builds of the library, chosen by the processor (whichever this machine takes) and the
// plain one in its place, give the same rows.
TEST(SeqnetRoad, BothBuildsGiveTheSameRows) {
  // A fresh copy of the program runs this body again up to its case: the folder is made once, by
  // the first copy, and named to the others through the environment.
  const bool first = std::getenv("SEQNET_ROAD_DIR") == nullptr;
  if (first) {
    char tmpl[] = "/tmp/vek-seqnet-road-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    ::setenv("SEQNET_ROAD_DIR", tmpl, 1);
  }
  const fs::path dir = std::getenv("SEQNET_ROAD_DIR");
  PEXAPI_ISOLATED(scores_through_the_library(5, false, (dir / "chosen.txt").string()));
  PEXAPI_ISOLATED(scores_through_the_library(5, true, (dir / "plain.txt").string()));
  const std::string a = testutil::ReadText((dir / "chosen.txt").string()), b = testutil::ReadText((dir / "plain.txt").string());
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  if (first) {
    fs::remove_all(dir);
    ::unsetenv("SEQNET_ROAD_DIR");
  }
}

}  // namespace seqnet_road_test
