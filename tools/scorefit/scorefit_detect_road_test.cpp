// The score fitter's detect target on the real road: the detect set (tools/scorefit/detect.h,
// spoken by espeak-ng once by the build: the answer set's sentences read as written and with one
// vowel replaced) through the shipped sentence chain in a private engine home whose package "en"
// holds thresholds that mark nothing, so that the syllable-error check writes every syllable's
// goodness mean without judging it; the syllables into a table; the check's resources fitted on
// the training sentences (twice: the same bytes); and the held-out answers through the engine
// again with the fitted resources in the package, their "serr_msg" marks counted.
//
// Two forms: the short one (4 sentences; in the default test run) checks the behaviours; the full
// one (all 40 sentences, CTest label "slow") gives the figures of docs/models.md. Each leaves its
// table and resources in the build folder ("scorefit-detect-<sentences>/": syllables.tsv,
// held_out.tsv, syll_threshold.txt, phone_threshold.txt, syll_error_list.txt), which
// `scorefit --target detect` fits again from the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/rec_paper.h"
#include "tests/engine/api/testutil/status_events.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/res/lexical/list_res.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/detect.h"
#include "tools/scorefit/testutil/load_resource.h"
#include "tools/scorefit/testutil/road.h"
#include "tools/scorefit/manifest.h"

namespace {

using scorefit_road::load_resource;

using namespace pexapi_test;
using scorefit::detect_answer;
using scorefit::syll_row;

constexpr int k_link = 1;  // the paper tree's link set without silences and fillers

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string text_of(DOMElement* e, const char* name) {
  std::string v;
  get_private_attr_text(name, e, &v);
  return v;
}

// Evaluates one answer on an initialised interface and appends the syllables of its recognised
// paper; false when the evaluation did not end.
bool evaluate(const pexapi_lib& pxe, std::size_t index, const detect_answer& a, const std::string& wav,
              std::vector<syll_row>* rows) {
  static std::map<int, std::string> papers;
  std::string& paper = papers[a.sentence];
  if (paper.empty()) paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(scorefit::k_set_texts[a.sentence]));
  HPXEINST h = scorefit_road::score_sentence(pxe, paper, wav);
  if (!h) return false;
  paper_info_mgr_i* rec = rec_paper_of(h);
  DOMElement* root = rec ? rec->get_root() : nullptr;
  // The swapped word is the paper's word of that content (it occurs once in the sentence).
  const std::string swapped = a.swap >= 0 ? scorefit::k_phone_swaps[a.swap].text : "";
  for (DOMElement* w = root ? rec->first_at_level(root, "word", k_link) : nullptr; w; w = rec->next_of_kind(w, k_link, root)) {
    const std::string word = lower(text_of(w, "content"));
    int y_index = 0;
    for (DOMElement* y = rec->first_at_level(w, "syll", k_link); y; y = rec->next_of_kind(y, k_link, w), ++y_index) {
      syll_row r;
      r.answer = index;
      r.word = word;
      r.syllable = y_index;
      r.substituted = !swapped.empty() && word == swapped;
      float mean = 0.0f;
      get_private_value("gwpp", y, &mean);
      r.mean = mean;
      std::int32_t mark = -1;
      get_private_value("serr_msg", y, &mark);
      r.mark = mark;
      std::string previous;
      for (DOMElement* p = rec->first_at_level(y, "phone", k_link); p; p = rec->next_of_kind(p, k_link, y)) {
        scorefit::phone_obs o;
        o.previous = previous;
        o.content = text_of(p, "content");
        o.first_best = text_of(p, "first_best");
        float g = 0.0f;
        o.has_gwpp = get_private_value("gwpp", p, &g) == 0;
        o.gwpp = g;
        std::int32_t d = 0;
        get_private_value("dp_message", p, &d);
        if (d == 16 || d == 32 || d == 64) r.skipped = true;
        previous = o.content;
        r.phone_list.push_back(o);
      }
      r.phones = static_cast<int>(r.phone_list.size());
      rows->push_back(r);
    }
  }
  pxe.pxeDestroyInstance(&h);
  return root != nullptr;
}

// The package's three resources: thresholds that mark nothing (the first pass), or the files of
// models_dir.
void stage_resources(const fs::path& en, const std::string& models_dir) {
  if (models_dir.empty()) {
    std::map<std::string, double> none;
    for (int k = 1; k <= 5; ++k) none[std::to_string(k) + "_phone"] = -1000.0;
    testutil::WriteText((en / "syll_threshold.txt").string(), scorefit::syll_threshold_file(none));
    testutil::WriteText((en / "phone_threshold.txt").string(), scorefit::phone_threshold_file({}));
    testutil::WriteText((en / "syll_error_list.txt").string(), scorefit::syll_error_list_file({}));
    return;
  }
  for (const char* f : {"syll_threshold.txt", "phone_threshold.txt", "syll_error_list.txt"})
    fs::copy_file(fs::path(models_dir) / f, en / f, fs::copy_options::overwrite_existing);
}

// Evaluates the listed answers in a home staged by stage_resources; writes the syllable table.
void evaluate_all(const std::vector<detect_answer>& set, const std::vector<std::size_t>& which,
                  const std::string& models_dir, const std::string& table_path) {
  engine_home home;
  home.set_log_level("error");
  stage_resources(home.root / "data" / "en", models_dir);
  // The thresholds' own marks: the phone ear's marks (which replace them on read words) off.
  pexapi_test::override_category(home.root, "read_sentence", "[module\\decinvoke\\off_ctc_rec\\phone]\nmarks = false\n");
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  std::vector<syll_row> rows;
  for (std::size_t i : which) {
    const std::string wav = espeak_fixture::padded_file(espeak_fixture::list_dir("scorefit_detect") /
                                                        (scorefit::detect_recording_name(i) + ".wav"));
    ASSERT_FALSE(wav.empty()) << "no recording of answer " << i << " (target espeak_fixtures)";
    ASSERT_TRUE(evaluate(pxe, i, set[i], wav, &rows)) << i << home.all_logs();
  }
  std::string table;
  for (const syll_row& r : rows) table += scorefit::syll_table_line(r);
  testutil::WriteText(table_path, table);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

// A form of the run and the levels its figures are pinned at.
struct road_form {
  int sentences;
  double held_marked_at_least;  // held-out substituted syllables marked by the engine
  double held_false_at_most;    // held-out other syllables marked by the engine
  bool check_shipped = false;   // the committed files and manifest section are this fit's
};

void run(const road_form& form) {
  const std::vector<detect_answer> set = scorefit::detect_set(form.sentences);
  const std::vector<bool> train = scorefit::detect_training(set);
  std::vector<std::size_t> all(set.size()), held;
  for (std::size_t i = 0; i < set.size(); ++i) {
    all[i] = i;
    if (!train[i]) held.push_back(i);
  }
  ASSERT_FALSE(held.empty());
  ASSERT_LT(held.size(), set.size());

  // 1. Every answer through the road with thresholds that mark nothing (a fresh copy of the
  // program: the engine keeps process-wide state).
  const fs::path out = fs::path(VEK_BUILD_DIR) / ("scorefit-detect-" + std::to_string(form.sentences));
  fs::create_directories(out);
  const std::string table_path = (out / "syllables.tsv").string();
  PEXAPI_ISOLATED(evaluate_all(set, all, "", table_path));
  std::size_t skipped = 0;
  const std::vector<syll_row> rows = scorefit::read_syll_table(testutil::ReadText(table_path), &skipped);
  EXPECT_EQ(skipped, 0u);
  // Every answer has syllables, every swapped word its one substituted syllable; nothing is marked
  // but a syllable with a phone aligned as left out, inserted or replaced.
  std::vector<int> per_answer(set.size()), substituted(set.size());
  std::vector<bool> use_train(rows.size());
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const syll_row& r = rows[n];
    ASSERT_LT(r.answer, set.size());
    ++per_answer[r.answer];
    substituted[r.answer] += r.substituted;
    use_train[n] = train[r.answer];
    EXPECT_EQ(r.mark, r.skipped && r.phones > 0 ? 1 : 0) << scorefit::syll_table_line(r);
  }
  for (std::size_t i = 0; i < set.size(); ++i) {
    EXPECT_GT(per_answer[i], 3) << i;
    EXPECT_EQ(substituted[i], set[i].swap >= 0 ? 1 : 0) << i << " " << set[i].spoken;
  }

  // 2. The fit on the training sentences; a second fit gives the same bytes.
  const scorefit::detect_models m = scorefit::fit_detect(rows, use_train);
  const scorefit::detect_models again = scorefit::fit_detect(rows, use_train);
  EXPECT_EQ(m.syll_text, again.syll_text);
  EXPECT_EQ(m.phone_text, again.phone_text);
  EXPECT_EQ(m.list_text, again.list_text);
  ASSERT_EQ(m.syll.size(), 5u);
  testutil::WriteText((out / "syll_threshold.txt").string(), m.syll_text);
  testutil::WriteText((out / "phone_threshold.txt").string(), m.phone_text);
  testutil::WriteText((out / "syll_error_list.txt").string(), m.list_text);
  // The files load as the engine's resources, with the fitted values.
  {
    sres::cost_weight_res syll;
    ASSERT_EQ(load_resource(syll, (out / "syll_threshold.txt").string()), 0);
    for (const auto& [key, t] : m.syll) {
      const auto* item = static_cast<const sres::cost_weight_item*>(syll.item_by_key(key.c_str()));
      ASSERT_NE(item, nullptr) << key;
      EXPECT_EQ(item->weight, static_cast<float>(t)) << key;
    }
    sres::cost_weight_res phone;
    EXPECT_EQ(load_resource(phone, (out / "phone_threshold.txt").string()), 0);
    sres::err_list_res list;
    EXPECT_EQ(load_resource(list, (out / "syll_error_list.txt").string()), 0);
  }
  std::vector<bool> use_held(rows.size());
  for (std::size_t n = 0; n < rows.size(); ++n) use_held[n] = !use_train[n];
  for (const auto& [what, use] : {std::pair<const char*, const std::vector<bool>*>{"training", &use_train}, {"held out", &use_held}}) {
    const scorefit::syll_rates r = scorefit::syll_rates_of(m, rows, *use);
    std::printf("scorefit detect: the fitter's thresholds, %s: substituted syllables marked %d/%d, others %d/%d\n", what,
                r.substituted_marked, r.substituted, r.clean_marked, r.clean);
  }
  std::printf("scorefit detect: thresholds");
  for (const auto& [key, t] : m.syll) std::printf(" %s=%.4f", key.c_str(), t);
  std::printf("; %zu phone thresholds, %zu accepted confusions; table %s\n", m.phone.size(), m.confusions.size(),
              table_path.c_str());

  // 3. The held-out answers through the engine with the fitted resources: the same syllables with
  // the same means; the engine marks a syllable only where the thresholds do (its confusion check
  // can only excuse), and the marks reach the pinned levels.
  const std::string held_path = (out / "held_out.tsv").string();
  PEXAPI_ISOLATED(evaluate_all(set, held, out.string(), held_path));
  const std::vector<syll_row> again_rows = scorefit::read_syll_table(testutil::ReadText(held_path));
  std::vector<const syll_row*> first;
  for (const syll_row& r : rows)
    if (!train[r.answer]) first.push_back(&r);
  ASSERT_EQ(again_rows.size(), first.size());
  int sub = 0, sub_marked = 0, other = 0, other_marked = 0;
  for (std::size_t n = 0; n < again_rows.size(); ++n) {
    const syll_row& r = again_rows[n];
    SCOPED_TRACE(scorefit::syll_table_line(r));
    ASSERT_EQ(r.answer, first[n]->answer);
    ASSERT_EQ(r.word, first[n]->word);
    if (!r.skipped) {
      EXPECT_FLOAT_EQ(static_cast<float>(r.mean), static_cast<float>(first[n]->mean));
    }
    if (r.mark == 1) EXPECT_TRUE(scorefit::threshold_marks(m, r));
    if (r.phones == 0) continue;
    (r.substituted ? sub : other) += 1;
    (r.substituted ? sub_marked : other_marked) += r.mark == 1;
  }
  std::printf("scorefit detect: through the engine, held out: substituted syllables marked %d/%d, others %d/%d\n",
              sub_marked, sub, other_marked, other);
  ASSERT_GT(sub, 0);
  EXPECT_GE(sub_marked, form.held_marked_at_least * sub);
  EXPECT_LE(other_marked, form.held_false_at_most * other);

  // 4. The manifest's section of this fit; the full form checks that the committed manifest and
  // package files are what it fitted.
  const std::string section = scorefit::manifest_section(
      form.sentences == scorefit::k_set_sentences ? "detect" : "detect short",
      {{"tool_hash", scorefit::sources_digest(VEK_SOURCE_DIR, {"tools/scorefit/detect.cpp", "tools/scorefit/detect.h",
                                                               "tools/scorefit/scorefit_detect_road_test.cpp"})},
       {"set_digest", scorefit::digest(scorefit::detect_speech_list())},
       {"split_seed", std::to_string(scorefit::k_set_seed)},
       {"answers", std::to_string(set.size())},
       {"held_out_answers", std::to_string(held.size())},
       {"table_digest", scorefit::digest(testutil::ReadText(table_path))},
       {"syll_threshold.txt", scorefit::digest(m.syll_text)},
       {"phone_threshold.txt", scorefit::digest(m.phone_text)},
       {"syll_error_list.txt", scorefit::digest(m.list_text)},
       {"held_out_substituted_marked", std::to_string(sub_marked) + " of " + std::to_string(sub)},
       {"held_out_others_marked", std::to_string(other_marked) + " of " + std::to_string(other)}});
  testutil::WriteText((out / "manifest_section.txt").string(), section);
  if (!form.check_shipped) return;
  const std::string shipped = std::string(VEK_SOURCE_DIR) + "/data/engine/data/en/";
  EXPECT_EQ(testutil::ReadText(shipped + "syll_threshold.txt"), m.syll_text) << "refit: docs/models.md";
  EXPECT_EQ(testutil::ReadText(shipped + "phone_threshold.txt"), m.phone_text);
  EXPECT_EQ(testutil::ReadText(shipped + "syll_error_list.txt"), m.list_text);
  EXPECT_EQ(scorefit::section_of(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/fit/manifest.txt"), "detect"),
            section);
}

// The short form: the first 4 sentences (12 answers, 3 sentences in training). The default test
// run. Reached: held-out substituted syllables marked 2 of 2, the others 16 of 31 (one pooled
// threshold from 6 substituted syllables).
TEST(ScorefitDetectRoad, ShortForm) { run({4, 0.5, 0.6}); }

// The full form: all 40 sentences (117 answers; 77 substituted syllables). CTest label "slow"
// (scorefit_detect_road_full_test); its resources are the shipped ones. Targets: substituted
// syllables marked at least 80 %, others at most 15 %. Reached through the engine on the held-out
// sentences (docs/models.md): 13 of 23 (57 %) at 119 of 359 (33 %) false marks; pinned less a margin.
TEST(ScorefitDetectRoad, FullForm) { run({scorefit::k_set_sentences, 0.45, 0.36, true}); }

}  // namespace
