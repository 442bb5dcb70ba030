// The score fitter's prosody target on the real road: the tone set (tools/scorefit/prosody.h,
// spoken by espeak-ng once by the build: short questions read as questions and with a full stop)
// scored against the question's paper, whose last word is marked "(t1)" for a rising tone, through the
// shipped sentence chain with the rising-tone check listed, in a private engine home; the features
// of each judged word come from the check's own debug log line; the model "svm_rising_tone" is
// fitted on the voices of two of the three languages (twice: the same bytes), and the held-out
// language's answers go through the engine again with the fitted model in the package, their
// "werr_msg" bit 0x1000 counted.
//
// Two forms: the short one (6 questions; in the default test run) checks the behaviours; the full
// one (all 30 questions, CTest label "slow") gives the figures of docs/models.md and the shipped
// model. Each leaves its table and model in the build folder ("scorefit-prosody-<questions>/":
// tone_features.tsv, svm_rising_tone.txt), which `scorefit --target prosody --hold en-gb-x-rp`
// fits again from the table.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/rec_paper.h"
#include "tests/engine/api/testutil/status_events.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/manifest.h"
#include "tools/scorefit/nonsense.h"
#include "tools/scorefit/prosody.h"
#include "tools/scorefit/testutil/road.h"

namespace {

using namespace pexapi_test;
using scorefit::tone_answer;
using scorefit::tone_row;
const char* const k_held = "en-gb-x-rp";  // the tone set's held-out language

constexpr int k_link = 1;  // the paper tree's link set without silences and fillers

// The paper of a question: its text with the last word marked "(t1)" for a rising tone.
std::string tone_paper(int question) {
  std::string text = scorefit::k_tone_questions_text[question];
  text.insert(text.size() - 1, " (t1)");
  return text;
}

// The key of an answer's row: its language in the tone set (the held-out split's key), its
// question, voice and pitch in the voice set.
std::string row_key(const tone_answer& a) { return a.ssml ? scorefit::tone_row_key(a) : a.variety; }

// What one answer gave: the judged word's features (none when the check passed it over) and the
// last spoken word's "werr_msg".
struct outcome {
  bool judged = false;
  std::map<std::string, double> features;
  int werr = -1;
};

// Evaluates the listed answers in a home whose package "en" holds the model of models_dir (else
// one fitted on two made-up words: its verdicts do not matter); the table of judged words and the
// last words' marks go to table_path ("index\t<row>" and "index\twerr" lines).
void evaluate_all(const std::vector<tone_answer>& set, const char* list, const std::vector<std::size_t>& which,
                  const std::string& models_dir, const std::string& table_path) {
  engine_home home;
  home.set_log_level("error");
  scorefit_road::log_chain_at_debug(home.root);
  // The rising-tone check at the end of the shipped list.
  scorefit_road::list_detectors(home.root, scorefit_road::detect_list_with("rising_tone"));
  const fs::path model = home.root / "data" / "en" / "svm_rising_tone.txt";
  if (models_dir.empty()) {
    std::vector<tone_row> two{{"x", true, {{"last_syll_slope", 1.0}}}, {"x", false, {{"last_syll_slope", -1.0}}}};
    testutil::WriteText(model.string(), scorefit::rising_tone_file(scorefit::fit_rising_tone(two)));
  } else {
    fs::copy_file(fs::path(models_dir) / "svm_rising_tone.txt", model, fs::copy_options::overwrite_existing);
  }
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  std::string table;
  // (The chain's modules log to the controller's file.)
  auto chain_log = [&] { return testutil::ReadText((home.root / "log" / "pexactl.log").string()); };
  std::size_t seen = chain_log().size();
  static std::map<int, std::string> papers;
  for (std::size_t i : which) {
    const tone_answer& a = set[i];
    const std::string wav =
        espeak_fixture::padded_file(espeak_fixture::list_dir(list) / (scorefit::tone_recording_name(i) + ".wav"));
    ASSERT_FALSE(wav.empty()) << "no recording of answer " << i << " (target espeak_fixtures)";
    std::string& paper = papers[a.question];
    if (paper.empty()) paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(tone_paper(a.question)));
    HPXEINST h = scorefit_road::score_sentence(pxe, paper, wav);
    ASSERT_NE(h, 0) << "answer " << i << " not scored";
    outcome o;
    if (paper_info_mgr_i* rec = rec_paper_of(h)) {
      DOMElement* root = rec->get_root();
      for (DOMElement* w = root ? rec->first_at_level(root, "word", k_link) : nullptr; w; w = rec->next_of_kind(w, k_link, root)) {
        std::int32_t dp = 0, werr = 0;
        get_private_value("dp_message", w, &dp);
        if (dp == 32) continue;
        o.werr = get_private_value("werr_msg", w, &werr) == 0 ? werr : 0;
      }
    }
    pxe.pxeDestroyInstance(&h);
    const std::string log = chain_log();
    for (std::size_t from = seen, nl; (nl = log.find('\n', from)) != std::string::npos; from = nl + 1) {
      std::map<std::string, double> f;
      if (scorefit::judged_log_line(log.substr(from, nl - from), &f)) {
        EXPECT_FALSE(o.judged) << "answer " << i << " judged twice";
        o.judged = true;
        o.features = f;
      }
    }
    seen = log.size();
    if (o.judged) table += std::to_string(i) + "\t" + scorefit::tone_table_line({row_key(a), a.rising, o.features});
    table += std::to_string(i) + "\twerr\t" + std::to_string(o.werr) + "\n";
  }
  testutil::WriteText(table_path, table);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

// The table evaluate_all wrote: the judged rows (with their answers) and each answer's mark.
void read_table(const std::string& text, std::vector<std::size_t>* answers, std::vector<tone_row>* rows,
                std::map<std::size_t, int>* werr) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::size_t i = std::stoul(line.substr(0, tab));
    const std::string rest = line.substr(tab + 1);
    if (rest.rfind("werr\t", 0) == 0) {
      (*werr)[i] = std::stoi(rest.substr(5));
      continue;
    }
    const std::vector<tone_row> one = scorefit::read_tone_table(rest);
    if (one.size() != 1) continue;
    answers->push_back(i);
    rows->push_back(one[0]);
  }
}

struct road_form {
  int questions;
  int min_judged_percent;      // answers whose last word the check judged
  int engine_correct_percent;  // held-out answers the engine with the fitted model tells right
  bool voices = false;         // the voice set (split by question), else the tone set (by language)
  int committed_correct_percent = 0;  // the voice set: held-out answers the committed model tells right
  // The tone set: the first pass evaluates the held-out language's answers too (their rows give
  // the fitter's held-out figures); else they go through the engine once, with the fitted model.
  bool first_pass_held_out = true;
};

void run(const road_form& form) {
  const std::vector<tone_answer> set = form.voices ? scorefit::tone_voice_set(form.questions) : scorefit::tone_set(form.questions);
  const char* const list = form.voices ? "scorefit_tonevoice" : "scorefit_tone";
  std::vector<std::size_t> all, held;
  {
    std::vector<tone_row> keys;
    for (const tone_answer& a : set) keys.push_back({row_key(a), a.rising, {}});
    const std::vector<bool> in_training = scorefit::tone_training(keys);
    for (std::size_t i = 0; i < set.size(); ++i) {
      const bool is_held = form.voices ? !in_training[i] : set[i].variety == k_held;
      if (is_held) held.push_back(i);
      if (!is_held || form.voices || form.first_pass_held_out) all.push_back(i);
    }
  }
  ASSERT_FALSE(held.empty());

  // 1. Every answer through the road (a fresh copy of the program: the engine keeps process-wide
  // state). The voice set's pass runs with the committed model, whose marks on the held-out
  // answers are its figure (the model changes the marks only, never the features a judged word
  // logs); the tone set's with a made-up one.
  const fs::path out =
      fs::path(VEK_BUILD_DIR) / ((form.voices ? "scorefit-tonevoice-" : "scorefit-prosody-") + std::to_string(form.questions));
  fs::create_directories(out);
  const std::string table_path = (out / "road.tsv").string();
  const std::string committed_models = std::string(VEK_SOURCE_DIR) + "/data/engine/data/en";
  PEXAPI_ISOLATED(evaluate_all(set, list, all, form.voices ? committed_models : "", table_path));
  std::vector<std::size_t> answers;
  std::vector<tone_row> rows;
  std::map<std::size_t, int> werr;
  read_table(testutil::ReadText(table_path), &answers, &rows, &werr);
  ASSERT_EQ(werr.size(), all.size());
  EXPECT_GE(rows.size() * 100, all.size() * form.min_judged_percent) << "answers judged";
  std::string table;
  for (const tone_row& r : rows) {
    EXPECT_EQ(r.features.size(), scorefit::rising_tone_features().size());
    table += scorefit::tone_table_line(r);
  }
  testutil::WriteText((out / "tone_features.tsv").string(), table);

  // 2. The fit on the training rows (the tone set: the other languages; the voice set: the
  // training questions); a second fit gives the same bytes.
  std::vector<bool> train = scorefit::tone_training(rows), held_rows(rows.size());
  for (std::size_t n = 0; n < rows.size(); ++n) {
    if (!form.voices) train[n] = rows[n].voice != k_held;
    held_rows[n] = !train[n];
  }
  const scorefit::svc_model m = scorefit::fit_rising_tone(rows, train);
  ASSERT_FALSE(m.coef.empty());
  const std::string text = scorefit::rising_tone_file(m);
  EXPECT_EQ(text, scorefit::rising_tone_file(scorefit::fit_rising_tone(rows, train)));
  testutil::WriteText((out / "svm_rising_tone.txt").string(), text);
  for (const auto& [what, use] : {std::pair<const char*, const std::vector<bool>*>{"training", &train}, {"held out", &held_rows}}) {
    const scorefit::tone_rates r = scorefit::tone_rates_of(m, rows, *use);
    std::printf("scorefit prosody: the fitter's model, %s: rising missed %d/%d, falling passed %d/%d, correct %.1f %%, "
                "equal error %.1f %%\n",
                what, r.rising_missed, r.rising, r.falling_passed, r.falling, 100.0 * r.correct(),
                100.0 * scorefit::tone_equal_error(m, rows, *use));
  }

  // 3. The held-out answers through the engine with the fitted model: a question read falling
  // gets 0x1000 on its last word, one read rising not; a rising answer the check passed over
  // counts as wrong (a mark is the check's verdict: a contour with nothing voiced is judged not
  // rising). The voice set: the committed model's marks on the same answers (of the first pass),
  // to compare.
  auto told_right = [&](const std::string& path) {
    std::vector<std::size_t> a;
    std::vector<tone_row> r;
    std::map<std::size_t, int> w;
    read_table(testutil::ReadText(path), &a, &r, &w);
    const std::set<std::size_t> with_features(a.begin(), a.end());
    int n = 0;
    for (std::size_t i : held) {
      const bool marked = w.count(i) && w[i] > 0 && (w[i] & 0x1000);
      n += set[i].rising ? with_features.count(i) && !marked : marked;
    }
    return n;
  };
  const int committed_right = form.voices ? told_right(table_path) : -1;
  const std::string held_path = (out / "held_out.tsv").string();
  PEXAPI_ISOLATED(evaluate_all(set, list, held, out.string(), held_path));
  std::vector<std::size_t> held_answers;
  std::vector<tone_row> held_again;
  std::map<std::size_t, int> held_werr;
  read_table(testutil::ReadText(held_path), &held_answers, &held_again, &held_werr);
  ASSERT_EQ(held_werr.size(), held.size());
  std::set<std::size_t> judged(held_answers.begin(), held_answers.end());
  // The engine decides as the fitted model does on the features it logged (rows at the boundary
  // may round either way between the engine's float scaling and the fitter's double).
  for (std::size_t n = 0; n < held_answers.size(); ++n) {
    std::vector<double> x;
    for (const std::string& name : scorefit::rising_tone_features()) x.push_back(held_again[n].features.at(name));
    const double value = m.value(x);
    if (std::fabs(value) > 1e-4) {
      EXPECT_EQ((held_werr[held_answers[n]] & 0x1000) != 0, value < 0.0) << "answer " << held_answers[n] << " value " << value;
    }
  }
  const int right = told_right(held_path);
  int rising = 0, rising_right = 0;
  // By voice kind, pitch and language: told right, answers, judged.
  std::map<std::string, std::array<int, 3>> kinds;
  for (std::size_t i : held) {
    const bool marked = held_werr[i] > 0 && (held_werr[i] & 0x1000);
    const bool ok = set[i].rising ? judged.count(i) && !marked : marked;
    rising += set[i].rising;
    rising_right += ok && set[i].rising;
    const std::size_t plus = set[i].voice.find('+');
    const char kind = plus == std::string::npos ? 'd' : set[i].voice[plus + 1];
    const std::string band = set[i].pitch < 44 ? "pitch 30-43" : set[i].pitch < 57 ? "pitch 44-56" : "pitch 57-70";
    for (const std::string& k : {std::string(kind == 'm' ? "male variants" : kind == 'f' ? "female variants" : "default voices"), band,
                                 set[i].variety + (set[i].rising ? " rising" : " falling")}) {
      kinds[k][0] += ok;
      kinds[k][1] += 1;
      kinds[k][2] += static_cast<int>(judged.count(i) || marked);
    }
  }
  for (const auto& [k, v] : kinds)
    std::printf("scorefit prosody: held out, %s: %d/%d told right, %d judged\n", k.c_str(), v[0], v[1], v[2]);
  std::printf("scorefit prosody: through the engine, held out (%s): %d/%zu told right (rising %d/%d, falling %d/%zu; the "
              "committed model %d); %zu judged rows over %zu answers; table %s\n",
              form.voices ? "the held-out questions" : k_held, right, held.size(), rising_right, rising, right - rising_right,
              held.size() - rising, committed_right, rows.size(), set.size(), (out / "tone_features.tsv").c_str());
  EXPECT_GE(right * 100, static_cast<int>(held.size()) * form.engine_correct_percent);
  if (form.voices) {
    EXPECT_GE(committed_right * 100, static_cast<int>(held.size()) * form.committed_correct_percent);
  }

  // 4. The manifest's section; the full form checks the committed model (the tone set's fit) and
  // section.
  const bool full = form.questions == scorefit::k_tone_questions;
  const std::string tool_hash = scorefit::sources_digest(
      VEK_SOURCE_DIR, {"tools/scorefit/prosody.cpp", "tools/scorefit/prosody.h", "tools/scorefit/scorefit_prosody_road_test.cpp"});
  const std::string name = std::string(form.voices ? "rising tone voices" : "rising tone") + (full ? "" : " short");
  const std::string section =
      form.voices ? scorefit::manifest_section(
                        name, {{"tool_hash", tool_hash},
                               {"set_digest", scorefit::digest(scorefit::tone_voice_speech_list())},
                               {"split_seed", std::to_string(scorefit::k_set_seed)},
                               {"answers", std::to_string(set.size())},
                               {"judged", std::to_string(rows.size())},
                               {"table_digest", scorefit::digest(table)},
                               {"fitted_svm_rising_tone.txt", scorefit::digest(text)},
                               {"held_out_told_right_fitted", std::to_string(right) + " of " + std::to_string(held.size())},
                               {"held_out_told_right_committed", std::to_string(committed_right) + " of " + std::to_string(held.size())}})
                  : scorefit::manifest_section(
                        name, {{"tool_hash", tool_hash},
                               {"set_digest", scorefit::digest(scorefit::tone_speech_list())},
                               {"held_out_language", k_held},
                               {"answers", std::to_string(set.size())},
                               {"judged", std::to_string(rows.size())},
                               {"table_digest", scorefit::digest(table)},
                               {"svm_rising_tone.txt", scorefit::digest(text)},
                               {"held_out_told_right", std::to_string(right) + " of " + std::to_string(held.size())}});
  testutil::WriteText((out / "manifest_section.txt").string(), section);
  if (!full) return;
  if (!form.voices) {
    EXPECT_EQ(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/data/en/svm_rising_tone.txt"), text)
        << "refit: docs/models.md";
  }
  EXPECT_EQ(scorefit::section_of(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/fit/manifest.txt"), name),
            section);
}

// The short form: the first 4 questions (24 answers, 8 of them in the held-out language, which
// go through the engine once, with the fitted model: the fitter's own held-out figures are the
// full form's). The default test run.
TEST(ScorefitProsodyRoad, ShortForm) { run({4, 90, 60, false, 0, false}); }

// The short form reached: 16 of 16 first-pass answers judged (24 of 24 with the held-out ones),
// 6 of the 8 held-out answers told right.
//
// The full form: all 30 questions (180 answers, 60 held out). CTest label "slow"
// (scorefit_prosody_road_full_test); its model is the shipped one. Target: 85 % of the held-out
// language's answers told right. Reached (docs/models.md): 175 of 180 judged; through the engine
// 44 of 60 (73 %: rising 21 of 30, falling 23 of 30); pinned less a margin.
TEST(ScorefitProsodyRoad, FullForm) { run({scorefit::k_tone_questions, 90, 60}); }

// The voice set: every voice variant at pitch 30-70, split by question text; the model fitted on
// the training questions is compared with the committed one on the held-out questions (it is not
// shipped unless it tells more of them right). Short form: 4 questions (the default run); full
// form: all 30 (label "slow"); figures in docs/models.md. Reached: 133 of 180 judged (the
// recognition drops or misplaces the last word of a quarter of the pitch-shifted readings);
// held out, the fitted model 24 of 54, the committed one 25 of 54; pinned less a margin.
TEST(ScorefitProsodyRoad, VoiceShortForm) { run({4, 50, 0, true, 0}); }
TEST(ScorefitProsodyRoad, VoiceFullForm) { run({scorefit::k_tone_questions, 65, 35, true, 35}); }

// ---- the linking check ---------------------------------------------------------------------

// The rates that tell a boundary phone's class in the trace of the first pass.
constexpr double k_consonant_mark = 1.0, k_vowel_mark = 2.0;

// The new text of every trace file of the home's detectcalc folders since the sizes in *seen.
std::string new_trace(const fs::path& log, std::map<std::string, std::size_t>* seen) {
  std::string out;
  for (const auto& e : fs::directory_iterator(log)) {
    const fs::path f = e.path() / "continuas_check.txt";
    if (!e.is_directory() || e.path().filename().string().rfind("detectcalc_0x", 0) != 0 || !fs::exists(f)) continue;
    const std::string text = testutil::ReadText(f.string());
    std::size_t& at = (*seen)[f.string()];
    if (text.size() > at) out += text.substr(at);
    at = text.size();
  }
  return out;
}

// Evaluates the listed answers of the link set with the linking check listed and tracing, at the
// thresholds t (the first pass: the shipped ones with the classes' rates set apart); the table
// gets one line a traced link: "index\tbroken\t<the record's fields>".
// The recording of a link-set answer as the build spoke it (split: a broken answer's pieces
// spoken apart and joined with its pause).
std::string link_wav(const std::vector<scorefit::link_answer>& set, std::size_t i, bool split) {
  if (!split || set[i].broken.empty())
    return espeak_fixture::padded_file(espeak_fixture::list_dir("scorefit_link") / (scorefit::link_recording_name(i) + ".wav"));
  std::vector<std::int16_t> samples;
  const std::size_t pieces = scorefit::link_pieces(set[i]).size();
  for (std::size_t k = 0; k < pieces; ++k) {
    const std::string wav =
        espeak_fixture::read_bytes(espeak_fixture::list_dir("scorefit_linksplit") / (scorefit::link_piece_name(i, k) + ".wav"));
    if (wav.size() <= 44) return {};
    std::vector<std::int16_t> piece((wav.size() - 44) / 2);
    std::memcpy(piece.data(), wav.data() + 44, piece.size() * 2);
    if (k) samples.insert(samples.end(), static_cast<std::size_t>(set[i].pause_ms) * 16, 0);
    piece = espeak_fixture::trimmed(piece);
    samples.insert(samples.end(), piece.begin(), piece.end());
  }
  return espeak_fixture::padded_wav(samples);
}

void evaluate_links(const std::vector<scorefit::link_answer>& set, const std::vector<std::size_t>& which,
                    const scorefit::link_thresholds* t, const std::string& table_path, bool split = false) {
  engine_home home;
  home.set_log_level("error");
  {
    std::string strategy = "[module\\detectcalc\\conti_read\\strategy]\nis_output_file = true\n";
    auto key = [&](const char* name, double v) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s = %.9g\n", name, v);
      strategy += buf;
    };
    if (t) {
      key("consonant_rate", t->consonant_rate);
      key("vowel_rate", t->vowel_rate);
      key("min_pitch_size", t->min_pitch_size);
      key("time_min_threshold", t->time_min);
      key("time_max_threshold", t->time_max);
      key("like_diff_threshold", t->like_diff);
    } else {
      key("consonant_rate", k_consonant_mark);
      key("vowel_rate", k_vowel_mark);
    }
    scorefit_road::list_detectors(home.root, scorefit_road::detect_list_with("conti_read"), "\n" + strategy);
  }
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  std::map<std::string, std::size_t> seen;
  std::string table;
  static std::map<int, std::string> papers;
  for (std::size_t i : which) {
    const scorefit::link_answer& a = set[i];
    const std::string wav = link_wav(set, i, split);
    ASSERT_FALSE(wav.empty()) << "no recording of answer " << i << " (target espeak_fixtures)";
    std::string& paper = papers[a.sentence];
    if (paper.empty()) paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(scorefit::link_paper_text(a.sentence)));
    HPXEINST h = scorefit_road::score_sentence(pxe, paper, wav);
    ASSERT_NE(h, 0) << "answer " << i << " not scored";
    pxe.pxeDestroyInstance(&h);
    // Each record is labelled by its pair: broken when the pair's second word is one the answer
    // paused before.
    const std::vector<std::string> words = scorefit::words_of(scorefit::k_set_texts[a.sentence]);
    for (const scorefit::link_row& r : scorefit::read_link_trace(new_trace(home.root / "log", &seen))) {
      bool broken = false;
      for (int b : a.broken) broken |= words[b - 1] == r.word && words[b] == r.next;
      char line[512];
      std::snprintf(line, sizeof line, "%zu\t%d\t%s\t%s\t%d\t%.9g\t%.9g\t%d\t%.9g\t%.9g\t%d\t%.9g\t%d\n", i, broken ? 1 : 0,
                    r.word.c_str(), r.next.c_str(), r.len1, r.mean1, r.rate1, r.len2, r.mean2, r.rate2, r.gap, r.diff_like,
                    r.error ? 1 : 0);
      table += line;
    }
  }
  testutil::WriteText(table_path, table);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

struct link_line {
  std::size_t answer = 0;
  bool broken = false;
  scorefit::link_row row;
};

std::vector<link_line> read_links(const std::string& text) {
  std::vector<link_line> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    link_line l;
    char word[128], next[128];
    int broken = 0, error = 0;
    if (std::sscanf(line.c_str(), "%zu\t%d\t%127[^\t]\t%127[^\t]\t%d\t%lf\t%lf\t%d\t%lf\t%lf\t%d\t%lf\t%d", &l.answer, &broken, word,
                    next, &l.row.len1, &l.row.mean1, &l.row.rate1, &l.row.len2, &l.row.mean2, &l.row.rate2, &l.row.gap,
                    &l.row.diff_like, &error) != 13)
      continue;
    l.broken = broken == 1;
    l.row.word = word;
    l.row.next = next;
    l.row.error = error == 1;
    l.row.adjacent = l.row.rate1 > 0.0 && l.row.rate2 > 0.0;
    out.push_back(l);
  }
  return out;
}

struct link_form {
  int sentences;
  int engine_broken_percent;  // held-out broken links flagged by the engine, at least
  int engine_joined_percent;  // held-out joined links flagged, at most
};

void run_links(const link_form& form) {
  const std::vector<scorefit::link_answer> set = scorefit::link_set(form.sentences);
  std::vector<std::string> texts;
  for (const auto& a : set) texts.push_back(scorefit::k_set_texts[a.sentence]);
  const std::vector<bool> train = scorefit::training_split(texts, scorefit::k_set_seed);
  std::vector<std::size_t> all(set.size()), held;
  for (std::size_t i = 0; i < set.size(); ++i) {
    all[i] = i;
    if (!train[i]) held.push_back(i);
  }
  ASSERT_FALSE(held.empty());
  const fs::path out = fs::path(VEK_BUILD_DIR) / ("scorefit-link-" + std::to_string(form.sentences));
  fs::create_directories(out);

  // 1. The answers through the road at the shipped thresholds, the classes' rates set apart.
  const std::string table_path = (out / "links.tsv").string();
  PEXAPI_ISOLATED(evaluate_links(set, all, nullptr, table_path));
  const std::vector<link_line> lines = read_links(testutil::ReadText(table_path));
  ASSERT_FALSE(lines.empty());
  int shipped_joined = 0, shipped_joined_flagged = 0;
  std::vector<scorefit::link_row> rows;
  std::vector<bool> broken;
  for (const link_line& l : lines) {
    if (!train[l.answer]) continue;
    rows.push_back(l.row);
    broken.push_back(l.broken);
  }
  for (const link_line& l : lines)
    if (!l.broken && set[l.answer].broken.empty()) {
      ++shipped_joined;
      shipped_joined_flagged += l.row.error;
    }

  // 2. The fit on the training sentences' joined links; the same rows give the same thresholds.
  const scorefit::link_thresholds t = scorefit::fit_link_thresholds(rows, broken, k_consonant_mark, k_vowel_mark);
  const scorefit::link_thresholds again = scorefit::fit_link_thresholds(rows, broken, k_consonant_mark, k_vowel_mark);
  EXPECT_EQ(std::memcmp(&t, &again, sizeof t), 0);
  std::printf("scorefit links: fitted consonant_rate = %.9g, vowel_rate = %.9g, min_pitch_size = %.9g, "
              "time_min_threshold = %.9g, time_max_threshold = %.9g, like_diff_threshold = %.9g\n",
              t.consonant_rate, t.vowel_rate, t.min_pitch_size, t.time_min, t.time_max, t.like_diff);
  int fb = 0, fbf = 0, fj = 0, fjf = 0;
  for (const link_line& l : lines) {
    if (train[l.answer]) continue;
    const bool flagged = !scorefit::link_passes(t, l.row, k_consonant_mark, k_vowel_mark);
    (l.broken ? fb : fj) += 1;
    (l.broken ? fbf : fjf) += flagged;
  }
  std::printf("scorefit links: the first pass (the shipped thresholds, the classes' rates set apart) flags %d of %d links read straight through; the fitted ones, held "
              "out: broken %d/%d, joined %d/%d\n",
              shipped_joined_flagged, shipped_joined, fbf, fb, fjf, fj);
  // The equal-error point of the training links (one quantile level for every limit): its held-out
  // figures beside those of the 98 % limits (the check's rule on the first pass's rows).
  const scorefit::link_fit ee = scorefit::fit_link_equal_error(rows, broken, k_consonant_mark, k_vowel_mark);
  int eb = 0, ebf = 0, ej = 0, ejf = 0;
  for (const link_line& l : lines) {
    if (train[l.answer]) continue;
    const bool flagged = !scorefit::link_passes(ee.t, l.row, k_consonant_mark, k_vowel_mark);
    (l.broken ? eb : ej) += 1;
    (l.broken ? ebf : ejf) += flagged;
  }
  std::printf("scorefit links: the equal-error point of the training links: level %.3f (broken passed %.3f, joined flagged "
              "%.3f): consonant_rate = %.9g, vowel_rate = %.9g, min_pitch_size = %.9g, time_min_threshold = %.9g, "
              "time_max_threshold = %.9g; held out: broken %d/%d, joined %d/%d\n",
              ee.level, ee.broken_passed, ee.joined_flagged, ee.t.consonant_rate, ee.t.vowel_rate, ee.t.min_pitch_size,
              ee.t.time_min, ee.t.time_max, ebf, eb, ejf, ej);

  // 3. The held-out sentences through the engine at the fitted thresholds.
  const std::string held_path = (out / "held_out.tsv").string();
  PEXAPI_ISOLATED(evaluate_links(set, held, &t, held_path));
  int broken_all = 0, broken_flagged = 0, joined = 0, joined_flagged = 0, straight = 0, straight_flagged = 0;
  for (std::size_t i : held) broken_all += static_cast<int>(set[i].broken.size());
  for (const link_line& l : read_links(testutil::ReadText(held_path))) {
    if (l.broken) {
      broken_flagged += l.row.error;
      continue;
    }
    ++joined;
    joined_flagged += l.row.error;
    if (set[l.answer].broken.empty()) {
      ++straight;
      straight_flagged += l.row.error;
    }
  }
  std::printf("scorefit links: through the engine, held out: broken links flagged %d/%d (a pair whose first word "
              "was not read as written is not judged), joined %d/%d (read straight through %d/%d)\n",
              broken_flagged, broken_all, joined_flagged, joined, straight_flagged, straight);
  testutil::WriteText((out / "thresholds.txt").string(),
                      "consonant_rate = " + scorefit::exact(t.consonant_rate) + "\nvowel_rate = " + scorefit::exact(t.vowel_rate) +
                          "\nmin_pitch_size = " + scorefit::exact(t.min_pitch_size) +
                          "\ntime_min_threshold = " + scorefit::exact(t.time_min) +
                          "\ntime_max_threshold = " + scorefit::exact(t.time_max) +
                          "\nlike_diff_threshold = " + scorefit::exact(t.like_diff) + "\n");
  ASSERT_GT(broken_all, 0);
  ASSERT_GT(joined, 0);
  EXPECT_GE(broken_flagged * 100, broken_all * form.engine_broken_percent);
  EXPECT_LE(joined_flagged * 100, joined * form.engine_joined_percent);

  // 4. The manifest's section; the full form checks the committed thresholds and section.
  const std::vector<std::pair<std::string, double>> keys = {
      {"consonant_rate", t.consonant_rate},   {"vowel_rate", t.vowel_rate},
      {"min_pitch_size", t.min_pitch_size},   {"time_min_threshold", t.time_min},
      {"time_max_threshold", t.time_max},     {"like_diff_threshold", t.like_diff}};
  std::vector<std::pair<std::string, std::string>> entries = {
      {"tool_hash", scorefit::sources_digest(VEK_SOURCE_DIR, {"tools/scorefit/prosody.cpp", "tools/scorefit/prosody.h",
                                                              "tools/scorefit/scorefit_prosody_road_test.cpp"})},
      {"set_digest", scorefit::digest(scorefit::link_speech_list())},
      {"split_seed", std::to_string(scorefit::k_set_seed)},
      {"answers", std::to_string(set.size())},
      {"table_digest", scorefit::digest(testutil::ReadText(table_path))}};
  for (const auto& [k, v] : keys) entries.emplace_back(k, v == std::floor(v) ? std::to_string(static_cast<long>(v)) : scorefit::exact(v));
  entries.emplace_back("held_out_broken_flagged", std::to_string(broken_flagged) + " of " + std::to_string(broken_all));
  entries.emplace_back("held_out_joined_flagged", std::to_string(joined_flagged) + " of " + std::to_string(joined));
  entries.emplace_back("equal_error_level", scorefit::exact(ee.level));
  entries.emplace_back("held_out_broken_flagged_at_equal_error", std::to_string(ebf) + " of " + std::to_string(eb));
  entries.emplace_back("held_out_joined_flagged_at_equal_error", std::to_string(ejf) + " of " + std::to_string(ej));
  const std::string section =
      scorefit::manifest_section(form.sentences == scorefit::k_set_sentences ? "linking" : "linking short", entries);
  testutil::WriteText((out / "manifest_section.txt").string(), section);
  if (form.sentences != scorefit::k_set_sentences) return;
  const std::string cfu = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/detectcalc.cfu");
  for (std::size_t k = 5; k < 11; ++k)
    EXPECT_NE(cfu.find("\n" + entries[k].first + " = " + entries[k].second + "\n"), std::string::npos)
        << entries[k].first << " = " << entries[k].second << " (refit: docs/models.md)";
  EXPECT_EQ(scorefit::section_of(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/fit/manifest.txt"), "linking"),
            section);
}

// The linking check's short form: 4 sentences (8 answers, 1 sentence held out). The default test
// run. Reached: held-out broken links flagged 2 of 2, joined ones 11 of 18.
TEST(ScorefitProsodyRoad, LinkShortForm) { run_links({4, 50, 75}); }

// The full form: all 40 sentences (80 answers). CTest label "slow"; its thresholds are the shipped
// ones (detectcalc.cfu). Targets: broken links flagged at least 80 %, joined ones at most 20 %.
// Reached through the engine on the held-out sentences (docs/models.md): broken 21 of 24 (88 %),
// joined 54 of 208 (26 %; read straight through 29 of 117); pinned less a margin. The training
// links' equal-error point (every limit at the level 1.0) flags 42 of 208 joined held-out links
// but only 19 of 24 broken ones, so the 98 % limits stay.
TEST(ScorefitProsodyRoad, LinkFullForm) { run_links({scorefit::k_set_sentences, 75, 32}); }

// The shipped linking thresholds (detectcalc.cfu).
scorefit::link_thresholds shipped_link_thresholds() {
  const std::string cfu = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/detectcalc.cfu");
  auto key = [&](const char* name) {
    const std::size_t at = cfu.find(std::string("\n") + name + " = ");
    return at == std::string::npos ? 0.0 : std::atof(cfu.c_str() + at + std::strlen(name) + 4);
  };
  return {key("consonant_rate"), key("vowel_rate"), key("min_pitch_size"),
          key("time_min_threshold"), key("time_max_threshold"), key("like_diff_threshold")};
}

// The split-synthesis ground truth of the linking check: every answer of the first `sentences`
// sentences (straight through in one call; broken pieces spoken apart and joined with silence)
// judged at the shipped thresholds.
void run_split_links(int sentences, int broken_percent, int joined_percent) {
  const std::vector<scorefit::link_answer> set = scorefit::link_set(sentences);
  std::vector<std::size_t> all(set.size());
  for (std::size_t i = 0; i < set.size(); ++i) all[i] = i;
  const fs::path out = fs::path(VEK_BUILD_DIR) / ("scorefit-linksplit-" + std::to_string(sentences));
  fs::create_directories(out);
  const std::string table_path = (out / "links.tsv").string();
  const scorefit::link_thresholds t = shipped_link_thresholds();
  ASSERT_GT(t.time_max, 0.0);
  PEXAPI_ISOLATED(evaluate_links(set, all, &t, table_path, true));
  int broken_all = 0, broken_flagged = 0, straight = 0, straight_flagged = 0;
  for (std::size_t i : all) broken_all += static_cast<int>(set[i].broken.size());
  for (const link_line& l : read_links(testutil::ReadText(table_path))) {
    if (l.broken) broken_flagged += l.row.error;
    if (set[l.answer].broken.empty()) {
      ++straight;
      straight_flagged += l.row.error;
    }
  }
  std::printf("scorefit links, split synthesis, the shipped thresholds: broken links flagged %d/%d, links of the readings "
              "in one call flagged %d/%d\n",
              broken_flagged, broken_all, straight_flagged, straight);
  ASSERT_GT(broken_all, 0);
  ASSERT_GT(straight, 0);
  EXPECT_GE(broken_flagged * 100, broken_all * broken_percent);
  EXPECT_LE(straight_flagged * 100, straight * joined_percent);
}

// Short form: 2 sentences (the default run; reached 4 of 4 broken, 8 of 17 joined flagged, so the
// bound on joined links is 55 %: the 4 sentences it had reached 8 of 8 and 12 of 37 at 40 %, in a
// third more time); full form: all 40 (label "slow"). Targets: broken links flagged at least 80 %, joined ones at
// most 20 %. Reached (docs/models.md): broken 77 of 80 (96 %), joined 90 of 387 (23 %; the
// thresholds were fitted on the training sentences' joined links, so these are not all held
// out); pinned less a margin.
TEST(ScorefitProsodyRoad, LinkSplitShortForm) { run_split_links(2, 75, 55); }
TEST(ScorefitProsodyRoad, LinkSplitFullForm) { run_split_links(scorefit::k_set_sentences, 90, 26); }

// ---- the sense-group pause check -----------------------------------------------------------

// Evaluates the listed answers of the pause set through the shipped read_sentence chain (which
// runs the pause check): each answer's two groups, spoken apart, joined with its silence; one line
// an answer to table_path: "index\t<the group-end word's werr_msg, -1 when it is not aligned>"
// and, when the check judged the group end, "\tspan\tm2\tgap\tflagged" from its debug line.
void evaluate_pauses(const std::vector<scorefit::pause_answer>& set, const std::vector<std::size_t>& which,
                     const std::string& table_path) {
  engine_home home;
  home.set_log_level("error");
  scorefit_road::log_chain_at_debug(home.root);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  auto chain_log = [&] { return testutil::ReadText((home.root / "log" / "pexactl.log").string()); };
  std::size_t seen = chain_log().size();
  std::map<std::string, espeak_fixture::recording> parts;
  for (espeak_fixture::recording& r : espeak_fixture::read_list("scorefit_pause")) parts[r.name] = std::move(r);
  std::string table;
  for (std::size_t i : which) {
    const scorefit::pause_answer& a = set[i];
    const auto first = parts.find(scorefit::pause_recording_name(a.sentence, 0));
    const auto second = parts.find(scorefit::pause_recording_name(a.sentence, 1));
    ASSERT_TRUE(first != parts.end() && second != parts.end() && !first->second.samples.empty() && !second->second.samples.empty())
        << "no recordings of answer " << i << " (target espeak_fixtures)";
    const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(scorefit::pause_paper_text(a.sentence)));
    HPXEINST h = scorefit_road::score_sentence(pxe, paper, espeak_fixture::joined_wav(first->second.samples, a.pause_ms,
                                                                                      second->second.samples));
    ASSERT_NE(h, 0) << "answer " << i << " not scored";
    const std::string end_word = scorefit::words_of(scorefit::k_set_texts[a.sentence])[static_cast<std::size_t>(a.group_end)];
    int werr = -1;
    if (paper_info_mgr_i* rec = rec_paper_of(h)) {
      DOMElement* root = rec->get_root();
      // The group end: the paper's word at its index (a word left out keeps its place).
      int index = 0;
      for (DOMElement* w = root ? rec->first_at_level(root, "word", k_link) : nullptr; w; w = rec->next_of_kind(w, k_link, root), ++index) {
        if (index != a.group_end) continue;
        std::string content;
        std::int32_t v = 0;
        get_private_attr_text("content", w, &content);
        if (content == end_word) werr = get_private_value("werr_msg", w, &v) == 0 ? v : 0;
      }
    }
    pxe.pxeDestroyInstance(&h);
    table += std::to_string(i) + "\t" + std::to_string(werr);
    const std::string log = chain_log();
    int judged = 0;
    for (std::size_t from = seen, nl; (nl = log.find('\n', from)) != std::string::npos; from = nl + 1) {
      scorefit::pause_row r;
      if (!scorefit::pause_log_line(log.substr(from, nl - from), &r)) continue;
      ++judged;
      char fields[96];
      std::snprintf(fields, sizeof fields, "\t%d\t%.9g\t%d\t%d", r.span, r.m2, r.gap, r.flagged ? 1 : 0);
      table += fields;
    }
    seen = log.size();
    EXPECT_LE(judged, 1) << "answer " << i << ": one group end a paper";
    table += "\n";
  }
  testutil::WriteText(table_path, table);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

struct pause_form {
  int sentences;
  int missing_flagged_percent;  // pauses left out flagged, at least
  int present_flagged_percent;  // pauses made flagged, at most
};

// A key of the shipped detectcalc.cfu (0 when it is not there).
double shipped_key(const char* name) {
  const std::string cfu = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/detectcalc.cfu");
  const std::size_t at = cfu.find(std::string("\n") + name + " = ");
  return at == std::string::npos ? 0.0 : std::atof(cfu.c_str() + at + std::strlen(name) + 4);
}

void run_pauses(const pause_form& form) {
  const std::vector<scorefit::pause_answer> set = scorefit::pause_set(form.sentences);
  ASSERT_FALSE(set.empty());
  std::vector<std::size_t> all(set.size());
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < set.size(); ++i) {
    all[i] = i;
    texts.push_back(scorefit::k_set_texts[set[i].sentence]);
  }
  const std::vector<bool> train = scorefit::training_split(texts, scorefit::k_set_seed);
  const fs::path out = fs::path(VEK_BUILD_DIR) / ("scorefit-pause-" + std::to_string(form.sentences));
  fs::create_directories(out);
  const std::string table_path = (out / "pauses.tsv").string();
  PEXAPI_ISOLATED(evaluate_pauses(set, all, table_path));
  std::map<std::size_t, int> werr;
  std::map<std::size_t, scorefit::pause_row> measured;
  {
    std::istringstream in(testutil::ReadText(table_path));
    std::size_t i = 0;
    int v = 0, flagged = 0;
    scorefit::pause_row r;
    std::string line;
    while (std::getline(in, line)) {
      const int n = std::sscanf(line.c_str(), "%zu\t%d\t%d\t%lf\t%d\t%d", &i, &v, &r.span, &r.m2, &r.gap, &flagged);
      if (n < 2) continue;
      werr[i] = v;
      if (n == 6) {
        r.flagged = flagged == 1;
        measured[i] = r;
      }
    }
  }
  ASSERT_EQ(werr.size(), set.size());
  const double shipped_rate = shipped_key("improper_pause_rate"), min_pitch_size = shipped_key("min_pitch_size");
  ASSERT_GT(shipped_rate, 0.0);
  // The check's verdict is the fitter's rule at the shipped keys, and its mark on the word.
  for (const auto& [i, r] : measured) {
    EXPECT_EQ(r.flagged, scorefit::pause_flagged(shipped_rate, min_pitch_size, r)) << "answer " << i;
    if (werr[i] >= 0) {
      EXPECT_EQ(r.flagged, (werr[i] & 0x100) != 0) << "answer " << i;
    }
  }

  // improper_pause_rate at the training answers' equal-error point.
  std::vector<scorefit::pause_row> rows;
  std::vector<bool> paused, use;
  std::vector<std::size_t> answer;
  for (const auto& [i, r] : measured) {
    rows.push_back(r);
    paused.push_back(set[i].paused);
    use.push_back(train[i]);
    answer.push_back(i);
  }
  const double fitted = scorefit::fit_pause_rate(rows, paused, min_pitch_size, shipped_rate, use);
  EXPECT_EQ(fitted, scorefit::fit_pause_rate(rows, paused, min_pitch_size, shipped_rate, use));
  // The figures of a rate on one side of the split (an answer the check did not judge counts as
  // not flagged).
  struct figures {
    int missing = 0, missing_flagged = 0, present = 0, present_flagged = 0;
  };
  auto figures_at = [&](double rate, bool training) {
    figures f;
    for (std::size_t i = 0; i < set.size(); ++i) {
      if (train[i] != training) continue;
      const auto m = measured.find(i);
      const bool flagged = m != measured.end() && scorefit::pause_flagged(rate, min_pitch_size, m->second);
      (set[i].paused ? f.present : f.missing) += 1;
      (set[i].paused ? f.present_flagged : f.missing_flagged) += flagged;
    }
    return f;
  };
  const figures shipped_held = figures_at(shipped_rate, false), fitted_held = figures_at(fitted, false);
  for (const auto& [what, rate] : {std::pair<const char*, double>{"shipped", shipped_rate}, {"fitted", fitted}})
    for (const bool training : {true, false}) {
      const figures f = figures_at(rate, training);
      std::printf("scorefit pauses: improper_pause_rate %s %.9g, %s: pauses left out flagged %d/%d, pauses of 300-600 ms "
                  "flagged %d/%d\n",
                  what, rate, training ? "training" : "held out", f.missing_flagged, f.missing, f.present_flagged, f.present);
    }

  // Through the engine (the shipped chain at the shipped keys), every answer.
  int missing = 0, missing_flagged = 0, present = 0, present_flagged = 0, unaligned = 0;
  for (std::size_t i = 0; i < set.size(); ++i) {
    const bool flagged = werr[i] > 0 && (werr[i] & 0x100);
    unaligned += werr[i] < 0;
    (set[i].paused ? present : missing) += 1;
    (set[i].paused ? present_flagged : missing_flagged) += flagged;
  }
  std::printf("scorefit pauses: through the engine (the shipped read_sentence chain): pauses left out flagged %d/%d, "
              "pauses of 300-600 ms flagged %d/%d; group end not aligned as read %d; %zu judged; table %s\n",
              missing_flagged, missing, present_flagged, present, unaligned, measured.size(), table_path.c_str());
  EXPECT_GE(missing_flagged * 100, missing * form.missing_flagged_percent);
  EXPECT_LE(present_flagged * 100, present * form.present_flagged_percent);
  const std::string section = scorefit::manifest_section(
      form.sentences == scorefit::k_set_sentences ? "sense-group pause" : "sense-group pause short",
      {{"tool_hash", scorefit::sources_digest(VEK_SOURCE_DIR, {"tools/scorefit/prosody.cpp", "tools/scorefit/prosody.h",
                                                               "tools/scorefit/scorefit_prosody_road_test.cpp"})},
       {"set_digest", scorefit::digest(scorefit::pause_speech_list())},
       {"split_seed", std::to_string(scorefit::k_set_seed)},
       {"answers", std::to_string(set.size())},
       {"improper_pause_rate_fitted", scorefit::exact(fitted)},
       {"held_out_missing_flagged_at_fitted", std::to_string(fitted_held.missing_flagged) + " of " + std::to_string(fitted_held.missing)},
       {"held_out_present_flagged_at_fitted", std::to_string(fitted_held.present_flagged) + " of " + std::to_string(fitted_held.present)},
       {"held_out_missing_flagged_at_shipped", std::to_string(shipped_held.missing_flagged) + " of " + std::to_string(shipped_held.missing)},
       {"held_out_present_flagged_at_shipped", std::to_string(shipped_held.present_flagged) + " of " + std::to_string(shipped_held.present)},
       {"missing_flagged", std::to_string(missing_flagged) + " of " + std::to_string(missing)},
       {"present_flagged", std::to_string(present_flagged) + " of " + std::to_string(present)}});
  testutil::WriteText((out / "manifest_section.txt").string(), section);
  if (form.sentences != scorefit::k_set_sentences) return;
  EXPECT_EQ(scorefit::section_of(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/fit/manifest.txt"),
                                 "sense-group pause"),
            section);
}

// The pause check's short form: 2 sentences (4 answers, all in training: what it checks is the
// engine's marks and the fitter's rule on them, not the held-out figures). The default test run.
// Reached through the engine: pauses left out flagged 1 of 2, made 0 of 2 (4 sentences: 2 of 4
// and 1 of 4, in a third more time); pinned less a margin.
TEST(ScorefitProsodyRoad, PauseShortForm) { run_pauses({2, 25, 25}); }

// The full form: all 40 sentences (80 answers). CTest label "slow". Targets: pauses left out
// flagged at least 85 %, pauses made at most 15 %. Reached through the engine (docs/models.md):
// left out 27 of 40 (68 %), made 4 of 40 (10 %); pinned less a margin. improper_pause_rate at the
// training answers' equal-error point is 3.714: held out it flags 11 of 12 pauses left out (10
// at 1.4) but 4 of 12 made (3), so the shipped 1.4 stays.
TEST(ScorefitProsodyRoad, PauseFullForm) { run_pauses({scorefit::k_set_sentences, 60, 15}); }

}  // namespace
