/*
 * Turns recorded prompts into a labelled set of read-aloud answers, renders their audio and sums
 * up how a scorer judged them. Hashes of the prompt's name choose its part, the words changed and
 * the effects on its recording, so the set does not depend on a run's chance.
 * read_real_set_prompts gives the prompts, real_answer_set crosses edited references with takes,
 * and the manifest functions carry the labels as text. real_take_wav makes the audio;
 * real_verdict_of, real_figures_of and real_figures_table lead from score rows to printed figures.
 * Errors are made by editing the reference, not the words in the recording.
 */
#include "tools/scorefit/real_set.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include <unistd.h>

#include "tests/engine/framework/testutil/wav_fixture.h"
#include "tests/platform/win/testutil/run_program.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/manifest.h"

namespace scorefit {

namespace {

// The manifest's 64-bit FNV-1a digest of text as a number.
std::uint64_t fnv(const std::string& text) { return std::stoull(digest(text), nullptr, 16); }

const char* const k_small[20] = {"zero",    "one",     "two",       "three",    "four",     "five",    "six",
                                 "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
                                 "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
// Indexed by the tens digit. The two empty places only keep the index aligned: number_words takes
// everything below 20 from k_small.
const char* const k_tens[10] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

// The words of a number 0-99; empty for a larger one.
std::vector<std::string> number_words(const std::string& digits) {
  // The length test comes before stoi, so a long run of digits cannot overflow it. "42" gives
  // forty, two; "40" gives forty alone; "05" and "100" give nothing, which makes real_prompt_words
  // drop the whole prompt. The text must be digits and not empty.
  if (digits.size() > 2) return {};
  const int n = std::stoi(digits);
  if (digits.size() == 2 && digits[0] == '0') return {};
  if (n < 20) return {k_small[n]};
  std::vector<std::string> out{k_tens[n / 10]};
  if (n % 10) out.push_back(k_small[n % 10]);
  return out;
}

// Phone edit distance of two readings.
int phone_distance(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // One row of the edit-distance table is kept: before round i, row[j] is the distance from the
  // first i - 1 phones of a to the first j of b. diag saves the upper-left value that the write to
  // row[j - 1] has destroyed. "k ae t" against "b ae t s" gives 2: one replaced, one added.
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int diag = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// Keeps one-letter words and entries with an apostrophe, digit or capital from being chosen as the
// replacement word of a reference.
bool plain_word(const std::string& w) {
  if (w.size() < 2) return false;
  for (char c : w)
    if (c < 'a' || c > 'z') return false;
  return true;
}

// The word among candidates with the smallest hash under key (deterministic, spread); empty when
// there is none.
std::string pick(const std::vector<std::string>& candidates, const std::string& key) {
  std::string best;
  std::uint64_t best_hash = ~0ull;
  for (const std::string& c : candidates) {
    const std::uint64_t h = fnv(key + "|" + c);
    // The smallest hash wins, so the order of the candidates matters only on a tie, and a word
    // added to or dropped from the list changes the choice only if it is itself the winner.
    // Callers end the key with a purpose ("|misread", "|pair"), so that one prompt's choices do
    // not follow each other.
    if (best.empty() || h < best_hash) {
      best = c;
      best_hash = h;
    }
  }
  return best;
}

// Null for a word the dictionary lacks; the pointer is into dict and lives no longer than it.
const std::vector<std::string>* reading(const pron_dict& dict, const std::string& w) {
  const auto it = dict.find(w);
  return it == dict.end() ? nullptr : &it->second;
}

// A word one phone away from w (same length, one phone replaced), preferring the set's own words.
std::string minimal_partner(const pron_dict& dict, const std::set<std::string>& pool, const std::string& w,
                            const std::string& key) {
  const std::vector<std::string>* p = reading(dict, w);
  // With a single phone, replacing one would replace the whole word, so such a word gets no
  // partner.
  if (!p || p->size() < 2) return {};
  std::vector<std::string> in_pool, others;
  for (const auto& [v, q] : dict) {
    if (v == w || q.size() != p->size() || !plain_word(v)) continue;
    int diff = 0;
    // Counting stops at the second difference, since only exactly one counts. A homophone has 0
    // and is left out as well, because no listener could tell it from w.
    for (std::size_t i = 0; i < q.size() && diff < 2; ++i) diff += q[i] != (*p)[i];
    if (diff != 1) continue;
    (pool.count(v) ? in_pool : others).push_back(v);
  }
  return pick(in_pool.empty() ? others : in_pool, key);
}

// A word of the pool unlike w (at least two phones and half its reading away) and not in words.
std::string unrelated(const pron_dict& dict, const std::set<std::string>& pool, const std::vector<std::string>& words,
                      const std::string& w, const std::string& key) {
  const std::vector<std::string>* p = reading(dict, w);
  std::vector<std::string> out;
  for (const std::string& v : pool) {
    if (std::find(words.begin(), words.end(), v) != words.end()) continue;
    const std::vector<std::string>* q = reading(dict, v);
    if (!q || !plain_word(v)) continue;
    // Half the reading rounded up, but at least two phones: a word of 3 phones needs a distance of
    // 2, one of 7 phones needs 4. If w has no reading there is nothing to compare, and any plain
    // pool word with a reading that is not in words will do.
    const int need = std::max<int>(2, p ? static_cast<int>(p->size() + 1) / 2 : 2);
    if (p && phone_distance(*p, *q) < need) continue;
    out.push_back(v);
  }
  return pick(out, key);
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}


}  // namespace

std::vector<std::string> split_blanks(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A file that cannot be opened gives an empty string, the same as an empty file; wav_samples
// refuses both.
std::string read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lower-case hex with the high half of each byte first; real_prompt_usable depends on both.
std::string md5_hex(const std::string& text) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), d, &n, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += hex[d[i] >> 4];
    out += hex[d[i] & 15];
  }
  return out;
}

bool real_prompt_usable(const std::string& name) {
  // Twelve of the sixteen possible first digits pass, so about a quarter of the names are
  // reserved. Changing this test or the hash moves prompts across the line between reserved and
  // usable.
  const char c = md5_hex(name)[0];
  return (c >= '0' && c <= '9') || c == 'a' || c == 'b';
}

// Being an invalid_argument, it is also caught by a handler for the malformed names
// real_prompt_audio throws on; a caller that must tell the two apart catches this type first.
real_prompt_refused::real_prompt_refused(const std::string& name)
    : std::invalid_argument("reserved prompt (kept for measuring outside the team): " + name) {}

// The name becomes part of a path, so its form is checked first: letters, digits, '-', '_' and '/'
// inside the name, as in "digits/5". The reserved test follows, so that no path to a reserved
// recording is handed out.
std::string real_prompt_audio(const std::string& sounds_folder, const std::string& name) {
  bool plain = !name.empty() && name[0] != '/' && name.find("..") == std::string::npos && name.back() != '/';
  for (char c : name) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '/');
  if (!plain) throw std::invalid_argument("not a prompt name: " + name);
  if (!real_prompt_usable(name)) throw real_prompt_refused(name);
  return sounds_folder + "/" + name + ".g722";
}

bool real_prompt_held_out(const std::string& name) {
  if (!real_prompt_usable(name)) throw real_prompt_refused(name);
  // About one usable prompt in three. The split is by prompt, so all takes and edits of one
  // recording stay on the same side, and the words before the bar keep this hash apart from the
  // one in real_prompt_adapts.
  return fnv("held-out|" + name) % 3 == 0;
}

bool real_prompt_adapts(const std::string& name) {
  // Half of the prompts not held out, thus about a third of the usable ones. A reserved name
  // throws here too, through real_prompt_held_out.
  return !real_prompt_held_out(name) && fnv("adapt|" + name) % 2 == 0;
}

// An empty result means the prompt cannot be used: one token whose spoken form is uncertain
// rejects the whole text, since a reference lacking a word would label a right reading wrongly.
// "Press 42, twenty-one." gives press, forty, two, twenty, one; "3rd" or "#" gives nothing.
// Brackets reject the text at once.
std::vector<std::string> real_prompt_words(const std::string& text) {
  if (text.find('[') != std::string::npos || text.find('(') != std::string::npos) return {};
  std::string spaced;
  // Hyphen and slash part words here, before tokens are cut, so each side is looked up and counted
  // as its own word.
  for (char c : text) spaced += c == '-' || c == '/' ? ' ' : c;
  std::vector<std::string> out;
  for (const std::string& token : split_blanks(spaced)) {
    std::string w;
    for (char c : token) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (std::isalnum(u) || c == '\'') {
        w += static_cast<char>(std::tolower(u));
      } else if (std::strchr(".,;:!?\"", c) == nullptr) {
        return {};  // a sign (#, *, %, &, ...) read as a word the text does not give
      }
    }
    while (!w.empty() && w.front() == '\'') w.erase(w.begin());
    while (!w.empty() && w.back() == '\'') w.pop_back();
    // A token of punctuation alone leaves nothing and is passed over. This must come before the
    // digit test, because all_of is true for an empty word and number_words would then be given no
    // digits.
    if (w.empty()) continue;
    const bool digits = std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
    const bool any_digit = std::any_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
      const std::vector<std::string> n = number_words(w);
      if (n.empty()) return {};
      out.insert(out.end(), n.begin(), n.end());
    } else if (any_digit) {
      return {};
    } else {
      out.push_back(w);
    }
  }
  return out;
}

pron_dict read_pron_dict(const std::string& text) {
  pron_dict out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream t(line);
    std::string word;
    // An entry such as "word(2)" is a further pronunciation and is skipped, so each word has one
    // reading. emplace likewise keeps the first of two equal entries.
    if (!(t >> word) || word.find('(') != std::string::npos) continue;
    std::vector<std::string> phones;
    for (std::string ph; t >> ph;) {
      // Phones are compared as text elsewhere, so case and the trailing stress digit go: "AH0" and
      // "AH1" both become "ah", and two words differing in stress alone count as the same reading.
      for (char& c : ph) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      while (!ph.empty() && std::isdigit(static_cast<unsigned char>(ph.back()))) ph.pop_back();
      phones.push_back(ph);
    }
    if (!phones.empty()) out.emplace(word, std::move(phones));
  }
  return out;
}

// The file name carries the prompt, effect, value and halving, so answers that differ only in
// their reference share one audio file. '/' becomes '_' because read_real_manifest refuses a file
// with a folder in it: "digits/5" at speed 0.953, halved, is "digits_5.speed0.953.half.wav".
std::string real_take::file(const std::string& prompt) const {
  std::string base;
  for (char c : prompt) base += c == '/' ? '_' : c;
  char v[32] = "";
  if (effect == "speed") std::snprintf(v, sizeof v, "%.3f", value);
  if (effect == "pitch" || effect == "noise") std::snprintf(v, sizeof v, "%.0f", value);
  return base + "." + effect + v + (half ? ".half" : "") + ".wav";
}

// Empty when sox has nothing to do, which includes "noise": real_take_wav adds that itself through
// with_noise. The rate after speed and pitch names the 16 kHz that real_take_wav insists on.
std::vector<std::string> real_take::sox_effect() const {
  char v[32] = "";
  if (effect == "speed") {
    std::snprintf(v, sizeof v, "%.3f", value);
    return {"speed", v, "rate", "16000"};
  }
  if (effect == "pitch") {
    std::snprintf(v, sizeof v, "%.0f", value);
    return {"pitch", v, "rate", "16000"};
  }
  if (effect == "band") return {"sinc", "300-3400"};
  return {};
}

std::string real_take::describe() const {
  char v[48] = "";
  if (effect == "speed") std::snprintf(v, sizeof v, " %.3f", value);
  if (effect == "pitch") std::snprintf(v, sizeof v, " %+.0f cents", value);
  if (effect == "noise") std::snprintf(v, sizeof v, " %.0f dB SNR", value);
  if (effect == "band") std::snprintf(v, sizeof v, " 300-3400 Hz");
  return effect + v + (half ? ", first half" : "");
}

// i counts words of the edited reference. An inserted word is not in the reference, so that kind
// has no error word here; real_error_found looks at its neighbours instead.
bool real_answer::error_word(std::size_t i) const {
  if (kind == "misread" || kind == "mispronounced" || kind == "skipped" || kind == "other" || kind == "partner")
    return static_cast<int>(i) == edit_at;
  return false;
}

std::vector<real_take> real_takes(const real_prompt& p) {
  static const char* const kinds[4] = {"speed", "pitch", "noise", "band"};
  std::vector<real_take> out{real_take{}};
  std::mt19937 rng(static_cast<std::uint32_t>(fnv("take|" + p.name)));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // The second effect lies two places on from the first, so a fitting prompt gets speed with noise
  // or pitch with band, and never one effect twice. The unaltered take comes first, giving
  // held-out prompts two takes and the others three.
  const std::size_t base = fnv("effect|" + p.name) % 4;
  const int count = p.held_out ? 1 : 2;
  for (int k = 0; k < count; ++k) {
    real_take t;
    t.effect = kinds[(base + 2 * static_cast<std::size_t>(k)) % 4];
    // Drawn for every take, even "band", which has no value. The values are rounded to the digits
    // that file and describe print, so the names and the manifest state exactly what was applied:
    // speed 0.9 to 1.1, pitch within 200 cents, noise 10 to 30 dB.
    const double u = unit(rng);
    if (t.effect == "speed") t.value = std::round((0.9 + 0.2 * u) * 1000) / 1000;
    if (t.effect == "pitch") t.value = std::round(-200 + 400 * u);
    if (t.effect == "noise") t.value = std::round(10 + 20 * u);
    out.push_back(t);
  }
  return out;
}

// Every prompt needs at least one word, as places are chosen by a remainder over the word count.
// Kinds for which no suitable word or text is found are left out, so prompts may differ in how
// many answers they give. edit_at is a place in the edited reference, -1 where no single word was
// changed.
std::vector<real_answer> real_answer_set(const std::vector<real_prompt>& prompts, const pron_dict& dict) {
  std::set<std::string> pool;
  for (const real_prompt& p : prompts) pool.insert(p.words.begin(), p.words.end());
  std::vector<real_answer> out;
  for (std::size_t pi = 0; pi < prompts.size(); ++pi) {
    const real_prompt& p = prompts[pi];
    const std::vector<std::string>& w = p.words;
    const std::size_t n = w.size();
    const std::string key = p.name;
    std::vector<real_answer> kinds;
    auto add = [&](const std::string& set, const std::string& kind, std::vector<std::string> ref, int at,
                   const std::string& said, double share) {
      real_answer a;
      a.prompt = pi;
      a.set = set;
      a.kind = kind;
      a.reference = std::move(ref);
      a.edit_at = at;
      a.said = said;
      a.share_read = share;
      a.held_out = p.held_out;
      a.adapts = p.adapts;
      kinds.push_back(std::move(a));
    };
    if (n == 1) {
      add("word", "correct", w, -1, "", 1.0);
      std::vector<std::string> singles;
      // The other word comes from single-word prompts of the same part, so a held-out answer is
      // not built from a fitting prompt.
      for (const real_prompt& q : prompts)
        if (q.words.size() == 1 && q.words[0] != w[0] && q.held_out == p.held_out) singles.push_back(q.words[0]);
      const std::set<std::string> single_pool(singles.begin(), singles.end());
      const std::string other = unrelated(dict, single_pool, w, w[0], key + "|other");
      if (!other.empty()) add("word", "other", {other}, 0, w[0], 0.0);
      const std::string partner = minimal_partner(dict, pool, w[0], key + "|partner");
      if (!partner.empty()) add("word", "partner", {partner}, 0, w[0], 0.0);
    } else {
      add("sentence", "correct", w, -1, "", 1.0);
      // Hashed from the name, so the place stays the same when other prompts come or go. The share
      // read is 1 - 1/n: one word wrong in five gives 0.8.
      const int at = static_cast<int>(fnv(key + "|at") % n);
      const std::string misread = unrelated(dict, pool, w, w[static_cast<std::size_t>(at)], key + "|misread");
      if (!misread.empty()) {
        std::vector<std::string> ref = w;
        ref[static_cast<std::size_t>(at)] = misread;
        add("sentence", "misread", ref, at, w[static_cast<std::size_t>(at)], 1.0 - 1.0 / static_cast<double>(n));
      }
      // The mispronounced word: the first from a turning start that has a partner.
      for (std::size_t k = 0; k < n; ++k) {
        // Starting after the misread place, that place is tried last: with n = 4 and at = 2 the
        // order is 3, 0, 1, 2. The two kinds therefore alter the same word only if no other has a
        // partner.
        const std::size_t i = (static_cast<std::size_t>(at) + 1 + k) % n;
        const std::string partner = minimal_partner(dict, pool, w[i], key + "|pair");
        if (partner.empty()) continue;
        std::vector<std::string> ref = w;
        ref[i] = partner;
        add("sentence", "mispronounced", ref, static_cast<int>(i), w[i], 1.0 - 1.0 / static_cast<double>(n));
        break;
      }
      const std::string extra = unrelated(dict, pool, w, w[0], key + "|skipped");
      if (!extra.empty()) {
        // Between 1 and n - 1, so the extra word always stands between two spoken ones. The
        // reference grows to n + 1 words of which n are said: four spoken words give 4/5.
        const std::size_t i = 1 + fnv(key + "|skip_at") % (n - 1);
        std::vector<std::string> ref = w;
        ref.insert(ref.begin() + static_cast<std::ptrdiff_t>(i), extra);
        add("sentence", "skipped", ref, static_cast<int>(i), "", static_cast<double>(n) / static_cast<double>(n + 1));
      }
      if (n >= 3) {
        // Between 1 and n - 2, so the first and last words are never the ones removed. The
        // recording still says the word, which makes it an insertion; every word left in the
        // reference is read, hence a share of 1.
        const std::size_t i = 1 + fnv(key + "|insert_at") % (n - 2);
        std::vector<std::string> ref = w;
        ref.erase(ref.begin() + static_cast<std::ptrdiff_t>(i));
        add("sentence", "inserted", ref, static_cast<int>(i), w[i], 1.0);
      }
      std::vector<std::string> others;
      for (const real_prompt& q : prompts) {
        if (&q == &p || q.held_out != p.held_out || q.words.size() < 3) continue;
        int shared = 0;
        for (const std::string& x : q.words) shared += std::find(w.begin(), w.end(), x) != w.end();
        // Fewer than half of the other text's words may occur in this one: of six, two shared are
        // allowed and three are not. Otherwise a share of 0 would be a false label.
        if (2 * shared < static_cast<int>(q.words.size())) others.push_back(q.name);
      }
      const std::string other = pick(others, key + "|offtopic");
      for (const real_prompt& q : prompts)
        if (!other.empty() && q.name == other) add("sentence", "offtopic", q.words, -1, "", 0.0);
      // The reference stays whole and the audio is halved in real_take_wav. The cut is by time, so
      // 0.5 is a nominal share, not a count of words.
      if (n >= 4) add("sentence", "incomplete", w, -1, "", 0.5);
    }
    // Each take is crossed with each kind. A prompt with all seven sentence kinds gives 14 answers
    // when held out and 21 otherwise. Only the incomplete kind asks for the halved audio.
    for (const real_take& t : real_takes(p))
      for (const real_answer& k : kinds) {
        real_answer a = k;
        a.take = t;
        a.take.half = a.kind == "incomplete";
        out.push_back(std::move(a));
      }
  }
  return out;
}

// Writes the eleven tab-separated columns read_real_manifest expects, in its order; a change to
// one needs the other. Nothing is escaped, so no field may hold a tab or line break. A prompt
// index out of range throws.
std::string real_manifest_line(std::size_t index, const real_answer& a, const std::vector<real_prompt>& prompts) {
  const real_prompt& p = prompts.at(a.prompt);
  char share[32];
  std::snprintf(share, sizeof share, "%.4f", a.share_read);
  return std::to_string(index) + "\t" + (a.held_out ? "held_out" : a.adapts ? "adapt" : "fitting") + "\t" + a.set + "\t" + a.kind + "\t" +
         p.name + "\t" + a.take.file(p.name) + "\t" + a.take.describe() + "\t" + joined(a.reference) + "\t" +
         std::to_string(a.edit_at) + "\t" + a.said + "\t" + share + "\n";
}

// A malformed line is skipped and counted in *bad, and reading goes on; blank and '#' lines are
// not counted. The said column may be empty, as it is for a right reading.
std::vector<real_manifest_row> read_real_manifest(const std::string& text, int* bad) {
  std::vector<real_manifest_row> out;
  if (bad) *bad = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = tab_fields(line);
    bool ok = f.size() == 11 && (f[1] == "held_out" || f[1] == "fitting" || f[1] == "adapt") && (f[2] == "sentence" || f[2] == "word") &&
              !f[4].empty() && !f[5].empty() && !f[7].empty();
    real_manifest_row r;
    if (ok) {
      char* end = nullptr;
      const unsigned long long index = std::strtoull(f[0].c_str(), &end, 10);
      // strtoull leaves end at the terminator for an empty field too, so emptiness has to be
      // tested apart.
      ok = end && *end == '\0' && !f[0].empty();
      const long at = std::strtol(f[8].c_str(), &end, 10);
      ok = ok && end && *end == '\0';
      const double share = std::strtod(f[10].c_str(), &end);
      ok = ok && end && *end == '\0' && std::isfinite(share);
      r.index = static_cast<std::size_t>(index);
      r.edit_at = static_cast<int>(at);
      r.share_read = share;
    }
    ok = ok && f[5].find('/') == std::string::npos && f[5].find("..") == std::string::npos;
    if (!ok) {
      if (bad) ++*bad;
      continue;
    }
    r.held_out = f[1] == "held_out";
    r.adapts = f[1] == "adapt";
    r.set = f[2];
    r.kind = f[3];
    r.prompt = f[4];
    r.file = f[5];
    r.take = f[6];
    r.reference = f[7];
    r.said = f[9];
    out.push_back(std::move(r));
  }
  return out;
}

// Accepts only uncompressed 16-bit mono, and only with the format chunk ahead of the data. rate
// may be null, samples may not. False can also mean that no data chunk was found.
bool wav_samples(const std::string& bytes, std::vector<std::int16_t>* samples, std::uint32_t* rate) {
  samples->clear();
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return false;
  auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8); };
  auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16; };
  bool fmt = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = u32(at + 4);
    const std::size_t body = at + 8;
    if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16 && body + 16 <= bytes.size()) {
      if (u16(body) != 1 || u16(body + 2) != 1 || u16(body + 14) != 16) return false;
      if (rate) *rate = u32(body + 4);
      fmt = true;
    } else if (bytes.compare(at, 4, "data") == 0 && fmt) {
      // A data size reaching past the end of the file is cut to the bytes present, and an odd last
      // byte is dropped. The copy takes the samples in the machine's own byte order, which has to
      // be little-endian as in the file.
      const std::size_t end = std::min<std::size_t>(bytes.size(), body + size);
      samples->resize((end - body) / 2);
      std::memcpy(samples->data(), bytes.data() + body, samples->size() * 2);
      return true;
    }
    // Chunks start at even offsets: one of 5 bytes is followed by a padding byte that its size
    // does not count.
    at = body + size + (size & 1);
  }
  return false;
}

std::string wav_bytes(const std::vector<std::int16_t>& samples, std::uint32_t rate) {
  return wav_fixture::pcm16_wav(samples, rate);
}

std::vector<std::int16_t> with_noise(const std::vector<std::int16_t>& x, double snr_db, std::uint32_t seed) {
  // 20 ms at 16 kHz. Samples after the last whole frame do not count towards the level but still
  // receive noise.
  constexpr std::size_t frame = 320;
  std::vector<double> power;
  for (std::size_t at = 0; at + frame <= x.size(); at += frame) {
    double e = 0;
    for (std::size_t i = at; i < at + frame; ++i) e += static_cast<double>(x[i]) * x[i];
    power.push_back(e / frame);
  }
  double loudest = 0;
  // Speech level is the mean power of the frames within 30 dB of the loudest. Averaging pauses in
  // as well would lower it, and a prompt with long silences would get weaker noise than its stated
  // ratio.
  for (double p : power) loudest = std::max(loudest, p);
  double sum = 0;
  int count = 0;
  for (double p : power)
    if (p >= loudest * 1e-3) {
      sum += p;
      ++count;
    }
  const double speech = count ? sum / count : 0.0;
  const double sigma = std::sqrt(speech / std::pow(10.0, snr_db / 10.0));
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, sigma > 0 ? sigma : 1e-9);
  std::vector<std::int16_t> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    out[i] = static_cast<std::int16_t>(std::clamp(std::lround(x[i] + noise(rng)), -32768L, 32767L));
  return out;
}

// The take of a prompt as wav bytes: decoded, its effect, padded; empty on a failure.
std::string real_take_wav(const std::string& sounds, const real_prompt& p, const real_take& t, const std::string& scratch) {
  const std::string source = real_prompt_audio(sounds, p.name);  // refuses a reserved name
  // The take's own intermediate files: programs and threads may share the scratch folder.
  static std::atomic<unsigned> takes{0};
  // The process number separates programs and the atomic counter separates threads.
  const std::string own = scratch + "/take-" + std::to_string(getpid()) + "-" + std::to_string(takes++);
  const std::string decoded = own + "-decoded.wav", effected = own + "-effected.wav";
  // Declared before the first program runs, so each early return removes the files too. The
  // error_code form of remove reports a missing file without throwing, as a destructor must not
  // throw.
  struct removed {
    std::vector<std::string> files;
    ~removed() {
      std::error_code ignored;
      for (const std::string& f : files) std::filesystem::remove(f, ignored);
    }
  } cleanup{{decoded, effected}};
  if (testutil::RunProgram({"ffmpeg", "-loglevel", "error", "-y", "-f", "g722", "-i", source, "-ar", "16000", "-ac", "1", "-c:a",
           "pcm_s16le", decoded}) != 0)
    return {};
  std::string input = decoded;
  const std::vector<std::string> effect = t.sox_effect();
  if (!effect.empty()) {
    std::vector<std::string> args{"sox", "-q", decoded, "-b", "16", effected};
    args.insert(args.end(), effect.begin(), effect.end());
    if (testutil::RunProgram(args) != 0) return {};
    input = effected;
  }
  std::vector<std::int16_t> x;
  std::uint32_t rate = 0;
  if (!wav_samples(read_file_bytes(input), &x, &rate) || rate != 16000 || x.empty()) return {};
  if (t.effect == "noise")
    x = with_noise(x, t.value, static_cast<std::uint32_t>(std::stoull(digest(p.name).substr(0, 8), nullptr, 16)));
  // Halving comes after the noise, whose level and seed are then the same as for the full take, so
  // the half is exactly its beginning. The quarter second of silence on each side is added last
  // and holds no noise.
  if (t.half) x.resize(x.size() / 2);
  std::vector<std::int16_t> padded(4000, 0);
  padded.insert(padded.end(), x.begin(), x.end());
  padded.insert(padded.end(), 4000, 0);
  return wav_bytes(padded);
}

real_verdict real_verdict_of(const score_row& row, std::size_t reference_words, double word_mark) {
  real_verdict v;
  v.done = row.exception >= 0;
  v.total = row.total;
  v.rejected = row.exception == 28676;
  v.marked.assign(reference_words, false);
  // k is the reference word due next. Codes 32 and 64 are words put in, which use up no place:
  // codes 0, 32, 0 give two reference words and an insertion before word 1. That test precedes the
  // bounds check, so an insertion after the last word is recorded as well. Reference words with no
  // row stay unmarked.
  std::size_t k = 0;
  for (const score_row::word& w : row.words) {
    if (w.dp_message == 32 || w.dp_message == 64) {
      v.inserted_before.insert(static_cast<int>(k));
      continue;
    }
    if (k >= reference_words) break;
    v.marked[k++] = w.dp_message != 0 || w.total < word_mark;
  }
  return v;
}

// Sets *error_words to 0 or 1 rather than adding to it; real_figures_of does the summing. Right,
// offtopic and incomplete readings have no single word to find.
bool real_error_found(const real_manifest_row& r, const real_verdict& v, int* error_words) {
  auto marked = [&](int at) { return at >= 0 && static_cast<std::size_t>(at) < v.marked.size() && v.marked[static_cast<std::size_t>(at)]; };
  if (r.kind == "misread" || r.kind == "mispronounced" || r.kind == "skipped" || r.kind == "other" || r.kind == "partner") {
    *error_words = 1;
    return marked(r.edit_at);
  }
  if (r.kind == "inserted") {
    *error_words = 1;
    // With "a b c" said and "a c" as reference, edit_at is 1. The extra sound may spoil either
    // neighbour, word 0 or word 1, or be reported as an insertion before word 1, and any of these
    // counts as found. marked returns false for places outside the reference.
    return marked(r.edit_at - 1) || marked(r.edit_at) || v.inserted_before.count(r.edit_at) > 0;
  }
  *error_words = 0;
  return false;
}

// The chance that a random positive lies above a random negative, ties counting half: {4, 5}
// against {3, 4} gives 3.5 wins of 4, or 0.875. Not a number when either side is empty, which
// number_text prints as "-".
double area_under_curve(const std::vector<double>& positive, const std::vector<double>& negative) {
  if (positive.empty() || negative.empty()) return std::nan("");
  double wins = 0;
  for (double p : positive)
    for (double q : negative) wins += p > q ? 1.0 : p == q ? 0.5 : 0.0;
  return wins / (static_cast<double>(positive.size()) * static_cast<double>(negative.size()));
}

double real_kind_figures::mean_total() const { return answers ? total_sum / answers : std::nan(""); }

// Right readings are the positives: 1 means each scored above all answers of the kind, 0.5 that
// the totals do not part them.
double real_figures::auc(const std::string& kind) const {
  const auto c = kinds.find("correct"), k = kinds.find(kind);
  if (c == kinds.end() || k == kinds.end()) return std::nan("");
  return area_under_curve(c->second.totals, k->second.totals);
}

// rows and v are matched by position, and answers the scorer did not finish are left out of all
// counts.
real_figures real_figures_of(const std::vector<real_manifest_row>& rows, const std::vector<real_verdict>& v) {
  real_figures f;
  std::vector<double> totals, shares;
  for (std::size_t i = 0; i < rows.size() && i < v.size(); ++i) {
    if (!v[i].done) continue;
    const real_manifest_row& r = rows[i];
    if (r.set == "word") {
      // A rejected word fails whatever its total. For a wrong word failing is the wanted result,
      // hence the negated sums below. Word answers stop here and enter neither the kinds nor rho.
      const bool pass = v[i].total >= k_real_pass_line && !v[i].rejected;
      if (r.kind == "correct") {
        ++f.word_right;
        f.word_right_pass += pass;
      } else if (r.kind == "other") {
        ++f.word_other;
        f.word_other_below += !pass;
      } else {
        ++f.word_partner;
        f.word_partner_below += !pass;
      }
      continue;
    }
    real_kind_figures& k = f.kinds[r.kind];
    ++k.answers;
    k.rejected += v[i].rejected;
    // A rejected sentence still counts with its total in the mean, the curve and rho.
    k.total_sum += v[i].total;
    k.totals.push_back(v[i].total);
    int errors = 0;
    const bool hit = real_error_found(r, v[i], &errors);
    k.error_words += errors;
    k.error_marked += hit;
    // False marks are counted on right readings only, where every marked word is an error of the
    // scorer.
    if (r.kind == "correct") {
      k.words += static_cast<int>(v[i].marked.size());
      k.marked += static_cast<int>(std::count(v[i].marked.begin(), v[i].marked.end(), true));
    }
    totals.push_back(v[i].total);
    shares.push_back(r.share_read);
  }
  f.rho_share_read = spearman(totals, shares);
  return f;
}

namespace {

// Rounded to a whole percent with the counts beside it: 2 of 3 gives "67 % (2/3)". The test for 0
// avoids the division.
std::string share_text(int a, int b) {
  if (b == 0) return "-";
  char s[64];
  std::snprintf(s, sizeof s, "%ld %% (%d/%d)", std::lround(100.0 * a / b), a, b);
  return s;
}

std::string number_text(double x, const char* fmt) {
  if (std::isnan(x)) return "-";
  char s[32];
  std::snprintf(s, sizeof s, fmt, x);
  return s;
}

}  // namespace

std::string real_figures_table(const std::string& title, const real_figures& f) {
  int answers = 0;
  for (const auto& [kind, k] : f.kinds) answers += k.answers;
  std::string out = "\n" + title + ": read_sentence, " + std::to_string(answers) +
                    " answers; Spearman rho of the total with the share read " + number_text(f.rho_share_read, "%.3f") +
                    "\n\n| kind | answers | error words marked | words of correct readings marked | rejected | mean total | "
                    "AUC against correct |\n|---|---|---|---|---|---|---|\n";
  // This list fixes the order of the rows. A kind missing from it would be counted in the
  // heading's answers yet get no row, so a new kind has to be added here.
  for (const char* kind : {"correct", "misread", "mispronounced", "skipped", "inserted", "offtopic", "incomplete"}) {
    const auto it = f.kinds.find(kind);
    if (it == f.kinds.end()) continue;
    const real_kind_figures& k = it->second;
    const bool correct = std::string(kind) == "correct";
    out += std::string("| ") + kind + " | " + std::to_string(k.answers) + " | " +
           (k.error_words ? share_text(k.error_marked, k.error_words) : "-") + " | " +
           (correct ? share_text(k.marked, k.words) : "-") + " | " + share_text(k.rejected, k.answers) + " | " +
           number_text(k.mean_total(), "%.2f") + " | " + (correct ? "-" : number_text(f.auc(kind), "%.3f")) + " |\n";
  }
  if (f.word_right + f.word_other + f.word_partner > 0)
    out += "\n" + title + ": read_word, correct at or above the pass line " + share_text(f.word_right_pass, f.word_right) +
           ", another word below it " + share_text(f.word_other_below, f.word_other) + ", a one-phone partner below it " +
           share_text(f.word_partner_below, f.word_partner) + "\n";
  return out;
}

// gzread also passes through a file that is not compressed. The loop ends at 0 (the end) or a
// negative value (an error), and what was read by then is returned; a file that cannot be opened
// gives an empty string.
std::string read_gz_text(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return {};
  std::string out;
  char buf[65536];
  for (int n; (n = gzread(f, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  gzclose(f);
  return out;
}

std::vector<real_prompt> read_real_set_prompts(const std::string& sounds_folder, const std::string& listing_path,
                                               const pron_dict& dict) {
  std::vector<real_prompt> out =
      read_real_prompts(read_gz_text(listing_path), [&](const std::string& w) { return dict.count(w) > 0; });
  std::vector<real_prompt> kept;
  for (real_prompt& p : out) {
    // A listed prompt without a readable recording is dropped silently, so the set depends on the
    // sounds installed. A malformed or reserved name throws out of real_prompt_audio instead of
    // being skipped.
    std::ifstream audio(real_prompt_audio(sounds_folder, p.name), std::ios::binary);
    if (audio) kept.push_back(std::move(p));
  }
  return kept;
}

std::string real_set_folder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // An empty XDG_CACHE_HOME counts as unset. With neither variable the folder is
  // /tmp/.cache/vek-realset. The folder is only named here, not created.
  return (cache && *cache ? std::string(cache) : std::string(home ? home : "/tmp") + "/.cache") + "/vek-realset";
}

const char* const k_real_sounds = "/usr/share/asterisk/sounds/en_US_f_Allison";
const char* const k_real_listing = "/usr/share/doc/asterisk-core-sounds-en/core-sounds-en.txt.gz";
const char* const k_real_dict = "/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict";

}  // namespace scorefit
