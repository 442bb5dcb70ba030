// The recurrent acoustic scores from end to end: a private engine home whose package "en" holds a
// seeded block-RNN network of tools/netblob as "rnn_res" (its text head naming the weight blob
// below the home, loaded in mode 5 and in mode 0), and a read_sentence category naming
// "mfcc_on_evad_cmn|mfcc_on_2mvad_cmn|online_seqnet_ac_ftr" for the speech module and the
// network's scores for the decoding module (decode_type 2, dbn_res = rnn_res; the network's 128
// outputs cover the states of the context-independent model "hmm_ci" the category aligns with).
// Through libPexapi.so (each case in a fresh copy of this program) a padded fixture in 100 ms
// appends gives one score row per MFCC frame, each the network's output for the chain's
// filter-bank frames (read from the module's dumps), the same rows as the fixture in one append,
// and the same rows again, within the dump's last decimal, from the library's plain build (the
// home's AVX2 file replaced by it).
// The aligner aligns every word of the paper on those rows and the item is scored, chunked or
// whole, with the scores in a feature buffer or in the list of frame arrays; and the staged
// EvalHost marks the fixture on the same home ("domark") without error, every word aligned.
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

#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/label_words.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "engine/res/models/network_blob.h"
#include "tests/evalhost/testutil/mark_session.h"
#include "tests/engine/speech/module/testutil/recurrent_road.h"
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
using pexapi_test::append_recording;
using recurrent_road::ended;
using recurrent_road::on_status;
using recurrent_road::take_dump;

constexpr const char* k_fixture = "en-us_hello_r150_padded.wav";
constexpr int k_ftbk = 120, k_outputs = 128, k_mfcc = 39;

// The seeded network of the road, as the weight blob the resource loads.
std::string network_blob() {
  netblob::ubrnn_shape shape = netblob::blob_shape(k_ftbk, 21);
  shape.n = k_outputs;
  netblob::ubrnn_record net{shape};
  return netblob::record_blob(*net.record());
}

// The network in package "en" as "rnn_res" (a text head naming the blob and the id files below
// the home), loaded in the given mode; the speech module keeps the network's outputs as they are
// and dumps them with the worked frames (in the feature-buffer form; list_form publishes the list
// of frame arrays); read_sentence names the recurrent chain, aligns on the network's rows against
// the context-independent model and writes the aligner's label file.
void stage_network(const fs::path& home, int mode, bool list_form = false) {
  testutil::WriteText((home / "data/en/rnn_res.dat").string(), network_blob());
  std::vector<std::string> names;
  std::vector<netblob::dbn_row> rows;
  for (int i = 0; i < k_outputs; ++i) {
    names.push_back("s" + std::to_string(i));
    rows.push_back({names.back(), i, 0.0f});
  }
  testutil::WriteText((home / "data/en/rnn_trvd.txt").string(), netblob::trvd_id_text(names));
  testutil::WriteText((home / "data/en/rnn_dbn.txt").string(), netblob::dbn_id_text(rows));
  const std::string outputs = "output_size = " + std::to_string(k_outputs);
  testutil::WriteText((home / "data/en/rnn_res.txt").string(),
                      netblob::weight_res_text("rnn_res", 31,
                                               {"fea_dim = 120", outputs.c_str(), "window_size = 4", "use_type = 0",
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
  set_unit_key(unit, "online_seqnet_ac_ftr\\strategy", "is_use_vec_buf", list_form ? "true" : "false");
  const std::string last_output = std::to_string(k_outputs - 1);
  recurrent_road::identity_sections(unit, "online_seqnet_ac_ftr\\softmax", last_output.c_str());
  set_unit_key(home / "cfg/decinvoke.cfu", "sub_module\\strategy", "is_output_result", "true");
  pexapi_test::override_category(
      home, "read_sentence",
      "[module\\speechproc\\sub_module]\n"
      "value = mfcc_on_evad_cmn|mfcc_on_2mvad_cmn|online_seqnet_ac_ftr|pitch_base\n"
      "\n[module\\common\\res]\npackage = en\nhmm_res = hmm_ci\nhmm_res_study_part = hmm_ci\n"
      "is_calc_edit_dist = false\nhmm_dict = dict_main\n"
      "\n[module\\decinvoke\\sub_module\\strategy]\ndecode_type = 2\nis_use_vec_buf = " +
          std::string(list_form ? "true" : "false") +
          "\n"
          "\n[module\\decinvoke\\sub_module\\res]\ndbn_res = rnn_res\n");
}

struct marked {
  std::vector<float> mfcc, ftbk, scores;
  int result = -1;           // pxeGetResult's answer for the whole paper
  float total = -1;          // its total score
  std::string xml;           // the result XML
  std::vector<pexapi_test::word_span> words;  // the aligner's words
};

// One read_sentence item of wav through the library, in 100 ms appends or in one: the dumps of
// the speech module (in the list form there is no score dump), the result and the aligned words.
marked mark(const engine_home& home, const pexapi_lib& pxe, const std::string& wav, bool chunked, bool list_form) {
  marked out;
  for (const fs::path& p : pexapi_test::label_files(home.root)) fs::remove(p);
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text("Hello, how are you today?"));
  HPXEINST h = 0;
  EXPECT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  EXPECT_EQ(pxe.pxeSetParam(h, "category", "read_sentence", 13), 0);
  const int done = ended();
  EXPECT_EQ(pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &on_status, nullptr), 0)
      << home.all_logs().substr(0, 4000);
  append_recording(pxe, h, wav, chunked);
  EXPECT_EQ(pxe.pxeInputFinish(h, nullptr), 0);
  for (int i = 0; i < 2400 && ended() <= done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GT(ended(), done) << lines_with(home.all_logs(), "[ERR]").substr(0, 20000);
  PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1};
  int pron = 0, exception = 0, begin = 0, end = 0;
  std::vector<char> name(3200, '\0');
  out.result = pxe.pxeGetResult(h, &whole, &out.total, &pron, &exception, name.data(), &begin, &end);
  int size = 0;
  if (pxe.pxeGetResultXMLSize(h, &size) == 0 && size > 0) {
    std::vector<char> xml(static_cast<std::size_t>(size) + 1, '\0');
    if (pxe.pxeGetResultXML(h, xml.data(), size + 1, nullptr) == 0) out.xml = xml.data();
  }
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  out.mfcc = take_dump(home.root, "_2mvad_online_cmn.mfc");
  out.ftbk = take_dump(home.root, "_2mvad_online_cmn.ftbk");
  if (!list_form) out.scores = take_dump(home.root, "_rnn_result.mfc");
  const std::vector<fs::path> labels = pexapi_test::label_files(home.root);
  EXPECT_EQ(labels.size(), 1u) << lines_with(home.all_logs(), "[ERR]").substr(0, 20000);
  if (!labels.empty()) out.words = pexapi_test::words_of(labels.front());
  return out;
}

// The item is scored and every word of the paper aligned, in the paper's order, inside the
// recording's n frames.
void expect_aligned_and_scored(const marked& m, std::size_t n, const engine_home& home) {
  EXPECT_EQ(m.result, 0) << lines_with(home.all_logs(), "[ERR]").substr(0, 20000);
  EXPECT_GE(m.total, 0.0f);
  EXPECT_LE(m.total, 5.0f);
  EXPECT_NE(m.xml.find("<rec_paper>"), std::string::npos) << m.xml.substr(0, 2000);
  for (const char* word : {"hello", "how", "are", "you", "today"})
    EXPECT_NE(m.xml.find(std::string("content=\"") + word + "\""), std::string::npos) << word << "\n" << m.xml.substr(0, 4000);
  std::string listed;
  for (const auto& w : m.words)
    listed += std::to_string(w.sentence) + "/" + std::to_string(w.word) + " " + std::to_string(w.first) + "-" + std::to_string(w.end) + "; ";
  SCOPED_TRACE(listed);
  // The comma ends the paper's first sentence: (sentence, word) of each word read.
  const std::pair<int, int> paper_words[] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}};
  ASSERT_EQ(m.words.size(), std::size(paper_words));
  for (std::size_t i = 0; i < m.words.size(); ++i) {
    EXPECT_EQ(std::make_pair(m.words[i].sentence, m.words[i].word), paper_words[i]);
    EXPECT_LT(m.words[i].first, m.words[i].end);
    if (i > 0) EXPECT_LE(m.words[i - 1].end, m.words[i].first);
  }
  EXPECT_LE(m.words.back().end, static_cast<int>(n));
}

// No error line of the scores' producers or of the search that reads them.
void expect_no_errors_of_the_scores(const engine_home& home) {
  const std::string errors = lines_with(home.all_logs(), "[ERR]");
  for (const char* who : {"speechproc", "online_seqnet_ac_ftr", "rnn_online", "rnn_res", "Seqnet", "viterbi_decode",
                          "online_fa", "stepper"})
    EXPECT_EQ(errors.find(who), std::string::npos) << errors.substr(0, 20000);
}

// The scores of the chunked run are written to out_file when one is named (not in the list form,
// which has no score dump).
void scores_through_the_library(int mode, bool plain_build = false, const std::string& out_file = "",
                                bool list_form = false) {
  engine_home home;
  stage_network(home.root, mode, list_form);
  if (plain_build)
    fs::copy_file(home.root / "bin" / fs::path(SEQNET_PATH).filename(),
                  home.root / "bin" / fs::path(SEQNET_AVX2_PATH).filename(), fs::copy_options::overwrite_existing);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs().substr(0, 20000);
  const std::string wav = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/" + k_fixture);
  ASSERT_GT(wav.size(), 44u);
  const marked chunked = mark(home, pxe, wav, true, list_form);
  const marked whole = mark(home, pxe, wav, false, list_form);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);

  const std::size_t n = (wav.size() - 44 - 800) / 320 + 1;
  ASSERT_EQ(chunked.mfcc.size(), n * k_mfcc) << home.all_logs().substr(0, 20000);
  ASSERT_EQ(chunked.ftbk.size(), n * k_ftbk);
  EXPECT_EQ(chunked.ftbk, whole.ftbk);
  expect_aligned_and_scored(chunked, n, home);
  expect_aligned_and_scored(whole, n, home);
  EXPECT_EQ(chunked.words, whole.words);
  EXPECT_EQ(chunked.total, whole.total);
  expect_no_errors_of_the_scores(home);
  if (list_form) return;
  ASSERT_EQ(chunked.scores.size(), n * k_outputs) << lines_with(home.all_logs(), "[ERR]");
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
}

TEST(SeqnetRoad, ThroughTheLibraryTheTextHeadInModeFive) { PEXAPI_ISOLATED(scores_through_the_library(5)); }

TEST(SeqnetRoad, ThroughTheLibraryTheTextHeadInModeZero) { PEXAPI_ISOLATED(scores_through_the_library(0)); }

// The list of frame arrays: the aligner reads the rows from the list, the speech module writes no
// score dump; the same words and total chunked or whole.
TEST(SeqnetRoad, ThroughTheLibraryTheListOfFrameArrays) { PEXAPI_ISOLATED(scores_through_the_library(5, false, "", true)); }

// The staged host marks the padded fixture on the recurrent chain, in both forms of the scores.
TEST(SeqnetRoad, TheStagedHostMarksOnTheNetworksScores) {
  for (const bool list_form : {false, true}) {
    SCOPED_TRACE(list_form ? "list of frame arrays" : "feature buffer");
    evalhost_test::staged_host staged;
    stage_network(staged.home.root, 5, list_form);
    const std::string wav = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/" + k_fixture);
    const std::vector<evalhost_test::Received> results =
        evalhost_test::mark_session(staged, "VekSeqnetClient", {{"Hello, how are you today?", wav}});
    ASSERT_EQ(results.size(), 1u) << lines_with(staged.home.all_logs(), "[ERR]").substr(0, 20000);
    const evalhost_test::Received& result = results[0];
    EXPECT_EQ(result.c("msgcode"), "0") << result.text << lines_with(staged.home.all_logs(), "[ERR]").substr(0, 20000);
    const std::string xml = result.c("resultxml");
    EXPECT_NE(xml.find("<rec_paper>"), std::string::npos) << xml.substr(0, 2000);
    EXPECT_NE(xml.find("total_score=\""), std::string::npos) << xml.substr(0, 2000);
    const std::vector<fs::path> labels = pexapi_test::label_files(staged.home.root);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(pexapi_test::words_of(labels.front()).size(), 5u);
    expect_no_errors_of_the_scores(staged.home);
  }
}

// The two builds of the library, chosen by the processor (whichever this machine takes) and the
// plain one in its place, give the same rows (within the dump's last decimal).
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
  // The float forms of the two builds join their products in different precisions (agreeing
  // within 1e-4), so a row of the three-decimal dump may lie one thousandth apart where a value
  // sits on a rounding edge.
  const std::vector<double> a = recurrent_road::numbers_of<double>(testutil::ReadText((dir / "chosen.txt").string()));
  const std::vector<double> b = recurrent_road::numbers_of<double>(testutil::ReadText((dir / "plain.txt").string()));
  EXPECT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 0.0011) << "value " << i;
  if (first) {
    fs::remove_all(dir);
    ::unsetenv("SEQNET_ROAD_DIR");
  }
}

}  // namespace seqnet_road_test
