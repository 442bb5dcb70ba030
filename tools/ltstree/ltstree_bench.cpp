// ltstree_bench: the letter-to-sound figures for docs/performance.md and docs/models.md. Trains
// both models from an empty start (the trainer's time), times lts_init of both models and lts_get
// per held-out word (median), and sets the trained American trees beside the front end's letter
// trees (festlex-cmu's rules, which tools/feres converts) on the same held-out words.
//   ltstree_bench CMUDICT STRESS_LEXICON LTS_RULES
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/spellsound/spellsound.h"
#include "tools/feres/enlts.h"
#include "tools/ltstree/ltstree.h"

namespace {

using bench_clock = std::chrono::steady_clock;

double bench_ms(bench_clock::time_point a, bench_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The front end's reading of a word: each letter's leaf of its festival tree, phones without
// stress digits (ah with 0 as ax), and the digits of its vowels.
void bench_peer_reading(const std::map<char, feres::source_tree>& rules, const std::string& word,
                        std::vector<std::uint8_t>& phones, std::vector<int>& stress) {
  // Both vectors are filled from scratch, so what a caller had in them doesn't leak into this
  // word's reading.
  phones.clear();
  stress.clear();
  for (int i = 0; i < static_cast<int>(word.size()); ++i) {
    // The whole word and the letter's index go in because a letter's tree may look at its
    // neighbours. at() throws for a letter without a tree, so the rules must cover every letter
    // the words use.
    const std::string answer = feres::walk_source_tree(rules.at(word[i]), word, i);
    if (answer == "_epsilon_") continue;
    std::istringstream parts(answer);
    std::string ph;
    // One letter can answer several phones joined by hyphens: "k-s" gives k and then s, each
    // looked up on its own.
    while (std::getline(parts, ph, '-')) {
      // -1 marks a phone that carried no digit, which keeps a bare "ah" apart from "ah0": "ah0"
      // becomes ax, while "ah" stays ah and, as a vowel, gets stress 0 below.
      int digit = -1;
      if (!ph.empty() && ph.back() >= '0' && ph.back() <= '9') {
        digit = ph.back() - '0';
        ph.pop_back();
      }
      // This has to come before the id lookup. Reference readings write unstressed ah as ax, so
      // without it such a vowel would count as an error.
      if (ph == "ah" && digit == 0) ph = "ax";
      const std::uint8_t id = lts::phone_id(ph);
      if (id == 0) continue;
      phones.push_back(id);
      // One digit is kept per vowel, in order, the same layout as the stress of a reading, so main
      // can compare the two vectors directly.
      if (lts::is_vowel(id)) stress.push_back(digit < 0 ? 0 : digit);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ltstree_bench CMUDICT STRESS_LEXICON LTS_RULES\n");
    return 2;
  }
  std::vector<ltstree::dict_word> words;
  std::map<std::string, std::vector<std::string>> lexicon;
  std::string error;
  if (!ltstree::read_cmudict(argv[1], words, error) || !ltstree::read_stress_lexicon(argv[2], lexicon, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Done before the held-out words are picked, so a word whose stress the lexicon can't supply
  // enters neither the training call nor the figures.
  ltstree::attach_stress(words, lexicon);
  std::vector<ltstree::dict_word> held;
  for (const ltstree::dict_word& w : words)
    if (ltstree::held_out(w.word)) held.push_back(w);

  // Indexed by accent, so the accent constants must be 0 for American and 1 for British; lts::init
  // takes the files in that order too.
  const char* const names[2] = {"/tmp/ltstree_bench.us", "/tmp/ltstree_bench.uk"};
  const auto t0 = bench_clock::now();
  for (int accent : {lts::accent_us, lts::accent_uk}) {
    ltstree::model_result r;
    if (!ltstree::train_model(words, accent, r, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    // The stream is a temporary that flushes and closes at the end of the statement, so the file
    // is complete before lts::init reads it.
    std::ofstream(names[accent], std::ios::binary)
        .write(reinterpret_cast<const char*>(r.file.data()), static_cast<std::streamsize>(r.file.size()));
    std::printf("model %s: %zu bytes\n", accent ? "uk" : "us", r.file.size());
  }
  std::printf("training both models: %.1f s\n", bench_ms(t0, bench_clock::now()) / 1000);

  std::vector<double> inits;
  // An odd number of runs leaves one middle value after sorting, index 10 of 21. Unloading comes
  // after the second clock reading and stays out of the time.
  for (int k = 0; k < 21; ++k) {
    const auto a = bench_clock::now();
    lts::init(names[0], names[1]);
    inits.push_back(bench_ms(a, bench_clock::now()));
    lts::fini();
  }
  std::sort(inits.begin(), inits.end());
  std::printf("lts_init of both models: median %.3f ms\n", inits[inits.size() / 2]);

  lts::init(names[0], names[1]);
  char out[lts::caller_output];
  for (int accent : {lts::accent_us, lts::accent_uk}) {
    std::vector<double> gets;
    for (const ltstree::dict_word& w : held) {
      const auto a = bench_clock::now();
      lts::get(w.word.c_str(), out, sizeof out, accent ? "EN-UK" : "EN-US");
      // Milliseconds times 1000, since a single lookup is reported in microseconds.
      gets.push_back(bench_ms(a, bench_clock::now()) * 1000);
    }
    std::sort(gets.begin(), gets.end());
    std::printf("lts_get %s: median %.2f us over %zu words\n", accent ? "EN-UK" : "EN-US", gets[gets.size() / 2],
                gets.size());
  }
  lts::fini();

  // Held-out figures: the trained trees of both accents, and the front end's trees (American).
  for (int accent : {lts::accent_us, lts::accent_uk}) {
    lts::model m;
    lts::load_model_file(names[accent], m, &error);
    const ltstree::figures f = ltstree::evaluate(m, accent, held);
    std::printf("%s trained trees: phones %.4f words %.4f stress %.4f (%zu words, %zu stress words)\n",
                accent ? "uk" : "us", f.phone_rate(), f.word_rate(), f.stress_rate(), f.words, f.stress_words);
  }
  std::ifstream rules_in(argv[3], std::ios::binary);
  std::stringstream rules_text;
  rules_text << rules_in.rdbuf();
  std::map<char, feres::source_tree> rules;
  if (!feres::read_lts_rules(rules_text.str(), rules, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::size_t n = 0, phones = 0, errors = 0, correct = 0, stress_words = 0, stress_correct = 0;
  for (const ltstree::dict_word& w : held) {
    ltstree::reading ref;
    // Words without an American reading are skipped before n is raised, so they weigh on none of
    // the rates.
    if (!ltstree::us_reading(w.phones, ref)) continue;
    std::vector<std::uint8_t> got;
    std::vector<int> stress;
    bench_peer_reading(rules, w.word, got, stress);
    ++n;
    phones += ref.phones.size();
    // Edit distance as the trainer's figures count it.
    std::vector<std::size_t> row(ref.phones.size() + 1);
    // One row serves for the whole table: row[j] is the cost of turning the phones of got read so
    // far into the first j reference phones, which at the start is j insertions.
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= got.size(); ++i) {
      std::size_t diag = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= ref.phones.size(); ++j) {
        // up saves the old row[j], which the next column needs as its diagonal. For reference k ae
        // t and got k t, the row goes 0 1 2 3, then 1 0 1 2, then 2 1 1 1, so the distance is 1.
        const std::size_t up = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (got[i - 1] == ref.phones[j - 1] ? 0 : 1)});
        diag = up;
      }
    }
    // A word's errors are capped at its reference length, so an overlong reading can't push the
    // phone rate below zero: five phones against two count as 2 errors at most.
    errors += std::min(row.back(), ref.phones.size());
    if (got != ref.phones) continue;
    ++correct;
    // Stress is judged only on words whose phones are all right and that have at least two vowels;
    // with one vowel there is no pattern to choose.
    if (ref.stress.size() < 2) continue;
    ++stress_words;
    if (stress == ref.stress) ++stress_correct;
  }
  std::printf("us front end's trees: phones %.4f words %.4f stress %.4f (%zu words, %zu stress words)\n",
              1.0 - static_cast<double>(errors) / phones, static_cast<double>(correct) / n,
              static_cast<double>(stress_correct) / stress_words, n, stress_words);
  std::remove(names[0]);
  std::remove(names[1]);
  return 0;
}
