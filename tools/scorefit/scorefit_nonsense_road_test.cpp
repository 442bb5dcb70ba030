// The score fitter's nonsense target on the real road: the answers of the synthetic answer set
// that teach the off-topic models (tools/scorefit/nonsense.h: read clean or with few edits, and
// another sentence read) through the shipped sentence chain in a private engine home, their
// rejection features into a table, the three models fitted on the training sentences (twice: the
// same bytes), loaded as the engine's resources and computed by its classifier as the fitter
// computes them. Every evaluation's verdict of the chain's exception check (the code,
// "is_rejected" and "svm_result_str") is checked against the model the package held.
//
// Two forms: the short one (6 sentences, 24 answers; in the default test run) checks the
// behaviours; the full one (all 40 sentences, CTest label "slow") also scores the held-out
// answers through the engine with the fitted models in the home's package "en" and gives the
// figures of docs/models.md. Each form leaves its table and models in the build folder
// ("scorefit-nonsense-<sentences>/": rej_features.tsv, rej_svm.txt, rej_svm_2.txt,
// rej_vsm_svm.txt), which `scorefit --target nonsense` fits again from the table. The off-topic
// threshold ships from the real-speech set (scorefit_realset_road_full_test checks it): here the
// shipped rej_svm's equal-error point on these espeak-ng answers is measured and left beside the
// table (svm_values.tsv, manifest_section.txt), not compared with the committed one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/rec_paper.h"
#include "tests/engine/api/testutil/status_events.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/control/named/named_data.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/score_list.h"
#include "engine/res/models/svm_res.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/manifest.h"
#include "tools/scorefit/nonsense.h"
#include "tools/scorefit/testutil/svm_value.h"

namespace {

using namespace pexapi_test;
using scorefit::answer;
using events = pexapi_test::status_events;

// The answer's recording as a 16 kHz mono wav file's bytes: the build's espeak-ng recording with a
// quarter second of silence on each side; empty when the recording is missing.
std::string recording(std::size_t index) {
  return espeak_fixture::padded_file(espeak_fixture::list_dir("scorefit") / (scorefit::recording_name(index) + ".wav"));
}

// What the exception check wrote of one evaluation.
struct verdict {
  int exception = -1;
  std::string is_rejected;     // on the recognised paper's root
  std::string svm_result_str;  // on the item's "NODE_RESULT"
};

// The text with tabs and line feeds written as "\t" and "\n" (one table field), and back.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\t' ? std::string("\\t") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}
std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 't' || text[i + 1] == 'n')) {
      out += text[++i] == 't' ? '\t' : '\n';
    } else {
      out += text[i];
    }
  }
  return out;
}

// Evaluates one answer on an initialised interface: its rejection features and the exception
// check's verdict; false when the evaluation did not end.
bool evaluate(const pexapi_lib& pxe, const answer& a, const std::string& wav, std::map<std::string, double>* rej,
              verdict* v) {
  HPXEINST h = 0;
  if (pxe.pxeCreateInstance(&h, nullptr, nullptr) != 0) return false;
  bool ok = pxe.pxeSetParam(h, "category", "read_sentence", 13) == 0;
  static std::map<int, std::string> papers;
  std::string& paper = papers[a.sentence];
  if (paper.empty()) paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(scorefit::k_set_texts[a.sentence]));
  const int before = events::count();
  ok = ok && !wav.empty() &&
       pxe.pxeOfflineProcess(h, paper.data(), static_cast<int>(paper.size()), wav.data(), static_cast<int>(wav.size()),
                             &events::on_status, nullptr, 1) == 0 &&
       events::wait_for(before + 1);
  if (ok) {
    if (paper_info_mgr_i* rec = rec_paper_of(h)) {
      eftr::score_list* l = nullptr;
      get_private_attr_data("rej_eftr", rec->get_root(), &l);
      if (l)
        for (const auto& [name, s] : *l) (*rej)[name] = s.score;
      get_private_attr_text("is_rejected", rec->get_root(), &v->is_rejected);
    }
    auto* ctl = static_cast<pexa::pexactlr_i*>(ring_interface("pexactlr"));
    pexa::pexainst_i* inst = ctl ? ctl->get_inst(h) : nullptr;
    eva_data_mgr_i* data = inst ? inst->data_mgr() : nullptr;
    DOMElement* item = data ? data->current_item() : nullptr;
    if (DOMElement* result = item ? data->find_by_path("NODE_RESULT", item) : nullptr)
      get_private_attr_text("svm_result_str", result, &v->svm_result_str);
    PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1};
    float total = 0;
    int pron = 0, begin = 0, end = 0;
    std::vector<char> name(3200, '\0');
    pxe.pxeGetResult(h, &whole, &total, &pron, &v->exception, name.data(), &begin, &end);
  }
  pxe.pxeDestroyInstance(&h);
  return ok;
}

// Evaluates the listed answers in a home whose package "en" holds the models of models_dir (when
// given); writes the feature table to table_path and the verdicts to codes_path, a line an answer:
// "index<TAB>exception<TAB>is_rejected<TAB>svm_result_str" (escaped).
void evaluate_all(const std::vector<answer>& set, const std::vector<std::size_t>& which, const std::string& models_dir,
                  const std::string& table_path, const std::string& codes_path) {
  engine_home home;
  home.set_log_level("error");
  if (!models_dir.empty())
    for (const char* f : {"rej_svm.txt", "rej_svm_2.txt", "rej_vsm_svm.txt"})
      fs::copy_file(fs::path(models_dir) / f, home.root / "data" / "en" / f, fs::copy_options::overwrite_existing);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  std::string table, codes;
  for (std::size_t i : which) {
    const std::string wav = recording(i);
    ASSERT_FALSE(wav.empty()) << "no recording of answer " << i << " (target espeak_fixtures)";
    std::map<std::string, double> rej;
    verdict v;
    ASSERT_TRUE(evaluate(pxe, set[i], wav, &rej, &v)) << i << home.all_logs();
    table += scorefit::rej_table_line(i, rej);
    codes += std::to_string(i) + "\t" + std::to_string(v.exception) + "\t" + v.is_rejected + "\t" +
             escaped(v.svm_result_str) + "\n";
  }
  testutil::WriteText(table_path, table);
  testutil::WriteText(codes_path, codes);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

// The decision value of a model file as the engine's nonsense strategies compute it.
double engine_value(sres::svm_res& res, const std::map<std::string, double>& rej) {
  return scorefit_road::engine_svm_value(res, rej);
}

std::vector<double> row(const std::map<std::string, double>& m, const std::vector<std::string>& names) {
  std::vector<double> r;
  for (const auto& n : names) {
    const auto it = m.find(n);
    r.push_back(it == m.end() ? 0.0 : it->second);
  }
  return r;
}

// The verdicts of an evaluation table (see evaluate_all), by answer index.
std::map<std::size_t, verdict> read_verdicts(const std::string& path) {
  std::map<std::size_t, verdict> out;
  const std::string text = testutil::ReadText(path);
  for (std::size_t from = 0, nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
    const std::string line = text.substr(from, nl - from);
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
    if (a == std::string::npos || b == std::string::npos || c == std::string::npos) continue;
    verdict& v = out[std::stoul(line.substr(0, a))];
    v.exception = std::stoi(line.substr(a + 1, b - a - 1));
    v.is_rejected = line.substr(b + 1, c - b - 1);
    v.svm_result_str = unescaped(line.substr(c + 1));
  }
  return out;
}

// The off-topic threshold the shipped sentence chain runs with: "svm_threshold" of its category
// unit's exception-check section when it sets one, else of the module's unit.
const char k_strategy_section[] = "abnormal_reading\\stra_nonsense_base";
float shipped_svm_threshold() {
  for (const auto& [unit, section] : {std::pair<const char*, std::string>{"category/read_sentence.cfu",
                                                                           std::string("module\\exceptcheck\\") + k_strategy_section},
                                      {"exceptcheck.cfu", k_strategy_section}}) {
    std::string error;
    const scorefit::sections s = scorefit::read_sections(
        testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/" + unit), &error);
    EXPECT_EQ(error, "") << unit;
    const auto it = s.find(section);
    if (it != s.end() && it->second.count("svm_threshold")) return std::strtof(it->second.at("svm_threshold").c_str(), nullptr);
  }
  ADD_FAILURE() << "no svm_threshold";
  return 0.0f;
}

// How the engine's verdicts on the listed answers came out.
struct outcome {
  int off = 0, off_found = 0, on = 0, on_rejected = 0, clean = 0, clean_rejected = 0;
};

// Checks every listed answer's verdict against the model the package held: "svm_result_str" is
// this evaluation's one result "svm_res_1" with the classifier's value on the answer's features,
// and the answer is off-topic (28676, "is_rejected" "true") exactly when that value is at or below
// the shipped threshold; counts the outcome.
outcome check_verdicts(sres::svm_res& model, float threshold, const std::vector<answer>& set,
                       const std::vector<std::size_t>& which, const std::vector<std::map<std::string, double>>& rej,
                       const std::map<std::size_t, verdict>& verdicts) {
  outcome o;
  for (std::size_t i : which) {
    SCOPED_TRACE(i);
    const auto it = verdicts.find(i);
    if (it == verdicts.end()) {
      ADD_FAILURE() << "no verdict";
      continue;
    }
    const verdict& v = it->second;
    const double value = engine_value(model, rej[i]);
    const std::string head = "svm_res_1\t\n";
    EXPECT_EQ(v.svm_result_str.rfind(head, 0), 0u) << v.svm_result_str;
    EXPECT_EQ(v.svm_result_str.find('\t', head.size()), v.svm_result_str.size() - 1) << v.svm_result_str;
    EXPECT_NEAR(std::strtod(v.svm_result_str.c_str() + head.size(), nullptr), value, 2e-6) << v.svm_result_str;
    const bool rejected = value <= static_cast<double>(threshold);
    EXPECT_EQ(v.exception, rejected ? 28676 : 0);
    EXPECT_EQ(v.is_rejected, rejected ? "true" : "false");
    if (set[i].kind == "offtopic") {
      ++o.off;
      o.off_found += rejected;
    } else {
      ++o.on;
      o.on_rejected += rejected;
      if (set[i].kind == "clean") {
        ++o.clean;
        o.clean_rejected += rejected;
      }
    }
  }
  return o;
}

// A form of the run and the levels its figures are pinned at.
struct road_form {
  int sentences;
  int off_found_per_5;         // rej_svm, the fitter's values: training off-topic answers found, at least this many in 5
  int on_rejected_in;          // training answers to the paper rejected: at most one in this many
  bool through_engine;         // the held-out answers scored again by the engine with the fitted models
  int engine_off_found_per_10;   // ... off-topic answers answered 28676 "true": at least this many in 10
  int engine_clean_rejected_in;  // ... clean answers answered 28676: at most one in this many
};

void run(const road_form& form) {
  const std::vector<answer> set = scorefit::answer_set(form.sentences);
  std::vector<std::string> texts;
  for (const answer& a : set) texts.push_back(scorefit::k_set_texts[a.sentence]);
  const std::vector<bool> train = scorefit::training_split(texts, scorefit::k_set_seed);
  std::vector<std::size_t> labelled;
  for (std::size_t i = 0; i < set.size(); ++i)
    if (scorefit::nonsense_label(set[i])) labelled.push_back(i);
  ASSERT_EQ(labelled.size(), static_cast<std::size_t>(form.sentences) * 4);

  // 1. The labelled answers through the road (a fresh copy of the program: the engine keeps
  // process-wide state).
  const fs::path out = fs::path(VEK_BUILD_DIR) / ("scorefit-nonsense-" + std::to_string(form.sentences));
  fs::create_directories(out);
  const std::string table_path = (out / "rej_features.tsv").string();
  PEXAPI_ISOLATED(evaluate_all(set, labelled, "", table_path, (out / "codes.tsv").string()));
  std::vector<bool> found;
  const auto rej = scorefit::read_rej_table(testutil::ReadText(table_path), set.size(), &found);
  for (std::size_t i : labelled) {
    ASSERT_TRUE(found[i]) << "answer " << i << " missing";
    EXPECT_FALSE(rej[i].empty()) << "answer " << i << " has no rejection features";
  }
  // The shipped chain's exception check scored every answer with the shipped "rej_svm": one SVM
  // result an evaluation, its value the classifier's, the verdict and the code agreeing with it at
  // the shipped threshold. The values it wrote are the threshold fit's table.
  const float shipped_threshold = shipped_svm_threshold();
  const std::map<std::size_t, verdict> verdicts = read_verdicts((out / "codes.tsv").string());
  const std::string values_path = (out / "svm_values.tsv").string();
  {
    std::string values;
    for (std::size_t i : labelled) {
      const auto it = verdicts.find(i);
      if (it == verdicts.end()) continue;
      const std::string& text = it->second.svm_result_str;
      const std::size_t nl = text.find('\n');
      if (nl != std::string::npos) values += scorefit::rej_table_line(i, {{"svm_res_1", std::strtod(text.c_str() + nl + 1, nullptr)}});
    }
    testutil::WriteText(values_path, values);
  }
  {
    sres::svm_res shipped;
    ASSERT_EQ(shipped.LoadFromTextFile((fs::path(VEK_ENGINE_HOME) / "data" / "en" / "rej_svm.txt").c_str(), true), 0);
    const outcome o = check_verdicts(shipped, shipped_threshold, set, labelled, rej, verdicts);
    std::printf("scorefit nonsense: the shipped rej_svm through the engine: off-topic 28676 on %d/%d, answers to the "
                "paper on %d/%d (clean %d/%d)\n",
                o.off_found, o.off, o.on_rejected, o.on, o.clean_rejected, o.clean);
  }

  // 2. The fit on the training sentences; a second fit gives the same bytes.
  std::vector<bool> use_train(set.size()), use_held(set.size());
  for (std::size_t i = 0; i < set.size(); ++i) {
    use_train[i] = found[i] && train[i];
    use_held[i] = found[i] && !train[i];
  }
  // 2a. The shipped model's threshold at the training answers' equal-error point, from the values
  // the engine wrote (measured: the shipped threshold is the real-speech set's).
  std::vector<bool> values_found;
  const auto values = scorefit::read_rej_table(testutil::ReadText(values_path), set.size(), &values_found);
  for (std::size_t i : labelled) EXPECT_TRUE(values_found[i]) << "no svm_res_1 of answer " << i;
  const scorefit::svm_threshold_fit tf = scorefit::fit_svm_threshold(set, values, use_train, use_held, shipped_threshold);
  ASSERT_TRUE(tf.train);
  std::printf("scorefit nonsense: svm_threshold %s (equal error on training: off-topic found %d/%d, answers to the paper "
              "rejected %d/%d); held out off-topic found %d/%d, rejected %d/%d; at the shipped %s: %d/%d, %d/%d\n",
              scorefit::float_text(tf.train->threshold).c_str(), tf.train->flagged_found, tf.train->flagged,
              tf.train->passed_flagged, tf.train->passed, tf.held.flagged_found, tf.held.flagged, tf.held.passed_flagged,
              tf.held.passed, scorefit::float_text(shipped_threshold).c_str(), tf.held_at_shipped.flagged_found,
              tf.held_at_shipped.flagged, tf.held_at_shipped.passed_flagged, tf.held_at_shipped.passed);
  // The equal-error point: misses and false rejections of the training answers within one answer
  // of each class's share.
  EXPECT_LE(std::fabs((1.0 - static_cast<double>(tf.train->flagged_found) / tf.train->flagged) -
                      static_cast<double>(tf.train->passed_flagged) / tf.train->passed),
            1.0 / tf.train->flagged + 1.0 / tf.train->passed);
  std::printf("scorefit nonsense: held-out share right at the espeak-ng equal-error threshold %.3f, at the shipped %.3f\n",
              scorefit::balanced_share(tf.held), scorefit::balanced_share(tf.held_at_shipped));
  auto share = [](int n, int of) { return std::to_string(n) + " of " + std::to_string(of); };
  const std::string section = scorefit::manifest_section(
      form.sentences == scorefit::k_set_sentences ? "svm threshold espeak-ng" : "svm threshold espeak-ng short",
      {{"tool_hash", scorefit::sources_digest(VEK_SOURCE_DIR, {"tools/scorefit/nonsense.cpp", "tools/scorefit/nonsense.h",
                                                               "tools/scorefit/scorefit_nonsense_road_test.cpp"})},
       {"set_digest", scorefit::digest(scorefit::speech_list())},
       {"split_seed", std::to_string(scorefit::k_set_seed)},
       {"answers", std::to_string(labelled.size())},
       {"table_digest", scorefit::digest(testutil::ReadText(values_path))},
       {"rej_svm.txt", scorefit::digest(testutil::ReadText((fs::path(VEK_ENGINE_HOME) / "data" / "en" / "rej_svm.txt").string()))},
       {"svm_threshold", scorefit::float_text(shipped_threshold)},
       {"held_out_off_topic_found", share(tf.held_at_shipped.flagged_found, tf.held_at_shipped.flagged)},
       {"held_out_on_topic_rejected", share(tf.held_at_shipped.passed_flagged, tf.held_at_shipped.passed)},
       {"equal_error_threshold", scorefit::float_text(tf.train->threshold)},
       {"equal_error_training_off_topic_found", share(tf.train->flagged_found, tf.train->flagged)},
       {"equal_error_training_on_topic_rejected", share(tf.train->passed_flagged, tf.train->passed)},
       {"equal_error_held_out_off_topic_found", share(tf.held.flagged_found, tf.held.flagged)},
       {"equal_error_held_out_on_topic_rejected", share(tf.held.passed_flagged, tf.held.passed)}});
  testutil::WriteText((out / "manifest_section.txt").string(), section);
  const scorefit::nonsense_models m = scorefit::fit_nonsense(set, rej, use_train);
  const scorefit::nonsense_models again = scorefit::fit_nonsense(set, rej, use_train);
  EXPECT_EQ(m.svm_text, again.svm_text);
  EXPECT_EQ(m.svm_2_text, again.svm_2_text);
  EXPECT_EQ(m.vsm_svm_text, again.vsm_svm_text);
  ASSERT_FALSE(m.names.empty());
  ASSERT_FALSE(m.svm.coef.empty());
  ASSERT_FALSE(m.svm_2.coef.empty());
  ASSERT_FALSE(m.vsm_svm.coef.empty());

  // 3. The files load as the engine's resources, whose classifier computes the fitter's values.
  const std::pair<const char*, std::pair<const scorefit::svc_model*, const std::string*>> models[] = {
      {"rej_svm", {&m.svm, &m.svm_text}}, {"rej_svm_2", {&m.svm_2, &m.svm_2_text}}, {"rej_vsm_svm", {&m.vsm_svm, &m.vsm_svm_text}}};
  for (const auto& [name, mt] : models) {
    const std::string path = (out / (std::string(name) + ".txt")).string();
    testutil::WriteText(path, *mt.second);
    sres::svm_res res;
    ASSERT_EQ(res.LoadFromTextFile(path.c_str(), true), 0) << name;
    for (std::size_t i : labelled) EXPECT_NEAR(engine_value(res, rej[i]), mt.first->value(row(rej[i], mt.first->names)), 1e-5) << name << " " << i;
    const auto t = scorefit::rates_of(*mt.first, set, rej, use_train);
    const auto h = scorefit::rates_of(*mt.first, set, rej, use_held);
    std::printf("scorefit nonsense: %s: training off-topic found %d/%d, on-topic rejected %d/%d; held out off-topic "
                "found %d/%d, on-topic rejected %d/%d\n",
                name, t.off_flagged, t.off, t.on_flagged, t.on, h.off_flagged, h.off, h.on_flagged, h.on);
  }
  std::printf("scorefit nonsense: %zu on-topic and %zu off-topic training answers over %zu features; table %s\n",
              m.on_rows, m.off_rows, m.names.size(), table_path.c_str());
  const auto t = scorefit::rates_of(m.svm, set, rej, use_train);
  EXPECT_GE(t.off_flagged * 5, t.off * form.off_found_per_5);
  EXPECT_LE(t.on_flagged * form.on_rejected_in, t.on);

  // 4. The held-out answers through the engine with the fitted models in the package.
  if (!form.through_engine) return;
  std::vector<std::size_t> held;
  for (std::size_t i : labelled)
    if (!train[i]) held.push_back(i);
  const std::string codes_path = (out / "held_out_codes.tsv").string();
  PEXAPI_ISOLATED(evaluate_all(set, held, out.string(), (out / "held_out.tsv").string(), codes_path));
  sres::svm_res fitted;
  ASSERT_EQ(fitted.LoadFromTextFile((out / "rej_svm.txt").c_str(), true), 0);
  const outcome o = check_verdicts(fitted, shipped_threshold, set, held, rej, read_verdicts(codes_path));
  std::printf("scorefit nonsense: through the engine (rej_svm, stra_nonsense_base): held-out off-topic 28676 on %d/%d, "
              "answers to the paper on %d/%d (clean %d/%d)\n",
              o.off_found, o.off, o.on_rejected, o.on, o.clean_rejected, o.clean);
  EXPECT_GE(o.off_found * 10, o.off * form.engine_off_found_per_10);
  EXPECT_LE(o.clean_rejected * form.engine_clean_rejected_in, o.clean);
}

// The short form: the first 4 sentences (16 answers; the 6 it had took half as long again). The
// default test run. Its fit finds every training off-topic answer (3 of 3; 5 of 5 on 6 sentences)
// and rejects no training answer to the paper (0 of 9; 0 of 15).
TEST(ScorefitNonsenseRoad, ShortForm) { run({4, 4, 10, false, 0, 1}); }

// The full form: all 40 sentences (160 answers) and the held-out answers through the engine.
// CTest label "slow" (scorefit_nonsense_road_full_test). Reached on the current sentence chain
// (docs/models.md): training 19 of 28 off-topic answers found, 4 of 84 answers to the paper
// rejected; through the engine, held-out off-topic 28676 on 6 of 12, clean answers on 2 of 12;
// pinned less a margin.
TEST(ScorefitNonsenseRoad, FullForm) { run({scorefit::k_set_sentences, 3, 20, true, 5, 5}); }

}  // namespace
