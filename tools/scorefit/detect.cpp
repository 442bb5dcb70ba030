/*
 * Builds a set of sentences read as written and with one vowel replaced, and fits from measured
 * syllables the thresholds that tell the two apart. The answers go out as an espeak-ng list;
 * syllable rows pass through a tab-separated table whose writer and reader must agree field by
 * field. fit_detect turns the rows into syllable thresholds, phone thresholds and accepted
 * confusions with their resource texts, and syll_rates_of then counts how the syllable thresholds
 * do on chosen rows. Thresholds are rounded to single precision while they are fitted, so the
 * point chosen is the one later applied.
 */
#include "tools/scorefit/detect.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>

#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/nonsense.h"

namespace scorefit {

// espeak-ng's own en-us mnemonics of each word (espeak-ng -x) with the stressed vowel replaced: a
// front vowel by "u:", any other by "i:". Two words a sentence where it has two one-syllable words
// that occur once in it (one in sentence 11, none in sentence 36).
const phone_swap k_phone_swaps[] = {
    {0, 1, "small", "sm'i:l"},
    {0, 8, "shore", "S'i:"},
    {1, 2, "bakes", "b'u:ks"},
    {1, 9, "church", "tS'i:tS"},
    {2, 2, "played", "pl'u:d"},
    {2, 10, "dark", "d'i:k"},
    {3, 0, "please", "pl'u:z"},
    {3, 10, "room", "r'i:m"},
    {4, 2, "told", "t'i:ld"},
    {4, 10, "job", "dZ'i:b"},
    {5, 1, "train", "tr'u:n"},
    {5, 7, "half", "h'u:f"},
    {6, 4, "beans", "b'u:nz"},
    {6, 10, "house", "h'i:s"},
    {7, 1, "strong", "str'i:N"},
    {7, 5, "leaves", "l'u:vz"},
    {8, 3, "old", "'i:ld"},
    {8, 7, "hill", "h'u:l"},
    {9, 5, "drink", "dr'u:Nk"},
    {9, 9, "sleep", "sl'u:p"},
    {10, 1, "wrote", "r'i:t"},
    {10, 3, "long", "l'i:N"},
    {11, 9, "young", "j'i:N"},
    {12, 4, "walls", "w'i:lz"},
    {12, 7, "shade", "S'u:d"},
    {13, 5, "got", "g'i:t"},
    {13, 11, "home", "h'i:m"},
    {14, 5, "books", "b'i:ks"},
    {14, 9, "science", "s'u:ns"},
    {15, 3, "lake", "l'u:k"},
    {15, 10, "ice", "'u:s"},
    {16, 2, "fixed", "f'u:kst"},
    {16, 10, "tools", "t'i:lz"},
    {17, 2, "sells", "s'u:lz"},
    {17, 5, "fruit", "fr'i:t"},
    {18, 1, "watched", "w'i:tSt"},
    {18, 8, "quiet", "kw'u:t"},
    {19, 1, "new", "n'i:"},
    {19, 5, "friends", "fr'u:ndz"},
    {20, 0, "dad", "d'u:d"},
    {20, 8, "rice", "r'u:s"},
    {21, 1, "cat", "k'u:t"},
    {21, 5, "tree", "tr'u:"},
    {22, 5, "dog", "d'i:g"},
    {22, 10, "car", "k'i:"},
    {23, 4, "town", "t'i:n"},
    {23, 7, "loud", "l'i:d"},
    {24, 2, "reads", "r'u:dz"},
    {24, 7, "drinks", "dr'u:Nks"},
    {25, 2, "drove", "dr'i:v"},
    {25, 9, "field", "f'u:ld"},
    {26, 1, "birds", "b'i:dz"},
    {26, 7, "starts", "st'i:ts"},
    {27, 1, "need", "n'u:d"},
    {27, 6, "eggs", "'u:gz"},
    {28, 2, "told", "t'i:ld"},
    {28, 10, "soon", "s'i:n"},
    {29, 1, "built", "b'u:lt"},
    {29, 8, "beach", "b'u:tS"},
    {30, 1, "clock", "kl'i:k"},
    {30, 6, "stopped", "st'i:pt"},
    {31, 8, "school", "sk'i:l"},
    {31, 10, "day", "d'u:"},
    {32, 4, "low", "l'i:"},
    {32, 11, "rain", "r'u:n"},
    {33, 1, "friends", "fr'u:ndz"},
    {33, 4, "went", "w'u:nt"},
    {34, 1, "shop", "S'i:p"},
    {34, 7, "warm", "w'i:m"},
    {35, 1, "bright", "br'u:t"},
    {35, 9, "storm", "st'i:m"},
    {37, 1, "tells", "t'u:lz"},
    {37, 9, "long", "l'i:N"},
    {38, 2, "wakes", "w'u:ks"},
    {38, 10, "bread", "br'u:d"},
    {39, 3, "row", "r'i:"},
    {39, 10, "fence", "f'u:ns"},
};
const std::size_t k_phone_swap_count = std::size(k_phone_swaps);

namespace {

const char* const k_detect_voices[] = {"en-us", "en+m1", "en-gb-x-rp", "en-us+f2", "en+m3", "en-gb-x-rp+f4"};

// An empty mask means every row; with a mask given, rows past its end are left out.
bool used(const std::vector<bool>& use, std::size_t n) { return use.empty() || (n < use.size() && use[n]); }

std::string resource_head(const std::string& name, int type, const std::string& description) {
  return "Norvane Resource File\n[head]\nname = " + name + "\nres_type = " + std::to_string(type) +
         "\nversion = 1.0.0.0\ndescription = " + description + "\n\n[data]\n";
}

// Counts above 5 share the last key, so 7 phones give "5_phone". A count of 0 would fall under
// "1_phone", which is why callers drop such rows first.
std::string count_key(int phones) { return std::to_string(std::clamp(phones, 1, 5)) + "_phone"; }

// Interpolates linearly between the two nearest sorted values: q = 0.5 on {-4, -2, -1, 0} falls at
// position 1.5 and gives -1.5. The list must not be empty, as size() - 1 would wrap round.
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const std::size_t lo = static_cast<std::size_t>(std::floor(at));
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

// The threshold as the engine reads it: single precision.
double as_float(double v) { return static_cast<double>(static_cast<float>(v)); }

// The sentence with the swap's word (a run of letters, digits and apostrophes, as words_of counts
// them) spoken as its phonemes, set apart by spaces from the punctuation around it.
std::string swapped_text(const std::string& text, const phone_swap& swap) {
  auto in_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '\''; };
  int word = -1;
  for (std::size_t i = 0; i < text.size();) {
    if (!in_word(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && in_word(text[end])) ++end;
    // In "Go home." a swap of word 1, counted from 0, gives "Go [[h'i:m]] .": the space goes in
    // only where something other than a space follows the word.
    if (++word == swap.word)
      return text.substr(0, i) + "[[" + swap.phonemes + "]]" + (end < text.size() && text[end] != ' ' ? " " : "") +
             text.substr(end);
    i = end;
  }
  // Reached when the text has no word of that number; it is then returned as written.
  return text;
}

}  // namespace

std::vector<detect_answer> detect_set(int sentences) {
  std::vector<detect_answer> out;
  for (int s = 0; s < sentences && s < k_set_sentences; ++s) {
    const std::string voice = k_detect_voices[s % std::size(k_detect_voices)];
    const int wpm = 130 + (s * 17) % 61;
    // The reading as written comes first, with -1 in place of a swap index, then its swaps in
    // table order. Recording names follow this order, so a swap added in the middle shifts the
    // names of the answers after it.
    out.push_back({s, -1, voice, wpm, k_set_texts[s]});
    for (std::size_t k = 0; k < k_phone_swap_count; ++k)
      if (k_phone_swaps[k].sentence == s)
        out.push_back({s, static_cast<int>(k), voice, wpm, swapped_text(k_set_texts[s], k_phone_swaps[k])});
  }
  return out;
}

std::vector<bool> detect_training(const std::vector<detect_answer>& set) {
  std::vector<std::string> texts;
  // The written text stands for each answer, swapped or not, so a sentence and its swaps hand the
  // split equal texts.
  for (const detect_answer& a : set) texts.push_back(k_set_texts[a.sentence]);
  return training_split(texts, k_set_seed);
}

std::string detect_recording_name(std::size_t index) {
  char name[32];  // room for any index
  std::snprintf(name, sizeof name, "d%03zu", index);
  return name;
}

std::string detect_speech_list() {
  std::string out =
      "# The score fitter's detect set (tools/scorefit/detect.cpp): sentences read as written and with one vowel "
      "replaced.\n";
  const std::vector<detect_answer> set = detect_set();
  for (std::size_t i = 0; i < set.size(); ++i)
    out += detect_recording_name(i) + "\t" + set[i].voice + "\t" + std::to_string(set[i].wpm) + "\ttext\t" +
           set[i].spoken + "\n";
  return out;
}

// ---- the table ------------------------------------------------------------------------------

std::string syll_table_line(const syll_row& r) {
  // Nine tab-separated fields, the last a list of phones. It may be empty, yet its tab is still
  // written, because read_syll_table wants exactly nine.
  std::string line = std::to_string(r.answer) + "\t" + r.word + "\t" + std::to_string(r.syllable) + "\t" +
                     std::to_string(r.phones) + "\t" + (r.substituted ? "1" : "0") + "\t" + (r.skipped ? "1" : "0") +
                     "\t" + exact(r.mean) + "\t" + std::to_string(r.mark) + "\t";
  // A phone without a goodness value reads like "s:m:m:-,". The names must hold no colon, comma or
  // tab, since the reader cuts at these.
  for (const phone_obs& p : r.phone_list)
    line += p.previous + ":" + p.content + ":" + p.first_best + ":" + (p.has_gwpp ? exact(p.gwpp) : "-") + ",";
  return line + "\n";
}

namespace {

bool parse_long(const std::string& s, long* v) {
  char* end = nullptr;
  *v = std::strtol(s.c_str(), &end, 10);
  // The whole string must be used up, so "12x" fails; an empty one needs its own test, as strtol
  // would leave end at the terminator.
  return !s.empty() && *end == 0;
}

bool parse_double(const std::string& s, double* v) {
  char* end = nullptr;
  *v = std::strtod(s.c_str(), &end);
  // strtod accepts "inf" and "nan"; the last test keeps them out of the values that are sorted
  // later.
  return !s.empty() && *end == 0 && std::isfinite(*v);
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + 1) out.push_back(s.substr(from, at - from));
  out.push_back(s.substr(from));
  return out;
}

}  // namespace

std::vector<syll_row> read_syll_table(const std::string& text, std::size_t* skipped) {
  std::vector<syll_row> rows;
  std::size_t bad = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::vector<std::string> f = split(line, '\t');
    syll_row r;
    long answer = 0, syllable = 0, phones = 0, sub = 0, skip = 0, mark = 0;
    // The size is checked first, so the later parts can index f. Only the mean and the mark may be
    // negative.
    bool ok = f.size() == 9 && parse_long(f[0], &answer) && answer >= 0 && !f[1].empty() &&
              parse_long(f[2], &syllable) && syllable >= 0 && parse_long(f[3], &phones) && phones >= 0 &&
              parse_long(f[4], &sub) && (sub == 0 || sub == 1) && parse_long(f[5], &skip) && (skip == 0 || skip == 1) &&
              parse_double(f[6], &r.mean) && parse_long(f[7], &mark);
    if (ok && !f[8].empty()) {
      std::vector<std::string> ps = split(f[8], ',');
      // The writer ends each phone with a comma, which leaves an empty piece at the end.
      if (ps.back().empty()) ps.pop_back();
      for (const std::string& p : ps) {
        const std::vector<std::string> parts = split(p, ':');
        phone_obs o;
        if (parts.size() != 4 || parts[1].empty()) {
          ok = false;
          break;
        }
        o.previous = parts[0];
        o.content = parts[1];
        o.first_best = parts[2];
        o.has_gwpp = parts[3] != "-";
        if (o.has_gwpp && !parse_double(parts[3], &o.gwpp)) {
          ok = false;
          break;
        }
        r.phone_list.push_back(o);
      }
    }
    // One bad phone drops the whole row, so no syllable comes back with part of its phones.
    if (!ok) {
      ++bad;
      continue;
    }
    r.answer = static_cast<std::size_t>(answer);
    r.word = f[1];
    r.syllable = static_cast<int>(syllable);
    r.phones = static_cast<int>(phones);
    r.substituted = sub == 1;
    r.skipped = skip == 1;
    r.mark = static_cast<int>(mark);
    rows.push_back(std::move(r));
  }
  if (skipped) *skipped = bad;
  return rows;
}

// ---- the fits -------------------------------------------------------------------------------

eer_point equal_error(const std::vector<double>& positives, const std::vector<double>& negatives) {
  eer_point best;
  if (positives.empty() || negatives.empty()) return best;
  std::vector<double> all = positives;
  all.insert(all.end(), negatives.begin(), negatives.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  // Between two neighbouring values every cut marks the same rows, so midpoints suffice, with one
  // cut below and one above the values to mark nothing or everything.
  std::vector<double> cuts{all.front() - 1.0};
  for (std::size_t i = 1; i < all.size(); ++i) cuts.push_back(0.5 * (all[i - 1] + all[i]));
  cuts.push_back(all.back() + 1.0);
  double best_gap = 2.0;
  for (const double c : cuts) {
    const double t = as_float(c);
    // A low value is what gets marked, so a positive is missed when the threshold isn't above it.
    const double missed = static_cast<double>(std::count_if(positives.begin(), positives.end(), [&](double v) { return !(t > v); })) /
                          static_cast<double>(positives.size());
    const double marked = static_cast<double>(std::count_if(negatives.begin(), negatives.end(), [&](double v) { return t > v; })) /
                          static_cast<double>(negatives.size());
    // Strictly smaller, so the lowest cut wins a tie. With positives {1, 3} and negatives {2, 4}
    // the shares are 0.5 and 0 at 1.5, and both 0.5 at 2.5, so 2.5 is returned.
    if (std::fabs(missed - marked) < best_gap) {
      best_gap = std::fabs(missed - marked);
      best = {t, missed, marked};
    }
  }
  return best;
}

bool threshold_marks(const detect_models& m, const syll_row& r) {
  // Comes before the skipped test: a syllable without phones isn't marked even if it was skipped.
  if (r.phones <= 0) return false;
  if (r.skipped) return true;
  const auto it = m.syll.find(count_key(r.phones));
  // A count without a threshold marks nothing, and a mean equal to the threshold isn't marked.
  return it != m.syll.end() && static_cast<float>(it->second) > static_cast<float>(r.mean);
}

detect_models fit_detect(const std::vector<syll_row>& rows, const std::vector<bool>& use) {
  detect_models m;
  // Syllable thresholds by phone count, the pooled point where a count has too few of a kind.
  std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> by_count;
  std::vector<double> all_pos, all_neg;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const syll_row& r = rows[n];
    // Skipped syllables are marked without looking at their mean, so they have no say in the
    // threshold.
    if (!used(use, n) || r.skipped || r.phones <= 0) continue;
    auto& g = by_count[count_key(r.phones)];
    (r.substituted ? g.first : g.second).push_back(r.mean);
    (r.substituted ? all_pos : all_neg).push_back(r.mean);
  }
  const eer_point pooled = equal_error(all_pos, all_neg);
  for (int k = 1; k <= 5; ++k) {
    const auto it = by_count.find(count_key(k));
    // Both kinds need k_min_class values of their own; otherwise the pooled threshold stands in,
    // so all five keys are written even for counts that don't occur.
    const bool own = it != by_count.end() && it->second.first.size() >= k_min_class && it->second.second.size() >= k_min_class;
    m.syll[count_key(k)] = own ? equal_error(it->second.first, it->second.second).threshold : pooled.threshold;
  }
  // Phone thresholds and accepted confusions from the syllables read as written.
  std::map<std::string, std::vector<double>> goodness;
  std::map<std::string, std::map<std::string, int>> clean_confusions;
  std::set<std::pair<std::string, std::string>> substituted_confusions;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    if (!used(use, n)) continue;
    for (const phone_obs& p : rows[n].phone_list) {
      const std::string key = p.previous + "+" + p.content;
      // A different best phone alone isn't enough: the goodness must also be below -1.0, and a
      // phone without one is never confused.
      const bool confused = !p.first_best.empty() && p.first_best != p.content && p.has_gwpp && p.gwpp < -1.0;
      // Substituted syllables only veto confusions; their goodness values stay out of the phone
      // thresholds.
      if (rows[n].substituted) {
        if (confused) substituted_confusions.insert({key, p.first_best});
        continue;
      }
      if (p.has_gwpp) goodness[p.content].push_back(p.gwpp);
      if (confused) ++clean_confusions[key][p.first_best];
    }
  }
  // Phones with fewer than k_min_phone values get no threshold at all.
  for (const auto& [phone, values] : goodness)
    if (values.size() >= k_min_phone) m.phone[phone] = as_float(quantile(values, k_phone_quantile));
  // A confusion is accepted when it is frequent enough in syllables read as written and not once
  // seen in a substituted one. The map entry is made with the first accepted phone, so a key with
  // none leaves no line in the list.
  for (const auto& [key, counts] : clean_confusions)
    for (const auto& [best, count] : counts)
      if (count >= k_min_confusion && !substituted_confusions.count({key, best}) && key.size() < 32 && best.size() < 24)
        m.confusions[key].push_back(best);
  // Written last, from the finished maps; changing a map afterwards leaves its text behind.
  m.syll_text = syll_threshold_file(m.syll);
  m.phone_text = phone_threshold_file(m.phone);
  m.list_text = syll_error_list_file(m.confusions);
  return m;
}

syll_rates syll_rates_of(const detect_models& m, const std::vector<syll_row>& rows, const std::vector<bool>& use) {
  syll_rates r;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    if (!used(use, n) || rows[n].phones <= 0) continue;
    // Skipped syllables with phones count here, and as marked, although fit_detect keeps them out
    // of the syllable thresholds; rows without phones are in neither total.
    const bool marked = threshold_marks(m, rows[n]);
    if (rows[n].substituted) {
      ++r.substituted;
      r.substituted_marked += marked;
    } else {
      ++r.clean;
      r.clean_marked += marked;
    }
  }
  return r;
}

std::string syll_threshold_file(const std::map<std::string, double>& thresholds) {
  std::string text = resource_head("syll_threshold", 2,
                                   "Syllable-error thresholds by phone count: equal-error points fitted by the score fitter");
  for (const auto& [key, t] : thresholds) text += key + "\t" + exact(t) + "\n";
  return text;
}

std::string phone_threshold_file(const std::map<std::string, double>& thresholds) {
  std::string text = resource_head("phone_threshold", 2,
                                   "Phone thresholds of the single-word check: low quantiles of phones read as written, "
                                   "fitted by the score fitter");
  for (const auto& [key, t] : thresholds) text += key + "\t" + exact(t) + "\n";
  return text;
}

std::string syll_error_list_file(const std::map<std::string, std::vector<std::string>>& confusions) {
  // data_size is the number of keys, which equals the number of lines under [data].
  std::string text = "Norvane Resource File\n[head]\nname = syll_error_list\nres_type = 5\ndata_size = " +
                     std::to_string(confusions.size()) + "\n[data]\n";
  for (const auto& [key, bests] : confusions) {
    // A key "s+m" with accepted phones l and n gives "s+m|l|n".
    text += key;
    for (const std::string& b : bests) text += "|" + b;
    text += "\n";
  }
  return text;
}

}  // namespace scorefit
