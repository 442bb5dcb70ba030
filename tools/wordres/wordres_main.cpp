// wordres: writes the English word resources (morph.txt, synonym.txt, styma.txt, idf_res.txt) of
// the engine's package "en" into a folder.
//   wordres --wordnet DIR --dict FILE --out DIR [--cache DIR] [--key FILE ...]
//   wordres --wordnet DIR --top N        (prints the N most frequent gloss words with counts)
// With --cache the four files are kept in DIR/<key>, the key a hash of the dictionary, the WordNet
// files and the --key files (the tool's sources); a kept set is copied instead of being rebuilt.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/wordres/wordres.h"

namespace fs = std::filesystem;

namespace {

const char* const k_outputs[] = {"morph.txt", "synonym.txt", "styma.txt", "idf_res.txt"};

int usage() {
  std::cerr << "usage: wordres --wordnet DIR (--dict FILE --out DIR [--cache DIR] [--key FILE ...] | --top N)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string wordnet_dir, dict, out, cache;
  std::vector<std::string> keys;
  int top = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--wordnet") wordnet_dir = v;
    else if (a == "--dict") dict = v;
    else if (a == "--out") out = v;
    else if (a == "--cache") cache = v;
    else if (a == "--key") keys.push_back(v);
    else if (a == "--top") top = std::atoi(v.c_str());
    else return usage();
  }
  if (wordnet_dir.empty() || (top <= 0 && (dict.empty() || out.empty()))) return usage();

  wordres::wordnet wn;
  std::string error;
  if (top > 0) {
    if (!wordres::read_wordnet(wordnet_dir, &wn, &error)) {
      std::cerr << "wordres: " << error << "\n";
      return 1;
    }
    for (const auto& [w, n] : wordres::frequent_gloss_words(wn, static_cast<std::size_t>(top)))
      std::cout << w << "\t" << n << "\n";
    return 0;
  }

  std::uint64_t h = 1469598103934665603ull;
  wordres::fnv(&h, "wordres 1");
  wordres::fnv(&h, wordres::read_file(dict));
  for (const std::string& pos : wordres::parts_of_speech())
    for (const std::string& f : {"index." + pos, "data." + pos, pos + ".exc"})
      wordres::fnv(&h, wordres::read_file(wordnet_dir + "/" + f));
  for (const std::string& k : keys) wordres::fnv(&h, wordres::read_file(k));
  char key[17];
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(h));
  std::error_code ec;
  fs::create_directories(out, ec);
  const fs::path kept = cache.empty() ? fs::path() : fs::path(cache) / key;
  if (!kept.empty() && fs::exists(kept / "done")) {
    for (const char* name : k_outputs) fs::copy_file(kept / name, fs::path(out) / name, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
      std::cout << "wordres: the word resources of " << kept.string() << "\n";
      return 0;
    }
  }

  if (!wordres::read_wordnet(wordnet_dir, &wn, &error)) {
    std::cerr << "wordres: " << error << "\n";
    return 1;
  }
  const std::set<std::string> words = wordres::read_dictionary_words(dict);
  if (words.empty()) {
    std::cerr << "wordres: no words in " << dict << "\n";
    return 1;
  }
  const auto morph = wordres::build_morph(wn, words);
  const auto synonyms = wordres::build_synonyms(wn, words);
  const auto stems = wordres::build_stems(words);
  const auto idf = wordres::build_idf(wn, words);
  const std::string texts[] = {
      wordres::dictionary_text("morph", "Word forms for free-text features: base forms from WordNet 3.0", morph),
      wordres::dictionary_text("synonym", "Synonyms for free-text features: WordNet 3.0, first two senses", synonyms),
      wordres::dictionary_text("styma", "Word stems for free-text features: Snowball English stemmer", stems),
      wordres::weights_text("idf_res", "Inverse document frequencies over the WordNet 3.0 glosses", idf),
  };
  for (int i = 0; i < 4; ++i) {
    if (!wordres::write_file(fs::path(out) / k_outputs[i], texts[i])) {
      std::cerr << "wordres: cannot write " << (fs::path(out) / k_outputs[i]).string() << "\n";
      return 1;
    }
  }
  if (!kept.empty()) {
    fs::create_directories(kept, ec);
    bool ok = !ec;
    for (int i = 0; i < 4 && ok; ++i) ok = wordres::write_file(kept / k_outputs[i], texts[i]);
    if (ok) wordres::write_file(kept / "done", "");
  }
  std::cout << "wordres: " << words.size() << " dictionary words; morph " << morph.size() << ", synonym "
            << synonyms.size() << ", styma " << stems.size() << ", idf_res " << idf.size() << " entries\n";
  return 0;
}
