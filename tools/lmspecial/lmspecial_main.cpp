// lmspecial: writes the ARPA text of the free-text features' special trigram model from WordNet's
// glosses and an espeakset list's texts, over the words of a decoder dictionary, with the
// decoder test kit's estimator (absolute discounting).
//   lmspecial --wordnet DIR --dict FILE --list FILE --out FILE [--sentences N]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/lmspecial/lmspecial.h"
#include "tools/trvd_testkit/trvd_testkit.h"
#include "tools/wordres/wordres.h"

namespace {

// Enough gloss sentences for the common trigrams of short answers, few enough that the model of
// every engine start stays small.
constexpr std::size_t k_default_sentences = 30000;

int usage() {
  std::cerr << "usage: lmspecial --wordnet DIR --dict FILE --list FILE --out FILE [--sentences N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string wordnet_dir, dict, list, out;
  std::size_t most = k_default_sentences;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--wordnet") wordnet_dir = v;
    else if (a == "--dict") dict = v;
    else if (a == "--list") list = v;
    else if (a == "--out") out = v;
    else if (a == "--sentences") most = static_cast<std::size_t>(std::strtoul(v.c_str(), nullptr, 10));
    else return usage();
  }
  if (argc % 2 == 0 || wordnet_dir.empty() || dict.empty() || list.empty() || out.empty()) return usage();
  wordres::wordnet wn;
  std::string why;
  if (!wordres::read_wordnet(wordnet_dir, &wn, &why)) {
    std::cerr << "lmspecial: " << why << "\n";
    return 1;
  }
  const std::set<std::string> known = wordres::read_dictionary_words(dict);
  std::ifstream in(list, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::vector<std::string> texts = lmspecial::list_texts(text.str());
  if (known.empty() || texts.empty()) {
    std::cerr << "lmspecial: no dictionary word in " << dict << " or no text in " << list << "\n";
    return 1;
  }
  std::vector<std::vector<std::string>> wrapped;
  for (const lmspecial::sentence& s : lmspecial::select(wn.glosses, texts, known, most))
    wrapped.push_back(trvd_testkit::wrap(s, false));
  const std::string arpa = trvd_testkit::arpa_from_sentences(wrapped);
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  o << arpa;
  if (!o) {
    std::cerr << "lmspecial: cannot write " << out << "\n";
    return 1;
  }
  std::printf("lmspecial: %zu sentences\n", wrapped.size());
  return 0;
}
