#pragma once
// What the phone ear's single-word bench and road test judge with: the dictionary's readings
// (pocketsphinx-en-us's, every reading: "often(2)" is often's second; stress marks dropped), a
// transfer rule table's rules (its "[data]" lines: key, tab, cost) and the head's phones (no blank).
#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/nn/phone/phone_head.h"
#include "engine/nn/phone/phone_lexicon.h"
#include "engine/nn/phone/transfer_rules.h"
#include "tools/scorefit/real_set.h"

namespace phone_testutil {

// Only the words of `keep` (one a line, any case) when given.
inline phone::phone_lexicon dictionary_lexicon(const std::string& keep = "") {
  std::set<std::string> kept;
  if (!keep.empty()) {
    std::ifstream words(keep);
    for (std::string w; std::getline(words, w);) {
      for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      kept.insert(w);
    }
  }
  phone::phone_lexicon lexicon;
  std::istringstream in(scorefit::read_file_bytes(scorefit::k_real_dict));
  for (std::string line; std::getline(in, line);) {
    std::istringstream t(line);
    std::string word;
    if (!(t >> word)) continue;
    if (const std::size_t p = word.find('('); p != std::string::npos) word.erase(p);
    if (!kept.empty() && !kept.count(word)) continue;
    phone::phone_run run;
    for (std::string ph; t >> ph;) {
      while (!ph.empty() && std::isdigit(static_cast<unsigned char>(ph.back()))) ph.pop_back();
      run.push_back(ph);
    }
    lexicon.add(word, run);
  }
  return lexicon;
}

// The table's rules; a key that is no rule is left out with a line on stderr.
inline std::vector<phone::transfer_rule> table_rules(const std::string& path) {
  std::vector<phone::transfer_rule> out;
  std::ifstream in(path);
  bool data = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "[data]") {
      data = true;
      continue;
    }
    std::istringstream f(line);
    std::string key;
    double w = 0;
    if (!data || !(f >> key >> w)) continue;
    phone::transfer_rule r;
    if (phone::parse_transfer_rule(key, w, &r)) out.push_back(r);
    else std::fprintf(stderr, "%s: no rule: %s\n", path.c_str(), key.c_str());
  }
  return out;
}

inline std::vector<std::string> head_inventory(const phone::head& head) {
  std::vector<std::string> out(head.phones().begin() + 1, head.phones().end());
  for (std::string& p : out)
    for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace phone_testutil
