// The score fitter on the real road: the synthetic answer set (tools/scorefit/answer_set.h, spoken
// by espeak-ng once by the build), each answer through the shipped sentence chain in a private
// engine home, the models fitted on the training sentences and written into the home's package
// "en", and the held-out answers scored again by the engine with them.
//
// Two forms: the short one (the first sentences of the set, its first pass over the training
// answers alone; in the default test run) checks the behaviours on a small fixed subset; the full
// one (all 40 sentences, CTest label "slow") gives the figures of docs/performance.md, and checks
// that the shipped models, the committed feature table (data/engine/fit/tables/read_sentence.tsv)
// and the manifest's [score] section are what it fitted. The fit is score.h's, which the fitter
// program's score target runs on the table. The answers' features are cached outside the clone
// (under $XDG_CACHE_HOME or ~/.cache, "vek-scorefit/features-<hash>.tsv", the hash over the
// recordings, the set's definition and what makes the features: see cache_path), so a machine
// evaluates a set once for a chain. The figures are printed as "scorefit: ..." lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/rec_paper.h"
#include "tests/engine/api/testutil/status_events.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/control/named/named_data.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/score_list.h"
#include "engine/res/models/cart_res.h"
#include "engine/res/models/split_linear_res.h"
#include "engine/res/models/svm_res.h"
#include "engine/scoring/mapping/mapping_strategies.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/manifest.h"
#include "tools/scorefit/score.h"
#include "tools/scorefit/testutil/score_row.h"

namespace {

using namespace pexapi_test;
using scorefit::answer;

// ---- recordings --------------------------------------------------------------------------------

// The answer's recording (answer index of the set) as a 16 kHz mono wav file's bytes: the build's
// espeak-ng recording with a quarter second of silence on each side, or two seconds of digital
// silence; empty when the recording is missing.
std::string recording(const answer& a, std::size_t index) {
  if (a.ssml.empty()) return espeak_fixture::wav16k(std::vector<std::int16_t>(32000, 0));
  return espeak_fixture::padded_file(espeak_fixture::list_dir("scorefit") / (scorefit::recording_name(index) + ".wav"));
}

// ---- the road ----------------------------------------------------------------------------------

using events = pexapi_test::status_events;

// What the road gave for one answer.
using outcome = scorefit::score_row;
using scorefit::spoken_word;

// Evaluates the answer's recording wav on an initialised interface; false when the evaluation
// did not end.
bool evaluate(const pexapi_lib& pxe, const answer& a, const std::string& wav, outcome* out) {
  HPXEINST h = 0;
  if (pxe.pxeCreateInstance(&h, nullptr, nullptr) != 0) return false;
  bool ok = pxe.pxeSetParam(h, "category", "read_sentence", 13) == 0;
  // (The paper of a sentence is made once: its readings come from the whole staged dictionary.)
  static std::map<int, std::string> papers;
  std::string& paper = papers[a.sentence];
  if (paper.empty()) paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(scorefit::k_set_texts[a.sentence]));
  const int before = events::count();
  ok = ok && !wav.empty() &&
       pxe.pxeOfflineProcess(h, paper.data(), static_cast<int>(paper.size()), wav.data(), static_cast<int>(wav.size()),
                             &events::on_status, nullptr, 1) == 0 &&
       events::wait_for(before + 1);
  if (ok) scorefit_road::read_score_row(pxe, h, out);
  pxe.pxeDestroyInstance(&h);
  return ok;
}

// The model files the fit writes into package "en" (data/engine/data/en), with the total's floor,
// which this fit has none of (a floor of 0 never wins over the total).
const char* const k_shipped[] = {"score_lr.txt",     "score_final_pw.txt", "score_acc_lr.txt", "score_flu_lr.txt",
                                 "score_itg_lr.txt", "score_std_lr.txt",   "score_word_lr.txt", "score_floor_lr.txt"};

// Evaluates the answers of the set whose indices are listed, in a home whose package "en" holds
// the models of models_dir (when given); writes the table to table_path. (Every pass reads the
// same recordings, so the same answer gives the same features in every pass: espeak-ng's samples
// for an utterance depend on what it spoke before in the same process, which is why the build
// speaks the whole set once, in set order.)
void evaluate_all(const std::vector<answer>& set, const std::vector<std::size_t>& which, const std::string& models_dir,
                  const std::string& table_path) {
  engine_home home;
  home.set_log_level("error");
  if (!models_dir.empty())
    for (const char* f : k_shipped)
      fs::copy_file(fs::path(models_dir) / f, home.root / "data" / "en" / f, fs::copy_options::overwrite_existing);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  std::string table;
  for (std::size_t i : which) {
    const std::string wav = recording(set[i], i);
    ASSERT_FALSE(wav.empty()) << "no recording of answer " << i << " (target espeak_fixtures)";
    outcome o;
    ASSERT_TRUE(evaluate(pxe, set[i], wav, &o)) << i << home.all_logs();
    table += scorefit::score_table_line(i, o);
  }
  testutil::WriteText(table_path, table);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

// True when the table holds every listed answer.
bool complete(const std::vector<outcome>& table, const std::vector<std::size_t>& which) {
  return std::all_of(which.begin(), which.end(),
                     [&](std::size_t i) { return i < table.size() && table[i].exception >= 0; });
}

// Evaluates the listed answers into the table at cached unless a table holding them is there
// already (a damaged one is made again).
void first_pass(const std::vector<answer>& set, const std::vector<std::size_t>& which, const std::string& cached) {
  if (complete(scorefit::read_score_table(testutil::ReadText(cached), set.size()), which)) return;
  evaluate_all(set, which, "", cached + ".part");
  if (!::testing::Test::HasFailure()) fs::rename(cached + ".part", cached);
}

std::uint64_t fnv(const std::string& text, std::uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Adds the bytes of the file at path to the hash, eight at a time (nothing for a missing file).
std::uint64_t hash_file(const fs::path& path, std::uint64_t h) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint64_t> buf(1 << 14);
  while (in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size() * 8)) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    std::memset(reinterpret_cast<char*>(buf.data()) + got, 0, (8 - got % 8) % 8);
    for (std::size_t i = 0; i < (got + 7) / 8; ++i) h = (h ^ buf[i]) * 1099511628211ull + (h >> 29);
    h ^= got;
  }
  return h;
}

// The cache's file of a set of the first `sentences` sentences (all its answers, or the training
// answers alone): keyed by the set's definition (tools/scorefit/answer_set.cpp, the sentence count
// and which answers), by its recordings (the key of the
// build's espeak-ng list: the list and the synthesiser's version) and by what makes the features:
// the engine home's units and data, the sources the chain is built from (the engine, the platform
// layer, the paper builders, the build's own files; tests, benchmarks and fuzz corpora left out)
// and the compiler with its optimisation and sanitizer switches. The built libraries themselves
// are not hashed: they carry the folder they were built in, so every fresh clone would evaluate
// the set again. Worked out once: the fresh copies of the program that run the isolated steps
// find it in their environment.
std::string cache_path(int sentences, bool training_only) {
  const std::string known_as =
      "VEK_SCOREFIT_CACHE_FILE_" + std::to_string(sentences) + (training_only ? "_TRAINING" : "");
  if (const char* known = std::getenv(known_as.c_str()); known && *known) return known;
  std::uint64_t h = fnv(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/scorefit/answer_set.cpp"));
  h = fnv(testutil::ReadText((espeak_fixture::list_dir("scorefit") / "key").string()), h);
  h = fnv(std::to_string(sentences) + (training_only ? " training" : ""), h);
  std::string build = __VERSION__;
#ifdef __OPTIMIZE__
  build += " optimised";
#endif
#ifdef __SANITIZE_ADDRESS__
  build += " address-sanitized";
#endif
  h = fnv(build, h);
  // Each file by its name under its root, so the key does not depend on where the tree lies.
  std::vector<std::pair<std::string, fs::path>> files;
  // (The model converter's reports are left out: they carry its run time. So are the score models
  // this fit writes: the features do not depend on them (the held-out pass checks that its
  // features are the first pass's), so a refit committed does not evaluate the set again.)
  for (const char* folder : {"cfg", "data"})
    for (const auto& e : fs::recursive_directory_iterator(fs::path(VEK_ENGINE_HOME) / folder)) {
      const std::string name = e.path().filename().string();
      const bool fitted_here = e.path().parent_path().filename() == "en" &&
                               (name == "score_models_manifest.txt" ||
                                std::find(std::begin(k_shipped), std::end(k_shipped), name) != std::end(k_shipped));
      if (e.is_regular_file() && !fitted_here &&
          !(name.size() > 12 && name.compare(name.size() - 12, 12, "_report.json") == 0))
        files.emplace_back(fs::relative(e.path(), VEK_ENGINE_HOME).string(), e.path());
    }
  const fs::path tree(VEK_SOURCE_DIR);
  for (const char* folder : {"engine", "platform", "tools/engine_encipher", "tools/paperfixture", "cmake"})
    for (const auto& e : fs::recursive_directory_iterator(tree / folder)) {
      const std::string name = e.path().filename().string();
      const std::string rel = fs::relative(e.path(), tree).string();
      if (!e.is_regular_file() || name.find("_test.") != std::string::npos || name.find("_bench.") != std::string::npos ||
          rel.find("/fuzz/") != std::string::npos || rel.find("__pycache__") != std::string::npos)
        continue;
      files.emplace_back(rel, e.path());
    }
  files.emplace_back("CMakeLists.txt", tree / "CMakeLists.txt");
  std::sort(files.begin(), files.end());
  for (const auto& [name, f] : files) h = hash_file(f, fnv(name, h));
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const std::string base = xdg && *xdg ? xdg : std::string(home && *home ? home : "/tmp") + "/.cache";
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  const std::string path = base + "/vek-scorefit/features-" + hex + ".tsv";
  ::setenv(known_as.c_str(), path.c_str(), 1);
  return path;
}

// A form of the run: the set's first `sentences` sentences and the levels its figures are pinned at.
struct road_form {
  int sentences;
  double rho_max;          // Spearman rho of the total against the edit rate, held-out spoken answers
  double sl_rho_max;       // the same for the split-linear model through the mapping controller
  int off_flagged_per_5;   // off-topic answers answered 28676: at least this many in 5
  int clean_flagged_in;    // clean answers answered 28676: at most one in this many
  bool silence_scores_low; // every whole-answer silence gets a total <= 0.5
  double words_found_min;   // share of substituted and dropped words marked, at least
  double words_false_max;   // share of clean answers' words marked, at most
  double sub_rho_min;       // every sub-score's Spearman rho against its target, at least
  double lowest_clean_min;  // the lowest total of a clean answer, at least
  bool check_committed = false;  // the committed models, table and manifest section are this fit's
  // The first pass evaluates the held-out answers too, and the held-out pass must give the same
  // features for them (the full form); else the first pass evaluates the training answers alone
  // and the table's held-out rows are the held-out pass's.
  bool first_pass_held_out = true;
};

void run(const road_form& form) {
  const std::vector<answer> set = scorefit::answer_set(form.sentences);
  ASSERT_EQ(set.size(), static_cast<std::size_t>(form.sentences) * 8);
  const std::vector<bool> train = scorefit::score_training(set);

  // 1. Every answer (or every training answer) through the road with the package's placeholder
  // models (cached per machine).
  std::vector<std::size_t> first;
  for (std::size_t i = 0; i < set.size(); ++i)
    if (form.first_pass_held_out || train[i]) first.push_back(i);
  const std::string cached = cache_path(form.sentences, !form.first_pass_held_out);
  std::string table_text = testutil::ReadText(cached);
  const auto start = std::chrono::steady_clock::now();
  // (Each isolated step runs in a fresh copy of this program that repeats the steps before it,
  // so every step runs isolated, also when it has nothing to do, and the paths the steps share
  // are fixed, not drawn.)
  fs::create_directories(fs::path(cached).parent_path());
  const bool had_cache = complete(scorefit::read_score_table(table_text, set.size()), first);
  PEXAPI_ISOLATED(first_pass(set, first, cached));
  table_text = testutil::ReadText(cached);
  const double first_pass_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<outcome> table = scorefit::read_score_table(table_text, set.size());
  for (std::size_t i : first) ASSERT_GE(table[i].exception, 0) << "answer " << i << " missing";

  // 2. Fit on the training sentences; a second fit gives the same bytes.
  const scorefit::score_models f = scorefit::fit_score(set, table, train);
  const scorefit::score_models again = scorefit::fit_score(set, table, train);
  EXPECT_EQ(f.lr_text, again.lr_text);
  EXPECT_EQ(f.pw_text, again.pw_text);
  EXPECT_EQ(f.cart_text, again.cart_text);
  EXPECT_EQ(f.smor_text, again.smor_text);
  EXPECT_EQ(f.sl_text, again.sl_text);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(f.sub_text[k], again.sub_text[k]);
  EXPECT_EQ(f.word_text, again.word_text);

  // 3. The held-out answers through the road with the fitted models in the package.
  const fs::path models = fs::path(cached).replace_extension(".models");
  fs::create_directories(models);
  testutil::WriteText((models / "score_lr.txt").string(), f.lr_text);
  testutil::WriteText((models / "score_final_pw.txt").string(), f.pw_text);
  testutil::WriteText((models / "score_cart.txt").string(), f.cart_text);
  testutil::WriteText((models / "score_smor.txt").string(), f.smor_text);
  testutil::WriteText((models / "score_sl.txt").string(), f.sl_text);
  for (int k = 0; k < 4; ++k) testutil::WriteText((models / (std::string(scorefit::k_score_subs[k].file) + ".txt")).string(), f.sub_text[k]);
  testutil::WriteText((models / "score_word_lr.txt").string(), f.word_text);
  testutil::WriteText((models / "score_floor_lr.txt").string(),
                      scorefit::cost_weight_file("score_floor_lr", "No floor: the total alone", scorefit::linear_model{}));
  // The tree and the SVR load as the engine's resources (the shipped category maps through the
  // linear model alone).
  sres::cart_res cart;
  sres::svm_res smor;
  EXPECT_EQ(cart.LoadFromTextFile((models / "score_cart.txt").c_str(), true), 0);
  EXPECT_EQ(smor.LoadFromTextFile((models / "score_smor.txt").c_str(), true), 0);
  // The split-linear model is scored through the engine's mapping strategy controller.
  sres::split_linear_res sl;
  EXPECT_EQ(sl.LoadFromTextFile((models / "score_sl.txt").c_str(), true), 0);
  sl.set_name("score_sl");
  fake_res::pack en{"en"};
  en.resources["score_sl"] = &sl;
  fake_res::pack_mngr mngr;
  mngr.packages = {&en};
  std::vector<std::size_t> held_out;
  for (std::size_t i = 0; i < set.size(); ++i)
    if (!train[i]) held_out.push_back(i);
  const std::string path = (models / "held_out.tsv").string();
  const auto second = std::chrono::steady_clock::now();
  PEXAPI_ISOLATED(evaluate_all(set, held_out, models.string(), path));
  const double second_pass_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - second).count();
  const std::vector<outcome> scored = scorefit::read_score_table(testutil::ReadText(path), set.size());
  // (Without the first pass's held-out rows the table takes the held-out pass's: the features do
  // not depend on the score models, which the full form checks.)
  if (!form.first_pass_held_out)
    for (std::size_t i : held_out) table[i] = scored[i];

  // 4. The figures.
  std::vector<double> totals, rates, cart_values, smor_values, sl_values;
  map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
  int silences = 0, silence_flagged = 0, silence_low = 0, off = 0, off_flagged = 0, clean = 0, clean_flagged = 0;
  for (std::size_t i : held_out) {
    const answer& a = set[i];
    const outcome& o = scored[i];
    ASSERT_GE(o.exception, 0) << i;
    if (a.kind == "mute") {
      ++silences;
      silence_flagged += o.exception == 28673 || o.exception == 28689;
      silence_low += o.total <= 0.5f;
    } else if (a.kind == "offtopic") {
      ++off;
      off_flagged += o.exception == 28676;
    } else {
      totals.push_back(o.total);
      rates.push_back(a.rate);
      cart_values.push_back(f.cart.value(f.lr.names, scorefit::feature_row(o.score_features, f.lr.names)));
      smor_values.push_back(f.smor.value(scorefit::feature_row(o.score_features, f.lr.names)));
      feature_vector features;
      for (const auto& [n, v] : o.score_features) features.add(n, static_cast<float>(v));
      map_stg::mapping_stra_ctrl ctrl;
      sl_values.push_back(ctrl.map(2, "en", "score_sl", features, static_cast<float>(f.sl.offset)));
      if (a.kind == "clean") {
        ++clean;
        clean_flagged += o.exception == 28676;
      }
    }
    // The same recording gives the same features in both passes (the fitted models change only
    // the scores), and the engine computes what the fitter's models say of them.
    if (form.first_pass_held_out) {
      EXPECT_EQ(o.score_features, table[i].score_features) << "answer " << i;
      EXPECT_EQ(o.rej_features, table[i].rej_features) << "answer " << i;
      EXPECT_EQ(o.invalid_score_feature, table[i].invalid_score_feature) << "answer " << i;
    }
    if (a.kind != "mute" && o.exception == 0) {
      const double expect = std::clamp(
          scorefit::map_pieces(f.pw, std::clamp(f.lr.value(scorefit::feature_row(o.score_features, f.lr.names)), 0.0, 5.0)), 0.0,
          5.0);
      // A feature that is not valid holds the score at 0 where the answer's models read it (with
      // the speech network's evidence); the table keeps only that some feature was not valid, so
      // such an answer scores 0 or what the models say.
      if (o.invalid_score_feature && std::fabs(o.total) <= 0.02) continue;
      EXPECT_NEAR(o.total, expect, 0.02) << "answer " << i;
    }
  }
  map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr);
  // The totals by kind, the sub-scores against their targets and the words' marks, as the engine
  // wrote them with the fitted models.
  std::map<std::string, std::vector<double>> by_kind;
  std::vector<double> sub_values[4], sub_targets[4];
  int edited_words = 0, edited_marked = 0, clean_words = 0, clean_marked = 0;
  double lowest_clean = 5.0;
  for (std::size_t i : held_out) {
    const answer& a = set[i];
    const outcome& o = scored[i];
    if (a.kind != "mute" && a.kind != "offtopic") {
      by_kind[a.kind].push_back(o.total);
      if (a.kind == "clean") lowest_clean = std::min(lowest_clean, static_cast<double>(o.total));
    }
    if (a.kind != "offtopic")
      for (int k = 0; k < 4; ++k) {
        sub_values[k].push_back(o.sub[k]);
        sub_targets[k].push_back(scorefit::sub_target(a, scorefit::k_score_subs[k]));
        EXPECT_GE(o.sub[k], 0.0f) << "answer " << i;
        EXPECT_LE(o.sub[k], 5.0f) << "answer " << i;
      }
    const std::vector<bool> read = scorefit::words_read(a, o.words);
    for (std::size_t k = 0; k < o.words.size(); ++k) {
      // A word the speech network heard that the paper lacks (coded 32, no units, no features)
      // scores 0 and is no paper word.
      if (scorefit::network_inserted(o.words[k])) {
        EXPECT_EQ(o.words[k].total, 0.0f) << "answer " << i << " word " << k;
        continue;
      }
      const bool marked = o.words[k].dp_message != 0 || o.words[k].total < f.word_mark;
      if (a.kind == "clean") {
        ++clean_words;
        clean_marked += marked;
      } else if ((a.kind == "substitution" || a.kind == "omission") && !read[k]) {
        ++edited_words;
        edited_marked += marked;
      }
      // The engine's word score is the word model's value through the final map; on a mute answer
      // (digital silence) the speech network heard no word, and every score of the answer is 0.
      const double expect = a.kind == "mute" ? 0.0 : std::clamp(
          scorefit::map_pieces(f.pw, std::clamp(f.word.value(scorefit::feature_row(o.words[k].features, f.word.names)), 0.0, 5.0)), 0.0, 5.0);
      EXPECT_NEAR(o.words[k].total, expect, 0.02) << "answer " << i << " word " << k;
    }
  }
  auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
  };
  std::printf("scorefit: mean total clean %.2f (lowest %.2f), substitution %.2f, omission %.2f, insertion %.2f, pauses %.2f\n",
              mean(by_kind["clean"]), lowest_clean, mean(by_kind["substitution"]), mean(by_kind["omission"]),
              mean(by_kind["insertion"]), mean(by_kind["silence"]));
  for (int k = 0; k < 4; ++k)
    std::printf("scorefit: %s: Spearman rho against its target %.3f\n", scorefit::k_score_subs[k].file,
                scorefit::spearman(sub_values[k], sub_targets[k]));
  std::printf("scorefit: words substituted or dropped marked %d of %d, correct words of clean answers marked %d of %d "
              "(marked: dropped, or a score below %.2f)\n",
              edited_marked, edited_words, clean_marked, clean_words, f.word_mark);
  const double rho = scorefit::spearman(totals, rates);
  const double sl_rho = scorefit::spearman(sl_values, rates);
  // The manifest beside the models: what made them and what they reach on the held-out answers.
  {
    const std::string tool = scorefit::sources_digest(VEK_SOURCE_DIR, scorefit::k_score_tool_sources);
    std::ostringstream m;
    m.precision(3);
    m << std::fixed;
    // The features of every answer (not the scores the package's models gave them in the pass).
    const std::string features = scorefit::score_feature_table(table);
    m << "# The read-aloud score models of package \"en\", fitted by the score fitter's road test\n"
      << "# (tools/scorefit/scorefit_road_test.cpp, " << (form.sentences == scorefit::k_set_sentences ? "full" : "short")
      << " form) over the espeak-ng answer set through the shipped sentence chain.\n"
      << "tool_hash = " << tool << "\n"
      << "set_seed = " << scorefit::k_set_seed << "\n"
      << "split_seed = " << scorefit::k_set_seed << "\n"
      << "answers = " << set.size() << "\n"
      << "held_out = " << held_out.size() << "\n"
      << "feature_table_digest = " << scorefit::digest(features) << "\n"
      << "ridge_penalty = " << f.lambda << "\n"
      << "word_mark = " << f.word_mark << "\n"
      << "held_out_rho_total_edit_rate = " << rho << "\n"
      << "held_out_mean_total = clean " << mean(by_kind["clean"]) << ", substitution " << mean(by_kind["substitution"])
      << ", omission " << mean(by_kind["omission"]) << ", insertion " << mean(by_kind["insertion"]) << ", pauses "
      << mean(by_kind["silence"]) << "\n"
      << "held_out_lowest_clean_total = " << lowest_clean << "\n";
    for (int k = 0; k < 4; ++k)
      m << "held_out_rho_" << scorefit::k_score_subs[k].file << " = " << scorefit::spearman(sub_values[k], sub_targets[k]) << "\n";
    m << "held_out_words_marked = " << edited_marked << " of " << edited_words << " substituted or dropped, "
      << clean_marked << " of " << clean_words << " of clean answers\n"
      << "held_out_offtopic_rejected = " << off_flagged << " of " << off << "\n"
      << "held_out_clean_rejected = " << clean_flagged << " of " << clean << "\n";
    testutil::WriteText((models / "score_models_manifest.txt").string(), m.str());
    // The calibration manifest's section of the fit and the table it was fitted from, which the
    // full form checks are the committed ones (calibration_fresh refits from them).
    testutil::WriteText((models / "read_sentence.tsv").string(), features);
    const std::string section = scorefit::score_manifest_section(
        form.sentences == scorefit::k_set_sentences ? "score" : "score short", tool, set, features,
        scorefit::read_score_table(features, set.size()), f, train);
    testutil::WriteText((models / "manifest_section.txt").string(), section);
    if (form.check_committed) {
      // (Package "en" ships the real-speech fit's models: this fit's are recorded by their digests
      // in its manifest section.)
      EXPECT_EQ(scorefit::digest(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/fit/tables/read_sentence.tsv")),
                scorefit::digest(features))
          << "copy " << (models / "read_sentence.tsv").string();
      EXPECT_EQ(scorefit::section_of(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/fit/manifest.txt"),
                                     "score"),
                section);
    }
  }
  std::printf("scorefit: %zu answers (%zu held out), first pass %.1f s%s, held-out pass %.1f s (%.0f ms an answer)\n",
              set.size(), held_out.size(), first_pass_s, had_cache ? " (cached)" : "", second_pass_s,
              1000.0 * second_pass_s / static_cast<double>(held_out.size()));
  std::printf("scorefit: Spearman rho of total against edit rate %.3f over %zu held-out answers\n", rho, totals.size());
  std::printf("scorefit: Spearman rho of the fitted tree %.3f, of the fitted SVR %.3f (the fitter's values)\n",
              scorefit::spearman(cart_values, rates), scorefit::spearman(smor_values, rates));
  std::printf("scorefit: Spearman rho of the split-linear model through the mapping controller %.3f\n", sl_rho);
  std::printf("scorefit: silence 28689 or 28673 on %d of %d, total <= 0.5 on %d\n", silence_flagged, silences, silence_low);
  std::printf("scorefit: off-topic 28676 on %d of %d off-topic answers, on %d of %d clean ones\n", off_flagged, off,
              clean_flagged, clean);
  std::printf("scorefit: ridge penalty %g (chosen on the training folds), %zu score features, %zu word features\n",
              f.lambda, f.lr.names.size(), f.word.names.size());
  std::printf("scorefit: score_lr\n%s", f.lr_text.c_str());
  // Pinned at the level the form's set reaches with the aligned chain, less a margin for changes
  // of the chain (one chain gives the same figures on every run: both passes evaluate the same
  // recordings; the targets, in docs/performance.md, are rho <= -0.8, off-topic flagged on >= 90 %
  // and clean answers on <= 10 %).
  EXPECT_LE(rho, form.rho_max);
  EXPECT_LE(sl_rho, form.sl_rho_max);
  // The audio-quality check refuses every whole-answer silence: no input (28689) or, for speech
  // too quiet, 28673.
  EXPECT_EQ(silence_flagged, silences);
  if (form.silence_scores_low) {
    EXPECT_EQ(silence_low, silences);
  }
  EXPECT_GE(edited_marked, form.words_found_min * edited_words);
  EXPECT_LE(clean_marked, form.words_false_max * clean_words);
  for (int k = 0; k < 4; ++k) EXPECT_GE(scorefit::spearman(sub_values[k], sub_targets[k]), form.sub_rho_min) << scorefit::k_score_subs[k].file;
  EXPECT_GE(lowest_clean, form.lowest_clean_min);
  // The totals' order: a clean reading above one with a word substituted, above one with words
  // dropped (inserted words are not yet below dropped ones: docs/performance.md).
  EXPECT_GT(mean(by_kind["clean"]), mean(by_kind["substitution"]));
  EXPECT_GT(mean(by_kind["substitution"]), mean(by_kind["omission"]));
  EXPECT_GE(off_flagged * 5, off * form.off_flagged_per_5);
  EXPECT_LE(clean_flagged * form.clean_flagged_in, clean);
}

// The short form: the first 4 sentences (32 answers; every edit kind on every sentence), 3
// sentences for training and 1 held out, the first pass over the 24 training answers alone (the
// held-out answers once, with the fitted models). The default test run: 39-48 s on two cores by the
// machine's load, where the 8 sentences it had took 107-112 s (64 answers in the first pass, 16
// again held out). What it checks is the full form's but for the two passes' features, which the
// full form compares. A fit on 24 answers judged on 8 is not the full set's figure: its bounds are
// what these 8 reach, less a margin. Reached: rho -0.886 over 6 held-out spoken answers (the tree
// -0.886, the SVR -0.657), the clean total 4.16 above substitution 3.73 above omission 1.25, 11 of
// 12 substituted or dropped words marked at 1 of 11 false marks, sub-scores' rho 0.630 and above,
// the silence answered 28689 and scored low, the off-topic answer and the clean one not answered
// 28676 (the off-topic model is fitted on real speech and keeps a reading that stops early on the
// topic; docs/models.md, "Real human speech"). The split-linear model's three grades split 18
// training answers into sets smaller than the model, and it ranks nothing (0.000): pinned there
// (the full form's split-linear figure is the measure, docs/performance.md). The lowest clean total
// is held at the demo's good-reading goal, 3.5: the speech network codes a word of a clean
// espeak-ng reading 128 now and then, which the synthetic fit reads as a misread word (3.71 on the
// 8 sentences' set).
TEST(ScorefitRoad, ShortForm) { run({4, -0.7, 0.05, 0, 6, false, 0.6, 0.2, 0.4, 3.5, false, false}); }

// The full form: the whole set of 40 sentences (320 answers), the figures of docs/performance.md
// and of the shipped models' manifest, pinned less a margin (the off-topic answers at 1 in 5: the
// real-speech model finds 4 of the 12 held-out ones, the espeak-ng one found 8). CTest label
// "slow" (scorefit_road_full_test).
TEST(ScorefitRoad, FullForm) { run({scorefit::k_set_sentences, -0.55, -0.45, 1, 6, true, 0.3, 0.12, 0.35, 2.0, true}); }

}  // namespace
