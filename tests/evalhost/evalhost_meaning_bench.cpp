// evalhost_meaning_bench: free answers judged by what they mean, through EvalHost as the client
// sends a topic item, on the score fitter's meaning set (tools/scorefit/meaning_set.h: twenty
// school questions, each answered close to a reference, in the speaker's own words and partly,
// by another question's answer, by its question read aloud and by silence, in three voices). Two
// passes in the same run: the shipped chain with the sentence-meaning model (the environment's hub
// cache) and the chain without it (a hub cache holding only the speech model: the words-shared
// scorer the chain falls back on).
//
// Figures, each on the fitting and the held-out part (the split by the papers' titles): the mean
// total of each kind; the share of each kind refused as off-topic (28676); the area under the
// curve of the total, right answers (close and own words) against another question's answer and
// against the question read aloud, and of the own-words answers alone; the Spearman correlation
// of the total with the content share (1, 1, 0.5, 0, 0, 0; a refused or failed answer counts as its
// total, none as 0) over every answer; the own-words answers' mean total over the close ones'.
//
// The meaning features of each answer, recomputed here from the words the reply heard with the
// same model the engine loads (the engine's calculators: the best cosine with a reference answer
// a, the cosine with the question q, the gap 1 - (a - max(0, q - a))), are printed by kind with
// --list, and --fit prints the constants the fitting part gives: the off-topic cut (the gap just
// above the right answers' at their 98th percentile, so that at most 2 % are refused), the answer
// level at which the accuracy is full (the own-words answers' median of 1 - gap) and where it is 0
// (1 - the cut), and the fluency's rate ramp (full at the right answers' "speeking_speed" 10th
// percentile, nothing at half of it); --list shows each answer's rate and fluency too.
// The pass "nonet" (in "all") keeps the sentence model and takes the speech model away, so the
// decoder's words are judged by what they mean, as a user without the speech model gets them;
// --fit fits the off-topic cut of those answers ("rej_svm_meaning_no_network") by the same rule.
// --fit also weighs other measures of an off-topic answer beside the gap (the whole answer and
// its windows of eight words against each reference sentence, the references' sentences covered,
// the question's cosine over the answer's), each alone and added to the gap.
// --fit also fits the key words' part: the off-topic check's weight of the key-word share (the
// share of the paper's key words heard, recomputed here from the heard words in their plain forms,
// as "keyword_hit" compares them through the stemmer) with its cut, and the share of the accuracy
// the key words take from the meaning, and the share of the references' words (the rest the
// meaning's); it prints the figures the answers would get, scored again from the reply's accuracy
// and fluency.
// The points: each answer's cover of its paper's points (engine/features/freetxt/point_cover.h,
// recomputed here from the words heard with the same model: each reference sentence a point), and
// the figures of the two rules side by side from the same replies: the answer-ness ramp of before
// ("gap rule") and the points covered ("points rule"), each total scored again from the reply's
// fluency and the references' words the reply's accuracy gives back. Beside the figures above: the
// AUC of right answers against the partly right ones, the partly right answers' mean over the
// right ones', and the questions read aloud refused or scored at most 1.0; the question read in
// part ("qpart") and read before the answer ("qthen") shown by kind. --fit-points fits the points'
// ramp and share on the fitting part. --heard LOG takes the replies of an earlier --list run
// instead of the host's (no recognition: the fits again in a minute).
//   evalhost_meaning_bench [--from F] [--topics N] [--pass on|off|nonet|both|all] [--list] [--fit]
//                          [--fit-points] [--point-options cawsq] [--heard LOG] [--meaning-model HUB_ID]
// --point-options names the ways the clauses meet the points that are on (point_cover.h: contrast,
// assign, windows, short_echo, question_drops; all by default).
// --from and --topics take the questions F to F + N - 1 (all by default); --meaning-model names
// another of the hub's sentence encoders (a BERT one, as the engine runs) in the staged engine's
// resource and for the features recomputed here.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/decode/submods/testutil/trc_papers.h"
#include "engine/features/freetxt/point_cover.h"
#include "engine/nn/sbert/sbert_model.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/scoring/category/free_answer_rule.h"
#include "tests/evalhost/testutil/mark_session.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/meaning_set.h"

namespace fs = std::filesystem;
using scorefit::meaning_answer;
using scorefit::meaning_kind;

namespace {

struct outcome {
  std::string code;
  double total = -1;
  std::vector<std::string> heard;
  double a = 0, q = 0, gap = 0;  // recomputed meaning features
  double speed = -1, fluency = -1;  // the reply's "speeking_speed" and "fluency_score"
  double accuracy = -1;  // the reply's "accuracy_score"
  double keywords = 0;   // the share of the paper's key words heard (keyword_share)
  // Other measures of how far the answer is from answering, each higher the farther, weighed by
  // --fit against the gap: the references' sentences against the whole answer and its windows.
  double sentence = 0;  // 1 - the best cosine of the whole answer with one reference sentence
  double window = 0;    // 1 - the best cosine of a window of the answer with one reference sentence
  double cover = 0;     // 1 - the best reference's mean over its sentences of their best window
  eftr::point_similarity points;  // the reference sentences' best clause similarities
  bool points_rule = false;       // the reply was scored by the points covered ("point_cover" in it)
  double word_hit = -1;           // the references' words said, recovered from the reply's accuracy
};

// The recognised words of a result (the words of its sentences), lower case.
std::vector<std::string> heard_words(const std::string& xml) {
  std::vector<std::string> out;
  for (std::size_t at = xml.find("<word "); at != std::string::npos; at = xml.find("<word ", at + 1)) {
    std::string w = evalhost_test::attr(xml.substr(at, xml.find('>', at) - at), "content");
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!w.empty() && w != "<s>" && w != "</s>" && w != "sil") out.push_back(w);
  }
  return out;
}

// The first value of attribute name (as name="...") in a result, -1 without one.
double reply_value(const std::string& xml, const std::string& name) {
  const std::string key = name + "=\"";
  const std::size_t at = xml.find(key);
  return at == std::string::npos ? -1.0 : std::atof(xml.c_str() + at + key.size());
}

double reply_total(const std::string& xml) { return reply_value(xml, "total_score"); }

// A word's plain form: lower case, a plural's, past tense's or -ing's ending left out (a
// doubled last consonant before -ing or -ed once).
std::string plain_form(std::string w) {
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto ends = [&](const char* e) {
    const std::size_t n = std::strlen(e);
    return w.size() > n + 2 && w.compare(w.size() - n, n, e) == 0;
  };
  if (ends("ing") || ends("ed")) {
    w.erase(w.size() - (ends("ing") ? 3 : 2));
    if (w.size() > 2 && w[w.size() - 1] == w[w.size() - 2]) w.pop_back();
  } else if (ends("es")) {
    w.erase(w.size() - 2);
  } else if (ends("s")) {
    w.pop_back();
  }
  return w;
}

// The share of the paper's key words ("|"-separated) among the words heard, each in any of its
// plain forms (the engine's calculator compares them through its stemmer and synonyms).
double keyword_share(const std::string& keywords, const std::vector<std::string>& heard) {
  std::vector<std::string> keys;
  for (std::size_t from = 0, bar; from <= keywords.size(); from = bar + 1) {
    bar = keywords.find('|', from);
    if (bar == std::string::npos) bar = keywords.size();
    if (bar > from) keys.push_back(plain_form(keywords.substr(from, bar - from)));
  }
  int hit = 0;
  for (const std::string& k : keys)
    for (const std::string& w : heard)
      if (plain_form(w) == k) {
        ++hit;
        break;
      }
  return keys.empty() ? 0.0 : static_cast<double>(hit) / keys.size();
}

// A paper text as the paper's words: lower case, punctuation but the apostrophe left out.
std::string paper_words(const std::string& text) {
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '\'') out += static_cast<char>(std::tolower(u));
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A paper text's sentences (split at full stops, question and exclamation marks), as paper words.
std::vector<std::string> sentences_of(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == '.' || c == '?' || c == '!') {
      if (!paper_words(cur).empty()) out.push_back(paper_words(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!paper_words(cur).empty()) out.push_back(paper_words(cur));
  return out;
}

std::string joined(const std::vector<std::string>& w) {
  std::string s;
  for (const auto& x : w) s += (s.empty() ? "" : " ") + x;
  return s;
}

double auc(const std::vector<double>& pos, const std::vector<double>& neg) {
  if (pos.empty() || neg.empty()) return NAN;
  double s = 0;
  for (double p : pos)
    for (double n : neg) s += p > n ? 1.0 : p == n ? 0.5 : 0.0;
  return s / (static_cast<double>(pos.size()) * neg.size());
}

std::vector<double> ranks(const std::vector<double>& v) {
  std::vector<std::size_t> idx(v.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  std::sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
  std::vector<double> r(v.size());
  for (std::size_t i = 0; i < idx.size();) {
    std::size_t j = i;
    while (j + 1 < idx.size() && v[idx[j + 1]] == v[idx[i]]) ++j;
    for (std::size_t k = i; k <= j; ++k) r[idx[k]] = (i + j) / 2.0;
    i = j + 1;
  }
  return r;
}

double spearman(const std::vector<double>& x, const std::vector<double>& y) {
  const std::vector<double> rx = ranks(x), ry = ranks(y);
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < rx.size(); ++i) mx += rx[i], my += ry[i];
  mx /= rx.size();
  my /= ry.size();
  double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < rx.size(); ++i) {
    sxy += (rx[i] - mx) * (ry[i] - my);
    sxx += (rx[i] - mx) * (rx[i] - mx);
    syy += (ry[i] - my) * (ry[i] - my);
  }
  return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : NAN;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const double at = p * (v.size() - 1);
  const std::size_t lo = static_cast<std::size_t>(at);
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (at - lo) * (v[hi] - v[lo]);
}

struct figures {
  std::map<meaning_kind, std::vector<double>> totals;
  std::map<meaning_kind, int> refused, count;
  double auc_other = NAN, auc_other_own = NAN, auc_question = NAN, auc_question_own = NAN, spearman = NAN,
         own_close = NAN;
  double auc_partly = NAN, auc_partly_own = NAN, partly_right = NAN, spearman_all = NAN;
  int question_low = 0, questions = 0;  // questions read aloud refused or scored at most 1.0
  std::size_t answers = 0;
};

double mean_of(const std::vector<double>& v) {
  double s = 0;
  for (double d : v) s += d;
  return v.empty() ? NAN : s / v.size();
}

figures figures_of(const std::vector<meaning_answer>& set, const std::vector<outcome>& out, const std::vector<bool>& use) {
  figures f;
  std::vector<double> x, y, xa, ya;
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (!use[i]) continue;
    const double t = std::max(0.0, out[i].total);
    f.totals[set[i].kind].push_back(t);
    ++f.count[set[i].kind];
    f.refused[set[i].kind] += out[i].code == "28676";
    if (set[i].kind == meaning_kind::question) {
      ++f.questions;
      f.question_low += out[i].code == "28676" || t <= 1.0;
    }
    xa.push_back(t);
    ya.push_back(scorefit::meaning_content_share(set[i].kind));
    if (set[i].kind == meaning_kind::qpart || set[i].kind == meaning_kind::qthen) continue;
    x.push_back(t);
    y.push_back(scorefit::meaning_content_share(set[i].kind));
  }
  f.spearman_all = spearman(xa, ya);
  f.answers = x.size();
  std::vector<double> right = f.totals[meaning_kind::close];
  right.insert(right.end(), f.totals[meaning_kind::own].begin(), f.totals[meaning_kind::own].end());
  f.auc_other = auc(right, f.totals[meaning_kind::other]);
  f.auc_other_own = auc(f.totals[meaning_kind::own], f.totals[meaning_kind::other]);
  f.auc_question = auc(right, f.totals[meaning_kind::question]);
  f.auc_question_own = auc(f.totals[meaning_kind::own], f.totals[meaning_kind::question]);
  f.spearman = spearman(x, y);
  f.own_close = mean_of(f.totals[meaning_kind::own]) / mean_of(f.totals[meaning_kind::close]);
  f.auc_partly = auc(right, f.totals[meaning_kind::partly]);
  f.auc_partly_own = auc(f.totals[meaning_kind::own], f.totals[meaning_kind::partly]);
  f.partly_right = mean_of(f.totals[meaning_kind::partly]) / mean_of(right);
  return f;
}

void report(const char* pass, const char* part, const std::vector<meaning_answer>& set, const std::vector<outcome>& out,
            const std::vector<bool>& use) {
  figures f = figures_of(set, out, use);
  std::printf("[%s, %s] %zu answers\n", pass, part, f.answers);
  std::printf("  mean total:");
  for (meaning_kind k : {meaning_kind::close, meaning_kind::own, meaning_kind::partly, meaning_kind::other,
                         meaning_kind::question, meaning_kind::silence, meaning_kind::qpart, meaning_kind::qthen})
    std::printf(" %s %.2f", scorefit::meaning_kind_name(k), mean_of(f.totals[k]));
  std::printf("\n  refused as off-topic:");
  for (meaning_kind k : {meaning_kind::close, meaning_kind::own, meaning_kind::partly, meaning_kind::other,
                         meaning_kind::question, meaning_kind::qpart, meaning_kind::qthen})
    std::printf(" %s %d/%d", scorefit::meaning_kind_name(k), f.refused[k], f.count[k]);
  std::printf("\n  AUC right vs other %.3f (own words %.3f), vs question %.3f (own words %.3f); Spearman with the content "
              "share %.3f; own words / close %.2f\n",
              f.auc_other, f.auc_other_own, f.auc_question, f.auc_question_own, f.spearman, f.own_close);
  std::printf("  AUC right vs partly %.3f (own words %.3f); partly / right %.2f; questions read refused or at most 1.0 "
              "%d/%d; Spearman with qpart and qthen %.3f\n",
              f.auc_partly, f.auc_partly_own, f.partly_right, f.question_low, f.questions, f.spearman_all);
}

// The off-topic check's linear model: decision cut - gap + keyword_weight x keyword_hit, refused at
// or below 0 (the shipped rej_svm_meaning).
struct check {
  double cut = 0.786, keyword_weight = 0;
  bool refuses(double gap, double keyword_hit) const { return cut - gap + keyword_weight * keyword_hit <= 0; }
};

// The answers scored again with the key words taking `share_keyword` of the accuracy from the
// meaning (the references' words keep theirs) and the check given, from what the reply gave (its
// accuracy and fluency under the shipped rule) and the key words and gap recomputed here: the
// reply's total and code kept where the answer carries no meaning score (silence, an audio
// check's code, no model).
// The cut refusing at most 2 % of the fitting part's right answers on a measure (higher is
// farther from answering): the right answers' 98th percentile + 0.02, as the shipped check's.
double fitted_cut(const std::vector<meaning_answer>& set, const std::vector<bool>& training, const std::vector<double>& measure) {
  std::vector<double> right;
  for (std::size_t i = 0; i < set.size(); ++i)
    if (training[i] && (set[i].kind == meaning_kind::close || set[i].kind == meaning_kind::own)) right.push_back(measure[i]);
  return percentile(right, 0.98) + 0.02;
}

// What a cut on a measure refuses, by kind, on the fitting part and held out (silence left out:
// no words, no measure).
void print_refusals(const char* name, const std::vector<meaning_answer>& set, const std::vector<bool>& training,
                    const std::vector<double>& measure, double cut) {
  std::printf("fit: %s cut %.3f:", name, cut);
  for (bool fitting : {true, false}) {
    std::map<meaning_kind, int> refused, count;
    for (std::size_t i = 0; i < set.size(); ++i) {
      if (training[i] != fitting || set[i].kind == meaning_kind::silence) continue;
      ++count[set[i].kind];
      refused[set[i].kind] += measure[i] >= cut;
    }
    std::printf(" %s refuses other %d/%d question %d/%d close %d/%d own %d/%d partly %d/%d;", fitting ? "fitting" : "held out",
                refused[meaning_kind::other], count[meaning_kind::other], refused[meaning_kind::question],
                count[meaning_kind::question], refused[meaning_kind::close], count[meaning_kind::close],
                refused[meaning_kind::own], count[meaning_kind::own], refused[meaning_kind::partly],
                count[meaning_kind::partly]);
  }
  std::printf("\n");
}

// share_word is the references' words' share ("word_hit123", recovered from the reply's accuracy
// under the shipped rule); below 0 it keeps the shipped rule's.
std::vector<outcome> rescored(const std::vector<outcome>& out, float share_keyword, const check& c, float share_word = -1) {
  const scorecalc::free_answer_rule& rule = scorecalc::shipped_free_answer_rule();
  const double shipped_word = std::max(0.0f, 1.0f - rule.share_meaning - rule.share_keyword);
  const double word_share = share_word < 0 ? shipped_word : share_word;
  std::vector<outcome> r = out;
  for (outcome& o : r) {
    if (o.a < -1.0 || o.accuracy < 0 || o.fluency < 0 || (o.code != "0" && o.code != "28676")) continue;
    const double m = rule.meaning_high > rule.meaning_low
                         ? std::clamp((1.0 - o.gap - rule.meaning_low) / (rule.meaning_high - rule.meaning_low), 0.0, 1.0)
                         : 0.0;
    const double words =
        shipped_word > 0
            ? std::clamp((o.accuracy / 5.0 - rule.share_meaning * m - rule.share_keyword * o.keywords) / shipped_word, 0.0, 1.0)
            : 0.0;
    const double a = std::clamp(
        5.0 * ((1.0 - share_keyword - word_share) * m + share_keyword * o.keywords + word_share * words), 0.0, 5.0);
    o.total = rule.total(static_cast<float>(a), static_cast<float>(o.fluency));
    o.code = c.refuses(o.gap, o.keywords) ? "28676" : "0";
  }
  return r;
}

// The two rules' accuracy from what the reply gave: the answer-ness ramp of the gap ("gap rule",
// the rule before the points) or the points covered under the point rule given, the references'
// words (o.word_hit) and the reply's fluency kept. The reply's total and code are kept where the
// answer carries no meaning score (silence, an audio check's code, no model).
struct rule_choice {
  bool points = true;
  eftr::point_cover_rule cover = eftr::shipped_point_cover_rule();
  float share_points = scorecalc::shipped_free_answer_rule().share_points;
  float gate_width = scorecalc::shipped_free_answer_rule().gate_width;
};

std::vector<outcome> by_rule(const std::vector<outcome>& out, const rule_choice& c) {
  scorecalc::free_answer_rule rule = scorecalc::shipped_free_answer_rule();
  rule.share_points = c.share_points;
  rule.gate_width = c.gate_width;
  std::vector<outcome> r = out;
  for (outcome& o : r) {
    if (o.a < -1.0 || o.accuracy < 0 || o.fluency < 0 || o.word_hit < 0 || (o.code != "0" && o.code != "28676")) continue;
    const float a = c.points && o.points.valid
                        ? rule.accuracy_by_points(eftr::cover_of(o.points, c.cover).share, static_cast<float>(o.word_hit),
                                                  static_cast<float>(o.gap))
                        : rule.accuracy(static_cast<float>(o.gap), static_cast<float>(o.word_hit), 0.0f);
    o.total = rule.total(a, static_cast<float>(o.fluency));
  }
  return r;
}

// The references' words said, from the reply's accuracy under the rule that scored it.
double recovered_word_hit(const outcome& o) {
  const scorecalc::free_answer_rule& rule = scorecalc::shipped_free_answer_rule();
  if (o.accuracy < 0) return -1;
  if (o.points_rule && o.points.valid) {
    const double rest = 1.0 - rule.share_points;
    const double meaning = rule.accuracy_by_points(eftr::cover_of(o.points).share, 0.0f, static_cast<float>(o.gap)) / 5.0;
    return rest > 0 ? std::clamp((o.accuracy / 5.0 - meaning) / rest, 0.0, 1.0) : 0.0;
  }
  const double m = std::clamp((1.0 - o.gap - rule.meaning_low) / (rule.meaning_high - rule.meaning_low), 0.0, 1.0);
  const double rest = std::max(0.0f, 1.0f - rule.share_meaning - rule.share_keyword);
  return rest > 0 ? std::clamp((o.accuracy / 5.0 - rule.share_meaning * m) / rest, 0.0, 1.0) : 0.0;
}

// The replies of an earlier --list run's pass "on", by "<topic> <kind> v<voice>".
std::map<std::string, outcome> read_heard(const std::string& path) {
  std::map<std::string, outcome> out;
  std::ifstream in(path);
  const std::regex line("^on ([a-z]+) ([a-z]+) v([0-9])( held)?: code ([0-9]+) total (-?[0-9.]+) .* accuracy (-?[0-9.]+) rate "
                        "(-?[0-9.]+) fluency (-?[0-9.]+)( points)? \\| ?(.*)$");
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    outcome o;
    o.code = m[5];
    o.total = std::atof(m[6].str().c_str());
    o.accuracy = std::atof(m[7].str().c_str());
    o.speed = std::atof(m[8].str().c_str());
    o.fluency = std::atof(m[9].str().c_str());
    o.points_rule = m[10].matched;
    std::istringstream words(m[11].str());
    for (std::string w; words >> w;) o.heard.push_back(w);
    out[m[1].str() + " " + m[2].str() + " v" + m[3].str()] = o;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int topics = scorefit::k_meaning_topics, from = 0;
  std::string passes = "both";
  bool list = false, fit = false, fit_points = false;
  eftr::point_options options;
  std::string heard_log;
  std::string meaning_id = "sentence-transformers/all-MiniLM-L12-v2";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--topics") && i + 1 < argc) topics = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--from") && i + 1 < argc) from = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--pass") && i + 1 < argc) passes = argv[++i];
    else if (!std::strcmp(argv[i], "--list")) list = true;
    else if (!std::strcmp(argv[i], "--fit")) fit = true;
    else if (!std::strcmp(argv[i], "--fit-points")) fit_points = true;
    else if (!std::strcmp(argv[i], "--point-options") && i + 1 < argc) {
      // The letters of the options on: c contrast, a assign, w windows, s short_echo, q question_drops.
      const std::string on = argv[++i];
      options.contrast = on.find('c') != std::string::npos;
      options.assign = on.find('a') != std::string::npos;
      options.windows = on.find('w') != std::string::npos;
      options.short_echo = on.find('s') != std::string::npos;
      options.question_drops = on.find('q') != std::string::npos;
    }
    else if (!std::strcmp(argv[i], "--heard") && i + 1 < argc) heard_log = argv[++i];
    else if (!std::strcmp(argv[i], "--meaning-model") && i + 1 < argc) meaning_id = argv[++i];
    else {
      std::fprintf(stderr, "usage: evalhost_meaning_bench [--from F] [--topics N] [--pass on|off|nonet|both|all] [--list] [--fit] "
                           "[--fit-points] [--point-options cawsq] [--heard LOG] "
                           "[--meaning-model HUB_ID]\n");
      return 2;
    }
  }
  from = std::clamp(from, 0, scorefit::k_meaning_topics - 1);
  topics = std::clamp(topics, 1, scorefit::k_meaning_topics - from);
  std::vector<meaning_answer> set;
  for (const meaning_answer& a : scorefit::meaning_set())
    if (a.paper >= from && a.paper < from + topics) set.push_back(a);
  const std::vector<bool> training = scorefit::meaning_training(set);
  std::map<std::string, espeak_fixture::recording> recordings;
  for (espeak_fixture::recording& r : espeak_fixture::read_list("scorefit_meaning")) recordings[r.name] = std::move(r);
  if (recordings.empty()) {
    std::fprintf(stderr, "evalhost_meaning_bench: no recordings of list scorefit_meaning (target espeak_fixtures)\n");
    return 1;
  }
  std::string error;
  const std::string sbert_folder = w2v::locate_hub_snapshot(meaning_id, "main", &error);
  const std::string w2v_folder = w2v::locate_hub_snapshot("facebook/wav2vec2-base-960h", "main", &error);
  std::unique_ptr<sbert::model> meaning = sbert_folder.empty() ? nullptr : sbert::model::load(sbert_folder, &error);
  if (!meaning || w2v_folder.empty()) {
    std::fprintf(stderr, "evalhost_meaning_bench: the models are not in the hub's cache: %s\n", error.c_str());
    return 1;
  }

  // A replay of the pass "on" needs no host: the earlier run's replies stand for its.
  const bool replay_only = !heard_log.empty() && passes == "on";
  std::optional<evalhost_test::staged_host> staged;
  std::vector<std::pair<std::string, std::string>> items;
  if (!replay_only) {
    staged.emplace();
    trc_test::add_decoder_library(staged->home);
    trc_test::add_paper_dictionaries(staged->home);
    if (meaning_id != "sentence-transformers/all-MiniLM-L12-v2") {
      // Another sentence encoder of the hub in the engine's resource, to measure it beside the shipped one.
      const fs::path res = staged->home.root / "data" / "en" / "sbert_model.txt";
      std::string text = testutil::ReadText(res.string());
      const std::size_t at = text.find("source = hub ");
      if (at == std::string::npos) {
        std::fprintf(stderr, "evalhost_meaning_bench: the staged sentence-model resource is not as expected\n");
        return 1;
      }
      text.replace(at, text.find('\n', at) - at, "source = hub " + meaning_id + " main");
      testutil::WriteText(res.string(), text);
    }
    testutil::ScratchDir work{"/tmp/vek-meaning-XXXXXX"};
    std::vector<std::string> texts;
    for (int t = from; t < from + topics; ++t)
      texts.push_back(scorefit::meaning_paper_text(scorefit::k_meaning_topic_list[t]));
    const std::vector<std::string> papers =
        trc_test::compile_topics_apart(staged->home.root / "bin" / "libPexapi.so", texts, work.path());
    if (papers.empty()) {
      std::fprintf(stderr, "evalhost_meaning_bench: the engine did not start\n");
      return 1;
    }
    for (const meaning_answer& a : set) {
      const std::string paper = papers[static_cast<std::size_t>(a.paper - from)];
      std::vector<std::int16_t> samples;
      if (!a.recording.empty()) {
        const auto it = recordings.find(a.recording);
        if (it == recordings.end()) {
          std::fprintf(stderr, "evalhost_meaning_bench: no recording %s\n", a.recording.c_str());
          return 1;
        }
        samples = it->second.samples;
      }
      items.push_back({paper, espeak_fixture::padded_wav(samples)});
    }
  }

  // The hub cache of the pass without the meaning model: the speech model alone, linked.
  testutil::ScratchDir speech_only{"/tmp/vek-meaning-hub-XXXXXX"};
  const fs::path repo = fs::path(w2v_folder).parent_path().parent_path();
  fs::create_directory_symlink(repo, fs::path(speech_only.path()) / repo.filename());
  // The hub cache of the pass without the speech network: the sentence model alone, linked (the
  // decoder's words, as a user without the speech model gets them, judged by what they mean).
  testutil::ScratchDir meaning_only{"/tmp/vek-meaning-hub-XXXXXX"};
  const fs::path meaning_repo = fs::path(sbert_folder).parent_path().parent_path();
  fs::create_directory_symlink(meaning_repo, fs::path(meaning_only.path()) / meaning_repo.filename());
  const char* hub = std::getenv("HF_HUB_CACHE");
  const std::string hub_was = hub ? hub : "";

  std::vector<std::string> refs_text[scorefit::k_meaning_topics];
  std::vector<std::vector<float>> ref_vec[scorefit::k_meaning_topics];
  std::vector<float> question_vec[scorefit::k_meaning_topics];
  std::vector<std::vector<std::vector<float>>> ref_sentence_vec[scorefit::k_meaning_topics];  // by reference, sentence
  for (int t = from; t < from + topics; ++t) {
    const scorefit::meaning_topic& p = scorefit::k_meaning_topic_list[t];
    for (const char* r : p.references) {
      std::vector<float> v;
      meaning->embed(paper_words(r), &v, &error);
      ref_vec[t].push_back(v);
    }
    meaning->embed(paper_words(p.question), &question_vec[t], &error);
    for (const char* r : p.references) {
      ref_sentence_vec[t].emplace_back();
      for (const std::string& sentence : sentences_of(r)) {
        std::vector<float> v;
        meaning->embed(sentence, &v, &error);
        ref_sentence_vec[t].back().push_back(v);
      }
    }
  }

  // The points of each paper: its reference answers' sentences (the paper gives one point), and
  // the question's words.
  std::vector<std::vector<eftr::point_words>> points_of[scorefit::k_meaning_topics];
  eftr::point_words question_words[scorefit::k_meaning_topics];
  for (int t = from; t < from + topics; ++t) {
    const scorefit::meaning_topic& p = scorefit::k_meaning_topic_list[t];
    for (const char* r : p.references) {
      std::vector<eftr::point_words> sentences;
      for (const std::string& sentence : sentences_of(r)) {
        std::istringstream in(sentence);
        sentences.emplace_back();
        for (std::string x; in >> x;) sentences.back().push_back(x);
      }
      points_of[t].push_back(eftr::reference_points(sentences));
    }
    std::istringstream in(paper_words(p.question));
    for (std::string x; in >> x;) question_words[t].push_back(x);
  }
  std::map<std::string, std::vector<float>> vectors;
  const eftr::point_embedder embed = [&](const std::string& text, std::vector<float>* v) {
    const auto it = vectors.find(text);
    if (it != vectors.end()) {
      *v = it->second;
      return true;
    }
    if (!meaning->embed(text, v, &error)) return false;
    vectors[text] = *v;
    return true;
  };

  std::map<std::string, std::vector<outcome>> results;
  for (const char* pass : {"on", "off", "nonet"}) {
    const bool in_both = std::string(pass) != "nonet";
    if (passes != pass && !(passes == "both" && in_both) && passes != "all") continue;
    if (std::string(pass) == "off") setenv("HF_HUB_CACHE", speech_only.path().c_str(), 1);
    if (std::string(pass) == "nonet") setenv("HF_HUB_CACHE", meaning_only.path().c_str(), 1);
    const bool replay = !heard_log.empty() && std::string(pass) == "on";
    const std::vector<evalhost_test::Received> replies =
        replay ? std::vector<evalhost_test::Received>{} : evalhost_test::mark_papers(*staged, "VekMeaningBench", items, {}, "topic");
    if (hub) setenv("HF_HUB_CACHE", hub_was.c_str(), 1); else unsetenv("HF_HUB_CACHE");
    const std::map<std::string, outcome> earlier = replay ? read_heard(heard_log) : std::map<std::string, outcome>{};
    std::vector<outcome>& out = results[pass];
    out.resize(set.size());
    for (std::size_t i = 0; i < set.size() && (replay || i < replies.size()); ++i) {
      outcome& o = out[i];
      if (replay) {
        const std::string key = std::string(scorefit::k_meaning_topic_list[set[i].paper].name) + " " +
                                scorefit::meaning_kind_name(set[i].kind) + " v" + std::to_string(set[i].voice);
        const auto it = earlier.find(key);
        if (it == earlier.end()) {
          o.code = "none";
          continue;
        }
        o = it->second;
      } else {
        o.code = replies[i].c("msgcode");
        const std::string xml = replies[i].c("resultxml");
        o.total = reply_total(xml);
        o.speed = reply_value(xml, " speeking_speed");
        o.fluency = reply_value(xml, " fluency_score");
        o.heard = heard_words(xml);
        o.accuracy = reply_value(xml, " accuracy_score");
        o.points_rule = xml.find(" point_cover=\"") != std::string::npos;
      }
      std::vector<float> v;
      meaning->embed(joined(o.heard), &v, &error);
      o.a = -1;
      for (const auto& r : ref_vec[set[i].paper]) o.a = std::max(o.a, sbert::cosine(v, r));
      o.q = sbert::cosine(v, question_vec[set[i].paper]);
      o.gap = 1.0 - (o.a - std::max(0.0, o.q - o.a));
      o.keywords = keyword_share(scorefit::k_meaning_topic_list[set[i].paper].keywords, o.heard);
      if (!o.heard.empty())
        o.points = eftr::point_similarities(o.heard, points_of[set[i].paper], question_words[set[i].paper], embed, options);
      o.word_hit = recovered_word_hit(o);
      if (fit) {
        // The whole answer and its windows of eight words (every second word on) against each
        // reference sentence.
        std::vector<std::vector<float>> windows{v};
        constexpr std::size_t k_width = 8;
        for (std::size_t at = 0; o.heard.size() > k_width && at + k_width <= o.heard.size(); at += 2) {
          windows.emplace_back();
          const std::vector<std::string> part(o.heard.begin() + at, o.heard.begin() + at + k_width);
          meaning->embed(joined(part), &windows.back(), &error);
        }
        double best_sentence = -1, best_window = -1, best_cover = -1;
        for (const auto& ref : ref_sentence_vec[set[i].paper]) {
          double covered = 0;
          for (const auto& sv : ref) {
            best_sentence = std::max(best_sentence, sbert::cosine(v, sv));
            double best = -1;
            for (const auto& w : windows) best = std::max(best, sbert::cosine(w, sv));
            best_window = std::max(best_window, best);
            covered += best;
          }
          if (!ref.empty()) best_cover = std::max(best_cover, covered / ref.size());
        }
        o.sentence = 1 - best_sentence;
        o.window = 1 - best_window;
        o.cover = 1 - best_cover;
      }
      if (list) {
        std::string covers;
        for (float c : eftr::cover_of(o.points).points) covers += (covers.empty() ? "" : "/") + std::to_string(c).substr(0, 4);
        for (std::size_t r = 0; r < o.points.best.size(); ++r) {
          covers += r ? "," : " (";
          for (std::size_t k = 0; k < o.points.best[r].size(); ++k)
            covers += (k ? "/" : "") + std::to_string(o.points.best[r][k]).substr(0, 5);
        }
        if (!o.points.best.empty()) covers += ")";
        std::printf("%s %s %s v%d%s: code %s total %.2f a %.3f q %.3f gap %.3f sentence %.3f window %.3f cover %.3f "
                    "keywords %.2f covered %s words %.2f accuracy %.4f rate %.0f fluency %.4f%s | %s\n",
                    pass, scorefit::k_meaning_topic_list[set[i].paper].name, scorefit::meaning_kind_name(set[i].kind),
                    set[i].voice, training[i] ? "" : " held", o.code.c_str(), o.total, o.a, o.q, o.gap, o.sentence,
                    o.window, o.cover, o.keywords, covers.empty() ? "-" : covers.c_str(), o.word_hit, o.accuracy,
                    o.speed, o.fluency, o.points_rule ? " points" : "", joined(o.heard).c_str());
      }
    }
    std::vector<bool> held(training.size());
    for (std::size_t i = 0; i < training.size(); ++i) held[i] = !training[i];
    report(pass, "fitting", set, out, training);
    report(pass, "held out", set, out, held);
    if (std::string(pass) != "off") {
      // The two rules side by side on the same replies.
      rule_choice gap_rule;
      gap_rule.points = false;
      const std::string g = std::string(pass) + " gap rule", p = std::string(pass) + " points rule";
      report(g.c_str(), "fitting", set, by_rule(out, gap_rule), training);
      report(g.c_str(), "held out", set, by_rule(out, gap_rule), held);
      report(p.c_str(), "fitting", set, by_rule(out, rule_choice{}), training);
      report(p.c_str(), "held out", set, by_rule(out, rule_choice{}), held);
    }
  }
  if (fit_points && results.count("on")) {
    // The points' ramp and share: the fitting part's AUCs against partly right answers and the
    // question read aloud, its Spearman and its own words over close (at most 1) added up highest.
    const std::vector<outcome>& out = results["on"];
    std::vector<bool> held(training.size());
    for (std::size_t i = 0; i < training.size(); ++i) held[i] = !training[i];
    rule_choice best;
    double best_sum = -1;
    for (int gate = 0; gate <= 8; ++gate)
    for (int lo = 0; lo <= 6; ++lo)
      for (int hi = lo + 1; hi <= 12; ++hi)
        for (int sh = 0; sh <= 2; ++sh) {
          rule_choice c;
          c.cover.low = 0.05f * lo;
          c.cover.high = 0.05f * hi;
          c.share_points = 1.0f - 0.05f * sh;
          c.gate_width = 0.05f * gate;
          const figures f = figures_of(set, by_rule(out, c), training);
          const double sum = f.auc_partly + f.auc_question + f.auc_other + f.spearman + std::min(1.0, f.own_close / 0.9);
          std::printf("fit: gate %.2f low %.2f high %.2f share %.2f: AUC partly %.3f question %.3f other %.3f Spearman %.3f own/close "
                        "%.2f partly/right %.2f sum %.3f\n",
                        c.gate_width, c.cover.low, c.cover.high, c.share_points, f.auc_partly, f.auc_question, f.auc_other, f.spearman,
                        f.own_close, f.partly_right, sum);
          if (sum > best_sum + 1e-9) best_sum = sum, best = c;
        }
    std::printf("fit: point ramp low %.2f high %.2f, share_points %.2f, gate_width %.2f\n", best.cover.low, best.cover.high,
                best.share_points, best.gate_width);
    report("fitted points", "fitting", set, by_rule(out, best), training);
    report("fitted points", "held out", set, by_rule(out, best), held);
  }
  if (fit && results.count("on")) {
    const std::vector<outcome>& out = results["on"];
    std::vector<double> right_gap, own_m, right_speed;
    std::map<meaning_kind, std::vector<double>> gaps;
    for (std::size_t i = 0; i < set.size(); ++i) {
      if (!training[i] || set[i].kind == meaning_kind::silence) continue;
      gaps[set[i].kind].push_back(out[i].gap);
      if (set[i].kind == meaning_kind::close || set[i].kind == meaning_kind::own) {
        right_gap.push_back(out[i].gap);
        if (out[i].speed > 0) right_speed.push_back(out[i].speed);
      }
      if (set[i].kind == meaning_kind::own) own_m.push_back(1.0 - out[i].gap);
    }
    for (const auto& [k, v] : gaps)
      std::printf("fit: gap of %s: min %.3f median %.3f max %.3f\n", scorefit::meaning_kind_name(k),
                  percentile(v, 0), percentile(v, 0.5), percentile(v, 1));
    const double cut = percentile(right_gap, 0.98) + 0.02;
    std::printf("fit: off-topic cut %.3f (right answers' 98th percentile %.3f + 0.02); meaning_low %.3f, "
                "meaning_high %.3f (the own-words answers' median)\n",
                cut, percentile(right_gap, 0.98), 1.0 - cut, percentile(own_m, 0.5));
    // The rate the fluency ramps: "speeking_speed" counts the words over their own frames (the
    // network's spans, first letter to last), so a fluent reading's lies far above a speaking rate
    // over the answer's time. Full at the right answers' 10th percentile, nothing at half of it.
    const double full = percentile(right_speed, 0.1);
    std::printf("fit: speeking_speed of right answers: min %.0f p10 %.0f median %.0f max %.0f; rate_low %.0f, "
                "rate_high %.0f\n",
                percentile(right_speed, 0), full, percentile(right_speed, 0.5), percentile(right_speed, 1), full / 2, full);

    // The key words. The check: for each weight of the key-word share, the cut refusing at most
    // 2 % of the fitting part's right answers (their 98th percentile of gap - weight x share,
    // + 0.02); the weight refusing most other answers and questions read aloud (the least on a
    // tie). The total: the share of the accuracy the key words take from the meaning (the
    // references' words keep theirs), the one whose fitting-part AUCs and Spearman add up highest.
    check best_check;
    int best_refused = -1;
    for (int step = 0; step <= 20; ++step) {
      check c;
      c.keyword_weight = 0.05 * step;
      std::vector<double> right;
      for (std::size_t i = 0; i < set.size(); ++i)
        if (training[i] && (set[i].kind == meaning_kind::close || set[i].kind == meaning_kind::own))
          right.push_back(out[i].gap - c.keyword_weight * out[i].keywords);
      c.cut = percentile(right, 0.98) + 0.02;
      int refused = 0, right_refused = 0;
      for (std::size_t i = 0; i < set.size(); ++i) {
        if (!training[i] || set[i].kind == meaning_kind::silence) continue;
        const bool r = c.refuses(out[i].gap, out[i].keywords);
        if (set[i].kind == meaning_kind::other || set[i].kind == meaning_kind::question) refused += r;
        if (set[i].kind == meaning_kind::close || set[i].kind == meaning_kind::own) right_refused += r;
      }
      std::printf("fit: check keyword weight %.2f cut %.3f: refuses %d other answers and questions, %d right\n",
                  c.keyword_weight, c.cut, refused, right_refused);
      if (refused > best_refused) best_refused = refused, best_check = c;
    }
    float best_share = 0;
    double best_sum = -1;
    const scorecalc::free_answer_rule& shipped = scorecalc::shipped_free_answer_rule();
    for (int step = 0; step <= 10; ++step) {
      const float share = 0.05f * step;
      if (share > shipped.share_meaning + shipped.share_keyword) break;
      const figures f = figures_of(set, rescored(out, share, best_check), training);
      const double sum = f.auc_other + f.auc_question + f.spearman;
      std::printf("fit: key-word share %.2f (meaning %.2f): AUC %.3f / %.3f, Spearman %.3f, own words / close %.2f\n",
                  share, shipped.share_meaning + shipped.share_keyword - share, f.auc_other, f.auc_question, f.spearman,
                  f.own_close);
      if (sum > best_sum + 1e-9) best_sum = sum, best_share = share;
    }
    std::printf("fit: rej_svm_meaning cut %.3f keyword weight %.2f; share_keyword %.2f share_meaning %.2f\n",
                best_check.cut, best_check.keyword_weight, best_share,
                shipped.share_meaning + shipped.share_keyword - best_share);
    std::vector<bool> held(training.size());
    for (std::size_t i = 0; i < training.size(); ++i) held[i] = !training[i];
    const std::vector<outcome> again = rescored(out, best_share, best_check);
    report("fitted", "fitting", set, again, training);
    report("fitted", "held out", set, again, held);

    // The references' words' share of the accuracy (the rest the meaning's, the key words' kept at
    // the shipped 0), the one whose fitting-part AUCs and Spearman add up highest.
    float best_word = 0;
    double best_word_sum = -1;
    for (int step = 0; step <= 8; ++step) {
      const float word = 0.05f * step;
      const figures f = figures_of(set, rescored(out, shipped.share_keyword, check{}, word), training);
      const figures h = figures_of(set, rescored(out, shipped.share_keyword, check{}, word), held);
      const double sum = f.auc_other + f.auc_question + f.spearman;
      std::printf("fit: words' share %.2f: fitting AUC %.3f / %.3f, Spearman %.3f, own words / close %.2f; held out AUC "
                  "%.3f / %.3f, Spearman %.3f, own words / close %.2f\n",
                  word, f.auc_other, f.auc_question, f.spearman, f.own_close, h.auc_other, h.auc_question, h.spearman,
                  h.own_close);
      if (sum > best_word_sum + 1e-9) best_word_sum = sum, best_word = word;
    }
    std::printf("fit: the references' words' share %.2f (share_meaning %.2f)\n", best_word,
                1.0f - shipped.share_keyword - best_word);

    // Other measures of off-topic answers beside the gap, each with the cut that refuses at most
    // 2 % of the fitting part's right answers, and the gap with each added at the weight that
    // refuses most other answers and questions read aloud on the fitting part.
    std::vector<double> gap(set.size());
    std::map<std::string, std::vector<double>> measures;
    for (std::size_t i = 0; i < set.size(); ++i) {
      gap[i] = out[i].gap;
      measures["gap"].push_back(out[i].gap);
      measures["question-minus-answer"].push_back(out[i].q - out[i].a);
      measures["sentence"].push_back(out[i].sentence);
      measures["window"].push_back(out[i].window);
      measures["cover"].push_back(out[i].cover);
    }
    for (const auto& [name, m] : measures) print_refusals(name.c_str(), set, training, m, fitted_cut(set, training, m));
    for (const auto& [name, m] : measures) {
      if (name == "gap") continue;
      double best_w = 0;
      int best_refused = -1;
      for (int step = 1; step <= 20; ++step) {
        const double w = 0.1 * step;
        std::vector<double> sum(set.size());
        for (std::size_t i = 0; i < set.size(); ++i) sum[i] = gap[i] + w * m[i];
        const double cut = fitted_cut(set, training, sum);
        int refused = 0;
        for (std::size_t i = 0; i < set.size(); ++i)
          if (training[i] && (set[i].kind == meaning_kind::other || set[i].kind == meaning_kind::question))
            refused += sum[i] >= cut;
        if (refused > best_refused) best_refused = refused, best_w = w;
      }
      std::vector<double> sum(set.size());
      for (std::size_t i = 0; i < set.size(); ++i) sum[i] = gap[i] + best_w * m[i];
      const std::string label = "gap + " + std::to_string(best_w).substr(0, 3) + " x " + name;
      print_refusals(label.c_str(), set, training, sum, fitted_cut(set, training, sum));
    }
  }
  if (fit && results.count("on")) {
    // What the recognition takes: the accuracy's meaning part (the ramp of 1 - gap) of the words
    // heard against the words the voices were given (no recognition), by kind, their own words
    // over close and their Spearman with the content share.
    const scorecalc::free_answer_rule& rule = scorecalc::shipped_free_answer_rule();
    auto ramp = [&](double gap) {
      return std::clamp((1.0 - gap - rule.meaning_low) / (rule.meaning_high - rule.meaning_low), 0.0, 1.0);
    };
    const std::vector<outcome>& out = results["on"];
    for (bool fitting : {true, false}) {
      std::map<meaning_kind, std::vector<double>> heard, written;
      std::vector<double> h, w, share;
      for (std::size_t i = 0; i < set.size(); ++i) {
        if (training[i] != fitting) continue;
        double wm = 0;
        if (!set[i].text.empty()) {
          std::vector<float> v;
          meaning->embed(paper_words(set[i].text), &v, &error);
          double a = -1;
          for (const auto& r : ref_vec[set[i].paper]) a = std::max(a, sbert::cosine(v, r));
          const double q = sbert::cosine(v, question_vec[set[i].paper]);
          wm = ramp(1.0 - (a - std::max(0.0, q - a)));
        }
        const double hm = out[i].heard.empty() ? 0.0 : ramp(out[i].gap);
        heard[set[i].kind].push_back(hm);
        written[set[i].kind].push_back(wm);
        h.push_back(hm);
        w.push_back(wm);
        share.push_back(scorefit::meaning_content_share(set[i].kind));
      }
      std::printf("fit: meaning part, %s, heard / written:", fitting ? "fitting" : "held out");
      for (meaning_kind k : {meaning_kind::close, meaning_kind::own, meaning_kind::partly, meaning_kind::other,
                             meaning_kind::question})
        std::printf(" %s %.2f / %.2f", scorefit::meaning_kind_name(k), mean_of(heard[k]), mean_of(written[k]));
      std::printf("; own / close %.2f / %.2f; Spearman %.3f / %.3f\n",
                  mean_of(heard[meaning_kind::own]) / mean_of(heard[meaning_kind::close]),
                  mean_of(written[meaning_kind::own]) / mean_of(written[meaning_kind::close]), spearman(h, share),
                  spearman(w, share));
    }
  }
  if (fit && results.count("nonet")) {
    // The twin of the off-topic check, for answers the speech network did not hear: the same cut
    // rule on the decoder's words' gaps.
    const std::vector<outcome>& out = results["nonet"];
    std::vector<double> gap(set.size());
    for (std::size_t i = 0; i < set.size(); ++i) gap[i] = out[i].gap;
    const double cut = fitted_cut(set, training, gap);
    print_refusals("no network: the shipped twin", set, training, gap, 2.5);
    print_refusals("no network: gap", set, training, gap, cut);
    std::printf("fit: rej_svm_meaning_no_network cut %.3f (threshold %.3f)\n", cut, -cut);
  }
  return 0;
}
