/*
 * Gathers the training sentences of a language model as plain word lists. list_texts cuts the text
 * column out of a tab-separated list, words_of turns a text into bare words, and select joins
 * gloss sentences with those texts, keeping a sentence only when its words are all known. Gloss
 * sentences come first and alone count towards the limit.
 */
#include "tools/lmspecial/lmspecial.h"

#include <algorithm>
#include <sstream>

#include "tools/crfmodel/crfmodel.h"

namespace lmspecial {

sentence words_of(const std::string& text) {
  sentence out;
  for (const std::string& t : crfmodel::tokenise(text))
    if (!crfmodel::is_punctuation(t)) out.push_back(t);
  return out;
}

std::vector<std::string> list_texts(const std::string& list) {
  std::vector<std::string> out;
  std::istringstream in(list);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    std::size_t p = 0;
    while (true) {
      const std::size_t tab = line.find('\t', p);
      cols.push_back(line.substr(p, tab == std::string::npos ? std::string::npos : tab - p));
      if (tab == std::string::npos) break;
      p = tab + 1;
    }
    // An empty last column still counts, since the loop also stores what follows the final tab.
    if (cols.size() >= 5 && cols[3] == "text") out.push_back(cols[4]);
  }
  return out;
}

std::vector<sentence> select(const std::vector<std::string>& glosses, const std::vector<std::string>& texts,
                             const std::set<std::string>& known, std::size_t most) {
  auto all_known = [&known](const sentence& s) {
    return std::all_of(s.begin(), s.end(), [&known](const std::string& w) { return known.count(w) > 0; });
  };
  std::vector<sentence> out;
  for (const std::string& g : glosses) {
    if (out.size() >= most) break;
    const crfmodel::gloss_parts parts = crfmodel::split_gloss(g);
    for (const auto* group : {&parts.definitions, &parts.examples})
      for (const sentence& tokens : *group) {
        sentence s;
        for (const std::string& t : tokens)
          if (!crfmodel::is_punctuation(t)) s.push_back(t);
        // The limit is tested again here because one gloss can give several sentences.
        if (s.size() >= 3 && s.size() <= 30 && all_known(s) && out.size() < most) out.push_back(std::move(s));
      }
  }
  for (const std::string& t : texts) {
    sentence s = words_of(t);
    // all_known is true of an empty sentence, so a text of punctuation alone is ruled out first.
    if (!s.empty() && all_known(s)) out.push_back(std::move(s));
  }
  return out;
}

}  // namespace lmspecial
