/*
 * Builds the two reading sets and fits the linear classifiers that tell stressed from flat
 * syllables and words. The set functions turn the fixed tables below into voices, rates and spoken
 * text, and the list and paper functions render those same answers as recording lists and paper
 * texts. On the fitting side, log lines or table lines become feature rows, stress_training picks
 * the training rows, fit_stress produces a model over raw features and stress_rates_of counts its
 * errors. Table order matters throughout: an answer's index names its recording, and its word or
 * sentence number selects its voice and rate.
 */
#include "tools/scorefit/stress.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/prosody.h"

namespace scorefit {

// Dictionary readings cut after the consonant before each later vowel; espeak-ng's stress mark
// stands before the stressed vowel, the moved one before the next vowel (the previous one when
// the stress is on the last syllable).
const stress_word k_stress_words[] = {
    {"record", "'r eh - k er d", "r'Ek3d", "rEk'3d"},
    {"banana", "b ah - 'n ae - n ah", "ba#n'an@", "ba#nan'@"},
    {"computer", "k ah m p - 'y uw - t er", "k@mpj'u:t#3", "k@mpju:t#'3"},
    {"important", "ih m - 'p ao r - t ah n t", "Imp'o@t@nt", "Impo@t'@nt"},
    {"tomorrow", "t ah - 'm aa - r ow", "t@m'A:roU", "t@mA:r'oU"},
    {"elephant", "'eh - l ah - f ah n t", "'ElIf@nt", "El'If@nt"},
    {"remember", "r ih - 'm eh m - b er", "rI#m'Emb3", "rI#mEmb'3"},
    {"together", "t ah - 'g eh - dh er", "t@g'ED3", "t@gED'3"},
    {"beautiful", "'b y uw - t ah - f ah l", "bj'u:t#if@L", "bju:t#'if@L"},
    {"hospital", "'hh aa s - p ih - t ah l", "h'0spIt#@L", "h0sp'It#@L"},
    {"dangerous", "'d ey n - jh er - ah s", "d'eIndZ3r@s", "deIndZ'3r@s"},
    {"kangaroo", "'k ae ng - g er - uw", "k'aNga#ru:", "kaNg'a#ru:"},
    {"potato", "p ah - 't ey - t ow", "p@t'eIt#oU", "p@teIt#'oU"},
    {"holiday", "'hh aa - l ah - d ey", "h'0lI2deI", "h0l'I2deI"},
    {"animal", "'ae - n ah - m ah l", "'anIm@L", "an'Im@L"},
    {"family", "'f ae - m ah - l iy", "f'amIli", "fam'Ili"},
    {"umbrella", "ah m b - 'r eh - l ah", "Vmbr'El@", "VmbrEl'@"},
    {"telephone", "'t eh - l ah - f ow n", "t'ElI#foUn", "tEl'I#foUn"},
    {"yesterday", "'y eh s - t er - d ey", "j'Est3deI", "jEst'3deI"},
    {"another", "ah - 'n ah - dh er", "a#n'VD3", "a#nVD'3"},
    {"possible", "'p aa - s ah - b ah l", "p'0sI#b@L", "p0s'I#b@L"},
    {"police", "p ah - 'l iy s", "p@l'i:s", "p'@li:s"},
    {"hotel", "hh ow - 't eh l", "hoUt'El", "h'oUtEl"},
    {"machine", "m ah - 'sh iy n", "m@S'i:n", "m'@Si:n"},
    {"begin", "b ih - 'g ih n", "bIg'In", "b'IgIn"},
    {"garden", "'g aa r - d ah n", "g'A@d@n", "gA@d'@n"},
    {"window", "'w ih n - d ow", "w'IndoU", "wInd'oU"},
    {"paper", "'p ey - p er", "p'eIp3", "peIp'3"},
    {"happy", "'hh ae - p iy", "h'api", "hap'i"},
    {"lemon", "'l eh - m ah n", "l'Em@n", "lEm'@n"},
    {"rabbit", "'r ae - b ah t", "r'abIt", "rab'It"},
    {"between", "b ih t - 'w iy n", "bI#tw'i:n", "b'I#twi:n"},
    {"about", "ah - 'b aw t", "a#b'aUt", "'a#baUt"},
    {"apple", "'ae - p ah l", "'ap@L", "ap'@L"},
    {"teacher", "'t iy - ch er", "t'i:tS3", "ti:tS'3"},
    {"doctor", "'d aa k - t er", "d'0kt3", "d0kt'3"},
    {"music", "'m y uw - z ih k", "mj'u:zIk", "mju:z'Ik"},
    {"river", "'r ih - v er", "r'Iv3", "rIv'3"},
    {"tiger", "'t ay - g er", "t'aIg3", "taIg'3"},
    {"balloon", "b ah - 'l uw n", "b@l'u:n", "b'@lu:n"},
    {"guitar", "g ih - 't aa r", "gIt'A@", "g'ItA@"},
    {"forget", "f er - 'g eh t", "f3g'Et", "f'3gEt"},
    {"today", "t ah - 'd ey", "t@d'eI", "t'@deI"},
    {"hello", "hh ah - 'l ow", "h@l'oU", "h'@loU"},
    {"again", "ah - 'g eh n", "a#g'En", "'a#gEn"},
    {"across", "ah k - 'r ao s", "@kr'0s", "'@kr0s"},
};
// The header declares the array without a size, so the count has to be taken here, where the
// initialiser is visible.
const std::size_t k_stress_word_count = std::size(k_stress_words);

// The marked index counts from 0 over words split at white space: 3 in the first sentence is
// "garden". A changed sentence needs its index checked again.
const emphasis_sentence k_emphasis_sentences_text[k_emphasis_sentences] = {
    {"I think the garden is green today.", 3},
    {"We saw a rabbit in the field.", 3},
    {"She put the apple on the table.", 3},
    {"My brother has a yellow kite.", 4},
    {"They walked to the river after school.", 4},
    {"The teacher read us a story.", 1},
    {"He left his paper on the bus.", 3},
    {"We bought some lemons at the shop.", 3},
    {"The window was open all night.", 1},
    {"Our doctor lives in the next street.", 1},
    {"The tiger slept under the tree.", 1},
    {"I heard the music from the hall.", 3},
    {"Please close the door when you go.", 3},
    {"The children played football in the park.", 3},
    {"Her mother made a cake for us.", 4},
    {"The little dog ran to the gate.", 2},
    {"We will meet at the station at noon.", 5},
    {"The water in the lake was cold.", 1},
    {"He gave me a blue pencil.", 5},
    {"They sang a happy song together.", 3},
};

namespace {

// A voice name is one of these followed by one of the variants below; the empty variant leaves the
// plain voice.
const char* const k_stress_varieties[] = {"en-us", "en", "en-gb-x-rp"};
const char* const k_stress_variants[] = {"", "+m1", "+f2", "+m3", "+f4"};

// An empty mask selects every row. With a mask shorter than the rows, the rows past its end count
// as unselected.
bool stress_used(const std::vector<bool>& use, std::size_t n) { return use.empty() || (n < use.size() && use[n]); }

// Values come out in the order of names, which must be the order the model's weights were fitted
// in, since only position links the two.
std::vector<double> stress_values(const std::vector<std::string>& names, const stress_row& r) {
  std::vector<double> x;
  for (const std::string& name : names) {
    const auto it = r.features.find(name);
    x.push_back(it == r.features.end() ? 0.0 : it->second);
  }
  return x;
}

}  // namespace

const std::vector<std::string>& syll_stress_features() {
  static const std::vector<std::string> names{"E", "Pf", "Df"};
  return names;
}

const std::vector<std::string>& word_stress_features() {
  static const std::vector<std::string> names{"f1", "f2", "f3"};
  return names;
}

std::string stress_table_line(const stress_row& row) {
  return labelled_line(row.key, row.stressed ? "stressed" : "flat", row.features);
}

// The label words must stay those stress_table_line writes, or written tables no longer read back.
// Each parsed row is moved from, so it is used only once.
std::vector<stress_row> read_stress_table(const std::string& text, std::size_t* skipped) {
  std::vector<stress_row> rows;
  for (labelled_row& r : read_labelled_table(text, "stressed", "flat", true, skipped))
    rows.push_back({std::move(r.key), r.label == "stressed", std::move(r.features)});
  return rows;
}

// x and stressed hold only the selected rows and stay parallel; their indexes are not those of
// rows. The fit runs in three steps: train on standardised features, rewrite the plane for raw
// ones, then move its threshold.
svc_model fit_stress(const std::vector<std::string>& names, const std::vector<stress_row>& rows, const std::vector<bool>& use) {
  std::vector<std::vector<double>> x;
  std::vector<bool> stressed;
  for (std::size_t n = 0; n < rows.size(); ++n)
    if (stress_used(use, n)) {
      x.push_back(stress_values(names, rows[n]));
      stressed.push_back(rows[n].stressed);
    }
  // No rho shift: the classes weigh the same and the engine decides at 0.
  svc_model m = fit_svc(names, x, stressed, k_kernel_linear, 1.0, 1.0);
  // Without a fitted plane there is no sv[0] to convert, so the model goes back as fit_svc gave
  // it.
  if (m.coef.empty()) return m;
  // Back to raw features: w . (x - mean) / scale - rho = (w / scale) . x - (rho + w . mean / scale).
  std::vector<double> w(names.size(), 0.0);
  // Example with one feature: weight 2, mean 3, scale 4 and rho 0 give w = 0.5 and rho = 1.5. A
  // raw value of 5 then scores 0.5 * 5 - 1.5 = 1, the same as 2 * (5 - 3) / 4. Only sv[0] is read
  // and coef is not multiplied in, so this holds for a plane given as a single vector with
  // coefficient 1.
  double rho = m.rho;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A feature with scale 0 cannot be divided by; it keeps weight 0 and adds nothing to rho.
    if (m.scale[i] == 0.0) continue;
    // Rounding to float happens before the threshold search, so the scores below are computed with
    // the rounded weights and the chosen cut fits them.
    w[i] = static_cast<float>(m.sv[0][i] / m.scale[i]);
    rho += m.sv[0][i] * m.mean[i] / m.scale[i];
  }
  // The loop above needs the old vector, mean and scale, so they are replaced only now. Mean 0 and
  // scale 1 make later calls of value() take raw features.
  m.sv = {w};
  m.rho = rho;
  m.mean.assign(names.size(), 0.0);
  m.scale.assign(names.size(), 1.0);
  // The decision at the training rows' equal-error point: rho moves to the value at which the
  // share of stressed rows below it comes nearest the share of the others at or above it (the
  // margin's own point can leave one class almost wholly marked when the classes overlap).
  std::vector<double> up, down;
  // Scores of the stressed rows go to up, those of the flat rows to down, both measured against
  // the rho set above.
  for (std::size_t n = 0; n < x.size(); ++n) (stressed[n] ? up : down).push_back(m.value(x[n]));
  std::vector<double> sorted = up;
  sorted.insert(sorted.end(), down.begin(), down.end());
  std::sort(sorted.begin(), sorted.end());
  // Midway between neighbouring values, so that float rounding in the engine does not move a row
  // across.
  std::vector<double> cuts;
  // The first cut lies just below the lowest score, so every row is at or above it. Scores -1, 0.2
  // and 0.6 give the cuts -1.001, -0.4 and 0.4. Two equal scores give a cut at that very score.
  for (std::size_t k = 0; k < sorted.size(); ++k) cuts.push_back(k == 0 ? sorted[0] - 1e-3 : 0.5 * (sorted[k - 1] + sorted[k]));
  const double best_cut = equal_error_point(up, down, cuts).cut;
  // The scores already had rho subtracted, so the cut is added to it rather than replacing it.
  // With rho 1.2 and cut 0.3, a row that scored 0.5 now scores 0.2 and one that scored 0.3 lands
  // on 0.
  m.rho += best_cut;
  return m;
}

// Keys are passed in row order so that the result can serve directly as the use mask of fit_stress
// and stress_rates_of. The fixed seed keeps the split the same from run to run.
std::vector<bool> stress_training(const std::vector<stress_row>& rows) {
  std::vector<std::string> keys;
  for (const stress_row& r : rows) keys.push_back(r.key);
  return training_split(keys, k_set_seed);
}

// Tells a feature that is absent from one that is present with value 0, which stress_values does
// not. An empty list of names is satisfied by any row.
bool has_features(const stress_row& row, const std::vector<std::string>& names) {
  return std::all_of(names.begin(), names.end(), [&](const std::string& n) { return row.features.count(n) > 0; });
}

// The description's "as computed" relies on fit_stress having left mean 0 and scale 1 in the
// model.
std::string stress_file(const std::string& name, const svc_model& m) {
  return svc_file(name,
                  "Stress check: linear support-vector classifier over the check's three features as computed, fitted by "
                  "the score fitter",
                  m, svc_lists::min_max);
}

// Example: 40 flat rows of which 6 passed give 34 / 40 = 0.85. Without flat rows the result is 0
// instead of a division by zero, so look at the count before reading it as a poor model.
double stress_rates::detected() const { return flat ? static_cast<double>(flat - flat_passed) / flat : 0.0; }
// Here 0 can also mean that there were no stressed rows at all.
double stress_rates::false_marks() const { return stressed ? static_cast<double>(stressed_marked) / stressed : 0.0; }

// Features are picked by the model's own names, so their order matches its weights.
stress_rates stress_rates_of(const svc_model& m, const std::vector<stress_row>& rows, const std::vector<bool>& use) {
  stress_rates r;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    if (!stress_used(use, n)) continue;
    // A score of exactly 0 counts as stressed, the same side fit_stress gives to rows at the cut.
    const bool says_stressed = m.value(stress_values(m.names, rows[n])) >= 0.0;
    if (rows[n].stressed) {
      ++r.stressed;
      r.stressed_marked += !says_stressed;
    } else {
      ++r.flat;
      r.flat_passed += says_stressed;
    }
  }
  return r;
}

// The outputs are written only once the whole line is accepted, so a false return leaves the
// caller's values untouched. A verdict outside -1 to 1 or a feature count other than three rejects
// the line; the feature names are not checked here, which is what has_features can do. Only
// verdict may be null.
bool stress_log_line(const std::string& line, const std::string& check, std::string* content,
                     std::map<std::string, double>* features, int* verdict) {
  std::string what;
  int v = 0;
  std::map<std::string, double> out;
  if (!judged_item_line(line, check, &what, &v, &out) || v < -1 || v > 1 || out.size() != 3) return false;
  *content = what;
  *features = std::move(out);
  if (verdict) *verdict = v;
  return true;
}

// ---- the syllable stress set ----------------------------------------------------------------

std::string stress_carrier(const std::string& word) { return "Now I say " + word + " twice."; }

// A negative count means the whole table and a larger one is clipped to it. Each word gives six
// answers, so word n in variety k stands at 6n + 2k, with its moved reading right after.
std::vector<stress_answer> stress_set(int words) {
  std::vector<stress_answer> out;
  const int count = words < 0 ? static_cast<int>(k_stress_word_count) : std::min<int>(words, static_cast<int>(k_stress_word_count));
  for (int n = 0; n < count; ++n) {
    for (std::size_t k = 0; k < std::size(k_stress_varieties); ++k) {
      const std::string variety = k_stress_varieties[k];
      // The variant shifts by one with each word and each variety: word 0 gets "", "+m1" and
      // "+f2", word 1 starts at "+m1".
      const std::string voice = variety + k_stress_variants[(static_cast<std::size_t>(n) + k) % std::size(k_stress_variants)];
      // Rates stay within 130 to 190. Word 3 in the third variety: 69 + 34 = 103, modulo 61 is 42,
      // so 172.
      const int wpm = 130 + (n * 23 + static_cast<int>(k) * 17) % 61;
      // Both readings share voice and rate, so the pair differs only in its phonemes. The double
      // brackets make espeak-ng read the text inside as phoneme mnemonics.
      for (const bool moved : {false, true})
        out.push_back({n, moved, voice, variety, wpm,
                       stress_carrier(std::string("[[") + (moved ? k_stress_words[n].moved : k_stress_words[n].right) + "]]")});
    }
  }
  return out;
}

// Three digits are a minimum, not a limit: 7 gives "s007" and 1234 gives "s1234".
std::string stress_recording_name(std::size_t index) {
  char name[32];  // room for any index
  std::snprintf(name, sizeof name, "s%03zu", index);
  return name;
}

// The fields are recording name, voice, rate, input kind and text, parted by tabs. Names follow
// the position in the full set, so inserting a word in the table renames the recordings of all
// words after it.
std::string stress_speech_list() {
  std::string out = "# The score fitter's stress set (tools/scorefit/stress.cpp): words read with their stress and with it moved.\n";
  const std::vector<stress_answer> set = stress_set();
  for (std::size_t i = 0; i < set.size(); ++i)
    out += stress_recording_name(i) + "\t" + set[i].voice + "\t" + std::to_string(set[i].wpm) + "\ttext\t" + set[i].spoken + "\n";
  return out;
}

// The word must be a valid index into k_stress_words; it is not checked.
std::string stress_paper_text(const std::string& dictionary_path, int word) {
  const stress_word& sw = k_stress_words[word];
  const std::string sentence = stress_carrier(sw.word);
  // The tested word is kept out of the dictionary lookup, so no other reading can stand beside the
  // marked one.
  std::set<std::string> others;
  for (const std::string& w : words_of(sentence))
    if (w != sw.word) others.insert(w);
  std::map<std::string, std::vector<std::string>> readings;
  // If the dictionary cannot be opened, the loop reads nothing and the vocabulary holds only the
  // tested word.
  std::ifstream in(dictionary_path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream t(line);
    std::string w, phone, reading;
    // The first field is the word and the rest its phones. Several lines for one word add up as
    // alternatives, and a word without phones is dropped.
    if (!(t >> w) || !others.count(w)) continue;
    while (t >> phone) reading += (reading.empty() ? "" : " ") + phone;
    if (!reading.empty()) readings[w].push_back(reading);
  }
  readings[sw.word] = {sw.reading};
  std::string out = "[content]\n" + sentence + "\n[vocabulary]\n";
  // The map yields the words in sorted order. A word with readings a and b is written as
  // "word/a|b/".
  for (const auto& [w, list] : readings) {
    out += w + "/";
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? "|" : "") + list[i];
    out += "/\n";
  }
  return out;
}

// ---- the word stress set --------------------------------------------------------------------

std::vector<emphasis_answer> emphasis_set(int sentences) {
  std::vector<emphasis_answer> out;
  for (int s = 0; s < sentences && s < k_emphasis_sentences; ++s) {
    std::istringstream in(k_emphasis_sentences_text[s].text);
    std::vector<std::string> tokens;
    // Tokens keep their punctuation and go into the SSML unescaped, so sentence texts must not
    // contain "&" or "<".
    for (std::string t; in >> t;) tokens.push_back(t);
    for (std::size_t k = 0; k < std::size(k_stress_varieties); ++k) {
      const std::string variety = k_stress_varieties[k];
      // The added 2 starts sentence 0 at "+f2".
      const std::string voice = variety + k_stress_variants[(static_cast<std::size_t>(s) + k + 2) % std::size(k_stress_variants)];
      const int wpm = 130 + (s * 29 + static_cast<int>(k) * 13) % 61;
      for (const bool stressed : {true, false}) {
        std::string ssml = "<speak>";
        for (std::size_t w = 0; w < tokens.size(); ++w) {
          // Punctuation attached to the marked word is spoken inside its prosody element, as with
          // "pencil.".
          if (static_cast<int>(w) == k_emphasis_sentences_text[s].marked)
            ssml += stressed ? "<prosody pitch=\"+60%\" volume=\"+80%\" rate=\"70%\">" + tokens[w] + "</prosody> "
                             : "<prosody pitch=\"-30%\" volume=\"-50%\" rate=\"140%\">" + tokens[w] + "</prosody> ";
          else
            ssml += tokens[w] + " ";
        }
        out.push_back({s, stressed, voice, variety, wpm, ssml + "</speak>"});
      }
    }
  }
  return out;
}

std::string emphasis_recording_name(std::size_t index) {
  char name[32];  // room for any index
  std::snprintf(name, sizeof name, "e%03zu", index);
  return name;
}

// The kind "ssml" sets these entries apart from the "text" ones of stress_speech_list, as their
// last field is markup.
std::string emphasis_speech_list() {
  std::string out = "# The score fitter's emphasis set (tools/scorefit/stress.cpp): sentences with one word read stressed and "
                    "flattened.\n";
  const std::vector<emphasis_answer> set = emphasis_set();
  for (std::size_t i = 0; i < set.size(); ++i)
    out += emphasis_recording_name(i) + "\t" + set[i].voice + "\t" + std::to_string(set[i].wpm) + "\tssml\t" + set[i].ssml + "\n";
  return out;
}

// Counts words by the same white space split as emphasis_set, so the mark falls on the word that
// is spoken differently.
std::string emphasis_paper_sentence(int sentence) {
  std::istringstream in(k_emphasis_sentences_text[sentence].text);
  std::string out;
  int w = 0;
  for (std::string t; in >> t; ++w) {
    std::string trail;
    // Trailing punctuation is set aside so that the mark follows the word itself: "pencil."
    // becomes "pencil (s0).". The cast is needed because isalnum is undefined for negative char
    // values.
    while (!t.empty() && !std::isalnum(static_cast<unsigned char>(t.back()))) {
      // Characters come off from the back, so each goes in at the front to keep their order.
      trail.insert(trail.begin(), t.back());
      t.pop_back();
    }
    out += (w ? " " : "") + t;
    if (w == k_emphasis_sentences_text[sentence].marked) out += " (s0)";
    out += trail;
  }
  return out;
}

}  // namespace scorefit
