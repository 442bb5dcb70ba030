/*
 * Builds a fixed set of synthetic readings with known edit rates, reads back what the scoring road
 * gave for each, and fits two straight lines that turn a phone posterior into a total from 0 to 5.
 * An answer's index in free_set is the key that ties the speech list, the recording names and the
 * table's rows together, so the order of the set must stay the same between making the table and
 * fitting on it. free_reading_target runs the whole path: parse, check that each answer is there
 * once, split by text, fit, print the figures, ask the callback, write the files.
 * free_manifest_section rebuilds the same set and split by itself to record the figures of the
 * lines it is given.
 */
#include "tools/scorefit/free_set.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/manifest.h"
#include "tools/scorefit/nonsense.h"

namespace scorefit {

// The position is the passage's text index, and the strings feed the insertion pool, the training
// split and the speech list, so a reworded or moved opening calls for a new table. There must be
// k_free_passages strings: with fewer, the remaining slots would be null pointers, which the code
// here would read as text.
const char* const k_free_openings[k_free_passages] = {
    "The old lighthouse stood at the end of a long stone path above the sea. Every evening my grandfather walked up "
    "the hill with a small lamp in his hand and a bag of bread for the birds.",
    "Our school is in the middle of a busy city, with tall buildings on every side and cars passing all day long. "
    "Last spring our class decided to build a garden on the flat roof above the library.",
    "On a cold Saturday morning Tom found a small brown dog sitting outside the bakery near his house. The dog had no "
    "collar and its fur was wet from the rain.",
    "When I was nine years old I could not swim, and I was a little ashamed of it. All my friends jumped into the "
    "river in summer while I sat on the bank and watched them.",
    "Every year our school holds a science fair in the big hall, and every student must show a project. This year my "
    "partner and I wanted to find out which kind of bread grows mould most quickly.",
    "Last October my family spent a week in a small village high in the mountains. The road to the village was narrow "
    "and full of sharp turns, and my little sister felt sick in the car.",
    "My grandmother gave me my first library card when I was seven. It was a small blue card with my name written on "
    "it in her careful hand.",
    "The final match of the school football season was played on a windy afternoon in May. Our team had lost to the "
    "other school twice that year, and nobody expected us to win.",
    "My father bakes bread every Sunday, and last month he finally let me help him. We started early in the morning, "
    "when the kitchen was still cold and quiet.",
    "In the middle of the school year a new student joined our class. Her name was Lena, and her family had just "
    "moved from another country.",
    "One evening last winter a big storm broke the power lines in our town, and all the lights went out at once. The "
    "television stopped in the middle of a film, and the refrigerator became silent.",
    "For three months our class practised for the school concert in December. We were going to sing four songs, and I "
    "had to play a short part on the piano at the beginning of the last one.",
};

namespace {

// Picked by turn modulo the list's length, so adding or moving a voice changes the voice of many
// answers, not just one.
const char* const k_free_voices[] = {"en-us", "en+m3", "en-gb-x-rp", "en-us+f2", "en", "en-gb-x-rp+f4"};
const double k_passage_rates[] = {0.1, 0.2, 0.35, 0.5, 0.75};
const double k_sentence_rates[] = {0.2, 0.5};
// Parallel to k_free_kind_names: free_set uses one index for both, so the two lists must keep the
// same order and length.
const edit_kind k_free_kinds[] = {edit_kind::substitution, edit_kind::omission, edit_kind::insertion};
const char* const k_free_kind_names[] = {"substitution", "omission", "insertion"};

// An entry with a non-zero pause_ms becomes a break and its word is not spoken; any other entry is
// its word and a space.
std::string ssml_of(const std::vector<spoken>& said) {
  std::string text = "<speak>";
  for (const auto& w : said) text += w.pause_ms ? "<break time=\"" + std::to_string(w.pause_ms) + "ms\"/> " : w.word + " ";
  return text + "</speak>";
}

// The features the lines read.
const std::vector<std::string> k_free_features = {"rsp_gwpp"};

}  // namespace

// Gives the text meant to be read, before any edits, so every answer made from one text returns
// the same string. free_training depends on that.
std::string free_answer::text_read() const { return passage ? k_free_openings[text] : k_set_texts[text]; }

// One generator runs through all the edits in set order, so an added, removed or reordered
// edit_answer call can change the edits of every later answer. For all 12 texts the set has 12 *
// (6 + 3) = 108 answers.
std::vector<free_answer> free_set(int texts) {
  // The pool is built from all the texts even when fewer are asked for. If it followed the
  // argument, a short set would draw other words and would no longer be the beginning of the full
  // one.
  std::vector<std::string> pool;
  for (const char* t : k_free_openings)
    for (const std::string& w : words_of(t)) pool.push_back(w);
  for (int s = 0; s < k_free_sentences; ++s)
    for (const std::string& w : words_of(k_set_texts[s])) pool.push_back(w);
  std::vector<free_answer> out;
  std::mt19937 rng(k_set_seed);
  // A zero or negative count gives an empty set, and a count above k_free_passages is cut to it.
  // The same t also picks the sentence, so there must be at least as many sentences as passages.
  for (int t = 0; t < texts && t < k_free_passages; ++t) {
    for (const bool passage : {true, false}) {
      // Voices and rates turn with the text, the sentences' a step on from the passages'.
      const int turn = passage ? t : t + 3;
      const std::string voice = k_free_voices[static_cast<std::size_t>(turn) % std::size(k_free_voices)];
      // The remainder is 0 to 60, which keeps the speed within 130 to 190. For text 0 the passage
      // has turn 0 and 130 words a minute, its sentence turn 3 and 130 + 51 = 181.
      const int wpm = 130 + (turn * 17) % 61;
      const std::vector<std::string> words = words_of(passage ? k_free_openings[t] : k_set_texts[t]);
      // The clean answer goes through edit_answer as well, at rate 0, so it gets the same form as
      // the edited ones; the kind passed is only a filler.
      out.push_back({t, passage, "clean", 0.0, ssml_of(edit_answer(words, 0.0, k_free_kinds[0], pool, &rng)), voice, wpm});
      const double* rates = passage ? k_passage_rates : k_sentence_rates;
      const std::size_t n = passage ? std::size(k_passage_rates) : std::size(k_sentence_rates);
      for (std::size_t r = 0; r < n; ++r) {
        // Shifting by t keeps a rate from being tied to one kind of edit. Text 0 has substitutions
        // at its first rate, text 1 has omissions there, and text 1's third rate comes back to
        // substitutions.
        const std::size_t k = (static_cast<std::size_t>(t) + r) % std::size(k_free_kinds);
        out.push_back({t, passage, k_free_kind_names[k], rates[r],
                       ssml_of(edit_answer(words, rates[r], k_free_kinds[k], pool, &rng)), voice, wpm});
      }
    }
  }
  return out;
}

// Pads to three digits: 7 gives "f007", and an index of 1000 or more simply gets longer.
std::string free_recording_name(std::size_t index) {
  char name[32];  // room for any index
  std::snprintf(name, sizeof name, "f%03zu", index);
  return name;
}

// The manifest's set digest is taken over this whole string, so even a change to the heading line
// or the separators gives another digest.
std::string free_speech_list() {
  std::string out = "# The score fitter's free-reading set (tools/scorefit/free_set.cpp): every answer in set order.\n";
  const std::vector<free_answer> set = free_set();
  for (std::size_t i = 0; i < set.size(); ++i)
    out += free_recording_name(i) + "\t" + set[i].voice + "\t" + std::to_string(set[i].wpm) + "\tssml\t" + set[i].ssml + "\n";
  return out;
}

// The result is indexed by answer, not by table row. Splitting on the text keeps the clean and
// edited readings of one text on the same side, so the held-out figures come from texts the fit
// has not seen.
std::vector<bool> free_training(const std::vector<free_answer>& set) {
  std::vector<std::string> texts;
  for (const free_answer& a : set) texts.push_back(a.text_read());
  return training_split(texts, k_set_seed);
}

// ---- the table ------------------------------------------------------------------------------

std::string free_table_line(const free_row& r) {
  // The order and the tabs must match read_free_table, which cuts the first four fields at tabs
  // and hands the whole rest to read_named_values.
  return std::to_string(r.answer) + "\t" + std::to_string(r.search) + "\t" + exact(r.total) + "\t" +
         std::to_string(r.exception) + "\t" + named_values(r.features) + "\n";
}

// A line such as "7\t1\t3.25\t0\trsp_gwpp=-1.75" gives answer 7, search 1, total 3.25, exception 0
// and one feature. Empty lines are passed over without being counted as skipped.
std::vector<free_row> read_free_table(const std::string& text, std::size_t* skipped) {
  std::vector<free_row> out;
  std::size_t bad = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // "answer\tsearch\ttotal\texception\tfeatures": four numbers, then the named values.
    free_row r;
    std::size_t from = 0;
    double numbers[4] = {0, 0, 0, 0};
    bool ok = true;
    for (double& v : numbers) {
      const std::size_t tab = line.find('\t', from);
      char* end = nullptr;
      const std::string field = tab == std::string::npos ? std::string() : line.substr(from, tab - from);
      v = std::strtod(field.c_str(), &end);
      // An empty field needs its own test, since strtod stops at once on it with end at the
      // terminator, just as after a full parse. The finite test is there because strtod also
      // accepts "inf" and "nan".
      if (field.empty() || *end || !std::isfinite(v)) ok = false;
      // After a missing tab the position moves to the line's end, so the remaining fields come out
      // empty and the substr below stays in range.
      from = tab == std::string::npos ? line.size() : tab + 1;
    }
    // The bounds come before the casts further down because converting a double that does not fit
    // the integer type is undefined. The total is only required to be finite, so the -1 that
    // stands for no total passes here and scored_row drops it later.
    ok = ok && numbers[0] >= 0 && numbers[0] < 1e9 && numbers[0] == std::floor(numbers[0]) &&
         (numbers[1] == 0 || numbers[1] == 1) && std::fabs(numbers[3]) < 1e9 && numbers[3] == std::floor(numbers[3]) &&
         read_named_values(line.substr(from), &r.features);
    if (!ok) {
      ++bad;
      continue;
    }
    r.answer = static_cast<std::size_t>(numbers[0]);
    r.search = static_cast<int>(numbers[1]);
    r.total = numbers[2];
    r.exception = static_cast<int>(numbers[3]);
    out.push_back(std::move(r));
  }
  if (skipped) *skipped = bad;
  return out;
}

// ---- the fit --------------------------------------------------------------------------------

namespace {

// A row the figures count: used, of the set, scored and with its feature.
bool scored_row(const std::vector<free_answer>& set, const std::vector<free_row>& rows, const std::vector<bool>& use,
                std::size_t n) {
  // The order of the tests matters: the index is checked before use[n] is read, and the feature's
  // presence before at(), which would throw. Callers index set by the row's answer only after this
  // has returned true.
  return n < use.size() && use[n] && rows[n].answer < set.size() && rows[n].exception == 0 && rows[n].total >= 0 &&
         rows[n].features.count("rsp_gwpp") && std::isfinite(rows[n].features.at("rsp_gwpp"));
}

// A row the fit learns from: a scored row with phones aligned (a reading of which nothing was
// aligned has the lowest float as its posterior, and its total is the clamp's).
bool fit_row(const std::vector<free_answer>& set, const std::vector<free_row>& rows, const std::vector<bool>& use,
             std::size_t n) {
  // Least squares weighs errors by their square, so a single posterior near the lowest float would
  // decide the whole line. Such rows still count in the figures, which use scored_row.
  return scored_row(set, rows, use, n) && std::fabs(rows[n].features.at("rsp_gwpp")) <= 1e6;
}

// The single weight pairs with the single name in k_free_features; a second feature would need a
// second weight here and a second value in fit_ridge's rows and in free_total.
linear_model line(double slope, double bias) {
  linear_model m;
  m.names = k_free_features;
  m.weights = {slope};
  m.bias = bias;
  return m;
}

const char* const k_found_name = "free_read_lr";
const char* const k_sentences_name = "free_read_sent_lr";

}  // namespace

free_models hand_set_free_models() {
  free_models m;
  m.found = line(1.0, 5.0);
  m.sentences = line(0.5, 2.5);
  m.found_text = cost_weight_file(k_found_name, "Free reading of a found passage: hand-set line over the mean phone posterior",
                                  m.found);
  m.sentences_text = cost_weight_file(
      k_sentences_name, "Free reading of no found passage: hand-set line over the mean phone posterior", m.sentences);
  return m;
}

// Starts from the hand-set lines and replaces each one only if its own rows allow a fit, so one
// line can be fitted while the other is kept. A model and its text are always set together, as the
// text is what gets written and digested.
free_models fit_free_reading(const std::vector<free_answer>& set, const std::vector<free_row>& rows,
                             const std::vector<bool>& use) {
  free_models m = hand_set_free_models();
  for (const int search : {1, 0}) {
    std::vector<std::vector<double>> x;
    std::vector<double> y;
    for (std::size_t n = 0; n < rows.size(); ++n)
      if (fit_row(set, rows, use, n) && rows[n].search == search) {
        x.push_back({rows[n].features.at("rsp_gwpp")});
        y.push_back(set[rows[n].answer].target());
      }
    // With the same posterior in every row, slope and bias cannot be told apart. On an empty x the
    // lambda is never called, so x[0] is not touched.
    const bool varies = std::any_of(x.begin(), x.end(), [&](const std::vector<double>& v) { return v[0] != x[0][0]; });
    if (x.size() < 2 || !varies) continue;
    // Least squares (a vanishing penalty only steadies the solve).
    const linear_model fitted = fit_ridge(k_free_features, x, y, 1e-9);
    if (search) {
      m.found = fitted;
      m.found_text = cost_weight_file(k_found_name,
                                      "Free reading of a found passage: line over the mean phone posterior fitted by the "
                                      "score fitter on espeak-ng readings of the book's passages (clamped to 0 to 5)",
                                      m.found);
    } else {
      m.sentences = fitted;
      m.sentences_text = cost_weight_file(k_sentences_name,
                                          "Free reading of no found passage: line over the mean phone posterior fitted by "
                                          "the score fitter on espeak-ng readings aligned by sentence (clamped to 0 to 5)",
                                          m.sentences);
    }
  }
  return m;
}

// A row without the feature is taken as posterior 0 and gets the line's clamped bias; scored_row
// keeps such rows out of the figures. With the hand-set found line, -1.8 gives 3.2, and -7 gives
// -2, which is clamped to 0.
double free_total(const free_models& m, const free_row& row) {
  const auto it = row.features.find("rsp_gwpp");
  const double g = it == row.features.end() ? 0.0 : it->second;
  return std::clamp((row.search ? m.found : m.sentences).value({g}), 0.0, 5.0);
}

// totals runs parallel to rows, not to set. A good line gives a rho near -1, because the total
// should fall as the edit rate rises.
free_figures free_figures_of(const std::vector<free_answer>& set, const std::vector<free_row>& rows,
                             const std::vector<double>& totals, const std::vector<bool>& use) {
  free_figures f;
  std::vector<double> t, rate;
  for (std::size_t n = 0; n < rows.size() && n < totals.size(); ++n) {
    if (!scored_row(set, rows, use, n)) continue;
    const free_answer& a = set[rows[n].answer];
    t.push_back(totals[n]);
    rate.push_back(a.rate);
    f.mae += std::fabs(totals[n] - a.target());
    // search is 0 or 1 in parsed rows, so the sum is the number of answers that found their
    // passage.
    f.found += rows[n].search;
  }
  f.answers = static_cast<int>(t.size());
  // With no answers counted the error stays 0, so answers has to be read along with it.
  if (f.answers) f.mae /= f.answers;
  f.rho = spearman(t, rate);
  return f;
}

}  // namespace scorefit

// ---- the fitter program's target ---------------------------------------------------------------

namespace scorefit {

// True only for a complete number from -1 to 1; a NaN fails both comparisons. *rho is left alone
// when the key is missing or empty but is written before the other checks, so it counts only when
// the result is true.
bool free_reading_figure(const std::map<std::string, std::string>& keys, double* rho) {
  const auto it = keys.find(k_free_refusal_key);
  if (it == keys.end() || it->second.empty()) return false;
  char* end = nullptr;
  *rho = std::strtod(it->second.c_str(), &end);
  return !*end && *rho >= -1.0 && *rho <= 1.0;
}

// m's texts must belong to its lines: the digests are taken from the texts, the figures from the
// lines.
std::string free_manifest_section(const std::string& tool_hash, const std::string& table, const std::vector<free_row>& rows,
                                  const free_models& m) {
  const std::vector<free_answer> set = free_set();
  const std::vector<bool> training = free_training(set);
  std::vector<bool> held;
  // The bound is tested here because rows come from the caller and have not been through
  // free_reading_target's check.
  for (const free_row& r : rows) held.push_back(r.answer < training.size() && !training[r.answer]);
  auto figures = [&](const free_models& lines) {
    std::vector<double> t;
    for (const free_row& r : rows) t.push_back(free_total(lines, r));
    return free_figures_of(set, rows, t, held);
  };
  const free_figures f = figures(m), hand = figures(hand_set_free_models());
  // Three decimals go into the manifest, so the rho that free_reading_figure reads back is
  // rounded, while refuse receives the full value.
  auto fixed = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return std::string(text);
  };
  return manifest_section("free reading", {{"tool_hash", tool_hash},
                                           {"set_digest", digest(free_speech_list())},
                                           {"split_seed", std::to_string(k_set_seed)},
                                           {"answers", std::to_string(rows.size())},
                                           {"held_out_answers", std::to_string(f.answers)},
                                           {"held_out_found_passage", std::to_string(f.found) + " of " + std::to_string(f.answers)},
                                           {"table_digest", digest(table)},
                                           {"free_read_lr.txt", digest(m.found_text)},
                                           {"free_read_sent_lr.txt", digest(m.sentences_text)},
                                           {k_free_refusal_key, fixed(f.rho)},
                                           {"held_out_mean_absolute_error", fixed(f.mae)},
                                           {"hand_set_held_out_rho", fixed(hand.rho)},
                                           {"hand_set_held_out_mean_absolute_error", fixed(hand.mae)}});
}

// Figures are printed before refuse is asked, so they show up for a refused fit too.
int free_reading_target(const std::string& table, const std::string& out, int (*refuse)(double fresh, void* context),
                        void* context) {
  std::ifstream in(table, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "scorefit: cannot read %s\n", table.c_str());
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t skipped = 0;
  const std::vector<free_row> rows = read_free_table(text, &skipped);
  const std::vector<free_answer> set = free_set();
  std::vector<int> seen(set.size(), 0);
  // Rows with an index outside the set are left out of the count; the comparison of sizes below
  // catches them. With all 108 answers present once and one extra row numbered 200, missing is 0
  // but there are 109 rows.
  for (const free_row& r : rows)
    if (r.answer < set.size()) ++seen[r.answer];
  const std::size_t missing = static_cast<std::size_t>(std::count_if(seen.begin(), seen.end(), [](int n) { return n != 1; }));
  if (skipped || missing || rows.size() != set.size()) {
    std::fprintf(stderr,
                 "scorefit: the table does not hold every answer of the free-reading set once (%zu rows, %zu lines "
                 "skipped, %zu answers missing or repeated)\n",
                 rows.size(), skipped, missing);
    return 1;
  }
  // From here on every row's answer lies within the set, which is why training is indexed without
  // a test. train and held follow the rows' order, so the table may list the answers in any order.
  const std::vector<bool> training = free_training(set);
  std::vector<bool> train, held;
  for (const free_row& r : rows) {
    train.push_back(training[r.answer]);
    held.push_back(!training[r.answer]);
  }
  const free_models fitted = fit_free_reading(set, rows, train);
  const free_models hand = hand_set_free_models();
  auto totals_of = [&](const free_models& m) {
    std::vector<double> t;
    for (const free_row& r : rows) t.push_back(free_total(m, r));
    return t;
  };
  const std::vector<double> fitted_totals = totals_of(fitted), hand_totals = totals_of(hand);
  for (const auto& [what, totals] : {std::pair<const char*, const std::vector<double>*>{"fitted", &fitted_totals},
                                     {"hand-set", &hand_totals}})
    for (const auto& [side, use] : {std::pair<const char*, const std::vector<bool>*>{"training", &train}, {"held out", &held}}) {
      const free_figures f = free_figures_of(set, rows, *totals, *use);
      std::printf("scorefit free_reading: %s lines, %s: rho of the total against the edit rate %.3f, mean absolute error "
                  "%.3f over %d answers (%d found their passage)\n",
                  what, side, f.rho, f.mae, f.answers, f.found);
    }
  std::printf("scorefit free_reading: found passage %.6g + %.6g rsp_gwpp, sentences only %.6g + %.6g rsp_gwpp\n",
              fitted.found.bias, fitted.found.weights.at(0), fitted.sentences.bias, fitted.sentences.weights.at(0));
  // Without a callback nothing is asked and the files are written.
  if (const int refused = refuse ? refuse(free_figures_of(set, rows, fitted_totals, held).rho, context) : 0) return refused;
  // These names repeat k_found_name and k_sentences_name, and the manifest's keys repeat them with
  // ".txt", so a rename has to reach all three places.
  for (const auto& [name, body] : {std::pair<const char*, const std::string*>{"free_read_lr", &fitted.found_text},
                                   {"free_read_sent_lr", &fitted.sentences_text}}) {
    const std::string path = out + "/" + name + ".txt";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << *body;
    // Closing before the test flushes the buffer, so a write that fails only at that point is
    // still reported.
    file.close();
    if (!file) {
      std::fprintf(stderr, "scorefit: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace scorefit
