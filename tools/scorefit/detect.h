#pragma once
// The detect target of the score fitter: the syllable-error check's resources of package "en",
// fitted on the engine's own syllable goodness means over espeak-ng readings of the answer set's
// sentences with one vowel replaced by phoneme input ("[[...]]").
//  - "syll_threshold" (cost weights "1_phone" ... "5_phone"): per phone count of a syllable (five
//    and more share "5_phone"), the equal-error point between the substituted syllables' means
//    and those of the syllables read as written; a count with fewer than k_min_class syllables of
//    either kind takes the point of all counts pooled. A syllable is marked when its threshold
//    lies above its mean.
//  - "phone_threshold" (cost weights by phone): the k_phone_quantile quantile of the goodness of
//    each phone read as written (at least k_min_phone of them), below which the single-word check
//    still marks a passing syllable.
//  - "syll_error_list" (error list "<previous>+<phone>|<recognised>|..."): the recognitions of a
//    phone in its context that readings as written show at least k_min_confusion times and no
//    substituted syllable shows: accepted confusions, which the sentence check excuses.
// Every fit is deterministic: the same rows give the same bytes.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace scorefit {

// ---- the detect set -------------------------------------------------------------------------

// A word of a sentence of the answer set (k_set_texts) read with its stressed vowel replaced: the
// word's index among words_of(sentence), the word and what espeak-ng speaks for it.
struct phone_swap {
  int sentence;
  int word;
  const char* text;
  const char* phonemes;  // espeak-ng phoneme mnemonics
};
extern const phone_swap k_phone_swaps[];
extern const std::size_t k_phone_swap_count;

// One answer: a sentence read as written (swap -1) or with the swap of k_phone_swaps[swap].
struct detect_answer {
  int sentence = 0;
  int swap = -1;
  std::string voice;
  int wpm = 160;
  std::string spoken;  // the espeak-ng text
};

// For each of the first `sentences` sentences: the clean reading, then each of its swaps; voices
// and rates turn with the sentence.
std::vector<detect_answer> detect_set(int sentences = 40);
std::string detect_recording_name(std::size_t index);
// Which answers go into training: those of the sentences training_split puts there (the answer
// set's seed).
std::vector<bool> detect_training(const std::vector<detect_answer>& set);
// The whole set's espeak-ng list (tools/espeakset, list "scorefit_detect").
std::string detect_speech_list();

// ---- the syllable table ---------------------------------------------------------------------

// A phone of a syllable of the recognised paper.
struct phone_obs {
  std::string previous, content, first_best;
  bool has_gwpp = false;
  double gwpp = 0.0;
};

// A syllable of the recognised paper as the syllable-error check left it.
struct syll_row {
  std::size_t answer = 0;
  std::string word;
  int syllable = 0;      // index in the word
  int phones = 0;
  bool substituted = false;  // the syllable of the swapped vowel
  bool skipped = false;      // a phone aligned as left out, inserted or replaced: always marked
  double mean = 0.0;         // the check's "gwpp" of the syllable
  int mark = 0;              // the check's "serr_msg"
  std::vector<phone_obs> phone_list;
};

// One syllable a line: "answer\tword\tsyllable\tphones\tsubstituted\tskipped\tmean\tmark\tphones",
// phones as "previous:content:first_best:gwpp," ("-" for no gwpp).
std::string syll_table_line(const syll_row& row);
// Rows of the table; lines that do not parse are skipped and counted in *skipped.
std::vector<syll_row> read_syll_table(const std::string& text, std::size_t* skipped = nullptr);

// ---- the fits -------------------------------------------------------------------------------

constexpr std::size_t k_min_class = 5;
constexpr std::size_t k_min_phone = 20;
constexpr double k_phone_quantile = 0.02;
constexpr int k_min_confusion = 2;

// A threshold marking values below it, at the equal-error point of the two groups: the candidate
// (every midpoint between neighbouring distinct values, and either end) at which the share of
// positives not marked comes nearest the share of negatives marked, the lower one on ties.
struct eer_point {
  double threshold = 0.0;
  double missed = 0.0, false_marks = 0.0;  // shares at the threshold
};
eer_point equal_error(const std::vector<double>& positives, const std::vector<double>& negatives);

struct detect_models {
  std::map<std::string, double> syll;   // "<n>_phone" -> threshold
  std::map<std::string, double> phone;  // phone -> threshold
  std::map<std::string, std::vector<std::string>> confusions;  // "<previous>+<phone>" -> recognised
  std::string syll_text, phone_text, list_text;
};

// Fits the three resources on the rows with use[n] (all when use is empty).
detect_models fit_detect(const std::vector<syll_row>& rows, const std::vector<bool>& use = {});

// How the syllable thresholds mark the rows with use[n] (skipped syllables always marked; no
// confusion excused): substituted syllables marked, and the others marked.
struct syll_rates {
  int substituted = 0, substituted_marked = 0, clean = 0, clean_marked = 0;
};
syll_rates syll_rates_of(const detect_models& m, const std::vector<syll_row>& rows, const std::vector<bool>& use = {});
// Whether the thresholds mark a row (the check's rule before its confusion check).
bool threshold_marks(const detect_models& m, const syll_row& row);

// The files of package "en".
std::string syll_threshold_file(const std::map<std::string, double>& thresholds);
std::string phone_threshold_file(const std::map<std::string, double>& thresholds);
std::string syll_error_list_file(const std::map<std::string, std::vector<std::string>>& confusions);

}  // namespace scorefit
