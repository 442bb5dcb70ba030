#include "engine/nn/phone/phone_lexicon.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace phone {

namespace {

std::string run_key(const phone_run& run) {
  std::string k;
  for (const std::string& p : run) k += (k.empty() ? "" : " ") + p;
  return k;
}

std::string lower_word(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void phone_lexicon::add(const std::string& word, const phone_run& phones) {
  if (phones.empty() || word.empty()) return;
  phone_run run = phones;
  for (std::string& p : run)
    for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string w = lower_word(word);
  std::vector<phone_run>& mine = by_word_[w];
  if (std::find(mine.begin(), mine.end(), run) != mine.end()) return;
  mine.push_back(run);
  by_run_[run_key(run)].push_back(w);
}

const std::vector<phone_run>* phone_lexicon::readings(const std::string& word) const {
  const auto it = by_word_.find(lower_word(word));
  return it == by_word_.end() ? nullptr : &it->second;
}

const std::vector<std::string>* phone_lexicon::words_of(const phone_run& phones) const {
  const auto it = by_run_.find(run_key(phones));
  return it == by_run_.end() ? nullptr : &it->second;
}

std::vector<std::string> phone_lexicon::neighbours(const phone_run& phones,
                                                   const std::vector<std::string>& inventory) const {
  std::set<std::string> found, own;
  if (const auto* w = words_of(phones)) own.insert(w->begin(), w->end());
  const auto look = [&](const phone_run& run) {
    if (run.empty()) return;
    if (const auto* w = words_of(run))
      for (const std::string& s : *w)
        if (!own.count(s)) found.insert(s);
  };
  for (std::size_t i = 0; i <= phones.size(); ++i) {
    if (i < phones.size()) {
      phone_run v = phones;
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
      look(v);
    }
    for (const std::string& p : inventory) {
      phone_run in = phones;
      in.insert(in.begin() + static_cast<std::ptrdiff_t>(i), p);
      look(in);
      if (i < phones.size() && phones[i] != p) {
        phone_run sub = phones;
        sub[i] = p;
        look(sub);
      }
    }
  }
  return {found.begin(), found.end()};
}

}  // namespace phone
