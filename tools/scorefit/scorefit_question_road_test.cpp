// The score fitter's question-read-aloud set on the real road: topic papers with their question
// (tools/scorefit/question_set.h) answered by the question read aloud, by answers to them and by
// another topic's answers, through the shipped topic chain with the exception checks added (the
// fit's sections, data/engine/fit/topic_checks.cfu: the off-topic check over the free-text
// rejection features and the read-the-question check). The rejection features go into a table;
// the topic off-topic model and the read-the-question thresholds are fitted on the training papers
// (twice: the same bytes), and the answers are evaluated again with them: every exception the
// engine answered is the one the rule gives on the answer's features (28676 when the model's value
// is at or below 0, else 28706 when the question was read, else none). The answers are heard by
// the speech network (the shipped setting, the hub's model in its cache); a last pass without the
// model (an empty hub cache) checks the decoder's words with what was fitted on them before the
// network (the model "rej_svm_topic_no_network", the thresholds' "_no_network" pair).
//
// Two forms: the short one (2 answers of one topic; the default run) checks the behaviours on
// them; the full one (10 topics, 90 answers; CTest label "slow") evaluates the held-out papers
// with the fitted model and thresholds and gives the figures of docs/models.md. Each leaves its
// table, model and sections in the build folder ("scorefit-question-<topics>/").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tests/engine/decode/submods/testutil/trc_papers.h"
#include "tools/engine_encipher/encipher.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/manifest.h"
#include "tools/scorefit/nonsense.h"
#include "tools/scorefit/question_set.h"
#include "tools/scorefit/testutil/road.h"
#include "tools/scorefit/testutil/topic_answer.h"
#include "tools/scorefit/testutil/svm_value.h"
#include "engine/framework/cipher.h"

namespace {

using namespace pexapi_test;
using scorefit::question_answer;
using scorefit::question_kind;

const std::string k_fit_dir = std::string(VEK_SOURCE_DIR) + "/data/engine/fit/";

// The free-text features the topic chain's exception checks read.
const char k_rej_features[] =
    "word_hit|keyword_hit|all_word_hit|lcs|meteor|tf_idf_word_hit|cn_weight_word_hit|title_word_hit|title_answer_hit|"
    "speeking_speed|word_ave_wpp";

std::vector<std::string> rej_names() {
  std::vector<std::string> out;
  std::string all = k_rej_features;
  for (std::size_t from = 0, bar; from <= all.size(); from = bar + 1) {
    bar = all.find('|', from);
    if (bar == std::string::npos) bar = all.size();
    out.push_back(all.substr(from, bar - from));
  }
  return out;
}

// Replaces the one line that starts with `head` in text by `line`.
void replace_line(std::string* text, const std::string& head, const std::string& line) {
  const std::size_t at = text->find("\n" + head);
  ASSERT_NE(at, std::string::npos) << head;
  ASSERT_EQ(text->find("\n" + head, at + 1), std::string::npos) << head;
  const std::size_t end = text->find('\n', at + 1);
  text->replace(at + 1, end - at - 1, line);
}

struct title_pair {
  float answer = 0.0f, title = 0.0f;
};

// The committed read-the-question pair of the fit's unit: fitted on the network's words, or
// (no_network) on the decoder's.
title_pair committed_pair(bool no_network) {
  std::string error;
  const scorefit::sections s = scorefit::read_sections(testutil::ReadText(k_fit_dir + "topic_checks.cfu"), &error);
  EXPECT_TRUE(error.empty()) << error;
  title_pair p;
  const auto it = s.find("module\\exceptcheck\\abnormal_reading\\stra_nonsense_base");
  if (it == s.end()) {
    ADD_FAILURE() << "topic_checks.cfu has no off-topic section";
    return p;
  }
  const std::string suffix = no_network ? "_no_network" : "";
  for (const auto& [key, field] : {std::pair{"answer_hit_threshold", &p.answer}, std::pair{"title_hit_threshold", &p.title}}) {
    const auto value = it->second.find(key + suffix);
    EXPECT_NE(value, it->second.end()) << key << suffix;
    if (value != it->second.end()) *field = std::strtof(value->second.c_str(), nullptr);
  }
  return p;
}

// The topic category of the home: the shipped unit with the exception checks in its chain, the
// features they read listed, and the fit's sections with the model and thresholds given (the
// "_no_network" pair the committed one).
void stage_topic_unit(const fs::path& home, const std::string& svm_res, bool check_title, float answer_threshold,
                      float title_threshold) {
  std::string text = scorefit_road::topic_unit_without_checks(
      testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/topic.cfu"));
  replace_line(&text, "value = textproc|speechproc|decinvoke|featextract|scorecalc|outputctl",
               "value = textproc|speechproc|decinvoke|featextract|exceptcheck|scorecalc|outputctl");
  const std::size_t eftr = text.find("\neftr_list = ");
  ASSERT_NE(eftr, std::string::npos);
  text.insert(eftr + std::string("\neftr_list = ").size(), "title_word_hit|");
  replace_line(&text, "rej_eftr_list =", std::string("rej_eftr_list = ") + k_rej_features);
  std::string sections = testutil::ReadText(k_fit_dir + "topic_checks.cfu");
  ASSERT_FALSE(sections.empty());
  text += "\n" + sections;
  const std::string section = "[module\\exceptcheck\\abnormal_reading\\stra_nonsense_base]";
  ASSERT_NE(text.find(section), std::string::npos);
  std::string own = section + "\n";
  own += "svm_res = " + svm_res + "\n";
  own += std::string("is_check_read_title = ") + (check_title ? "true" : "false") + "\n";
  own += "answer_hit_threshold = " + scorefit::float_text(answer_threshold) + "\n";
  own += "title_hit_threshold = " + scorefit::float_text(title_threshold) + "\n";
  const title_pair decoders = committed_pair(true);
  own += "answer_hit_threshold_no_network = " + scorefit::float_text(decoders.answer) + "\n";
  own += "title_hit_threshold_no_network = " + scorefit::float_text(decoders.title) + "\n";
  // The staged sections' values of the strategy come from the fit's file; this run's replace them.
  for (const char* key : {"svm_res", "is_check_read_title", "answer_hit_threshold", "title_hit_threshold",
                          "answer_hit_threshold_no_network", "title_hit_threshold_no_network"}) {
    const std::size_t s = text.find(section);
    const std::size_t k = text.find(std::string("\n") + key + " = ", s);
    ASSERT_NE(k, std::string::npos) << key;
    const std::size_t end = text.find('\n', k + 1);
    text.erase(k, end - k);
  }
  const std::size_t s = text.find(section);
  text.replace(s, section.size() + 1, own);
  testutil::WriteText((home / "cfg" / "category" / "topic.cfu").string(),
                      encipher_for_engine(text, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest));
}

// A topic off-topic model as a resource of the home's package "en" (name "rej_svm_topic", or
// the one fitted before the network "rej_svm_topic_no_network").
void stage_model(engine_home& home, const std::string& model_text, const std::string& name = "rej_svm_topic") {
  testutil::WriteText((home.root / "data" / "en" / (name + ".txt")).string(), model_text);
  const fs::path unit = home.root / "cfg" / "pexares.cfu";
  testutil::WriteText(unit.string(), testutil::ReadText(unit.string()) + "\n[resource\\en\\" + name + "]\nfile = " + name +
                                         ".txt\nname = " + name + "\nmode = 5\n");
}

const std::string k_no_network_model = k_fit_dir + "models/rej_svm_topic_no_network.txt";

struct verdict {
  int exception = -1;
  std::map<std::string, double> rej;
};

// Evaluates the listed answers on the home's topic chain (as staged): their rejection features
// and exceptions, a line each into table_path ("index<TAB>exception=N name=value ..."). With a
// model the one fitted before the network is staged beside it. With network, the speech network
// hears the answers (every answer must carry its evidence); without, the hub cache is empty.
void evaluate_all(const std::vector<question_answer>& set, const std::vector<std::size_t>& which, const std::string& model,
                  bool check_title, float answer_threshold, float title_threshold, const std::string& table_path,
                  bool network) {
  testutil::ScratchDir empty{"/tmp/vek-question-hub-XXXXXX"};
  std::optional<testutil::ScopedEnv> no_cache;
  if (!network) no_cache.emplace("HF_HUB_CACHE", empty.path());
  engine_home home;
  home.set_log_level("error");
  trc_test::add_decoder_library(home);
  trc_test::add_paper_dictionaries(home);
  if (!model.empty()) {
    stage_model(home, model);
    stage_model(home, testutil::ReadText(k_no_network_model), "rej_svm_topic_no_network");
  }
  stage_topic_unit(home.root, model.empty() ? "rej_svm" : "rej_svm_topic", check_title, answer_threshold, title_threshold);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  std::map<int, std::string> papers;
  std::string table;
  for (std::size_t i : which) {
    const question_answer& a = set[i];
    std::string& paper = papers[a.paper];
    if (paper.empty()) paper = trc_test::compile_topic(pxe, scorefit::question_paper_text(scorefit::k_question_topic_list[a.paper]));
    ASSERT_FALSE(paper.empty()) << a.paper << home.all_logs().substr(0, 8000);
    const std::string wav = espeak_fixture::padded_file(espeak_fixture::list_dir("question_road") / (a.recording + ".wav"));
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

// The decision value of the model file on the features, as the engine's classifier gives it.
double engine_value(const std::string& model_path, const std::map<std::string, double>& rej) {
  sres::svm_res res;
  EXPECT_EQ(res.LoadFromTextFile(model_path.c_str(), true), 0);
  return scorefit_road::engine_svm_value(res, rej);
}

struct outcome {
  int questions = 0, questions_28706 = 0, answers = 0, answers_flagged = 0, offtopic = 0, offtopic_28676 = 0;
};

struct road_form {
  int topics;
  std::vector<std::size_t> only;  // the answers evaluated (empty: all of the topics')
  std::vector<std::size_t> recheck;  // of those, the ones checked again (empty: the held-out ones)
  bool held_out_only;        // the second pass evaluates the held-out papers only (else every answer)
  int questions_found_per_10;  // held-out readings of the question answered 28706: at least this many in 10
  int answers_flagged_in;      // held-out answers to the paper given any exception: at most one in this many
};

void run(const road_form& form) {
  const std::vector<question_answer> set = scorefit::question_set(form.topics);
  const std::vector<bool> train = scorefit::question_training(set);
  std::vector<std::size_t> all = form.only;
  if (all.empty())
    for (std::size_t i = 0; i < set.size(); ++i) all.push_back(i);
  const fs::path out = fs::path(VEK_BUILD_DIR) / ("scorefit-question-" + std::to_string(form.topics));
  fs::create_directories(out);

  // 1. Every answer through the topic chain with the checks but no fitted model yet.
  const std::string table_path = (out / "rej_features.tsv").string();
  ASSERT_TRUE(trc_test::speech_model_cached()) << "the hub's speech model is not in its cache (scripts/bootstrap.sh fetches it)";
  PEXAPI_ISOLATED(evaluate_all(set, all, "", false, 0.5f, 0.6f, table_path, true));
  std::vector<bool> found;
  const auto rej = scorefit::read_rej_table(testutil::ReadText(table_path), set.size(), &found);
  for (std::size_t i : all) {
    ASSERT_TRUE(found[i]) << "answer " << i << " missing";
    for (const std::string& f : rej_names()) EXPECT_TRUE(rej[i].count(f)) << set[i].recording << " lacks " << f;
  }

  // 2. The fit on the training papers (every paper in the short form, whose split may hold none
  // out); a second fit gives the same bytes.
  std::vector<bool> use_train(set.size()), use_held(set.size());
  for (std::size_t i : all) {
    use_train[i] = form.held_out_only ? train[i] : true;
    use_held[i] = form.held_out_only ? !train[i] : true;
  }
  const scorefit::svc_model m = scorefit::fit_topic_offtopic(rej_names(), set, rej, use_train);
  ASSERT_FALSE(m.coef.empty());
  const std::string model = scorefit::svc_file(
      "rej_svm_topic", "Off-topic check of free answers: RBF support-vector classifier fitted by the score fitter", m);
  EXPECT_EQ(model, scorefit::svc_file("rej_svm_topic",
                                      "Off-topic check of free answers: RBF support-vector classifier fitted by the score fitter",
                                      scorefit::fit_topic_offtopic(rej_names(), set, rej, use_train)));
  const std::string model_path = (out / "rej_svm_topic.txt").string();
  testutil::WriteText(model_path, model);
  const auto q = scorefit::fit_question_thresholds(set, rej, use_train);
  ASSERT_TRUE(q);
  const scorefit::question_thresholds held = scorefit::question_rates(q->answer, q->title, set, rej, use_held);
  std::printf("scorefit question: answer_hit_threshold %s, title_hit_threshold %s: training questions %d/%d, others "
              "%d/%d; held out questions %d/%d, others %d/%d\n",
              scorefit::float_text(q->answer).c_str(), scorefit::float_text(q->title).c_str(), q->questions_found,
              q->questions, q->others_flagged, q->others, held.questions_found, held.questions, held.others_flagged,
              held.others);
  for (std::size_t i : all)
    std::printf("scorefit question: %-12s on %-8s %-8s title_word_hit %.3f title_answer_hit %.3f word_hit %.3f model %.3f\n",
                set[i].recording.c_str(), scorefit::k_question_topic_list[set[i].paper].name,
                set[i].kind == question_kind::question ? "question" : set[i].kind == question_kind::answer ? "answer" : "other",
                rej[i].count("title_word_hit") ? rej[i].at("title_word_hit") : -1.0,
                rej[i].count("title_answer_hit") ? rej[i].at("title_answer_hit") : -1.0,
                rej[i].count("word_hit") ? rej[i].at("word_hit") : -1.0, m.value([&] {
                  std::vector<double> x;
                  for (const auto& n : m.names) x.push_back(rej[i].count(n) ? rej[i].at(n) : 0.0);
                  return x;
                }()));

  // 3. The answers again with the fitted model and thresholds: each exception is the rule's.
  std::vector<std::size_t> second = form.recheck;
  if (second.empty())
    for (std::size_t i : all)
      if (use_held[i]) second.push_back(i);
  const std::string second_path = (out / "checked.tsv").string();
  PEXAPI_ISOLATED(evaluate_all(set, second, model, true, q->answer, q->title, second_path, true));
  std::vector<bool> found2;
  const auto checked = scorefit::read_rej_table(testutil::ReadText(second_path), set.size(), &found2);
  outcome o;
  for (std::size_t i : second) {
    SCOPED_TRACE(set[i].recording);
    ASSERT_TRUE(found2[i]);
    const auto& r = checked[i];
    const double value = engine_value(model_path, r);
    const float tw = r.count("title_word_hit") ? static_cast<float>(r.at("title_word_hit")) : 0.0f;
    const float ta = r.count("title_answer_hit") ? static_cast<float>(r.at("title_answer_hit")) : 0.0f;
    const int expected = value <= 0.0 ? 28676 : scorefit::reads_question(q->answer, q->title, tw, ta) ? 28706 : 0;
    const int code = static_cast<int>(r.at("exception"));
    EXPECT_EQ(code, expected) << "model value " << value << ", tw " << tw << ", ta " << ta;
    switch (set[i].kind) {
      case question_kind::question:
        ++o.questions;
        o.questions_28706 += code == 28706;
        break;
      case question_kind::answer:
        ++o.answers;
        o.answers_flagged += code != 0;
        break;
      case question_kind::offtopic:
        ++o.offtopic;
        o.offtopic_28676 += code == 28676;
        break;
    }
  }
  std::printf("scorefit question: through the engine (%s): questions read 28706 on %d/%d, answers to the paper "
              "flagged %d/%d, another topic's answers 28676 on %d/%d\n",
              form.held_out_only ? "held-out papers" : "every paper", o.questions_28706, o.questions, o.answers_flagged,
              o.answers, o.offtopic_28676, o.offtopic);
  ASSERT_GT(o.questions, 0);
  EXPECT_GE(o.questions_28706 * 10, o.questions * form.questions_found_per_10);
  EXPECT_LE(o.answers_flagged * form.answers_flagged_in, o.answers);

  // 4. Without the model: the decoder's words, checked by the model and the pair fitted on them.
  const title_pair decoders = committed_pair(true);
  const std::string decoder_path = (out / "checked_no_network.tsv").string();
  PEXAPI_ISOLATED(evaluate_all(set, second, model, true, q->answer, q->title, decoder_path, false));
  std::vector<bool> found3;
  const auto by_decoder = scorefit::read_rej_table(testutil::ReadText(decoder_path), set.size(), &found3);
  outcome d;
  for (std::size_t i : second) {
    SCOPED_TRACE(set[i].recording);
    ASSERT_TRUE(found3[i]);
    const auto& r = by_decoder[i];
    const double value = engine_value(k_no_network_model, r);
    const float tw = r.count("title_word_hit") ? static_cast<float>(r.at("title_word_hit")) : 0.0f;
    const float ta = r.count("title_answer_hit") ? static_cast<float>(r.at("title_answer_hit")) : 0.0f;
    const int expected = value <= 0.0 ? 28676 : scorefit::reads_question(decoders.answer, decoders.title, tw, ta) ? 28706 : 0;
    const int code = static_cast<int>(r.at("exception"));
    EXPECT_EQ(code, expected) << "the decoder's model value " << value << ", tw " << tw << ", ta " << ta;
    switch (set[i].kind) {
      case question_kind::question:
        ++d.questions;
        d.questions_28706 += code == 28706;
        break;
      case question_kind::answer:
        ++d.answers;
        d.answers_flagged += code != 0;
        break;
      case question_kind::offtopic:
        ++d.offtopic;
        d.offtopic_28676 += code == 28676;
        break;
    }
  }
  std::printf("scorefit question: without the model: questions read 28706 on %d/%d, answers to the paper flagged %d/%d, "
              "another topic's answers 28676 on %d/%d\n",
              d.questions_28706, d.questions, d.answers_flagged, d.answers, d.offtopic_28676, d.offtopic);

  auto share = [](int n, int of) { return std::to_string(n) + " of " + std::to_string(of); };
  const std::string section =
      scorefit::manifest_section(
          form.held_out_only ? "question read aloud" : "question read aloud short",
          {{"tool_hash", scorefit::sources_digest(VEK_SOURCE_DIR, {"tools/scorefit/question_set.cpp", "tools/scorefit/question_set.h",
                                                                   "tools/scorefit/scorefit_question_road_test.cpp"})},
           {"set_digest", scorefit::digest(testutil::ReadText(std::string(VEK_SOURCE_DIR) +
                                                               "/tools/espeakset/lists/question_road.tsv"))},
           {"split_seed", std::to_string(scorefit::k_set_seed)},
           {"answers", std::to_string(set.size())},
           {"table_digest", scorefit::digest(testutil::ReadText(table_path))},
           {"rej_svm_topic.txt", scorefit::digest(model)},
           {"answer_hit_threshold", scorefit::float_text(q->answer)},
           {"title_hit_threshold", scorefit::float_text(q->title)},
           {"held_out_questions_28706", share(o.questions_28706, o.questions)},
           {"held_out_answers_flagged", share(o.answers_flagged, o.answers)},
           {"held_out_other_topic_28676", share(o.offtopic_28676, o.offtopic)},
           {"held_out_questions_28706_without_the_network", share(d.questions_28706, d.questions)},
           {"held_out_answers_flagged_without_the_network", share(d.answers_flagged, d.answers)},
           {"held_out_other_topic_28676_without_the_network", share(d.offtopic_28676, d.offtopic)}});
  testutil::WriteText((out / "manifest_section.txt").string(), section);
  if (!form.held_out_only) return;
  // The full form's fit is the committed one: the model, the thresholds of the fit's unit and the
  // manifest's section.
  EXPECT_EQ(testutil::ReadText(k_fit_dir + "models/rej_svm_topic.txt"), model) << "copy " << model_path;
  const std::string unit = testutil::ReadText(k_fit_dir + "topic_checks.cfu");
  EXPECT_NE(unit.find("\nanswer_hit_threshold = " + scorefit::float_text(q->answer) + "\n"), std::string::npos);
  EXPECT_NE(unit.find("\ntitle_hit_threshold = " + scorefit::float_text(q->title) + "\n"), std::string::npos);
  EXPECT_EQ(scorefit::section_of(testutil::ReadText(k_fit_dir + "manifest.txt"), "question read aloud"), section);
}

// The short form: of the first topic, one reading of the question and one other topic's answer
// fitted on and checked again (each answer takes seconds through the free recognition; the full
// form has the answers to the paper). The default run.
TEST(ScorefitQuestionRoad, ShortForm) { run({1, {0, 6}, {0, 6}, false, 0, 1}); }

// The full form: 10 topics (90 answers), the held-out papers through the engine with the fitted
// model and thresholds. CTest label "slow" (scorefit_question_road_full_test).
TEST(ScorefitQuestionRoad, FullForm) { run({scorefit::k_question_topics, {}, {}, true, 5, 3}); }

}  // namespace
