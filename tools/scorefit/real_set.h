#pragma once
// The real-speech set of the score fitter: answers made from the recorded prompts of Debian's
// asterisk-core-sounds-en-g722 (one professional US English speaker, 16 kHz G.722) with the texts
// of asterisk-core-sounds-en (its core-sounds-en.txt.gz, "name: text" a line). Only a prompt whose
// name's MD5 (hex, of the name as the listing writes it, "digits/7") begins with 0-9, a or b is
// usable; the others are kept for measuring outside the team: the listing's reader drops their
// lines as it meets them (their texts are never kept), and the audio path refuses their names, so
// nothing decodes, fits or measures them.
//
// Usable prompts split by a second hash of the name into a fitting part (two thirds) and a
// held-out part (one third). The errors are made in the reference text, never in the audio:
// correct; one word replaced by an unrelated word (misread); one word replaced by a dictionary
// word one phone away (mispronounced: the speaker said the other word of a minimal pair); a word
// added that was never said (skipped); a said word left out (inserted); another prompt's text
// (off-topic); and the first half of the recording against the whole text (incomplete). Single
// words make the read_word set (correct, another word, a one-phone partner). Each prompt is taken
// clean and under sox effects of one voice's variability (speed, pitch, noise, telephone band),
// recorded per take in the set's manifest; the clean take is in both parts.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/scorefit/score.h"

namespace scorefit {

// The MD5 of text as 32 lower-case hex digits.
std::string md5_hex(const std::string& text);

// Whether a prompt may be used (its name's MD5 begins with 0-9, a or b).
bool real_prompt_usable(const std::string& name);

// A reserved prompt's name reached a step that would read its recording.
struct real_prompt_refused : std::invalid_argument {
  explicit real_prompt_refused(const std::string& name);
};

// The recording of a usable prompt below the sounds folder ("<folder>/<name>.g722"). Throws
// real_prompt_refused for a reserved name, std::invalid_argument for a name that is not a plain
// relative name (empty, absolute, "..", characters other than letters, digits, "-", "_", "/").
std::string real_prompt_audio(const std::string& sounds_folder, const std::string& name);

// Whether a usable prompt is in the held-out third (a second hash of its name). Throws
// real_prompt_refused for a reserved name.
bool real_prompt_held_out(const std::string& name);

// Whether a prompt of the fitting part is in its adaptation half (a third hash of its name): the
// acoustic model's adaptation to real speech learns from those prompts' right readings
// (tools/acmodel/realcorpus.py), so the score fits leave their answers out (the adapted model
// knows their recordings) and learn from the other half. False for a held-out prompt; throws
// real_prompt_refused for a reserved name.
bool real_prompt_adapts(const std::string& name);

// A usable prompt: its name, its text as the listing writes it and its words as a paper names
// them (lower case, numbers spelt out).
struct real_prompt {
  std::string name, text;
  std::vector<std::string> words;
  bool held_out = false;
  bool adapts = false;  // real_prompt_adapts
};

// The words of a prompt's text: lower case, cut at blanks and hyphens, punctuation around them
// removed, numbers 0-99 spelt out; empty when the text is no reading (a bracketed description of
// a tone) or holds a number or sign the prompt's speaker read in a way the text does not give.
std::vector<std::string> real_prompt_words(const std::string& text);

// Each "name: text" line of a listing (comment lines ";" or "#" and lines without a name left out):
// f(name, line, position of the colon), so that the caller looks at the text only when it wants.
template <class F>
void for_each_listing_line(const std::string& listing, F f);

// The usable prompts of a listing's text whose words are all known (known(word)); a line of a
// reserved name is dropped before its text is looked at. Sorted by name.
template <class Known>
std::vector<real_prompt> read_real_prompts(const std::string& listing, Known known);

// A pronunciation dictionary ("word PH PH ..." a line, alternates as "word(2)"): each word's first
// reading.
using pron_dict = std::map<std::string, std::vector<std::string>>;
pron_dict read_pron_dict(const std::string& text);

// One take of a prompt's recording: clean, or one effect.
struct real_take {
  std::string effect = "clean";  // "clean", "speed", "pitch", "noise", "band"
  double value = 0.0;            // speed factor, cents, SNR in dB; 0 for clean and band
  bool half = false;             // the first half of the take (the incomplete answers')
  // The take's file name in the set's folder.
  std::string file(const std::string& prompt) const;
  // The sox effect arguments ("speed 1.05", ...); noise is added by the set's builder itself.
  std::vector<std::string> sox_effect() const;
  std::string describe() const;
};

// One answer: a take of a prompt against a reference text.
struct real_answer {
  std::size_t prompt = 0;  // index into the prompts
  std::string set;         // "sentence" or "word"
  std::string kind;        // correct, misread, mispronounced, skipped, inserted, offtopic, incomplete;
                           // word set: correct, other, partner
  real_take take;
  std::vector<std::string> reference;  // the paper's words
  int edit_at = -1;        // the reference word changed or added (misread, mispronounced, skipped,
                           // other, partner); for inserted, the reference word the left-out word
                           // came before (its count when it came last)
  std::string said;        // the word said in its place (misread, mispronounced) or left out (inserted)
  double share_read = 1.0;  // the share of the reference read (incomplete: 0.5; off-topic: 0)
  bool held_out = false;
  bool adapts = false;  // the prompt is in the fitting part's adaptation half
  // Whether reference word i is an error the marks should find (misread, mispronounced, skipped).
  bool error_word(std::size_t i) const;
  bool error() const { return kind != "correct"; }
};

// The takes of a prompt: clean and, by the prompt's hash, two effects (fitting part) or one
// (held-out part), drawn from speed 0.9-1.1, pitch -200 to 200 cents, noise at 10-30 dB SNR and
// the 300-3,400 Hz band, the effect turning with the prompt.
std::vector<real_take> real_takes(const real_prompt& p);

// The answers of the prompts (both parts, in prompt order, each prompt's takes in order): the
// sentence set of every prompt of two words or more, the word set of the single words. dict gives
// the readings of the edits' words (minimal pairs and unrelated words); an edit that finds no word
// is left out.
std::vector<real_answer> real_answer_set(const std::vector<real_prompt>& prompts, const pron_dict& dict);

// The blank-separated fields of a text, in order.
std::vector<std::string> split_blanks(const std::string& text);

// The set's manifest: one line an answer, "index<TAB>part<TAB>set<TAB>kind<TAB>prompt<TAB>take
// file<TAB>take<TAB>reference<TAB>edit_at<TAB>said<TAB>share_read"; the part is "held_out", "adapt"
// (the fitting part's adaptation half) or "fitting".
std::string real_manifest_line(std::size_t index, const real_answer& a, const std::vector<real_prompt>& prompts);

// The manifest's answers as a program that scores them reads them.
struct real_manifest_row {
  std::size_t index = 0;
  bool held_out = false;
  bool adapts = false;  // part "adapt": fitting part, but the adapted acoustic model learnt from it
  std::string set, kind, prompt, file, take, reference, said;
  int edit_at = -1;
  double share_read = 1.0;
};
// Lines that do not parse are skipped (*bad counts them when given).
std::vector<real_manifest_row> read_real_manifest(const std::string& text, int* bad = nullptr);

// 16-bit mono samples of a 16 kHz wav file and back (a canonical 44-byte header; false, samples
// empty, when the file is not 16-bit mono PCM).
bool wav_samples(const std::string& bytes, std::vector<std::int16_t>* samples, std::uint32_t* rate = nullptr);
std::string wav_bytes(const std::vector<std::int16_t>& samples, std::uint32_t rate = 16000);
// White noise at snr_db below the speech's level (the mean power of the 20 ms frames within 30 dB
// of the loudest), seeded; samples clipped to 16 bits.
std::vector<std::int16_t> with_noise(const std::vector<std::int16_t>& x, double snr_db, std::uint32_t seed);

// The take of a usable prompt as wav bytes: its recording decoded by ffmpeg, the take's sox effect
// (noise by with_noise, seeded by the name), the first half kept for a half take, a quarter second
// of digital silence on each side; scratch is a folder for the intermediate files (each take's
// own, removed afterwards: takes may be made in one folder at once). Empty on a
// failure; throws real_prompt_refused for a reserved name (nothing is decoded then).
std::string real_take_wav(const std::string& sounds_folder, const real_prompt& p, const real_take& t,
                          const std::string& scratch);

// The set's folder outside the clone: $XDG_CACHE_HOME/vek-realset (~/.cache/vek-realset).
std::string real_set_folder();

// What a scorer gave one answer of the set: its total, whether it rejected it, which reference
// words it marked, and before which reference positions it found a word the reference lacks.
struct real_verdict {
  bool done = false;
  double total = 0.0;
  bool rejected = false;
  std::vector<bool> marked;
  std::set<int> inserted_before;
};

// The verdict of the chain's outcome (score.h) for an answer of reference_words words: done when
// it has an exception code, rejected on 28676 (off-topic), the paper's words in order marked when
// their dp_message is not 0 or their total_score is below word_mark (words of dp_message 32 or 64
// are words found before the next paper word).
real_verdict real_verdict_of(const score_row& row, std::size_t reference_words, double word_mark);

// Whether a verdict found the error of an answer (misread, mispronounced, skipped, other,
// partner: the changed reference word marked; inserted: a word next to where the unsaid word was
// left out marked, or a word found there); *error_words is 1 for those kinds, else 0.
bool real_error_found(const real_manifest_row& r, const real_verdict& v, int* error_words);

// Area under the curve: the chance that a positive value lies above a negative one (ties half);
// NaN when either side is empty.
double area_under_curve(const std::vector<double>& positive, const std::vector<double>& negative);

// The figures of a scorer over answers (rows[i] with verdict v[i]; answers not done are left out).
struct real_kind_figures {
  int answers = 0, rejected = 0, error_words = 0, error_marked = 0, words = 0, marked = 0;
  double total_sum = 0;
  std::vector<double> totals;
  double mean_total() const;
};
constexpr double k_real_pass_line = 4.0;  // the read-word pass line
struct real_figures {
  std::map<std::string, real_kind_figures> kinds;  // sentence set, by kind
  double rho_share_read = 0.0;                     // Spearman rho of the total with the share read
  int word_right = 0, word_right_pass = 0, word_other = 0, word_other_below = 0, word_partner = 0,
      word_partner_below = 0;
  // AUC of the correct readings' totals against the kind's.
  double auc(const std::string& kind) const;
};
real_figures real_figures_of(const std::vector<real_manifest_row>& rows, const std::vector<real_verdict>& v);
// The figures as Markdown: a line with the rho, a table by kind, a line for the single words.
std::string real_figures_table(const std::string& title, const real_figures& f);

// A file's bytes (empty when it cannot be read).
std::string read_file_bytes(const std::string& path);

// A gzip file's text (empty when it cannot be read).
std::string read_gz_text(const std::string& path);

// Where Debian's packages put the recordings and their listing, and the dictionary of the edits
// (pocketsphinx-en-us's cmudict).
extern const char* const k_real_sounds;
extern const char* const k_real_listing;
extern const char* const k_real_dict;

// The usable prompts of the listing at listing_path whose words the dictionary knows and whose
// recording is in the sounds folder (a name the listing gives without a recording is left out).
std::vector<real_prompt> read_real_set_prompts(const std::string& sounds_folder, const std::string& listing_path,
                                               const pron_dict& dict);

// --- template ------------------------------------------------------------------------------------

template <class F>
void for_each_listing_line(const std::string& listing, F f) {
  std::size_t from = 0;
  while (from < listing.size()) {
    std::size_t nl = listing.find('\n', from);
    if (nl == std::string::npos) nl = listing.size();
    const std::string line = listing.substr(from, nl - from);
    from = nl + 1;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || line.empty() || line[0] == ';' || line[0] == '#') continue;
    std::string name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (!name.empty()) f(name, line, colon);
  }
}

template <class Known>
std::vector<real_prompt> read_real_prompts(const std::string& listing, Known known) {
  std::vector<real_prompt> out;
  for_each_listing_line(listing, [&](const std::string& name, const std::string& line, std::size_t colon) {
    if (!real_prompt_usable(name)) return;  // reserved: its text is not looked at
    std::string text = line.substr(colon + 1);
    const std::size_t b = text.find_first_not_of(" \t");
    text = b == std::string::npos ? std::string() : text.substr(b);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    real_prompt p;
    p.words = real_prompt_words(text);
    if (p.words.empty()) return;
    for (const std::string& w : p.words)
      if (!known(w)) return;
    p.name = name;
    p.text = text;
    p.held_out = real_prompt_held_out(name);
    p.adapts = real_prompt_adapts(name);
    out.push_back(std::move(p));
  });
  std::sort(out.begin(), out.end(), [](const real_prompt& a, const real_prompt& b) { return a.name < b.name; });
  return out;
}

}  // namespace scorefit
