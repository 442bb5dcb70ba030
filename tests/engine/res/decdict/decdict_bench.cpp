// decdict_bench: the decoder model resources over the CMU pronunciation dictionary (Debian's
// pocketsphinx-en-us) and the engine's general language model: binary load of the dictionary and
// its lexicon tree, a working copy with 50 new words, ARPA load of the general model (text, and
// the binary form) beside sphinx_lm_convert's ARPA to binary conversion of the same text, and a
// merge of two 20,000-word trigram models. Trellisres is bound from the staged engine bin folder.
// Prints a Markdown table.
//   decdict_bench [DICT [GENERAL_ARPA]]
// GENERAL_ARPA defaults to the forward model's text the build trained (tools/decdictstage).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "engine/res/decdict/trvd_dict_res.h"
#include "engine/res/decdict/trvd_lexnet_res.h"
#include "engine/res/decdict/trvd_lm_res.h"
#include "tests/engine/trellis/testutil/trellis_fixture.h"
#include "tools/trvd_testkit/trvd_testkit.h"

namespace {

// Prepares all inputs in a scratch folder, then times each step and prints its row as it finishes.
// The dictionary is normalised to lower case first; its word set later filters the general model
// and supplies the vocabulary of the synthetic ones. Text forms are loaded and saved as binary
// outside the timed calls, so the binary rows measure loading alone. All resources share one
// library object, and the language models share one cloned dictionary. A failed engine call ends
// the program through bench_check.
constexpr const char* kBenchDict = "/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict";
constexpr const char* kBenchLm = VEK_GENERAL_ARPA;

// Returns the median, which one slow run can't distort: three runs give the middle time, one run
// gives its own, and an even number gives the upper of the middle two. runs must be at least 1.
double bench_ms(const std::function<void()>& f, int runs = 3) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto a = std::chrono::steady_clock::now();
    f();
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Exits at once with status 1, so a row is printed only if the engine calls timed for it
// succeeded.
void bench_check(int rc, const char* what) {
  if (rc != 0) {
    std::fprintf(stderr, "decdict_bench: %s failed (%d)\n", what, rc);
    std::exit(1);
  }
}

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// next step opens the file.
void bench_write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A trigram model estimated from `sentences` random sentences of 4 to 12 words drawn from
// `vocab` (a fixed generator: the same text for the same seed).
std::string bench_synthetic_arpa(const std::vector<std::string>& vocab, int sentences, unsigned seed) {
  std::vector<std::vector<std::string>> s;
  unsigned x = seed;
  // A linear congruential step that relies on unsigned wrap-around. The low 8 bits are dropped
  // because they repeat with short periods.
  auto next = [&x] { return x = x * 1103515245u + 12345u, (x >> 8); };
  for (int i = 0; i < sentences; ++i) {
    std::vector<std::string> words;
    // The remainder is 0 to 8, hence 4 to 12 words. Seed 7 first yields 13397077, whose remainder
    // by 9 is 1, so the first sentence has five words.
    const unsigned n = 4 + next() % 9;
    // vocab must not be empty, since its size is the divisor.
    for (unsigned k = 0; k < n; ++k) words.push_back(vocab[next() % vocab.size()]);
    s.push_back(trvd_testkit::wrap(words, false));
  }
  return trvd_testkit::arpa_from_sentences(s);
}

// Keeps the n-grams of an ARPA text whose words are all in `words`, with corrected counts.
std::string bench_filter_arpa(const std::string& path, const std::set<std::string>& words) {
  std::ifstream in(path);
  std::string line;
  // Indexed by order, 1 to 3; slot 0 stays empty.
  std::vector<std::vector<std::string>> grams(4);
  int order = 0;
  while (std::getline(in, line)) {
    // A section line such as "\2-grams:" sets the order from its second character, here '2' - '0'
    // = 2.
    if (line.size() > 1 && line[0] == '\\' && line.find("-grams:") != std::string::npos) {
      order = line[1] - '0';
      continue;
    }
    // Drops the count lines before the first section (order is still 0), blank lines, the closing
    // "\end\" and sections above trigrams.
    if (order < 1 || order > 3 || line.empty() || line[0] == '\\') continue;
    std::istringstream f(line);
    std::string prob, w;
    f >> prob;
    bool keep = true;
    // Reads exactly as many words as the order, so a back-off weight at the end is not looked up
    // as a word. In "-1.2 a b -0.3" of order 2 only a and b are tested.
    for (int k = 0; k < order && f >> w; ++k) keep = keep && words.count(w);
    if (keep) grams[static_cast<std::size_t>(order)].push_back(line);
  }
  std::string out = "\\data\\\n";
  // The counts are taken from the kept lines, since the source's own counts would no longer agree
  // after filtering. An order with nothing left gets neither a count nor a section.
  for (int k = 1; k <= 3; ++k)
    if (!grams[static_cast<std::size_t>(k)].empty())
      out += "ngram " + std::to_string(k) + "=" + std::to_string(grams[static_cast<std::size_t>(k)].size()) + "\n";
  for (int k = 1; k <= 3; ++k) {
    if (grams[static_cast<std::size_t>(k)].empty()) continue;
    out += "\n\\" + std::to_string(k) + "-grams:\n";
    for (const auto& g : grams[static_cast<std::size_t>(k)]) out += g + "\n";
  }
  return out + "\n\\end\\\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dict_path = argc > 1 ? argv[1] : kBenchDict;
  const std::string lm_path = argc > 2 ? argv[2] : kBenchLm;
  std::ifstream in(dict_path);
  if (!in) {
    std::fprintf(stderr, "decdict_bench: cannot read %s (install pocketsphinx-en-us)\n", dict_path.c_str());
    return 1;
  }
  // mkdtemp writes the final name into this buffer, so it has to be a writable array.
  char dir_tmpl[] = "/tmp/vek-decdict-bench-XXXXXX";
  if (!::mkdtemp(dir_tmpl)) return 1;
  const std::string dir = dir_tmpl;
  std::ostringstream text;
  // The sentence markers are added by hand so that n-grams containing them pass the filter.
  std::set<std::string> words = {"<s>", "</s>"};
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t sp = line.find_first_of(" \t");
    std::string word = line.substr(0, sp);
    // Removes the suffix of an alternative pronunciation: "read(2)" becomes "read". Each variant
    // keeps its own line in the text, while the set holds the word once.
    if (const std::size_t paren = word.find('('); paren != std::string::npos && word.back() == ')') word.resize(paren);
    // The unsigned char parameter matters, as std::tolower is undefined for negative values.
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    if (word == "sil" || word == "-sp-") continue;
    words.insert(word);
    text << word << (sp == std::string::npos ? "" : line.substr(sp)) << "\n";
  }
  bench_write(dir + "/dict.txt", text.str());
  // The resource has no data of its own; dict_name points to the text written just before.
  bench_write(dir + "/dict.res", "Norvane Resource File\n[head]\nname = trvd_dict\ndict_name = " + dir + "/dict.txt\n[data]\n");

  sres::decdictres_lib* lib = sres::decdictres_lib::instance();
  // The fallback is used only if the shared instance is not loaded. It is declared before every
  // resource that keeps the pointer, so it is destroyed after them.
  sres::decdictres_lib staged(VEK_ENGINE_HOME "/bin/Trellisres.dll");
  if (!lib->loaded()) lib = &staged;
  if (!lib->loaded()) {
    std::fprintf(stderr, "decdict_bench: cannot load Trellisres.dll\n");
    return 1;
  }
  sres::hmm_res hmm;
  bench_check(acoustic_test::load_image(hmm, acoustic_test::form3_file(trellis_fixture::cmu_desc())), "model");
  {
    sres::trvd_dict_res d(lib);
    sres::trvd_lexnet_res l(lib);
    d.set_hmm_res(&hmm);
    bench_check(d.LoadFromTextFile((dir + "/dict.res").c_str(), true), "dictionary text form");
    bench_check(d.SaveToBinaryFile((dir + "/dict.bin").c_str(), true, false), "dictionary binary");
    // The tree gets no other input here than d, so the dictionary must be loaded and set before
    // the tree is saved.
    l.set_dict_res(&d);
    bench_check(l.SaveToBinaryFile((dir + "/lex.bin").c_str(), true, false), "tree binary");
  }
  std::printf("| step | wall time (ms) |\n|---|---|\n");
  sres::trvd_dict_res dict(lib);
  sres::trvd_lexnet_res lex(lib);
  // Both objects are reloaded in each of the three runs, so the later runs also include replacing
  // the previous contents.
  std::printf("| dictionary + tree binary load | %.1f |\n", bench_ms([&] {
                bench_check(dict.LoadFromBinaryFile((dir + "/dict.bin").c_str(), true), "dictionary load");
                bench_check(lex.LoadFromBinaryFile((dir + "/lex.bin").c_str(), true), "tree load");
              }));
  // The timed load ran without an HMM set; dict receives it here, before any clone is taken from
  // it.
  dict.set_hmm_res(&hmm);
  std::vector<std::pair<std::string, std::string>> fifty;
  // Fifty distinct words, zzbench0 to zzbench49, each with two phone strings joined by a bar.
  for (int i = 0; i < 50; ++i) fifty.emplace_back("zzbench" + std::to_string(i), "Z IY B R AH|Z EH B R AH");
  // Overwritten in every run, so the two parts describe the last run while the total is a median;
  // they need not add up to it.
  double clone_ms = 0, words_ms = 0;
  std::printf("| clone (dictionary, tree) + 50 new words | %.1f |\n", bench_ms([&] {
                sres::trvd_dict_res wd(lib);
                sres::trvd_lexnet_res wl(lib);
                const auto a = std::chrono::steady_clock::now();
                // The dictionary is cloned first because the tree clone is bound to wd, not to
                // dict. Creating and destroying the copies counts in the total but in neither
                // part.
                bench_check(wd.clone_from(&dict), "dictionary clone");
                bench_check(wl.clone_from(&lex, &wd), "tree clone");
                const auto b = std::chrono::steady_clock::now();
                bench_check(wl.add_new_words(fifty), "new words");
                const auto c = std::chrono::steady_clock::now();
                clone_ms = std::chrono::duration<double, std::milli>(b - a).count();
                words_ms = std::chrono::duration<double, std::milli>(c - b).count();
              }));
  std::printf("| - of which the clones (last run) | %.1f |\n| - of which the 50 words (last run) | %.1f |\n", clone_ms,
              words_ms);

  // The general model: the ARPA text the build trained, filtered to this dictionary's words (the
  // build's text keeps only words of the acoustic model's dictionary already). Two synthetic
  // 20,000-word trigram models estimated from random sentences are the merge's operands.
  const std::string arpa = dir + "/general.arpa", synth1 = dir + "/first.arpa", synth2 = dir + "/second.arpa";
  struct stat st {};
  if (::stat(lm_path.c_str(), &st) != 0) {
    std::fprintf(stderr, "decdict_bench: no general model text %s (build the target decdict_en)\n", lm_path.c_str());
    return 1;
  }
  bench_write(arpa, bench_filter_arpa(lm_path, words));
  std::vector<std::string> vocab;
  // The set is sorted, so the vocabulary is its first 20,000 words in byte order and the same for
  // each run over one dictionary. A smaller dictionary gives fewer.
  for (const std::string& w : words) {
    if (w != "<s>" && w != "</s>" && vocab.size() < 20000) vocab.push_back(w);
  }
  // Sentences average eight words, so each model is estimated from about 320,000 drawn words.
  // Different seeds give the two operands different sentences.
  bench_write(synth1, bench_synthetic_arpa(vocab, 40000, 7));
  bench_write(synth2, bench_synthetic_arpa(vocab, 40000, 11));
  sres::trvd_dict_res wd(lib);
  bench_check(wd.clone_from(&dict), "dictionary clone");
  sres::trvd_lm_res lm(lib), first(lib), second(lib);
  lm.set_dict_res(&wd);
  first.set_dict_res(&wd);
  second.set_dict_res(&wd);
  std::printf("| ARPA text load, general model | %.1f |\n",
              bench_ms([&] { bench_check(lm.load_form_txt(arpa.c_str()), "ARPA load"); }, 1));
  // A separate printf after the load, because info() has to describe the model just read.
  std::printf("| - its n-grams | %d, %d, %d |\n", lm.info().uni_num - 3, lm.info().bi_num, lm.info().tri_num);
  bench_check(first.load_form_txt(synth1.c_str()), "first synthetic ARPA load");
  bench_check(second.load_form_txt(synth2.c_str()), "second synthetic ARPA load");
  bench_write(dir + "/lm.res", "Norvane Resource File\n[head]\nname = trvd_lm\nlm_name = " + arpa + "\n[data]\n");
  // Loads the same ARPA text again, this time through a resource file that names it in lm_name,
  // before saving the binary form that the next row reads.
  bench_check(lm.LoadFromTextFile((dir + "/lm.res").c_str(), true), "model text form");
  bench_check(lm.SaveToBinaryFile((dir + "/lm.bin").c_str(), true, false), "model binary");
  sres::trvd_lm_res bin(lib);
  bin.set_dict_res(&wd);
  std::printf("| binary load, general model | %.1f |\n",
              bench_ms([&] { bench_check(bin.LoadFromBinaryFile((dir + "/lm.bin").c_str(), true), "binary load"); }));
  std::printf("| sphinx_lm_convert ARPA to binary (same model) | %.1f |\n", bench_ms([&] {
                // The time includes starting the shell and the converter. A failure is only
                // reported on stderr: the row is still printed and the run goes on.
                if (std::system(("sphinx_lm_convert -i '" + arpa + "' -o '" + dir + "/general.lm.bin' > /dev/null 2>&1").c_str()) != 0)
                  std::fprintf(stderr, "decdict_bench: sphinx_lm_convert failed\n");
              }, 1));
  std::printf("| merge of two synthetic trigram models (%d, %d n-grams) | %.1f |\n",
              first.info().bi_num + first.info().tri_num, second.info().bi_num + second.info().tri_num, bench_ms([&] {
                // A fresh target is built inside the timed call, bound to the same dictionary as
                // both operands. The counts in the row are bigrams plus trigrams, without
                // unigrams.
                sres::trvd_lm_res merged(lib);
                merged.set_dict_res(&wd);
                bench_check(merged.merge(&first, &second, 0.5), "merge");
              }, 1));
  std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
