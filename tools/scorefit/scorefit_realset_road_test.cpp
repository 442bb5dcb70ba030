// Real human speech on the shipped read_sentence and read_word chains: the prompts of the
// real-speech set (tools/scorefit/real_set.h: one speaker's recorded prompts of
// asterisk-core-sounds-en-g722, only the usable names), each take scored in a private engine home
// against its reference text as the client's paper carries it: read right, with one word misread
// or mispronounced in the reference, a word skipped or inserted, another prompt's text, the first
// half of the recording against the whole text, and single words read right, as another word and
// as a one-phone partner. What a student meets first: a reading of the paper's own text that stops
// early is scored, never answered off-topic (28676), a right reading is refused at most as often as
// the goal allows, and the engine's totals and word scores are what the shipped models fitted on
// the set (real_score.h) say of the features. The figures (marks, rejections, areas under the
// curve) are printed as "scorefit realset: ..." tables and pinned at the level reached
// (docs/performance.md gives the held-out figures through EvalHost beside the pocketsphinx
// baseline).
//
// Two forms: the short one (the clean takes of the first 3 held-out sentence prompts of four words
// or more and of the first 3 held-out single words, decoded into a scratch folder; in the default
// run, its answers' lines checked against the committed feature table's; beside it the voice set
// spoken again, a few answers checked against its committed table) and the full one (every answer of both parts and every take, decoded into the set's folder
// outside the clone, the one scorefit_realset fills; CTest label "slow"), which also checks that
// the committed feature table (data/engine/fit/tables/real_speech.tsv) is what the chains give the
// set, and that the shipped models, the off-topic threshold and their manifest sections come out of
// it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/scorefit/manifest.h"
#include "tools/scorefit/nonsense.h"
#include "tools/scorefit/real_fit.h"
#include "tools/scorefit/real_score.h"
#include "tools/scorefit/real_set.h"
#include "tools/scorefit/testutil/real_paper.h"
#include "tools/scorefit/testutil/road.h"
#include "tools/scorefit/testutil/score_row.h"

namespace {

namespace fs = std::filesystem;
using namespace scorefit;

std::string source(const std::string& rel) { return testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/" + rel); }

// The committed manifest's section.
std::map<std::string, std::string> manifest_section_of(const std::string& name) {
  std::string error;
  const sections s = read_sections(source("data/engine/fit/manifest.txt"), &error);
  EXPECT_EQ(error, "");
  const auto it = s.find(name);
  EXPECT_NE(it, s.end()) << name;
  return it == s.end() ? std::map<std::string, std::string>{} : it->second;
}

// The chosen answers of the set (all of both parts, or the clean takes of the first `prompts`
// held-out sentence prompts of four words or more and of the first `prompts` held-out single
// words), decoded into folder where the take is not there yet, scored through the shipped chains:
// the table's rows (the engine's totals and word scores kept in them).
std::vector<real_table_row> score_answers(int prompts, const std::string& folder) {
  EXPECT_FALSE(read_gz_text(k_real_listing).empty()) << "asterisk-core-sounds-en (scripts/packages.txt)";
  const pron_dict dict = read_pron_dict(testutil::ReadText(k_real_dict));
  EXPECT_FALSE(dict.empty()) << "pocketsphinx-en-us";
  const std::vector<real_prompt> all = read_real_set_prompts(k_real_sounds, k_real_listing, dict);
  EXPECT_FALSE(all.empty()) << "asterisk-core-sounds-en-g722 (scripts/packages.txt)";
  std::set<std::size_t> chosen;
  int sentences = 0, words = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (prompts == 0) {
      chosen.insert(i);
    } else if (all[i].held_out && all[i].words.size() >= 4 && sentences < prompts) {
      chosen.insert(i);
      ++sentences;
    } else if (all[i].held_out && all[i].words.size() == 1 && words < prompts) {
      chosen.insert(i);
      ++words;
    }
  }
  const std::vector<real_answer> set = real_answer_set(all, dict);
  fs::create_directories(folder + "/wav");
  testutil::ScratchDir scratch("/tmp/vek-realset-road-XXXXXX");
  pexapi_test::engine_home home;
  home.set_log_level("error");
  pexapi_test::pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  EXPECT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  std::string manifest;
  std::map<std::size_t, score_row> scored;
  for (std::size_t i = 0; i < set.size() && !::testing::Test::HasFailure(); ++i) {
    const real_answer& a = set[i];
    if (!chosen.count(a.prompt) || (prompts != 0 && a.take.effect != "clean")) continue;
    const real_prompt& p = all[a.prompt];
    const std::string line = real_manifest_line(i, a, all);
    const std::vector<real_manifest_row> row = read_real_manifest(line);
    EXPECT_EQ(row.size(), 1u);
    if (row.size() != 1) break;
    manifest += line;
    const std::string paper = scorefit_road::real_paper(row[0].reference, row[0].set);
    if (paper.empty()) continue;  // a reference word the staged dictionary lacks
    const std::string path = folder + "/wav/" + a.take.file(p.name);
    std::string wav = testutil::ReadText(path);
    if (wav.size() <= 44) {
      wav = real_take_wav(k_real_sounds, p, a.take, scratch.path());
      EXPECT_GT(wav.size(), 44u) << p.name << ": asterisk-core-sounds-en-g722, ffmpeg and sox (scripts/packages.txt)";
      if (wav.size() <= 44) break;
      testutil::WriteText(path, wav);
    }
    HPXEINST h = scorefit_road::score_item(pxe, a.set == "word" ? "read_word" : "read_sentence", paper, wav);
    EXPECT_NE(h, 0u) << p.name << home.all_logs().substr(0, 4000);
    if (h == 0) break;
    scorefit_road::read_score_row(pxe, h, &scored[i]);
    pxe.pxeDestroyInstance(&h);
  }
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  return real_table_rows(read_real_manifest(manifest), scored);
}

// The pins of a form: the least share of each kind's error words marked, the most of the words of
// correct readings marked, the most right readings rejected, the least share of off-topic answers
// rejected, the least AUCs and rho, the least shares of single words on their side of the pass line.
struct pins {
  double misread_marked, skipped_marked, correct_marked_most, correct_rejected_most, offtopic_rejected, auc_misread,
      auc_incomplete, rho, word_right_pass, word_other_below;
};

void check(const std::vector<real_table_row>& rows, const real_score_models& m, const pins& p, const char* form) {
  const double word_mark = std::strtod(manifest_section_of("real score")["word_mark"].c_str(), nullptr);
  EXPECT_NEAR(word_mark, m.sentence.word_mark, 5e-4) << "the manifest's word mark is the fit's";
  std::vector<real_manifest_row> labels;
  std::vector<real_verdict> verdicts;
  for (const real_table_row& r : rows) {
    if (!r.label.held_out) continue;
    labels.push_back(r.label);
    verdicts.push_back(real_verdict_of(r.row, r.reference_words, word_mark));
    // Never off-topic: a reading of the paper's own text that stops early.
    if (r.label.kind == "incomplete") {
      EXPECT_NE(r.row.exception, 28676) << "the first half of answer " << r.label.index << " (" << r.label.take
                                        << ") answered off-topic";
    }
    // The engine computes what the shipped models say of the features (answers the checks let
    // through).
    if (!real_score_measured(r)) continue;
    // read_word's deduction by the words' codes (another word said keeps a fifth).
    const double deduced = r.label.set == "word" ? read_word_deduction(r.row) : 1.0;
    EXPECT_NEAR(r.row.total, real_total(m, r) * deduced, 0.02) << "answer " << r.label.index;
    for (std::size_t k = 0; k < r.row.words.size(); ++k) {
      // The speech network's word the paper lacks scores 0.
      if (network_inserted(r.row.words[k])) {
        EXPECT_EQ(r.row.words[k].total, 0.0f) << "answer " << r.label.index << " word " << k;
        continue;
      }
      EXPECT_NEAR(r.row.words[k].total, word_score(m.sentence, r.row.words[k]) * deduced, 0.02)
          << "answer " << r.label.index << " word " << k;
    }
  }
  const real_figures f = real_figures_of(labels, verdicts);
  std::printf("scorefit realset (%s):%s", form, real_figures_table("engine", f).c_str());
  auto share = [&](const char* kind, bool words) {
    const auto it = f.kinds.find(kind);
    if (it == f.kinds.end()) return 0.0;
    const real_kind_figures& k = it->second;
    if (words) return k.words ? static_cast<double>(k.marked) / k.words : 0.0;
    return k.error_words ? static_cast<double>(k.error_marked) / k.error_words : 0.0;
  };
  const auto off = f.kinds.find("offtopic"), right = f.kinds.find("correct");
  ASSERT_NE(off, f.kinds.end());
  ASSERT_NE(right, f.kinds.end());
  EXPECT_LE(static_cast<double>(right->second.rejected) / right->second.answers, p.correct_rejected_most);
  EXPECT_GE(share("misread", false), p.misread_marked);
  EXPECT_GE(share("skipped", false), p.skipped_marked);
  EXPECT_LE(share("correct", true), p.correct_marked_most);
  EXPECT_GE(static_cast<double>(off->second.rejected) / off->second.answers, p.offtopic_rejected);
  EXPECT_GE(f.auc("misread"), p.auc_misread);
  EXPECT_GE(f.auc("incomplete"), p.auc_incomplete);
  EXPECT_GE(f.rho_share_read, p.rho);
  ASSERT_GT(f.word_right, 0);
  ASSERT_GT(f.word_other, 0);
  EXPECT_GE(static_cast<double>(f.word_right_pass) / f.word_right, p.word_right_pass);
  EXPECT_GE(static_cast<double>(f.word_other_below) / f.word_other, p.word_other_below);
}

// The committed table's lines of the answers scored: each row the chains gave is the committed
// table's line of the same answer (but for the prompt's number, which counts the prompts of the
// table it is in), so a chain change that moves the features fails here, in the default run,
// rather than only in the full form. Answers whose line differs are listed by index.
void expect_committed_lines(const std::vector<real_table_row>& rows,
                            const std::string& committed_table = "data/engine/fit/tables/real_speech.tsv") {
  const auto lines_by_index = [](const std::string& table) {
    std::map<std::string, std::string> lines;
    std::size_t at = 0;
    while (at < table.size()) {
      std::size_t end = table.find('\n', at);
      if (end == std::string::npos) end = table.size();
      std::string line = table.substr(at, end - at);
      at = end + 1;
      if (line.empty() || line[0] == '#') continue;
      // Columns: index, part, set, kind, prompt, ...
      std::size_t prompt = 0;
      for (int tabs = 0; tabs < 4 && prompt != std::string::npos; ++tabs) prompt = line.find('\t', prompt + (tabs ? 1 : 0));
      const std::size_t prompt_end = prompt == std::string::npos ? prompt : line.find('\t', prompt + 1);
      if (prompt_end != std::string::npos) line.replace(prompt + 1, prompt_end - prompt - 1, "*");
      lines[line.substr(0, line.find('\t'))] = line;
    }
    return lines;
  };
  const std::map<std::string, std::string> committed = lines_by_index(source(committed_table));
  const std::map<std::string, std::string> scored = lines_by_index(real_feature_table(rows));
  ASSERT_FALSE(scored.empty());
  std::string differ, first;
  for (const auto& [index, line] : scored) {
    const auto it = committed.find(index);
    if (it != committed.end() && it->second == line) continue;
    differ += " " + index;
    if (first.empty()) first = "\nscored:    " + line + "\ncommitted: " + (it == committed.end() ? "(none)" : it->second);
  }
  EXPECT_EQ(differ, "") << "answers whose features the committed table does not hold: make the tables again "
                           "(tools/scorefit/refit_real.sh, docs/models.md)"
                        << first;
}

// The committed voice set's table (voice_set.h), which the shipped fit learns from beside the real
// answers.
const std::vector<real_table_row>& voice_rows() {
  static const std::vector<real_table_row> rows = [] {
    std::string error;
    std::vector<real_table_row> r = read_real_feature_table(source("data/engine/fit/tables/voice_speech.tsv"), &error);
    EXPECT_EQ(error, "");
    return r;
  }();
  return rows;
}

// The shipped models: the fit of the committed table with the voice set's answers beside, with the
// word model, its mark and the read-word total of the set (calibration_fresh checks that they are
// the files of package "en").
real_score_models shipped_models() {
  std::string error;
  const std::vector<real_table_row> rows = read_real_feature_table(source("data/engine/fit/tables/real_speech.tsv"), &error);
  EXPECT_EQ(error, "");
  return fit_real_score(rows, {}, &voice_rows()).with_word_fits();
}

// Pinned at the level reached with the speech network's marks and the models refitted on its
// evidence (2026-12-31). The short form takes 3 prompts of each part (25-30 s on two cores; the 6
// it had took 39-43 s, and 2 leave rho on 14 answers at 0.76): misread 3 of 3 marked, skipped 3 of
// 3, 1 of 24 words of right readings, 2 of 3 off-topic answers rejected, none of the right
// readings, AUC 1.000 and 1.000, rho 0.891 (0.767 with the totals over the words heard: a one-word
// change now keeps 4.0-4.3 of a right reading's 4.7, the first half 1.7), single words 3 of 3 and
// 3 of 3; the 6 prompts reached 6
// of 6, 6 of 6, 2 of 49, 4 of 6, none, 0.917, 1.000, 0.864, 6 of 6 and 6 of 6 (before the network 1
// of 6, 3 of 6, 4 of 49, 1 of 6, 0.722, 0.972, 0.647, 3 of 6 and 2 of 6). On a sample this small
// one word more or less moves a share by a third, so the shares of right words marked and off-topic
// answers rejected are bounded at 10 % and 60 %. Full form: docs/performance.md, "Real human speech
// through the host", where the goals stand beside them: misread and skipped words marked 90 %, 5 %
// of right words, off-topic 95 %, right 2 %, AUC 0.95 and 0.97, rho 0.85, single words 95 % on
// their side of the pass line).
TEST(ScorefitRealSetRoad, ShortForm) {
  testutil::ScratchDir folder("/tmp/vek-realset-short-XXXXXX");
  const std::vector<real_table_row> rows = score_answers(3, folder.path());
  ASSERT_FALSE(HasFailure());
  expect_committed_lines(rows);
  check(rows, shipped_models(), pins{0.99, 0.99, 0.1, 0.0, 0.6, 0.9, 0.99, 0.75, 0.99, 0.99}, "short");
}

// The voice set's committed table (voice_speech.tsv) is the chains' too: the set spoken again by
// scorefit_realset into a scratch folder (about 20 s), the answers of its first 2 held-out prompts
// (every kind, native and accented: 22-24 answers) scored through the shipped chain, each line the
// committed table's.
TEST(ScorefitRealSetRoad, VoiceShortForm) {
  testutil::ScratchDir folder("/tmp/vek-voiceset-short-XXXXXX");
  const std::string command = std::string("'") + VEK_SCOREFIT_REALSET + "' --voices --out '" + folder.path() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command << ": espeak-ng (scripts/packages.txt)";
  int bad = 0;
  const std::vector<real_manifest_row> all = read_real_manifest(testutil::ReadText(folder.path() + "/manifest.tsv"), &bad);
  EXPECT_EQ(bad, 0);
  std::set<std::string> prompts;
  std::vector<real_manifest_row> chosen;
  for (const real_manifest_row& r : all) {
    if (!r.held_out || r.set != "sentence") continue;
    if (!prompts.count(r.prompt) && prompts.size() == 2) continue;
    prompts.insert(r.prompt);
    chosen.push_back(r);
  }
  ASSERT_GE(chosen.size(), 20u);
  pexapi_test::engine_home home;
  home.set_log_level("error");
  pexapi_test::pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  std::map<std::size_t, score_row> scored;
  for (const real_manifest_row& r : chosen) {
    const std::string paper = scorefit_road::real_paper(r.reference, r.set);
    ASSERT_FALSE(paper.empty()) << r.reference;
    HPXEINST h =
        scorefit_road::score_item(pxe, "read_sentence", paper, testutil::ReadText(folder.path() + "/wav/" + r.file));
    ASSERT_NE(h, 0u) << r.file << home.all_logs().substr(0, 4000);
    scorefit_road::read_score_row(pxe, h, &scored[r.index]);
    pxe.pxeDestroyInstance(&h);
  }
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  expect_committed_lines(real_table_rows(chosen, scored), "data/engine/fit/tables/voice_speech.tsv");
}

TEST(ScorefitRealSetRoad, FullForm) {
  const std::vector<real_table_row> rows = score_answers(0, real_set_folder());
  ASSERT_FALSE(HasFailure());
  // The committed table is the chains' on the set.
  const std::string table = real_feature_table(rows);
  const fs::path out = fs::path(VEK_BUILD_DIR) / "scorefit-realset";
  fs::create_directories(out);
  testutil::WriteText((out / "real_speech.tsv").string(), table);
  EXPECT_EQ(digest(source("data/engine/fit/tables/real_speech.tsv")), digest(table)) << "copy " << (out / "real_speech.tsv");
  std::string error;
  const std::vector<real_table_row> read = read_real_feature_table(table, &error);
  ASSERT_EQ(error, "");
  // The shipped score models, the off-topic threshold and their sections come out of it.
  const real_score_models m = fit_real_score(read, {}, &voice_rows()).with_word_fits();
  for (const auto& [name, text] : m.shipped())
    EXPECT_EQ(source("data/engine/data/en/" + name + ".txt"), *text) << name << ": refit (docs/models.md)";
  const std::string section =
      real_score_manifest_section(sources_digest(VEK_SOURCE_DIR, k_real_score_tool_sources), table, read, m, {}, {},
                                  source("data/engine/fit/tables/voice_speech.tsv"), &voice_rows());
  testutil::WriteText((out / "manifest_section.txt").string(), section);
  EXPECT_EQ(section_of(source("data/engine/fit/manifest.txt"), "real score"), section);
  const std::map<std::string, std::string> threshold = manifest_section_of("svm threshold");
  const svc_model rej_svm = read_svc_file(source("data/engine/data/en/rej_svm.txt"), &error);
  ASSERT_EQ(error, "");
  const svm_threshold_fit t =
      fit_real_svm_threshold(read, std::strtod(threshold.at("svm_threshold").c_str(), nullptr), rej_svm);
  ASSERT_TRUE(t.train);
  EXPECT_EQ(float_text(t.train->threshold), threshold.at("fitted_threshold"));
  EXPECT_EQ(manifest_section_of("real off-topic").at("rej_svm.txt"), digest(source("data/engine/data/en/rej_svm.txt")));
  // The single word's off-topic model is the fit of the table's words over its section's features.
  const std::map<std::string, std::string> word_topic = manifest_section_of("real word off-topic");
  std::vector<std::string> word_features;
  for (std::size_t at = 0, bar; at <= word_topic.at("features").size(); at = bar + 1) {
    bar = word_topic.at("features").find('|', at);
    if (bar == std::string::npos) bar = word_topic.at("features").size();
    word_features.push_back(word_topic.at("features").substr(at, bar - at));
  }
  EXPECT_EQ(fit_real_nonsense(read, word_features, {}, k_real_rej_svm_word).text,
            source("data/engine/data/en/rej_svm_word.txt"))
      << "rej_svm_word: refit (tools/scorefit/refit_real.sh)";
  EXPECT_EQ(word_topic.at("rej_svm_word.txt"), digest(source("data/engine/data/en/rej_svm_word.txt")));
  // With the totals over the words the network heard and the off-topic check over its evidence
  // (docs/models.md, "Read-aloud totals that follow the words heard"): misread words 100 % marked,
  // skipped 98 %, 2.8 % of right readings' words, off-topic answers rejected 92 % (74 % before),
  // none of the right readings, AUC 0.952 and 0.998 (0.868 and 0.985 before), rho 0.877 (0.846),
  // right single words at the pass line 95 %, other words below it 100 %. The AUC counts the
  // answers of the two prompts whose papers end in a single letter, which failed before (0.963
  // without them): pinned at 0.95. With the tables made again through the chains as they are
  // and the models refitted on them (docs/models.md, "Making the real-speech tables again"):
  // misread 100 %, skipped 98 %, 2.3 % of right readings' words, off-topic 91 %, AUC 0.966 and
  // 1.000, rho 0.873, right single words at the pass line 93.4 % (99 of 106; 101 before, within
  // the fitter's 0.02), other words below it 100 %. With a letter said by its name heard as
  // itself where the phone ear finds it (read_word's read_margin, docs/models.md "The right words
  // below the pass line, read one by one"): right single words 95.3 % (101 of 106) on the models
  // fitted before it; with the tables made again and the models refitted on them, 93.4 % (99 of
  // 106): the refitted word total takes back the two letters. With the phone ear's lead among the
  // read-word total's features (docs/models.md, "The read-word total with the phone ear's lead"):
  // right single words 95.3 % (101 of 106), other words below the line 100 %; off-topic sentences
  // refused 89.8 % (115 of 128), as the committed sentence lines of the refit before it give them
  // (the change does not touch them): pinned there. With the single word's own off-topic model,
  // which reads the ear's lead (docs/models.md, "The single word's off-topic check"): right single
  // words 96.2 % (102 of 106), other words below the line 100 %: pinned there.
  check(rows, m, pins{0.99, 0.97, 0.04, 0.02, 0.89, 0.95, 0.99, 0.87, 0.96, 0.98}, "full");
}

}  // namespace
