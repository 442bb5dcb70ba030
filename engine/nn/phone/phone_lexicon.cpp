/*
 * Stores each reading three ways, by word, by joined phone names and as a string of one character
 * a phone, and answers exact and near lookups from them. Exact lookups go through the hash maps;
 * the edit-distance search scans the coded strings one by one, and the one-phone search builds the
 * changed runs and looks each up exactly. Adding also hands out the phone codes the edit-distance
 * search reads, and nothing here locks, so adding must not overlap with lookups on other threads.
 */
#include "engine/nn/phone/phone_lexicon.h"

#include <algorithm>
#include <cctype>
#include <map>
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

// The edit distance of a and b, or bound + 1 once it must exceed bound (prev, cur: the rows' room).
int bounded_edits(const std::string& a, const std::string& b, int bound, std::vector<int>* prev, std::vector<int>* cur) {
  const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
  if (n - m > bound || m - n > bound) return bound + 1;
  prev->resize(m + 1);
  cur->resize(m + 1);
  for (int j = 0; j <= m; ++j) (*prev)[j] = j;
  for (int i = 1; i <= n; ++i) {
    (*cur)[0] = i;
    int row_best = i;
    for (int j = 1; j <= m; ++j) {
      (*cur)[j] = std::min({(*prev)[j] + 1, (*cur)[j - 1] + 1, (*prev)[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      row_best = std::min(row_best, (*cur)[j]);
    }
    // The smallest value of a row never falls from one row to the next, so the distance cannot
    // come back under the bound. With "ab", "cd" and bound 1 the rows' minima are 0, 1 and 2, and
    // the last ends the search with 2.
    if (row_best > bound) return bound + 1;
    prev->swap(*cur);
  }
  return (*prev)[m];
}

}  // namespace

void phone_lexicon::add(const std::string& word, const phone_run& phones) {
  if (phones.empty() || word.empty()) return;
  phone_run run = phones;
  for (std::string& p : run)
    for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string w = lower_word(word);
  std::vector<phone_run>& mine = by_word_[w];
  // Leaving before the other two stores are touched keeps them in step: a word is listed once
  // under a run, and its reading is scanned once.
  if (std::find(mine.begin(), mine.end(), run) != mine.end()) return;
  mine.push_back(run);
  by_run_[run_key(run)].push_back(w);
  coded_.push_back({w, coded(run, true)});
}

std::string phone_lexicon::coded(const phone_run& run, bool grow) {
  std::string out;
  for (const std::string& p : run) {
    auto it = code_of_.find(p);
    if (it == code_of_.end()) {
      // A phone the lexicon has not met matches none of its runs' phones.
      if (!grow || code_of_.size() >= 255) return out += '\0', out;
      // Codes start at 1, so 0 stays free as the mark of an unknown phone.
      it = code_of_.emplace(p, static_cast<char>(code_of_.size() + 1)).first;
    }
    out += it->second;
  }
  return out;
}

const std::vector<phone_run>* phone_lexicon::readings(const std::string& word) const {
  const auto it = by_word_.find(lower_word(word));
  return it == by_word_.end() ? nullptr : &it->second;
}

// The phones are matched as given, without folding case, so they must be upper case as add stores
// them.
const std::vector<std::string>* phone_lexicon::words_of(const phone_run& phones) const {
  const auto it = by_run_.find(run_key(phones));
  return it == by_run_.end() ? nullptr : &it->second;
}

std::vector<std::string> phone_lexicon::nearest(const phone_run& phones, int max_edits, std::size_t limit) const {
  if (phones.empty()) return {};
  std::string query;
  for (const std::string& p : phones) {
    std::string upper = p;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto it = code_of_.find(upper);
    query += it == code_of_.end() ? '\0' : it->second;
  }
  std::map<std::string, int> best;
  std::vector<int> prev, cur;
  for (const auto& [word, run] : coded_) {
    const int d = bounded_edits(query, run, max_edits, &prev, &cur);
    if (d > max_edits) continue;
    // A word with readings at 2 edits and at 1 is listed once, at 1.
    auto [it, made] = best.emplace(word, d);
    if (!made) it->second = std::min(it->second, d);
  }
  std::vector<std::pair<int, std::string>> found;
  for (const auto& [word, d] : best) found.push_back({d, word});
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (std::size_t i = 0; i < found.size() && out.size() < limit; ++i) out.push_back(found[i].second);
  return out;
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
  // Runs one step past the last phone so that a phone can also be put in at the end. Three phones
  // and an inventory of ten that holds them give 3 runs with one left out, 40 with one put in and
  // 27 with one replaced.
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
