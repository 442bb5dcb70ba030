// The score fitter's wrong-keyword set on the real road: choice papers (tools/scorefit/
// keyword_set.h) answered by their right choice, by a wrong choice and by another paper's right
// answer, through the shipped topic chain staged as a choice-paper chain with the keyword check
// (the fit's sections, data/engine/fit/keyword_checks.cfu). The answers are heard by the speech
// network (the shipped setting, the hub's model in its cache). A first pass with the committed
// thresholds (exceptcheck.cfu) gives the answers' key-word and anti-key-word hits into a table; the
// thresholds are fitted on the training papers at the equal-error point (twice: the same values),
// and the answers are evaluated again with them. In both passes every exception the engine answered
// is the keyword rule's on the answer's features (28707 or none). A last pass without the model
// (an empty hub cache): the decoder's words, checked with the thresholds fitted on them (the
// "_no_network" pair), as before the network.
//
// Two forms: the short one (2 answers of one paper; the default run) checks the behaviours on them;
// the full one (10 papers, 90 answers; CTest label "slow") evaluates the held-out papers with the
// fitted thresholds, compares them with the committed ones (a fit worse held out by more than 0.02
// is refused) and gives the figures of docs/models.md. Each leaves its tables and manifest section
// in the build folder ("scorefit-keyword-<papers>/").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tests/engine/decode/submods/testutil/trc_papers.h"
#include "tools/engine_encipher/encipher.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/keyword_set.h"
#include "tools/scorefit/manifest.h"
#include "tools/scorefit/nonsense.h"
#include "tools/scorefit/testutil/road.h"
#include "tools/scorefit/testutil/topic_answer.h"
#include "engine/framework/cipher.h"

namespace {

using namespace pexapi_test;
using scorefit::keyword_answer;
using scorefit::keyword_kind;

const std::string k_fit_dir = std::string(VEK_SOURCE_DIR) + "/data/engine/fit/";
const std::string k_exceptcheck_unit = std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/exceptcheck.cfu";
const char k_rej_features[] = "keyword_hit2|antikeyword_hit2";
// The thresholds as first written (before any fit), whose held-out figures the manifest keeps.
constexpr float k_first_keywords = 0.5f, k_first_antikeywords = 0.9f;

// Replaces the one line that starts with `head` in text by `line`.
void replace_line(std::string* text, const std::string& head, const std::string& line) {
  const std::size_t at = text->find("\n" + head);
  ASSERT_NE(at, std::string::npos) << head;
  ASSERT_EQ(text->find("\n" + head, at + 1), std::string::npos) << head;
  const std::size_t end = text->find('\n', at + 1);
  text->replace(at + 1, end - at - 1, line);
}

struct thresholds {
  float keywords = 0.0f, antikeywords = 0.0f;
};

// The committed thresholds of the keyword check (exceptcheck.cfu): those fitted on the speech
// network's words, or (no_network) the pair for the decoder's.
thresholds committed_thresholds(bool no_network = false) {
  std::string error;
  const scorefit::sections s = scorefit::read_sections(testutil::ReadText(k_exceptcheck_unit), &error);
  EXPECT_TRUE(error.empty()) << error;
  thresholds t;
  const auto it = s.find("abnormal_reading\\stra_nonsense_antikeywords");
  if (it == s.end()) {
    ADD_FAILURE() << "exceptcheck.cfu has no keyword check";
    return t;
  }
  const std::string suffix = no_network ? "_no_network" : "";
  for (const auto& [key, field] : {std::pair{"keywords_hit_threshold", &t.keywords}, std::pair{"antikeywords_hit_threshold", &t.antikeywords}}) {
    const auto value = it->second.find(key + suffix);
    EXPECT_NE(value, it->second.end()) << key << suffix;
    if (value != it->second.end()) *field = std::strtof(value->second.c_str(), nullptr);
  }
  return t;
}

// The topic category of the home staged as the choice-paper chain: the shipped unit with the
// exception checks in its chain, the keyword features listed, the fit's sections, and the
// thresholds given (none: the committed ones of exceptcheck.cfu); papers of the topic category
// compile as choice papers.
void stage_choice_unit(const fs::path& home, const std::optional<thresholds>& t) {
  std::string text = scorefit_road::topic_unit_without_checks(
      testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/topic.cfu"));
  replace_line(&text, "value = textproc|speechproc|decinvoke|featextract|scorecalc|outputctl",
               "value = textproc|speechproc|decinvoke|featextract|exceptcheck|scorecalc|outputctl");
  const std::size_t eftr = text.find("\neftr_list = ");
  ASSERT_NE(eftr, std::string::npos);
  text.insert(eftr + std::string("\neftr_list = ").size(), std::string(k_rej_features) + "|");
  replace_line(&text, "rej_eftr_list =", std::string("rej_eftr_list = ") + k_rej_features);
  const std::string sections = testutil::ReadText(k_fit_dir + "keyword_checks.cfu");
  ASSERT_FALSE(sections.empty());
  text += "\n" + sections;
  if (t)
    text += "\n[module\\exceptcheck\\abnormal_reading\\stra_nonsense_antikeywords]\nkeywords_hit_threshold = " +
            scorefit::float_text(t->keywords) + "\nantikeywords_hit_threshold = " + scorefit::float_text(t->antikeywords) +
            "\n";
  testutil::WriteText((home / "cfg" / "category" / "topic.cfu").string(),
                      encipher_for_engine(text, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest));
  set_unit_key(home / "cfg" / "isu.cfu", "param", "pt_engine", "pt_sentence|pt_content|pt_word|pt_choice|pt_topic");
}

// Evaluates the listed answers on the staged chain: their rejection features and exceptions, a
// line each into table_path ("index<TAB>exception=N name=value ..."). With network, the speech
// network hears them (every answer must carry its evidence); without, the hub cache is empty.
void evaluate_all(const std::vector<keyword_answer>& set, const std::vector<std::size_t>& which,
                  const std::optional<thresholds>& t, const std::string& table_path, bool network) {
  testutil::ScratchDir empty{"/tmp/vek-keyword-hub-XXXXXX"};
  std::optional<testutil::ScopedEnv> no_cache;
  if (!network) no_cache.emplace("HF_HUB_CACHE", empty.path());
  engine_home home;
  home.set_log_level("error");
  trc_test::add_decoder_library(home);
  trc_test::add_paper_dictionaries(home);
  stage_choice_unit(home.root, t);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  std::map<int, std::string> papers;
  std::string table;
  for (std::size_t i : which) {
    const keyword_answer& a = set[i];
    std::string& paper = papers[a.paper];
    if (paper.empty()) paper = trc_test::compile_topic(pxe, scorefit::keyword_paper_text(scorefit::k_keyword_paper_list[a.paper]));
    ASSERT_FALSE(paper.empty()) << a.paper << home.all_logs().substr(0, 8000);
    const std::string wav = espeak_fixture::padded_file(espeak_fixture::list_dir("keyword_road") / (a.recording + ".wav"));
    ASSERT_FALSE(wav.empty()) << "no recording " << a.recording << " (target espeak_fixtures)";
    std::map<std::string, double> rej;
    ASSERT_TRUE(scorefit_road::topic_answer(pxe, paper, wav, &rej)) << i << home.all_logs().substr(0, 8000);
    EXPECT_EQ(rej.count("ctc_heard_words"), network ? 1u : 0u) << a.recording << " heard by the network or not";
    rej.erase("ctc_heard_words");
    table += scorefit::rej_table_line(i, rej);
  }
  testutil::WriteText(table_path, table);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

float value_of(const std::map<std::string, double>& r, const char* name) {
  const auto it = r.find(name);
  return it == r.end() ? 0.0f : static_cast<float>(it->second);
}

struct outcome {
  int wrong = 0, wrong_28707 = 0, right = 0, right_flagged = 0, other = 0, other_flagged = 0;
};

// Every answer's exception is the keyword rule's on its features; the counts by kind.
outcome check_verdicts(const std::vector<keyword_answer>& set, const std::vector<std::size_t>& which,
                       const std::vector<std::map<std::string, double>>& rows, const thresholds& t) {
  outcome o;
  for (std::size_t i : which) {
    SCOPED_TRACE(set[i].recording);
    const auto& r = rows[i];
    const float kw = value_of(r, "keyword_hit2"), akw = value_of(r, "antikeyword_hit2");
    const int code = static_cast<int>(value_of(r, "exception"));
    EXPECT_EQ(code, scorefit::hits_wrong_keywords(t.keywords, t.antikeywords, kw, akw) ? 28707 : 0)
        << "kw " << kw << ", akw " << akw << " at " << t.keywords << "/" << t.antikeywords;
    switch (set[i].kind) {
      case keyword_kind::wrong:
        ++o.wrong;
        o.wrong_28707 += code == 28707;
        break;
      case keyword_kind::right:
        ++o.right;
        o.right_flagged += code != 0;
        break;
      case keyword_kind::other:
        ++o.other;
        o.other_flagged += code != 0;
        break;
    }
  }
  return o;
}

struct road_form {
  int papers;
  std::vector<std::size_t> only;  // the answers evaluated (empty: all of the papers')
  bool held_out_only;             // the second pass evaluates the held-out papers only (else every answer)
  int wrong_found_per_10;         // checked wrong choices answered 28707: at least this many in 10
  int right_flagged_per_10;       // checked right choices given an exception: at most this many in 10
  int other_flagged_per_10;       // checked answers of another paper given an exception: at most this many in 10
  int decoder_wrong_found_per_10; // the same wrong choices on the decoder's words: at least this many in 10
};

void run(const road_form& form) {
  const std::vector<keyword_answer> set = scorefit::keyword_set(form.papers);
  const std::vector<bool> train = scorefit::keyword_training(set);
  std::vector<std::size_t> all = form.only;
  if (all.empty())
    for (std::size_t i = 0; i < set.size(); ++i) all.push_back(i);
  const fs::path out = fs::path(VEK_BUILD_DIR) / ("scorefit-keyword-" + std::to_string(form.papers));
  fs::create_directories(out);
  const thresholds committed = committed_thresholds();

  // 1. Every answer through the choice chain with the committed thresholds.
  const std::string table_path = (out / "rej_features.tsv").string();
  ASSERT_TRUE(trc_test::speech_model_cached()) << "the hub's speech model is not in its cache (scripts/bootstrap.sh fetches it)";
  PEXAPI_ISOLATED(evaluate_all(set, all, std::nullopt, table_path, true));
  std::vector<bool> found;
  const auto rej = scorefit::read_rej_table(testutil::ReadText(table_path), set.size(), &found);
  for (std::size_t i : all) {
    ASSERT_TRUE(found[i]) << "answer " << i << " missing";
    for (const char* f : {"keyword_hit2", "antikeyword_hit2"}) EXPECT_TRUE(rej[i].count(f)) << set[i].recording << " lacks " << f;
  }
  check_verdicts(set, all, rej, committed);

  // 2. The fit on the training papers (every paper in the short form, whose split may hold none
  // out); a second fit gives the same thresholds.
  std::vector<bool> use_train(set.size()), use_held(set.size());
  for (std::size_t i : all) {
    use_train[i] = form.held_out_only ? train[i] : true;
    use_held[i] = form.held_out_only ? !train[i] : true;
  }
  const auto fit = scorefit::fit_keyword_thresholds(set, rej, use_train);
  ASSERT_TRUE(fit);
  const auto again = scorefit::fit_keyword_thresholds(set, rej, use_train);
  ASSERT_TRUE(again);
  EXPECT_EQ(scorefit::float_text(fit->keywords), scorefit::float_text(again->keywords));
  EXPECT_EQ(scorefit::float_text(fit->antikeywords), scorefit::float_text(again->antikeywords));
  const scorefit::keyword_thresholds held = scorefit::keyword_rates(fit->keywords, fit->antikeywords, set, rej, use_held);
  const scorefit::keyword_thresholds held_committed =
      scorefit::keyword_rates(committed.keywords, committed.antikeywords, set, rej, use_held);
  const scorefit::keyword_thresholds held_first =
      scorefit::keyword_rates(k_first_keywords, k_first_antikeywords, set, rej, use_held);
  const bool refused = scorefit::worse_than_committed(1.0 - held.balanced_error(), 1.0 - held_committed.balanced_error());
  std::printf("scorefit keyword: fitted keywords_hit_threshold %s, antikeywords_hit_threshold %s: training wrong %d/%d, "
              "others %d/%d; held out wrong %d/%d, others %d/%d; committed %s/%s held out wrong %d/%d, others %d/%d%s\n",
              scorefit::float_text(fit->keywords).c_str(), scorefit::float_text(fit->antikeywords).c_str(), fit->wrong_found,
              fit->wrong, fit->others_flagged, fit->others, held.wrong_found, held.wrong, held.others_flagged, held.others,
              scorefit::float_text(committed.keywords).c_str(), scorefit::float_text(committed.antikeywords).c_str(),
              held_committed.wrong_found, held_committed.wrong, held_committed.others_flagged, held_committed.others,
              refused ? " (refused: worse held out)" : "");
  for (std::size_t i : all)
    std::printf("scorefit keyword: %-12s on %-9s %-5s %-8s keyword_hit2 %.3f antikeyword_hit2 %.3f\n", set[i].recording.c_str(),
                scorefit::k_keyword_paper_list[set[i].paper].name,
                set[i].kind == keyword_kind::right ? "right" : set[i].kind == keyword_kind::wrong ? "wrong" : "other",
                train[i] ? "training" : "held", value_of(rej[i], "keyword_hit2"), value_of(rej[i], "antikeyword_hit2"));

  // 3. The answers again with the fitted thresholds: each exception is the rule's.
  std::vector<std::size_t> second;
  for (std::size_t i : all)
    if (use_held[i]) second.push_back(i);
  const thresholds fitted{fit->keywords, fit->antikeywords};
  const std::string second_path = (out / "checked.tsv").string();
  PEXAPI_ISOLATED(evaluate_all(set, second, fitted, second_path, true));
  std::vector<bool> found2;
  const auto checked = scorefit::read_rej_table(testutil::ReadText(second_path), set.size(), &found2);
  for (std::size_t i : second) ASSERT_TRUE(found2[i]) << "answer " << i << " missing";
  const outcome o = check_verdicts(set, second, checked, fitted);
  std::printf("scorefit keyword: through the engine (%s): wrong choices 28707 on %d/%d, right choices flagged %d/%d, "
              "another paper's answers flagged %d/%d\n",
              form.held_out_only ? "held-out papers" : "every paper", o.wrong_28707, o.wrong, o.right_flagged, o.right,
              o.other_flagged, o.other);
  ASSERT_GT(o.wrong, 0);
  EXPECT_GE(o.wrong_28707 * 10, o.wrong * form.wrong_found_per_10);
  EXPECT_LE(o.right_flagged * 10, o.right * form.right_flagged_per_10);
  EXPECT_LE(o.other_flagged * 10, o.other * form.other_flagged_per_10);

  // 4. Without the model: the decoder's words, checked with the pair fitted on them.
  const thresholds decoders = committed_thresholds(true);
  const std::string decoder_path = (out / "checked_no_network.tsv").string();
  PEXAPI_ISOLATED(evaluate_all(set, second, std::nullopt, decoder_path, false));
  std::vector<bool> found3;
  const auto by_decoder = scorefit::read_rej_table(testutil::ReadText(decoder_path), set.size(), &found3);
  for (std::size_t i : second) ASSERT_TRUE(found3[i]) << "answer " << i << " missing";
  const outcome d = check_verdicts(set, second, by_decoder, decoders);
  std::printf("scorefit keyword: without the model (%s/%s): wrong choices 28707 on %d/%d, right choices flagged %d/%d, "
              "another paper's answers flagged %d/%d\n",
              scorefit::float_text(decoders.keywords).c_str(), scorefit::float_text(decoders.antikeywords).c_str(),
              d.wrong_28707, d.wrong, d.right_flagged, d.right, d.other_flagged, d.other);
  EXPECT_GE(d.wrong_28707 * 10, d.wrong * form.decoder_wrong_found_per_10);

  auto share = [](int n, int of) { return std::to_string(n) + " of " + std::to_string(of); };
  const thresholds shipped = refused ? committed : fitted;
  const std::string section = scorefit::manifest_section(
      form.held_out_only ? "wrong keywords" : "wrong keywords short",
      {{"tool_hash", scorefit::sources_digest(VEK_SOURCE_DIR, {"tools/scorefit/keyword_set.cpp", "tools/scorefit/keyword_set.h",
                                                               "tools/scorefit/scorefit_keyword_road_test.cpp"})},
       {"set_digest", scorefit::digest(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/espeakset/lists/keyword_road.tsv"))},
       {"split_seed", std::to_string(scorefit::k_set_seed)},
       {"answers", std::to_string(set.size())},
       {"table_digest", scorefit::digest(testutil::ReadText(table_path))},
       {"fitted_keywords_hit_threshold", scorefit::float_text(fit->keywords)},
       {"fitted_antikeywords_hit_threshold", scorefit::float_text(fit->antikeywords)},
       {"keywords_hit_threshold", scorefit::float_text(shipped.keywords)},
       {"antikeywords_hit_threshold", scorefit::float_text(shipped.antikeywords)},
       {"held_out_wrong_28707", share(o.wrong_28707, o.wrong)},
       {"held_out_right_flagged", share(o.right_flagged, o.right)},
       {"held_out_other_paper_flagged", share(o.other_flagged, o.other)},
       {"held_out_wrong_28707_without_the_network", share(d.wrong_28707, d.wrong)},
       {"held_out_right_flagged_without_the_network", share(d.right_flagged, d.right)},
       {"held_out_other_paper_flagged_without_the_network", share(d.other_flagged, d.other)},
       {"held_out_wrong_28707_as_first_written", share(held_first.wrong_found, held_first.wrong)},
       {"held_out_others_flagged_as_first_written", share(held_first.others_flagged, held_first.others)}});
  testutil::WriteText((out / "manifest_section.txt").string(), section);
  if (!form.held_out_only) return;
  // The full form's fit is the committed one unless refused: exceptcheck.cfu's thresholds, the
  // committed table of hits (which the unit tests refit from) and the manifest's section.
  EXPECT_EQ(testutil::ReadText(k_fit_dir + "tables/keyword_hits.tsv"), testutil::ReadText(table_path)) << "copy " << table_path;
  EXPECT_EQ(scorefit::float_text(committed.keywords), scorefit::float_text(shipped.keywords)) << "write the fitted thresholds into exceptcheck.cfu";
  EXPECT_EQ(scorefit::float_text(committed.antikeywords), scorefit::float_text(shipped.antikeywords));
  EXPECT_EQ(scorefit::section_of(testutil::ReadText(k_fit_dir + "manifest.txt"), "wrong keywords"), section)
      << "copy " << (out / "manifest_section.txt").string();
}

// The short form: of the first paper, one right choice and one wrong choice, fitted on and checked
// again (each answer takes seconds through the free recognition). The default run. The wrong
// choice is the en-gb-x-rp one (answer 5): the en-us+f4 voice's at 170 wpm (answer 3) comes out of
// the network's recognition as "he nostalgia" (its letters "heo o maparte to play fortwall"), the
// decoder's words hold both key words.
TEST(ScorefitKeywordRoad, ShortForm) { run({1, {0, 5}, false, 10, 0, 0, 10}); }

// The full form: 10 papers (90 answers), the held-out papers through the engine with the fitted
// thresholds. CTest label "slow" (scorefit_keyword_road_full_test). On the network's words 5 of
// the 9 held-out wrong choices are found (the decoder's 6: the network hears two of espeak-ng's
// voices badly), and no right choice or other paper's answer is flagged (the decoder's 1 and 4).
TEST(ScorefitKeywordRoad, FullForm) { run({scorefit::k_keyword_papers, {}, true, 5, 2, 5, 6}); }

}  // namespace
