// The free-reading set on the real road: the answers of tools/scorefit/free_set.h (spoken by
// espeak-ng once by the build) through the shipped read_chapter unit with the region
// "free_reading" (recognition, the book search, the segmenting alignment, the features and the
// free-reading total) in a private engine home whose book index holds the 12 openings, each answer
// read against a book of three of them compiled as a topic paper. One table line an answer (the
// search's verdict, the total, the exception code, the score features); the two free-reading lines
// fitted on the training texts and the held-out figures (Spearman's rho of the total against the
// edit rate, the mean absolute error against the rubric) of the fitted and the hand-set lines on
// the same rows.
//
// Two forms: the short one (the first passage and sentence, a few answers; the default run) checks
// the road and the fit's behaviour; the full one (every answer, CTest label "slow") gives the
// figures of docs/models.md and writes data/engine/fit/tables/free_reading.tsv, which it checks
// against the committed bytes. The table is left in the build folder ("scorefit-free-<texts>/").
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/rec_paper.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "tests/engine/decode/submods/testutil/trc_papers.h"
#include "engine/data/score_list.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/free_set.h"
#include "tools/scorefit/manifest.h"

namespace {

namespace fs = std::filesystem;
using namespace pexapi_test;
using scorefit::free_answer;
using scorefit::free_row;

// The home's book index of the set's passages (the openings), built by the build's bookindex over
// the home's stop words and stems: true when it was written. (The shipped index holds the whole
// passages, against which the book search does not take a reading of an opening.)
bool write_index(const engine_home& home) {
  const fs::path books = home.root / "books";
  fs::create_directories(books);
  for (int i = 0; i < scorefit::k_free_passages; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.txt", i + 1);
    testutil::WriteText((books / name).string(), scorefit::k_free_openings[i]);
  }
  const fs::path en = home.root / "data" / "en";
  const std::string cmd = "'" + std::string(BOOKINDEX_PATH) + "' '" + books.string() +
                          "' '" + (en / "stopwords.txt").string() + "' '" + (en / "styma.txt").string() + "' '" +
                          (en / "book_index.bin").string() + "'";
  return std::system(cmd.c_str()) == 0;
}

// The status events of one item: its last pass ended.
struct item_events {
  std::mutex lock;
  std::condition_variable changed;
  int ended = 0;
  static int on_status(HPXEINST, int kind, int status, void*, void* user) {
    auto* self = static_cast<item_events*>(user);
    std::lock_guard<std::mutex> g(self->lock);
    if (kind == 2 && status == 2) ++self->ended;
    self->changed.notify_all();
    return 0;
  }
  bool wait() {
    std::unique_lock<std::mutex> g(lock);
    return changed.wait_for(g, std::chrono::seconds(600), [this] { return ended > 0; });
  }
};

// One answer through the interface: category read_chapter, region free_reading; false when the
// evaluation did not end.
bool evaluate(const pexapi_lib& pxe, const std::string& paper, const std::string& wav, free_row* row) {
  item_events events;
  HPXEINST h = 0;
  if (pxe.pxeCreateInstance(&h, nullptr, nullptr) != 0) return false;
  const bool ok = pxe.pxeSetParam(h, "category", "read_chapter", 12) == 0 &&
                  pxe.pxeSetParam(h, "region", "free_reading", 12) == 0 &&
                  pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &item_events::on_status, &events) == 0 &&
                  pxe.pxeInputAppend(h, wav.data(), static_cast<int>(wav.size())) == 0 && pxe.pxeInputFinish(h, nullptr) == 0 &&
                  events.wait();
  if (!ok) {
    pxe.pxeDestroyInstance(&h);
    return false;
  }
  if (paper_info_mgr_i* rec = rec_paper_of(h))
    if (DOMElement* root = rec->get_root()) {
      eftr::score_list* l = nullptr;
      get_private_attr_data("score_eftr", root, &l);
      if (l)
        for (const auto& [name, s] : *l) row->features[name] = s.score;
      std::int32_t search = 0;
      if (get_private_value("is_search_paper", root, &search) == 0) row->search = search != 0;
    }
  PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1};
  float total = -1;
  int pron = 0, begin = 0, end = 0;
  std::vector<char> name(3200, '\0');
  pxe.pxeGetResult(h, &whole, &total, &pron, &row->exception, name.data(), &begin, &end);
  row->total = total;
  pxe.pxeDestroyInstance(&h);
  return true;
}

// The line of a committed cost_weight file of package "en" (its "rsp_gwpp" weight and "ADD").
scorefit::linear_model package_line(const std::string& name) {
  scorefit::linear_model m;
  m.names = {"rsp_gwpp"};
  m.weights = {0.0};
  const std::string text = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/data/en/" + name + ".txt");
  for (const char* key : {"\nrsp_gwpp\t", "\nADD\t"}) {
    const std::size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos) << name << " has no " << key;
    if (at != std::string::npos) (key[1] == 'A' ? m.bias : m.weights[0]) = std::strtod(text.c_str() + at + std::strlen(key), nullptr);
  }
  return m;
}

struct form {
  int texts;
  std::vector<std::size_t> answers;  // the answers evaluated (empty: all)
  int threads = 1;                   // instances scoring side by side
};

void print(const char* what, const scorefit::free_figures& f) {
  std::printf("scorefit free: %-28s rho %.3f, mean absolute error %.2f over %d answers (%d found their passage)\n", what,
              f.rho, f.mae, f.answers, f.found);
}

struct result {
  std::vector<free_answer> set;
  std::vector<free_row> rows;
  std::string table;
};

result run(const form& f) {
  result out;
  out.set = scorefit::free_set(f.texts);
  engine_home home;
  home.set_log_level("error");
  trc_test::add_decoder_library(home);
  trc_test::add_paper_dictionaries(home);
  EXPECT_TRUE(write_index(home)) << "bookindex failed";
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  EXPECT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  // The papers: books of three passages (the recogniser's language model is the paper's texts;
  // over all twelve passages it recognises too few of a reading's words for the search), each a
  // topic paper with the passages as its answers; an answer is read against the book of its text.
  std::vector<std::string> papers;
  for (int b = 0; b < scorefit::k_free_books; ++b) {
    std::string text = "[topic]1. A book||school|garden|bread\n";
    for (int i = 0; i < 3; ++i)
      text += "1." + std::to_string(i + 1) + ". " + scorefit::k_free_openings[3 * b + i] + "\n";
    papers.push_back(trc_test::compile_topic(pxe, text));
    EXPECT_FALSE(papers.back().empty()) << home.all_logs().substr(0, 4000);
  }
  const bool compiled = std::none_of(papers.begin(), papers.end(), [](const std::string& p) { return p.empty(); });
  std::map<std::string, espeak_fixture::recording> recordings;
  for (espeak_fixture::recording& r : espeak_fixture::read_list("scorefit_free")) recordings[r.name] = std::move(r);
  std::vector<std::size_t> todo = f.answers;
  if (todo.empty())
    for (std::size_t i = 0; i < out.set.size(); ++i) todo.push_back(i);
  std::vector<free_row> rows(todo.size());
  std::vector<std::string> failures(todo.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t k; (k = next++) < todo.size();) {
      const std::size_t i = todo[k];
      const auto it = recordings.find(scorefit::free_recording_name(i));
      rows[k].answer = i;
      if (it == recordings.end() || it->second.samples.empty())
        failures[k] = "no recording of answer " + std::to_string(i) + " (target espeak_fixtures)";
      else if (!evaluate(pxe, papers[static_cast<std::size_t>(scorefit::free_book(out.set[i]))], espeak_fixture::padded_wav(it->second.samples), &rows[k]))
        failures[k] = "answer " + std::to_string(i) + " not scored";
    }
  };
  if (compiled) {
    std::vector<std::thread> workers;
    for (int t = 1; t < f.threads; ++t) workers.emplace_back(work);
    work();
    for (std::thread& t : workers) t.join();
  }
  for (std::size_t k = 0; k < todo.size(); ++k) {
    if (!failures[k].empty()) {
      ADD_FAILURE() << failures[k] << "\n" << home.all_logs().substr(0, 4000);
      continue;
    }
    out.table += scorefit::free_table_line(rows[k]);
    out.rows.push_back(std::move(rows[k]));
  }
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  const fs::path dir = fs::path(VEK_BUILD_DIR) / ("scorefit-free-" + std::to_string(f.texts));
  fs::create_directories(dir);
  testutil::WriteText((dir / "free_reading.tsv").string(), out.table);
  return out;
}

}  // namespace

// The short form: the first passage's opening clean and with half its words substituted, the
// first sentence from no passage clean and with half its words left out, on two instances side by
// side. The road: the search finds the passage read (also edited) and not the sentence, the
// engine's total is the package's line (of the committed file) clamped, the table's lines read
// back as written. The fit on these answers: both lines fitted, each rising with the posterior,
// ordering each pair.
TEST(ScorefitFreeRoad, ShortForm) {
  const result r = run({1, {0, 4, 6, 8}, 2});
  ASSERT_EQ(r.rows.size(), 4u);
  std::vector<bool> all(r.rows.size(), true);
  scorefit::free_models package;
  package.found = package_line("free_read_lr");
  package.sentences = package_line("free_read_sent_lr");
  for (const free_row& row : r.rows) {
    const free_answer& a = r.set[row.answer];
    SCOPED_TRACE(scorefit::free_table_line(row));
    EXPECT_EQ(row.exception, 0);
    ASSERT_TRUE(row.features.count("rsp_gwpp"));
    EXPECT_EQ(row.search, a.passage ? 1 : 0);
    EXPECT_NEAR(row.total, scorefit::free_total(package, row), 1e-3);
  }
  std::size_t skipped = 1;
  const std::vector<free_row> back = scorefit::read_free_table(r.table, &skipped);
  EXPECT_EQ(skipped, 0u);
  ASSERT_EQ(back.size(), r.rows.size());
  for (std::size_t k = 0; k < back.size(); ++k) EXPECT_EQ(scorefit::free_table_line(back[k]), scorefit::free_table_line(r.rows[k]));

  const scorefit::free_models m = scorefit::fit_free_reading(r.set, r.rows, all);
  EXPECT_NE(m.found_text.find("fitted"), std::string::npos) << m.found_text;
  EXPECT_NE(m.sentences_text.find("fitted"), std::string::npos) << m.sentences_text;
  EXPECT_GT(m.found.weights.at(0), 0.0);
  EXPECT_GT(m.sentences.weights.at(0), 0.0);
  std::vector<double> totals;
  for (const free_row& row : r.rows) totals.push_back(scorefit::free_total(m, row));
  EXPECT_GT(totals[0], totals[1]);
  EXPECT_GT(totals[2], totals[3]);
  print("fitted (on the same answers)", scorefit::free_figures_of(r.set, r.rows, totals, all));
}

// The full form: every answer; the table, the fit on the training texts, the held-out figures of
// the fitted and the hand-set lines. CTest label "slow".
TEST(ScorefitFreeRoad, FullForm) {
  const result r = run({scorefit::k_free_passages, {}, 4});
  ASSERT_EQ(r.rows.size(), r.set.size());
  const std::vector<bool> training = scorefit::free_training(r.set);
  std::vector<bool> train, held;
  for (const free_row& row : r.rows) {
    train.push_back(training[row.answer]);
    held.push_back(!training[row.answer]);
  }
  const scorefit::free_models fitted = scorefit::fit_free_reading(r.set, r.rows, train);
  const scorefit::free_models hand = scorefit::hand_set_free_models();
  for (const auto& [what, m] : {std::pair<const char*, const scorefit::free_models*>{"fitted", &fitted}, {"hand-set", &hand}}) {
    std::vector<double> totals;
    for (const free_row& row : r.rows) totals.push_back(scorefit::free_total(*m, row));
    print((std::string(what) + ", training").c_str(), scorefit::free_figures_of(r.set, r.rows, totals, train));
    print((std::string(what) + ", held out").c_str(), scorefit::free_figures_of(r.set, r.rows, totals, held));
  }
  std::printf("%s\n%s\n", fitted.found_text.c_str(), fitted.sentences_text.c_str());
  // The package ships the fitted lines unless the refusal kept the hand-set ones; the manifest's
  // section is that of the shipped lines.
  const std::string en = std::string(VEK_SOURCE_DIR) + "/data/engine/data/en/";
  const bool shipped = testutil::ReadText(en + "free_read_lr.txt") == fitted.found_text &&
                       testutil::ReadText(en + "free_read_sent_lr.txt") == fitted.sentences_text;
  if (!shipped) {
    EXPECT_EQ(testutil::ReadText(en + "free_read_lr.txt"), hand.found_text);
    EXPECT_EQ(testutil::ReadText(en + "free_read_sent_lr.txt"), hand.sentences_text);
  }
  const std::string tool_hash = scorefit::sources_digest(
      VEK_SOURCE_DIR, {"tools/scorefit/free_set.cpp", "tools/scorefit/free_set.h", "tools/scorefit/fit.cpp", "tools/scorefit/fit.h"});
  const std::string section = scorefit::free_manifest_section(tool_hash, r.table, r.rows, shipped ? fitted : hand);
  std::printf("%s", section.c_str());
  EXPECT_EQ(scorefit::section_of(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/fit/manifest.txt"), "free reading"),
            section);
  EXPECT_TRUE(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/fit/tables/free_reading.tsv") == r.table)
      << "the table differs from the committed one: copy " << VEK_BUILD_DIR << "/scorefit-free-12/free_reading.tsv";
}
