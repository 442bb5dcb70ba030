// The read-chapter set on the real road: the chapters of tools/scorefit/chapter_set.h (spoken by
// espeak-ng once by the build; the split-synthesis answers joined here from their sense groups'
// recordings) through the shipped read_chapter chain in a private engine home, with the flow's
// feature strings on ("is_output_str"); one table line an answer (total, exception code, the
// sentences' totals, the chapter's words with their marks and totals, the score features). What is
// measured: Spearman's rho of the total against the injected edit rate on the held-out chapters,
// the clean band (the lowest and the mean of the clean totals), the pause mark (0x100 on a
// sense-group end read without its pause) and the link mark (0x200 on a "(c0)" word read with
// the link broken), and what silences and another chapter's reading are answered.
//
// Two forms: the short one (one chapter, a few answers; in the default test run) checks the
// behaviours; the full one (all 12 chapters, CTest label "slow") gives the figures of
// docs/models.md and writes data/engine/fit/tables/read_chapter.tsv, which it checks against the
// committed bytes. The table is left in the build folder ("scorefit-chapter-<chapters>/").
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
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
#include "engine/data/score_list.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/chapter_set.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/testutil/road.h"

namespace {

using namespace pexapi_test;
using scorefit::chapter_answer;

constexpr int k_link = 1;  // the paper tree's link set without silences and fillers
constexpr int k_pause_bit = 0x100, k_link_bit = 0x200;

// ---- recordings --------------------------------------------------------------------------------

const std::map<std::string, espeak_fixture::recording>& recordings() {
  static const std::map<std::string, espeak_fixture::recording> all = [] {
    std::map<std::string, espeak_fixture::recording> m;
    for (espeak_fixture::recording& r : espeak_fixture::read_list("scorefit_chapter")) m[r.name] = std::move(r);
    return m;
  }();
  return all;
}

const std::vector<std::int16_t>* samples_of(const std::string& name) {
  const auto it = recordings().find(name);
  return it == recordings().end() || it->second.samples.empty() ? nullptr : &it->second.samples;
}

// The answer's recording (answer index of the set) as a 16 kHz mono wav file's bytes: one call's
// speech padded, the chapter's sense groups joined (pause_ms at a sense-group end, sentence_ms
// between sentences), two or three seconds of digital silence, or the read chapter's clean
// answer; empty when a recording is missing.
std::string recording(const chapter_answer& a, std::size_t index) {
  if (a.kind == "mute") return espeak_fixture::wav16k(std::vector<std::int16_t>(32000, 0));
  if (a.kind == "silent") return espeak_fixture::wav16k(std::vector<std::int16_t>(48000, 0));
  if (a.kind == "offtopic") {
    const auto* s = samples_of(scorefit::chapter_recording_name(scorefit::chapter_clean_index(a.read)));
    return s ? espeak_fixture::padded_wav(*s) : std::string();
  }
  if (!a.ssml.empty()) {
    const auto* s = samples_of(scorefit::chapter_recording_name(index));
    return s ? espeak_fixture::padded_wav(*s) : std::string();
  }
  const std::vector<scorefit::chapter_group> groups = scorefit::chapter_groups(a.chapter);
  std::vector<std::int16_t> joined;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto* s = samples_of(scorefit::chapter_group_name(a.chapter, g));
    if (!s) return {};
    if (g) joined.insert(joined.end(), static_cast<std::size_t>(groups[g].sentence != groups[g - 1].sentence ? a.sentence_ms : a.pause_ms) * 16, 0);
    const std::vector<std::int16_t> speech = espeak_fixture::trimmed(*s);
    joined.insert(joined.end(), speech.begin(), speech.end());
  }
  return espeak_fixture::padded_wav(joined);
}

// ---- the road ----------------------------------------------------------------------------------

// What the road gave for one answer.
struct chapter_row {
  double total = -1;
  int exception = -1;
  std::vector<double> sentence_totals;  // the sentences' total_score, -1 where a sentence has none
  struct word {
    std::string content;
    int werr = 0;
    double total = -1;
  };
  std::vector<word> words;  // the paper's words in order (a word left out keeps its place)
  std::map<std::string, double> features;
};

const std::string& paper_of(int chapter) {
  static std::map<int, std::string> papers;
  std::string& paper = papers[chapter];
  if (paper.empty()) paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(scorefit::k_chapter_texts[chapter]));
  return paper;
}

bool evaluate(const pexapi_lib& pxe, const chapter_answer& a, const std::string& wav, chapter_row* row) {
  HPXEINST h = scorefit_road::score_item(pxe, "read_chapter", paper_of(a.chapter), wav);
  if (!h) return false;
  if (paper_info_mgr_i* rec = rec_paper_of(h)) {
    DOMElement* root = rec->get_root();
    eftr::score_list* l = nullptr;
    get_private_attr_data("score_eftr", root, &l);
    if (l)
      for (const auto& [name, s] : *l) row->features[name] = s.score;
    const int n = root ? rec->count_descendants(root, "sentence", 0) : 0;
    for (int k = 0; k < n; ++k) {
      float t = -1;
      DOMElement* s = rec->get_descendant(root, k, "sentence", 0);
      row->sentence_totals.push_back(s && get_private_value("total_score", s, &t) == 0 ? t : -1.0);
    }
    for (DOMElement* w = root ? rec->first_at_level(root, "word", k_link) : nullptr; w; w = rec->next_of_kind(w, k_link, root)) {
      chapter_row::word cw;
      std::int32_t v = 0;
      float t = -1;
      // A word the network heard that the paper lacks is a node of its own (coded 32) at its
      // place: no paper word, so it keeps no place here.
      if (get_private_value("dp_message", w, &v) == 0 && v == 32) continue;
      v = 0;
      get_private_attr_text("content", w, &cw.content);
      if (get_private_value("werr_msg", w, &v) == 0) cw.werr = v;
      if (get_private_value("total_score", w, &t) == 0) cw.total = t;
      row->words.push_back(cw);
    }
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

// One answer a line: "index\tkind\ttotal\texception\tsentence totals\twords\tfeatures", the words
// as "content|werr_msg|total;" and the features as "name=value ".
std::string table_line(std::size_t index, const chapter_answer& a, const chapter_row& r) {
  std::ostringstream line;
  line.precision(9);
  line << index << '\t' << a.kind << '\t' << r.total << '\t' << r.exception << '\t';
  for (std::size_t s = 0; s < r.sentence_totals.size(); ++s) line << (s ? "," : "") << r.sentence_totals[s];
  line << '\t';
  for (const auto& w : r.words) line << w.content << '|' << w.werr << '|' << w.total << ';';
  line << '\t';
  for (const auto& [n, v] : r.features) line << n << '=' << v << ' ';
  return line.str() + "\n";
}

// The home's read_chapter unit with the flow's feature strings on.
void output_feature_strings(const fs::path& home) {
  override_category(home, "read_chapter",
                    "[module\\common\\flow_msg]\nac_ftr_name = NODE_WORKED_MFCC\nrec_paper_name = rec_paper\n"
                    "user_model_name = user_model\nresplit_rec_paper_name = resplit_rec_paper\nis_output_str = true\n");
}

// ---- the figures -------------------------------------------------------------------------------

struct form {
  int chapters;
  std::vector<std::string> kinds;  // the answers evaluated (empty: all)
  double rho_at_most;              // Spearman's rho of total vs rate, held out (all answers in the short form)
  double clean_min_at_least, clean_mean_at_least;
  int pause_hits_percent, pause_false_percent;  // at least, at most
  int link_hits_percent, link_false_percent;
  double offtopic_at_most;  // the highest offtopic total
  double clean_sentence_at_least;  // the lowest clean sentence's mean word total
  bool full = false;
  int first_chapter = 0;  // the chapters evaluated: first_chapter to chapters - 1
  double least_edit_rate = 0;  // edited answers below this rate are left out
};

double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0.0 : s / static_cast<double>(v.size());
}

void run(const form& f) {
  const std::vector<chapter_answer> set = scorefit::chapter_set(f.chapters);
  const std::vector<bool> training = scorefit::chapter_training(scorefit::chapter_set());
  engine_home home;
  home.set_log_level("error");
  output_feature_strings(home.root);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();

  std::map<std::size_t, chapter_row> rows;
  std::string table;
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (set[i].chapter < f.first_chapter || (set[i].rate > 0 && set[i].rate < f.least_edit_rate) ||
        (!f.kinds.empty() && std::find(f.kinds.begin(), f.kinds.end(), set[i].kind) == f.kinds.end()))
      continue;
    const std::string wav = recording(set[i], i);
    ASSERT_FALSE(wav.empty()) << "no recording of answer " << i << " (target espeak_fixtures)";
    chapter_row r;
    ASSERT_TRUE(evaluate(pxe, set[i], wav, &r)) << "answer " << i << " not scored\n" << home.all_logs().substr(0, 4000);
    table += table_line(i, set[i], r);
    rows[i] = std::move(r);
  }
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  const fs::path out = fs::path(VEK_BUILD_DIR) / ("scorefit-chapter-" + std::to_string(f.chapters));
  fs::create_directories(out);
  testutil::WriteText((out / "read_chapter.tsv").string(), table);

  // 1. The total against the injected edit rate (clean and edited answers), on the held-out
  // chapters (the full form) or on all of the form's.
  std::vector<double> totals, rates, clean;
  std::map<std::string, std::vector<double>> by_kind;
  for (const auto& [i, r] : rows) {
    const chapter_answer& a = set[i];
    by_kind[a.kind].push_back(r.total);
    if (a.clean()) clean.push_back(r.total);
    const bool scored = a.kind == "clean" || a.kind == "substitution" || a.kind == "omission" || a.kind == "insertion" ||
                        a.kind == "silence";
    if (scored && (!f.full || !training[i])) {
      totals.push_back(r.total);
      rates.push_back(a.rate);
    }
  }
  const double rho = scorefit::spearman(totals, rates);
  for (const auto& [kind, t] : by_kind) {
    std::string list;
    for (double x : t) list += " " + std::to_string(x).substr(0, 4);
    std::printf("scorefit chapter: %-12s totals%s (mean %.2f)\n", kind.c_str(), list.c_str(), mean(t));
  }
  std::printf("scorefit chapter: rho of total vs edit rate %.3f over %zu answers%s\n", rho, totals.size(),
              f.full ? " (held-out chapters)" : "");
  if (f.full) {
    std::vector<double> all_totals, all_rates;
    for (const auto& [i, r] : rows)
      if (set[i].kind == "clean" || (set[i].rate > 0 && set[i].rate < 1)) {
        all_totals.push_back(r.total);
        all_rates.push_back(set[i].rate);
      }
    std::printf("scorefit chapter: rho over every chapter %.3f (%zu answers)\n", scorefit::spearman(all_totals, all_rates),
                all_totals.size());
  }
  ASSERT_FALSE(clean.empty());
  const double clean_min = *std::min_element(clean.begin(), clean.end());
  std::printf("scorefit chapter: clean band: lowest %.2f, mean %.2f over %zu answers\n", clean_min, mean(clean), clean.size());
  EXPECT_LE(rho, f.rho_at_most);
  EXPECT_GE(clean_min, f.clean_min_at_least);
  EXPECT_GE(mean(clean), f.clean_mean_at_least);

  // 2. The sentences: the chain writes no total on a sentence (the table's -1), so a sentence's
  // figure is the mean of its words' totals; the lowest over the clean answers' sentences, and
  // the mean over the edited answers' sentences by rate.
  double clean_sentence_low = 5.0;
  std::map<double, std::vector<double>> sentence_by_rate;
  for (const auto& [i, r] : rows) {
    const chapter_answer& a = set[i];
    if (a.speechless() || a.kind == "offtopic") continue;
    const scorefit::chapter_words cw = scorefit::chapter_words_of(a.chapter);
    const std::size_t sentences = scorefit::chapter_sentences(a.chapter).size();
    // (Words the recognition finds inserted or repeated can add sentences to the recognised
    // paper; an answer read as written has the paper's.)
    if (a.clean()) EXPECT_EQ(r.sentence_totals.size(), sentences) << "answer " << i;
    for (const double t : r.sentence_totals) EXPECT_EQ(t, -1.0) << "answer " << i;
    std::vector<std::vector<double>> words(sentences);
    for (std::size_t w = 0; w < cw.words.size() && w < r.words.size(); ++w)
      words[static_cast<std::size_t>(cw.sentence[w])].push_back(r.words[w].total);
    for (const auto& s : words) {
      if (s.empty()) continue;
      if (a.clean()) clean_sentence_low = std::min(clean_sentence_low, mean(s));
      if (a.clean() || a.rate > 0) sentence_by_rate[a.rate].push_back(mean(s));
    }
  }
  for (const auto& [rate, m] : sentence_by_rate)
    std::printf("scorefit chapter: sentences' mean word total at rate %.2f: %.2f over %zu sentences\n", rate, mean(m), m.size());
  std::printf("scorefit chapter: lowest clean sentence (mean word total) %.2f\n", clean_sentence_low);
  EXPECT_GE(clean_sentence_low, f.clean_sentence_at_least);

  // 3. The pause and link marks on the paper's words: a mark on a sense-group end read without
  // its pause (ungrouped) is a hit, on one read with it (grouped) a false mark; the same for a
  // linked word read with the link broken (links) against read straight through (clean).
  int pause_hit = 0, pause_miss = 0, pause_false = 0, pause_pass = 0;
  int link_hit = 0, link_miss = 0, link_false = 0, link_pass = 0;
  for (const auto& [i, r] : rows) {
    const chapter_answer& a = set[i];
    const scorefit::chapter_words cw = scorefit::chapter_words_of(a.chapter);
    if (a.kind != "grouped" && a.kind != "ungrouped" && a.kind != "links" && a.kind != "clean") continue;
    EXPECT_EQ(r.words.size(), cw.words.size()) << "answer " << i;
    for (std::size_t w = 0; w < cw.words.size() && w < r.words.size(); ++w) {
      if (r.words[w].content != cw.words[w]) continue;
      const int bits = r.words[w].werr;
      if (cw.group_end[w] && a.kind == "ungrouped") ++((bits & k_pause_bit) ? pause_hit : pause_miss);
      if (cw.group_end[w] && a.kind == "grouped") ++((bits & k_pause_bit) ? pause_false : pause_pass);
      if (cw.linked[w] && a.kind == "links") ++((bits & k_link_bit) ? link_hit : link_miss);
      if (cw.linked[w] && a.kind == "clean") ++((bits & k_link_bit) ? link_false : link_pass);
    }
  }
  std::printf("scorefit chapter: pause marks: left out %d of %d marked, made %d of %d marked\n", pause_hit,
              pause_hit + pause_miss, pause_false, pause_false + pause_pass);
  std::printf("scorefit chapter: link marks: broken %d of %d marked, read straight %d of %d marked\n", link_hit,
              link_hit + link_miss, link_false, link_false + link_pass);
  if (pause_hit + pause_miss) EXPECT_GE(pause_hit * 100, f.pause_hits_percent * (pause_hit + pause_miss));
  if (pause_false + pause_pass) EXPECT_LE(pause_false * 100, f.pause_false_percent * (pause_false + pause_pass));
  if (link_hit + link_miss) EXPECT_GE(link_hit * 100, f.link_hits_percent * (link_hit + link_miss));
  if (link_false + link_pass) EXPECT_LE(link_false * 100, f.link_false_percent * (link_false + link_pass));

  // 4. Silences and another chapter's reading. The audio checks answer a recording without speech
  // 28689 (no input), its total 0; the chain runs no off-topic check, so another chapter's reading
  // gets a total and no code.
  for (const auto& [i, r] : rows) {
    const chapter_answer& a = set[i];
    if (a.speechless()) {
      EXPECT_EQ(r.exception, 28689) << "answer " << i << " " << a.kind;
      EXPECT_EQ(r.total, 0.0) << "answer " << i << " " << a.kind;
    } else if (a.kind != "offtopic") {
      EXPECT_EQ(r.exception, 0) << "answer " << i << " " << a.kind;
    }
    if (a.kind == "offtopic") {
      EXPECT_EQ(r.exception, 0) << "answer " << i;
      EXPECT_LE(r.total, f.offtopic_at_most) << "answer " << i;
    }
  }

  if (!f.full) return;
  // 5. What a total of the chapter's own would reach: a ridge regression over the score features
  // (those finite on every row) fitted on the training chapters' spoken answers to the rubric
  // 5 (1 - rate) (another chapter read: 0), its penalty the best of a grid over three folds of
  // the training chapters; the held-out chapters' rho and another chapter's totals with it. Not
  // shipped: the unit names the sentence models, which the score target fits.
  std::vector<std::string> names;
  for (const auto& [n, v] : rows.begin()->second.features) names.push_back(n);
  auto spoken_row = [&](std::size_t i) { return !set[i].speechless(); };
  names.erase(std::remove_if(names.begin(), names.end(),
                             [&](const std::string& n) {
                               for (const auto& [i, r] : rows) {
                                 const auto it = r.features.find(n);
                                 if (spoken_row(i) && (it == r.features.end() || std::fabs(it->second) > 1e6)) return true;
                               }
                               return false;
                             }),
              names.end());
  auto x_of = [&](const chapter_row& r) {
    std::vector<double> x;
    for (const auto& n : names) x.push_back(r.features.at(n));
    return x;
  };
  auto fit_on = [&](const std::function<bool(std::size_t)>& use, double lambda) {
    std::vector<std::vector<double>> x;
    std::vector<double> y;
    for (const auto& [i, r] : rows)
      if (spoken_row(i) && use(i)) {
        x.push_back(x_of(r));
        y.push_back(set[i].target());
      }
    return scorefit::fit_ridge(names, x, y, lambda);
  };
  auto scored = [&](std::size_t i) {
    const std::string& k = set[i].kind;
    return k == "clean" || k == "substitution" || k == "omission" || k == "insertion" || k == "silence";
  };
  double best_lambda = 1.0, best_rho = 2.0;
  for (const double lambda : {0.1, 1.0, 10.0, 100.0}) {
    std::vector<double> p, t;
    for (int fold = 0; fold < 3; ++fold) {
      const scorefit::linear_model m =
          fit_on([&](std::size_t i) { return training[i] && set[i].chapter % 3 != fold; }, lambda);
      for (const auto& [i, r] : rows)
        if (training[i] && set[i].chapter % 3 == fold && scored(i)) {
          p.push_back(m.value(x_of(r)));
          t.push_back(set[i].rate);
        }
    }
    const double rho_fold = scorefit::spearman(p, t);
    if (rho_fold < best_rho) {
      best_rho = rho_fold;
      best_lambda = lambda;
    }
  }
  const scorefit::linear_model own = fit_on([&](std::size_t i) { return training[i]; }, best_lambda);
  std::vector<double> own_totals, own_rates, own_offtopic, own_clean;
  for (const auto& [i, r] : rows) {
    if (training[i]) continue;
    const double v = std::clamp(own.value(x_of(r)), 0.0, 5.0);
    if (scored(i)) {
      own_totals.push_back(v);
      own_rates.push_back(set[i].rate);
    }
    if (set[i].kind == "offtopic") own_offtopic.push_back(v);
    if (set[i].clean()) own_clean.push_back(v);
  }
  const double own_rho = scorefit::spearman(own_totals, own_rates);
  std::printf("scorefit chapter: a chapter ridge over %zu features (penalty %g): held-out rho %.3f over %zu answers, clean "
              "mean %.2f, another chapter mean %.2f\n",
              names.size(), best_lambda, own_rho, own_totals.size(), mean(own_clean), mean(own_offtopic));
  // Reached -0.85 (clean mean 4.21, another chapter 2.10): the target -0.8, met by the chapter's
  // own features where the shipped total misses it.
  EXPECT_LE(own_rho, -0.8);

  // The committed table (data/engine/fit/calibration.txt, [read chapter]).
  EXPECT_TRUE(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/fit/tables/read_chapter.tsv") == table)
      << "the table differs from the committed one: copy " << (out / "read_chapter.tsv").string();
}

}  // namespace

// The short form: the second chapter read clean, with three words in four left out, without its
// sense-group pauses, with its links broken, as digital silence and as the third chapter. The
// default run: 20-25 s on two cores, where the first two chapters with the pauses made and a tenth
// of the words left out took 50-65 s (the speech network's passes over 13 chapter readings, 72 % of
// the processor time; now 5). The pauses made and the lighter edits are the full form's. Its
// bounds are what this chapter reaches, less a margin (docs/models.md: the models refitted on
// real speech with the speech network's marks): the clean total 4.62, the words left out 0.00,
// pauses left out 2 of 2 marked, links broken 1 of 1 and read straight 0 of 1, the third chapter
// read 0.40; the two chapters reached rho -0.87 over 5 answers, clean totals 4.62 to 5.00, pauses
// left out 2 of 4 marked and made 0 of 4, links broken 2 of 2 and read straight 1 of 2, another
// chapter 1.45 and 0.40. The lowest clean sentence's mean word total is 3.45 (4.0 or more with
// the espeak-ng fit's word model; real speech decides), pinned at 3.25.
TEST(ScorefitChapterRoad, ShortForm) {
  run({2, {"clean", "omission", "ungrouped", "links", "mute", "offtopic"}, -0.7, 3.0, 3.5, 50, 25, 50, 50, 1.5, 3.25,
       false, 1, 0.5});
}

// The full form: all 12 chapters, every answer. CTest label "slow". Reached (docs/models.md): rho
// -0.62 on the held-out chapters, clean totals 3.43 to 4.55 (mean 3.91), pauses left out 18 of 24
// marked and made 4 of 24, links broken 11 of 12 and read straight 2 of 12, another chapter 1.83
// to 3.05, the silences 28689; pinned less a margin.
TEST(ScorefitChapterRoad, FullForm) {
  run({scorefit::k_chapter_count, {}, -0.55, 3.0, 3.7, 65, 25, 80, 25, 3.25, 2.5, true});
}
