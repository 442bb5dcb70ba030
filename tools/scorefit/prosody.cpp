/*
 * Builds the fixed answer sets for three prosody checks (question tone, links between words,
 * pauses between word groups), writes them as speech lists, and fits the checks' models and
 * thresholds from the measured rows. A set function derives voice, speed, pitch and silences by
 * arithmetic from the sentence or question number, so the same call gives the same set and an
 * index into it can name a recording. The measurements come back as tab-separated tables, log
 * lines or a link trace, which the readers turn into rows, leaving out the malformed ones. The
 * fitting functions then take the rows, with a mask or label vector matched by position, and the
 * rate functions measure the result on the same kind of rows. The threshold tests compare in
 * single precision, so a fitted value must survive the cast to float.
 */
#include "tools/scorefit/prosody.h"

#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/fit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <tuple>

namespace scorefit {

// The position in this list is the question's number: it goes into the row keys, picks voice,
// speed and pitch, and decides the training split. Reordering or inserting entries therefore
// changes what existing keys and recordings mean. The final character must be a single-byte mark,
// since the falling reading overwrites it with a full stop.
const char* const k_tone_questions_text[k_tone_questions] = {
    "Is it ready?",
    "Are you coming home today?",
    "Can you see the river?",
    "Did she finish her homework?",
    "Is the library open now?",
    "Do you like green apples?",
    "Will it rain tomorrow?",
    "Have you seen my blue pen?",
    "Is your brother at school?",
    "Can we play in the garden?",
    "Does the bus stop here?",
    "Are the shops still open?",
    "Did you close the door?",
    "Is this your bicycle?",
    "Can he swim across the lake?",
    "Would you like some tea?",
    "Is the water cold?",
    "Did they win the match?",
    "Are you feeling better?",
    "Can I borrow your book?",
    "Is the train on time?",
    "Do you know the answer?",
    "Was the film good?",
    "Has the teacher arrived?",
    "Is there any milk left?",
    "Could you help me please?",
    "Are we late again?",
    "Did the dog eat its dinner?",
    "Is the museum far from here?",
    "Shall we go to the beach?",
};

namespace {

// Each question in the three languages. The tone set: the variant turning with the question;
// the voice set: the variant (none, four male, four female) and the pitch turning with the
// question and language.
const char* const k_tone_varieties[] = {"en-us", "en", "en-gb-x-rp"};
const char* const k_tone_variants[] = {"", "+m1", "+f2", "+m3", "+f4"};
// Nine variants against three languages: the turn q * 3 + k runs through the whole list every
// three questions, so a language meets three of the variants. "en-us" gets entries 0, 3 and 6: "",
// "+m2" and "+f3". Changing the length changes these pairings.
const char* const k_voice_variants[] = {"", "+m1", "+f1", "+m2", "+f2", "+m3", "+f3", "+m4", "+f4"};

// Puts a row's features into the order of rising_tone_features(), the order the model is fitted
// in; fitting and judging both go through here, which keeps the columns aligned. A feature the row
// lacks counts as 0.
std::vector<double> row_values(const tone_row& r) {
  std::vector<double> x;
  for (const std::string& name : rising_tone_features()) {
    const auto it = r.features.find(name);
    x.push_back(it == r.features.end() ? 0.0 : it->second);
  }
  return x;
}

// An empty mask selects all rows, while a mask shorter than the table leaves out the rows past its
// end.
bool used(const std::vector<bool>& use, std::size_t n) { return use.empty() || (n < use.size() && use[n]); }

}  // namespace

// The order fixes the model's columns: the names handed to the fit and the values from row_values
// both follow it. A model fitted under one order gives wrong values under another.
const std::vector<std::string>& rising_tone_features() {
  static const std::vector<std::string> names{"total_slope",     "avg_knl_slope",    "last_syll_slope", "word_pitch_var",
                                              "first_seg_slope", "second_seg_slope", "third_seg_slope"};
  return names;
}

// The three-field form that read_labelled_table takes apart at the first two tabs, so neither key
// nor label may hold a tab or a line break.
std::string labelled_line(const std::string& key, const std::string& label, const std::map<std::string, double>& features) {
  return key + "\t" + label + "\t" + named_values(features) + "\n";
}

// Reads the lines of labelled_line back. Blank lines are passed over without being counted; a line
// with an empty key, a label other than the two given, or unreadable values is dropped and counted
// in `skipped`, which may be null.
std::vector<labelled_row> read_labelled_table(const std::string& text, const std::string& yes, const std::string& no,
                                              bool need_features, std::size_t* skipped) {
  std::vector<labelled_row> rows;
  std::size_t bad = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // With no first tab, b becomes npos as well instead of starting a search from npos + 1, which
    // would wrap to 0. A line with fewer than two tabs then has an empty label and is refused
    // below.
    const std::size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
    const std::string label = b == std::string::npos ? std::string() : line.substr(a + 1, b - a - 1);
    if (a == 0 || (label != yes && label != no)) {
      ++bad;
      continue;
    }
    labelled_row r{line.substr(0, a), label, {}};
    if (!read_named_values(line.substr(b + 1), &r.features) || (need_features && r.features.empty())) {
      ++bad;
      continue;
    }
    rows.push_back(std::move(r));
  }
  if (skipped) *skipped = bad;
  return rows;
}

// Finds the check's mark anywhere in the line and reads what follows as a content word without
// blanks, a whole-number verdict and the named values. On a false return the outputs may already
// be partly written, so callers pass locals and copy after success.
bool judged_item_line(const std::string& line, const std::string& check, std::string* content, int* verdict,
                      std::map<std::string, double>* features) {
  const std::string mark = "detectcalc::" + check + "::judged ";
  const std::size_t at = line.find(mark);
  if (at == std::string::npos) return false;
  std::istringstream in(line.substr(at + mark.size()));
  features->clear();
  if (!(in >> *content >> *verdict)) return false;
  std::string rest;
  std::getline(in, rest);
  return read_named_values(rest, features);
}

// Tries the cuts in order and keeps the one where the share of `up` below the cut is closest to
// the share of `down` at or above it. For up {1, 3} and down {0, 2}, cut 1 gives 0 against 0.5 and
// cut 2 gives 0.5 against 0.5, so cut 2 wins with rate 0.5. An empty class gives the default
// point.
error_point equal_error_point(const std::vector<double>& up, const std::vector<double>& down, const std::vector<double>& cuts) {
  error_point best;
  if (up.empty() || down.empty()) return best;
  // Two shares differ by at most 1, so starting at 2 makes the first cut count as an improvement.
  // The strict comparison below keeps the earlier cut on a tie, which makes the order of `cuts`
  // matter.
  double best_gap = 2.0;
  for (const double t : cuts) {
    const double missed = static_cast<double>(std::count_if(up.begin(), up.end(), [&](double v) { return v < t; })) /
                          static_cast<double>(up.size());
    const double passed = static_cast<double>(std::count_if(down.begin(), down.end(), [&](double v) { return v >= t; })) /
                          static_cast<double>(down.size());
    if (std::fabs(missed - passed) < best_gap) {
      best_gap = std::fabs(missed - passed);
      best = {t, 0.5 * (missed + passed)};
    }
  }
  return best;
}

std::string tone_table_line(const tone_row& row) { return labelled_line(row.voice, row.rising ? "rise" : "fall", row.features); }

// The row's `voice` field receives the whole key, which tone_training later takes apart with
// tone_question_of. Rows without features are kept here and judged with zeros.
std::vector<tone_row> read_tone_table(const std::string& text, std::size_t* skipped) {
  std::vector<tone_row> rows;
  for (labelled_row& r : read_labelled_table(text, "rise", "fall", false, skipped))
    rows.push_back({std::move(r.key), r.label == "rise", std::move(r.features)});
  return rows;
}

// Rising rows form the positive class, matching tone_rates_of, which reads a value of 0 or more as
// rising. An empty `use` trains on the whole table.
svc_model fit_rising_tone(const std::vector<tone_row>& rows, const std::vector<bool>& use) {
  std::vector<std::vector<double>> x;
  std::vector<bool> rising;
  for (std::size_t n = 0; n < rows.size(); ++n)
    if (used(use, n)) {
      x.push_back(row_values(rows[n]));
      rising.push_back(rows[n].rising);
    }
  // No rho shift: the classes weigh the same and the engine decides at 0.
  return fit_svc(rising_tone_features(), x, rising, k_kernel_rbf, 1.0, 1.0);
}

std::string rising_tone_file(const svc_model& m) {
  return svc_file("svm_rising_tone",
                  "Rising-tone check: RBF support-vector classifier over the contour features, fitted by the score fitter",
                  m, svc_lists::min_max);
}

namespace {

// Each of the first `questions` questions in each language, read rising, then falling, by the
// voice variant and at the pitch `choose` gives for question q and language k; rates turn too.
std::vector<tone_answer> read_questions(int questions, bool ssml,
                                        const std::function<std::pair<const char*, int>(int q, std::size_t k)>& choose) {
  // The rising and falling readings of a question are pushed one after the other with the same
  // voice, speed and pitch, so the pair differs in its final mark alone. This order also fixes the
  // indices that name the recordings.
  std::vector<tone_answer> out;
  for (int q = 0; q < questions && q < k_tone_questions; ++q) {
    std::string falling = k_tone_questions_text[q];
    falling.back() = '.';
    for (std::size_t k = 0; k < std::size(k_tone_varieties); ++k) {
      const std::string variety = k_tone_varieties[k];
      const auto [variant, pitch] = choose(q, k);
      const std::string voice = variety + variant;
      // Speeds spread over 130 to 190 words a minute: question 3 in language 1 gives 69 + 17 = 86,
      // 86 % 61 = 25, so 155.
      const int wpm = 130 + (q * 23 + static_cast<int>(k) * 17) % 61;
      out.push_back({q, true, voice, variety, wpm, pitch, ssml, k_tone_questions_text[q]});
      out.push_back({q, false, voice, variety, wpm, pitch, ssml, falling});
    }
  }
  return out;
}

}  // namespace

// Plain text, with the variant turning by (q + k) % 5: question 4 in language 2 takes entry 1,
// giving "en-gb-x-rp+m1". The pitch of 50 is not written to the speech list, since these answers
// carry no SSML, but it does appear in the row key.
std::vector<tone_answer> tone_set(int questions) {
  return read_questions(questions, false, [](int q, std::size_t k) {
    return std::pair<const char*, int>{k_tone_variants[(static_cast<std::size_t>(q) + k) % std::size(k_tone_variants)], 50};
  });
}

std::vector<tone_answer> tone_voice_set(int questions) {
  return read_questions(questions, true, [](int q, std::size_t k) {
    const std::size_t turn = static_cast<std::size_t>(q) * std::size(k_tone_varieties) + k;
    // Pitch runs from 30 to 70. Question 4 in language 1 has turn 13, so variant 13 % 9 = 4, and
    // pitch 30 + 81 % 41 = 70: the voice "en+f2" at pitch 70.
    return std::pair<const char*, int>{k_voice_variants[turn % std::size(k_voice_variants)],
                                       30 + (q * 13 + static_cast<int>(k) * 29) % 41};
  });
}

// The index is the answer's position in its set, padded to three digits: 7 gives "t007". Both tone
// sets count from t000, so a name identifies an answer only together with its set.
std::string tone_recording_name(std::size_t index) {
  char name[32];  // room for any index
  std::snprintf(name, sizeof name, "t%03zu", index);
  return name;
}

// The words go into the markup unescaped, so the question texts must stay free of characters that
// have a meaning in XML.
std::string tone_ssml(const tone_answer& a) {
  return "<speak><prosody pitch=\"" + std::to_string(a.pitch) + "\">" + a.spoken + "</prosody></speak>";
}

namespace {

// One line per answer: recording name, voice, speed, the kind of input and the input itself,
// separated by tabs. The `head` must bring its own line break.
std::string speech_list(const std::string& head, const std::vector<tone_answer>& set) {
  std::string out = head;
  for (std::size_t i = 0; i < set.size(); ++i)
    out += tone_recording_name(i) + "\t" + set[i].voice + "\t" + std::to_string(set[i].wpm) +
           (set[i].ssml ? "\tssml\t" + tone_ssml(set[i]) : "\ttext\t" + set[i].spoken) + "\n";
  return out;
}

}  // namespace

std::string tone_speech_list() {
  return speech_list("# The score fitter's tone set (tools/scorefit/prosody.cpp): questions read rising and falling.\n",
                     tone_set());
}

std::string tone_voice_speech_list() {
  return speech_list("# The score fitter's tone voice set (tools/scorefit/prosody.cpp): questions read rising and falling "
                     "by every voice variant at pitch 30-70.\n",
                     tone_voice_set());
}

// Gives keys such as "q4/en+f2/p70", which the three functions below take apart. Both readings of
// a question share one key; the "rise" or "fall" label in the table tells them apart.
std::string tone_row_key(const tone_answer& a) {
  return "q" + std::to_string(a.question) + "/" + a.voice + "/p" + std::to_string(a.pitch);
}

// Returns -1 for a key that does not start with 'q' and a digit, or whose number is past the
// question list, so that a result of 0 or more can index the list. Parsing stops at the slash.
int tone_question_of(const std::string& key) {
  if (key.size() < 2 || key[0] != 'q' || !std::isdigit(static_cast<unsigned char>(key[1]))) return -1;
  const int q = std::atoi(key.c_str() + 1);
  return q < k_tone_questions ? q : -1;
}

// The part between the first two slashes, "en+f2" in "q4/en+f2/p70"; empty when the key has fewer
// than two.
std::string tone_voice_of(const std::string& key) {
  const std::size_t a = key.find('/'), b = a == std::string::npos ? a : key.find('/', a + 1);
  return b == std::string::npos ? std::string() : key.substr(a + 1, b - a - 1);
}

// Searches from the end, so the text before the last "/p" has no influence; -1 when the key holds
// no pitch.
int tone_pitch_of(const std::string& key) {
  const std::size_t at = key.rfind("/p");
  return at == std::string::npos ? -1 : std::atoi(key.c_str() + at + 2);
}

// Splits by question rather than by row: both readings and all voices of a question land on the
// same side, so the held-out rows ask questions the fit has not seen. A row whose key names no
// known question gets false, the same mark as a held-out one.
std::vector<bool> tone_training(const std::vector<tone_row>& rows) {
  std::vector<std::string> texts;
  for (int q = 0; q < k_tone_questions; ++q) texts.push_back(k_tone_questions_text[q]);
  const std::vector<bool> by_question = training_split(texts, k_set_seed);
  std::vector<bool> out;
  for (const tone_row& r : rows) {
    const int q = tone_question_of(r.voice);
    out.push_back(q >= 0 && by_question[static_cast<std::size_t>(q)]);
  }
  return out;
}

// Accepts a rising-tone line whose verdict is 1 or -1 and which has at least one feature. The
// results are collected in locals first, so a refused line leaves the caller's values as they
// were; `verdict` may be null.
bool judged_log_line(const std::string& line, std::map<std::string, double>* features, int* verdict) {
  std::string content;
  int v = 0;
  std::map<std::string, double> out;
  if (!judged_item_line(line, "rising_tone", &content, &v, &out) || (v != 1 && v != -1) || out.empty()) return false;
  *features = std::move(out);
  if (verdict) *verdict = v;
  return true;
}

// ---- the link set ---------------------------------------------------------------------------

namespace {

// The sentence's word tokens as written (with the punctuation that follows each).
std::vector<std::string> tokens_of(int sentence) {
  // The index is used unchecked, so it must lie within k_set_texts. Splitting on blanks leaves
  // punctuation attached to its word, which ends_in_punctuation relies on.
  std::vector<std::string> out;
  std::istringstream in(k_set_texts[sentence]);
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

// A final apostrophe counts as part of the word, so "dogs'" does not end a phrase while "dogs,"
// does.
bool ends_in_punctuation(const std::string& token) {
  return !token.empty() && !std::isalnum(static_cast<unsigned char>(token.back())) && token.back() != '\'';
}

const char* const k_link_voices[] = {"en-us", "en+m1", "en-gb-x-rp", "en-us+f2", "en+m3", "en-gb-x-rp+f4"};

}  // namespace

// Whether the paper links word w, counted from 0, to the word after it. In "Well, we go" the comma
// blocks link 0, link 1 holds, and word 2 is the last and has nothing to link to. Out-of-range
// words give false.
bool linked_in_paper(int sentence, int w) {
  const std::vector<std::string> t = tokens_of(sentence);
  return w >= 0 && static_cast<std::size_t>(w) + 1 < t.size() && !ends_in_punctuation(t[static_cast<std::size_t>(w)]);
}

// Writes the mark after the first word of a link: "Well, we go" becomes "Well, we (c0) go".
std::string link_paper_text(int sentence) {
  const std::vector<std::string> t = tokens_of(sentence);
  std::string out;
  for (std::size_t w = 0; w < t.size(); ++w) {
    out += (w ? " " : "") + t[w];
    if (linked_in_paper(sentence, static_cast<int>(w))) out += " (c0)";
  }
  return out;
}

// Two answers per sentence with the same voice and speed: the straight reading at the even index,
// with an empty `broken`, then the one with silences at the odd index. Names and rows refer to
// these positions.
std::vector<link_answer> link_set(int sentences) {
  std::vector<link_answer> out;
  for (int s = 0; s < sentences && s < k_set_sentences; ++s) {
    const std::vector<std::string> t = tokens_of(s);
    const std::string voice = k_link_voices[s % std::size(k_link_voices)];
    const int wpm = 130 + (s * 19) % 61;
    out.push_back({s, {}, 0, voice, wpm, std::string("<speak>") + k_set_texts[s] + "</speak>"});
    // Two links broken: after the second word and two thirds into the sentence, where the paper links.
    std::vector<int> broken;
    // For nine words the searches start at words 1 and 6.
    for (int w : {1, static_cast<int>(t.size() * 2 / 3)}) {
      // Moves on past words the paper does not link. If no link is left, the search stops at the
      // last word, for which linked_in_paper is false, and nothing is recorded; a short sentence
      // may thus get fewer than two breaks.
      int at = w;
      while (at + 1 < static_cast<int>(t.size()) && !linked_in_paper(s, at)) ++at;
      // Stores the index of the word after the break, since that is where the silence is inserted
      // and where link_pieces starts a new piece. When both searches end at the same link, the
      // second is dropped, so no place is broken twice.
      if (linked_in_paper(s, at) && (broken.empty() || broken.back() != at + 1)) broken.push_back(at + 1);
    }
    // Silences last 150 to 400 ms: sentence 7 gives 259 % 251 = 8, so 158 ms.
    const int pause = 150 + (s * 37) % 251;
    std::string ssml = "<speak>";
    for (std::size_t w = 0; w < t.size(); ++w) {
      if (std::find(broken.begin(), broken.end(), static_cast<int>(w)) != broken.end())
        ssml += "<break time=\"" + std::to_string(pause) + "ms\"/> ";
      ssml += t[w] + " ";
    }
    out.push_back({s, broken, pause, voice, wpm, ssml + "</speak>"});
  }
  return out;
}

std::string link_recording_name(std::size_t index) {
  char name[32];  // room for any index
  std::snprintf(name, sizeof name, "l%03zu", index);
  return name;
}

std::string link_speech_list() {
  std::string out = "# The score fitter's link set (tools/scorefit/prosody.cpp): sentences read straight through and with two "
                    "links broken by silence.\n";
  const std::vector<link_answer> set = link_set();
  for (std::size_t i = 0; i < set.size(); ++i)
    out += link_recording_name(i) + "\t" + set[i].voice + "\t" + std::to_string(set[i].wpm) + "\tssml\t" + set[i].ssml + "\n";
  return out;
}

// Starts a new piece at each word listed in `broken`: with {2, 5} and seven words the pieces are
// words 0-1, 2-4 and 5-6. Word 0 is not listed by link_set, so the first piece has words; without
// breaks the whole sentence is one piece.
std::vector<std::string> link_pieces(const link_answer& broken) {
  const std::vector<std::string> t = tokens_of(broken.sentence);
  std::vector<std::string> out(1);
  for (std::size_t w = 0; w < t.size(); ++w) {
    if (std::find(broken.broken.begin(), broken.broken.end(), static_cast<int>(w)) != broken.broken.end()) out.emplace_back();
    out.back() += (out.back().empty() ? "" : " ") + t[w];
  }
  return out;
}

// The first number is the answer's index in link_set, the same as in its "l" recording, and the
// second counts the pieces from 0: "k007_1" is the second piece of answer 7.
std::string link_piece_name(std::size_t index, std::size_t piece) {
  char name[48];  // room for any index and piece
  std::snprintf(name, sizeof name, "k%03zu_%zu", index, piece);
  return name;
}

std::string link_split_speech_list() {
  std::string out = "# The score fitter's link set's broken answers by split synthesis (tools/scorefit/prosody.cpp): the "
                    "pieces between the broken links, each spoken alone.\n";
  const std::vector<link_answer> set = link_set();
  for (std::size_t i = 0; i < set.size(); ++i) {
    // Straight readings are skipped but still counted by i, which keeps the piece names in step
    // with the link set.
    if (set[i].broken.empty()) continue;
    const std::vector<std::string> pieces = link_pieces(set[i]);
    for (std::size_t k = 0; k < pieces.size(); ++k)
      out += link_piece_name(i, k) + "\t" + set[i].voice + "\t" + std::to_string(set[i].wpm) + "\ttext\t" + pieces[k] + "\n";
  }
  return out;
}

// Cuts the trace into records at the words "error!" and "correct!", not at line ends. A record
// with the wrong number of fields or a bad number is counted in `skipped` and dropped; text after
// the last verdict word is ignored without being counted.
std::vector<link_row> read_link_trace(const std::string& text, std::size_t* skipped) {
  std::vector<link_row> rows;
  std::size_t bad = 0;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t e = text.find("error!", from), c = text.find("correct!", from);
    // npos is the largest size_t, so the minimum picks the nearer verdict even when one of the two
    // no longer occurs.
    const std::size_t at = std::min(e, c);
    if (at == std::string::npos) break;
    const bool error = at == e;
    std::string record = text.substr(from, at - from);
    // Skips the verdict word itself: six characters for "error!", eight for "correct!".
    from = at + (error ? 6 : 8);
    while (!record.empty() && (record.front() == '\t' || record.front() == '\n')) record.erase(0, 1);
    std::vector<std::string> f;
    std::size_t p = 0;
    // A field counts only when a tab closes it, so a full record has fifteen tabs once its leading
    // ones are stripped, and whatever follows the last tab is dropped.
    for (std::size_t tab; (tab = record.find('\t', p)) != std::string::npos; p = tab + 1) f.push_back(record.substr(p, tab - p));
    if (f.size() != 15 || f[0].empty()) {
      ++bad;
      continue;
    }
    link_row r;
    char* end = nullptr;
    bool ok = true;
    auto num = [&](const std::string& v) {
      const double x = std::strtod(v.c_str(), &end);
      // The empty check is needed on its own: strtod stops at the terminator of an empty string,
      // which would otherwise look like a fully read number. A failure sticks in `ok` for the
      // whole record.
      if (v.empty() || *end || !std::isfinite(x)) ok = false;
      return x;
    };
    // Frame counts: a value that is no number or lies outside an int is refused before the cast.
    auto whole = [&](const std::string& v) {
      const double x = num(v);
      if (!ok || x < static_cast<double>(std::numeric_limits<int>::min()) ||
          x > static_cast<double>(std::numeric_limits<int>::max())) {
        ok = false;
        return 0;
      }
      return static_cast<int>(x);
    };
    r.word = f[0];
    r.next = f[1];
    r.len1 = whole(f[2]);
    r.mean1 = num(f[3]);
    r.rate1 = num(f[4]);
    r.len2 = whole(f[5]);
    r.mean2 = num(f[6]);
    r.rate2 = num(f[7]);
    r.gap = whole(f[8]);
    r.diff_like = num(f[14]);
    r.error = error;
    // Both rates must be positive for the two words to count as adjacent. Other rows are kept, but
    // they teach the thresholds nothing and link_passes refuses them.
    r.adjacent = r.rate1 > 0.0 && r.rate2 > 0.0;
    if (!ok) {
      ++bad;
      continue;
    }
    rows.push_back(r);
  }
  if (skipped) *skipped = bad;
  return rows;
}

namespace {

// Takes a value that occurs in the data, rounding the position up: for {1, 2, 3, 4, 5} and q =
// 0.9, ceil(3.6) = 4 gives 5. The vector is a copy because it is sorted here; an empty one gives
// 0.
double upper_quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t at = std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size() - 1))));
  return v[at];
}

// A length against its mean. Without a positive mean the result is infinite: the fit leaves such a
// value out, and in link_passes no finite rate exceeds it.
double ratio(int len, double mean) { return mean > 0.0 ? len / mean : std::numeric_limits<double>::infinity(); }

// Single precision, as the engine reads the keys.
double as_float(double v) { return static_cast<double>(static_cast<float>(v)); }

}  // namespace

// Learns from the adjacent links that are not broken and sets each bound so that about `quantile`
// of them pass it. Broken links are left out here; fit_link_equal_error weighs them afterwards.
// Rows past the end of `broken` count as unbroken.
link_thresholds fit_link_thresholds(const std::vector<link_row>& rows, const std::vector<bool>& broken, double consonant_mark,
                                    double vowel_mark, double quantile) {
  std::vector<double> consonant, vowel, gap, joint, diff;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const link_row& r = rows[n];
    if ((n < broken.size() && broken[n]) || !r.adjacent) continue;
    for (const auto& [len, mean, rate] : {std::tuple<int, double, double>{r.len1, r.mean1, r.rate1}, {r.len2, r.mean2, r.rate2}}) {
      const double x = ratio(len, mean);
      if (!std::isfinite(x)) continue;
      // The rate field doubles as the mark of the sound's class and is matched exactly, so the
      // marks passed in must equal the values in the trace.
      if (rate == consonant_mark) consonant.push_back(x);
      if (rate == vowel_mark) vowel.push_back(x);
    }
    gap.push_back(r.gap);
    joint.push_back(r.len1 + r.len2);
    diff.push_back(r.diff_like);
  }
  link_thresholds t;
  // With no usable link the default thresholds are returned untouched.
  if (joint.empty()) return t;
  // link_passes asks for a rate strictly above the ratio, so the bound must lie beyond the
  // quantile even after rounding to float. The next float plus a relative and an absolute
  // thousandth ensures that: 2 becomes about 2.003. The absolute part also covers a value of 0.
  auto past = [](double v) { return as_float(std::nextafter(static_cast<float>(v), 3.4e38f) + 1e-3 * std::fabs(v) + 1e-3); };
  if (!consonant.empty()) t.consonant_rate = past(upper_quantile(consonant, quantile));
  if (!vowel.empty()) t.vowel_rate = past(upper_quantile(vowel, quantile));
  // The gap must stay strictly below this bound, so a quantile of 12 frames gives 13 and a gap of
  // 12 still passes.
  t.min_pitch_size = std::floor(upper_quantile(gap, quantile)) + 1.0;
  std::vector<double> negated;
  // Negating turns the upper quantile into a lower one. For joint lengths 10 to 50 in steps of ten
  // at 0.9, the negated values give -10, so time_min is 10 - 1 = 9; the test is strict and a
  // length of 10 passes. time_max needs no margin because its test includes equality.
  for (double j : joint) negated.push_back(-j);
  t.time_min = std::max(0.0, -upper_quantile(negated, quantile) - 1.0);
  t.time_max = upper_quantile(joint, quantile);
  // A road that writes no "diff_like" leaves it 0 on every link: nothing to learn, the first value
  // stays.
  if (std::any_of(diff.begin(), diff.end(), [](double d) { return d != 0.0; })) t.like_diff = past(upper_quantile(diff, quantile));
  return t;
}

// The test the thresholds are fitted for: a link passes when all bounds hold. Values are cast to
// float before most comparisons, so that borderline cases fall as they would in single precision.
bool link_passes(const link_thresholds& t, const link_row& r, double consonant_mark, double vowel_mark) {
  if (!r.adjacent) return false;
  // A sound with neither mark gets rate 0, which cannot exceed a ratio of 0 or more, so its link
  // fails.
  auto rate_of = [&](double mark) { return mark == consonant_mark ? t.consonant_rate : mark == vowel_mark ? t.vowel_rate : 0.0; };
  const float r1 = static_cast<float>(ratio(r.len1, r.mean1)), r2 = static_cast<float>(ratio(r.len2, r.mean2));
  const float joint = static_cast<float>(r.len1 + r.len2);
  return static_cast<float>(rate_of(r.rate1)) > r1 && static_cast<float>(rate_of(r.rate2)) > r2 &&
         static_cast<float>(t.min_pitch_size) > static_cast<float>(r.gap) && !(r.diff_like > t.like_diff) &&
         static_cast<float>(t.time_min) < joint && joint <= static_cast<float>(t.time_max);
}

// Tries quantile levels from 0.9 to 1.0 in steps of 0.005 and keeps the one where the share of
// broken links that pass is closest to the share of joined links flagged. A higher level loosens
// the bounds, which lets more of both kinds through. On a tie the lower level stays.
link_fit fit_link_equal_error(const std::vector<link_row>& rows, const std::vector<bool>& broken, double consonant_mark,
                              double vowel_mark) {
  link_fit best;
  double best_gap = 2.0;
  for (int step = 0; step <= 20; ++step) {
    const double level = 0.9 + 0.005 * step;
    const link_thresholds t = fit_link_thresholds(rows, broken, consonant_mark, vowel_mark, level);
    int b = 0, b_passed = 0, j = 0, j_flagged = 0;
    for (std::size_t n = 0; n < rows.size(); ++n) {
      const bool passes = link_passes(t, rows[n], consonant_mark, vowel_mark);
      if (n < broken.size() && broken[n]) {
        ++b;
        b_passed += passes;
      } else {
        ++j;
        j_flagged += !passes;
      }
    }
    // The two counts depend on the labels, not on the level, so a missing class shows in the first
    // round and the default result is returned.
    if (!b || !j) return best;
    const double passed = static_cast<double>(b_passed) / b, flagged = static_cast<double>(j_flagged) / j;
    if (std::fabs(passed - flagged) < best_gap) {
      best_gap = std::fabs(passed - flagged);
      best = {t, level, passed, flagged};
    }
  }
  return best;
}

// Ten rising and ten falling rows with one missed and two passed give 17 / 20 = 0.85; no rows give
// 0.
double tone_rates::correct() const {
  const int all = rising + falling;
  return all ? static_cast<double>(all - rising_missed - falling_passed) / all : 0.0;
}

tone_rates tone_rates_of(const svc_model& m, const std::vector<tone_row>& rows, const std::vector<bool>& use) {
  tone_rates r;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    if (!used(use, n)) continue;
    // A value of exactly 0 counts as rising. The row goes through row_values so that its columns
    // match the fit.
    const bool says_rising = m.value(row_values(rows[n])) >= 0.0;
    if (rows[n].rising) {
      ++r.rising;
      r.rising_missed += !says_rising;
    } else {
      ++r.falling;
      r.falling_passed += says_rising;
    }
  }
  return r;
}

double tone_equal_error(const svc_model& m, const std::vector<tone_row>& rows, const std::vector<bool>& use) {
  std::vector<double> up, down;
  for (std::size_t n = 0; n < rows.size(); ++n)
    if (used(use, n)) (rows[n].rising ? up : down).push_back(m.value(row_values(rows[n])));
  // Without rows of both kinds there is no rate to measure, and 0 stands for that as well as for a
  // perfect separation.
  if (up.empty() || down.empty()) return 0.0;
  std::vector<double> cuts = up;
  cuts.insert(cuts.end(), down.begin(), down.end());
  // The shares change only where the cut passes a seen value, so the values themselves cover all
  // cases but one: a cut above them all, which infinity adds.
  cuts.push_back(std::numeric_limits<double>::infinity());
  return equal_error_point(up, down, cuts).rate;
}

// ---- the pause set ---------------------------------------------------------------------------

namespace {

// The sentence's group end: the first word from the middle on that the paper links to the next
// (no punctuation after it), or -1.
int group_end_of(int sentence) {
  // Eight words start the search at word 3, which makes a first group of four. The bounds leave at
  // least two words in the first group and one in the second.
  const std::vector<std::string> t = tokens_of(sentence);
  for (int w = static_cast<int>(t.size()) / 2 - 1; w + 1 < static_cast<int>(t.size()); ++w)
    if (w >= 1 && linked_in_paper(sentence, w)) return w;
  return -1;
}

const char* const k_pause_voices[] = {"en-us", "en+f2", "en-gb-x-rp", "en-us+m3", "en+m1", "en-gb-x-rp+f4"};

}  // namespace

std::vector<pause_answer> pause_set(int sentences) {
  std::vector<pause_answer> out;
  for (int s = 0; s < sentences && s < k_set_sentences; ++s) {
    const int end = group_end_of(s);
    // A sentence with no linked place from its middle on is left out, so positions in this set do
    // not match sentence numbers.
    if (end < 0) continue;
    const std::vector<std::string> t = tokens_of(s);
    std::string first, second;
    for (std::size_t w = 0; w < t.size(); ++w) {
      std::string& group = static_cast<int>(w) <= end ? first : second;
      group += (group.empty() ? "" : " ") + t[w];
    }
    const std::string voice = k_pause_voices[s % std::size(k_pause_voices)];
    const int wpm = 130 + (s * 31) % 61;
    // Pauses last 300 to 600 ms: sentence 6 gives 318 % 301 = 17, so 317 ms. The paused answer
    // comes first and its unpaused twin follows, with the same groups, voice and speed.
    const int pause = 300 + (s * 53) % 301;
    out.push_back({s, end, true, pause, voice, wpm, first, second});
    out.push_back({s, end, false, 0, voice, wpm, first, second});
  }
  return out;
}

// Named by sentence, not by position in the set, because both answers of a pair are joined from
// the same two recordings: "p007a" is the first group of sentence 7 and "p007b" the second.
std::string pause_recording_name(int sentence, int part) {
  char name[16];
  std::snprintf(name, sizeof name, "p%03d%c", sentence, part ? 'b' : 'a');
  return name;
}

std::string pause_speech_list() {
  std::string out = "# The score fitter's pause set (tools/scorefit/prosody.cpp): sentences cut into two word groups, each "
                    "spoken alone (the test joins them with and without a pause).\n";
  const std::vector<pause_answer> set = pause_set();
  // Steps by two because the answers of a pair share their recordings; listing both would repeat
  // the names.
  for (std::size_t i = 0; i < set.size(); i += 2)
    for (int part : {0, 1})
      out += pause_recording_name(set[i].sentence, part) + "\t" + set[i].voice + "\t" + std::to_string(set[i].wpm) + "\ttext\t" +
             (part ? set[i].second : set[i].first) + "\n";
  return out;
}

// Puts a bar after the group's last word. A sentence without a group end has end = -1, which no
// word matches, so it comes out without a bar.
std::string pause_paper_text(int sentence) {
  const std::vector<std::string> t = tokens_of(sentence);
  const int end = group_end_of(sentence);
  std::string out;
  for (std::size_t w = 0; w < t.size(); ++w) {
    out += (w ? " " : "") + t[w];
    if (static_cast<int>(w) == end) out += " |";
  }
  return out;
}

// Needs a verdict of 1 or -1 and the three values "span", "m2" and "gap"; `row` is written only
// when the line is accepted. A verdict of -1 is stored as flagged.
bool pause_log_line(const std::string& line, pause_row* row) {
  std::string content;
  int verdict = 0;
  std::map<std::string, double> f;
  if (!judged_item_line(line, "sense_group_pause", &content, &verdict, &f) || (verdict != 1 && verdict != -1)) return false;
  // The limits on span and gap keep the casts to int below within range.
  const auto span = f.find("span"), m2 = f.find("m2"), gap = f.find("gap");
  if (span == f.end() || m2 == f.end() || gap == f.end() || span->second < 0 || span->second > 1e7 || m2->second < 0 ||
      std::fabs(gap->second) > 1e7)
    return false;
  *row = {static_cast<int>(span->second), static_cast<int>(gap->second), m2->second, verdict == -1};
  return true;
}

// Flags a row when its span is below rate * m2, or when its gap is below min_pitch_size. With rate
// 0.5 and m2 40 the bound is 20: a span of 19 is flagged, 20 is not. A negative product is raised
// to 0.
bool pause_flagged(double rate, double min_pitch_size, const pause_row& row) {
  const float r = static_cast<float>(rate) * static_cast<float>(row.m2);
  const float bound = r > 0.0f ? r : 0.0f;
  return bound > static_cast<float>(row.span) || static_cast<float>(min_pitch_size) > static_cast<float>(row.gap);
}

// Fits the rate at which the share of made pauses flagged comes closest to the share of left-out
// pauses not flagged, with min_pitch_size held fixed. `first` comes back when a class is empty or
// when the finite values offer no two neighbours to cut between.
double fit_pause_rate(const std::vector<pause_row>& rows, const std::vector<bool>& paused, double min_pitch_size,
                      double first, const std::vector<bool>& use) {
  // A row is flagged at rate t when its span/m2 lies below t (or its pitch gap alone flags it:
  // below every cut; an m2 of 0 flags by span at no rate).
  std::vector<double> made, left;
  for (std::size_t n = 0; n < rows.size() && n < paused.size(); ++n) {
    if (!used(use, n)) continue;
    const pause_row& r = rows[n];
    const double v = static_cast<float>(min_pitch_size) > static_cast<float>(r.gap) ? -std::numeric_limits<double>::infinity()
                     : r.m2 > 0.0                                                     ? r.span / r.m2
                                                                                      : std::numeric_limits<double>::infinity();
    (paused[n] ? made : left).push_back(v);
  }
  if (made.empty() || left.empty()) return first;
  std::vector<double> values;
  for (const double v : made)
    if (std::isfinite(v)) values.push_back(v);
  for (const double v : left)
    if (std::isfinite(v)) values.push_back(v);
  // Sorting is needed both for removing duplicates and for pairing neighbours below. It also makes
  // the cuts ascend, so a tie keeps the lowest rate.
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  std::vector<double> cuts;
  // The midpoint rounded to three decimals: 0.41 and 0.44 give 500 * 0.85 = 425, so 0.425. It is
  // then cast to float, so the cut tried here is the value pause_flagged works with.
  for (std::size_t k = 0; k + 1 < values.size(); ++k) cuts.push_back(as_float(std::round(500.0 * (values[k] + values[k + 1])) / 1000.0));
  if (cuts.empty()) return first;
  // equal_error_point: the share of `up` below the cut (made pauses flagged) against the share of
  // `down` at or above it (pauses left out not flagged).
  return equal_error_point(made, left, cuts).cut;
}

}  // namespace scorefit
