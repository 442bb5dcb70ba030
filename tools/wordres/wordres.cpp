/*
 * Loads the WordNet files into one in-memory structure, derives word tables from it and from a set
 * of dictionary words, and renders such tables as resource text. read_wordnet has to succeed
 * before build_morph or build_synonyms runs, because both look up every part of speech with at(),
 * which throws on a missing one. Words are lowered as they are read, so the later steps match them
 * by plain string equality. Tables are ordered maps, which keeps the text identical for identical
 * input.
 */
#include "tools/wordres/wordres.h"

#include <libstemmer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace wordres {

namespace {

// Changes ASCII capitals only, whatever the locale; other bytes pass through and are refused later
// by usable_key.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// An adjective of the data file may carry a syntactic marker: "big(a)".
std::string strip_marker(const std::string& w) {
  const std::size_t open = w.find('(');
  return open == std::string::npos ? w : w.substr(0, open);
}

// Appends to *lines without clearing it, so a caller reusing the vector clears it first. An empty
// file still counts as success.
bool open_lines(const std::string& path, std::vector<std::string>* lines) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ' ') continue;  // the licence head
    lines->push_back(line);
  }
  return true;
}

struct detach_rule {
  const char* suffix;
  const char* ending;
};

// Order matters, since build_morph takes the first rule whose result is a lemma. For "hoping",
// "ing" -> "e" gives "hope" before "ing" -> "" can give "hop". An unknown part of speech throws.
const std::vector<detach_rule>& rules_of(const std::string& pos) {
  static const std::map<std::string, std::vector<detach_rule>> rules = {
      {"noun", {{"s", ""}, {"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"}, {"shes", "sh"}, {"men", "man"},
                {"ies", "y"}}},
      {"verb", {{"s", ""}, {"ies", "y"}, {"es", "e"}, {"es", ""}, {"ed", "e"}, {"ed", ""}, {"ing", "e"}, {"ing", ""}}},
      {"adj", {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}}},
      {"adv", {}},
  };
  return rules.at(pos);
}

// The words of a gloss: runs of letters, lower case.
std::vector<std::string> gloss_words(const std::string& gloss) {
  std::vector<std::string> out;
  std::string w;
  for (char c : gloss) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      w += c;
    } else if (!w.empty()) {
      // Everything but a letter ends a word, so "dog's" yields "dog" and "s".
      out.push_back(lower(w));
      w.clear();
    }
  }
  // A gloss ending in a letter has no separator to flush its last word.
  if (!w.empty()) out.push_back(lower(w));
  return out;
}

// data_size carries the number of entries, not bytes.
std::string head_text(const std::string& name, int type, const std::string& description, std::size_t count) {
  return "Norvane Resource File\n[head]\nname = " + name + "\nres_type = " + std::to_string(type) +
         "\nversion = 1.0.0.0\ndescription = " + description + "\ndata_size = " + std::to_string(count) +
         "\n\n[data]\n";
}

}  // namespace

const std::vector<std::string>& parts_of_speech() {
  static const std::vector<std::string> p = {"noun", "verb", "adj", "adv"};
  return p;
}

// Accepts "o'clock" but refuses "-ed" and "dogs'", whose marks are at an edge. Capitals, digits
// and underscores are refused too, which drops multi-word lemmas such as "hot_dog"; callers lower
// the word first.
bool usable_key(const std::string& word) {
  if (word.empty() || word.size() > 31) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if (c >= 'a' && c <= 'z') continue;
    if ((c == '\'' || c == '-') && i > 0 && i + 1 < word.size()) continue;
    return false;
  }
  return true;
}

// Adds to *out without clearing it: a second read into the same object would repeat offsets,
// synset words and glosses. After a failure *out keeps what was read so far.
bool read_wordnet(const std::string& dir, wordnet* out, std::string* error) {
  for (const std::string& pos : parts_of_speech()) {
    std::vector<std::string> lines;
    if (!open_lines(dir + "/index." + pos, &lines)) {
      *error = "cannot read " + dir + "/index." + pos;
      return false;
    }
    // Creates the entry even when the file yields no lines, which the at() lookups of the builders
    // rely on.
    auto& index = out->index[pos];
    for (const std::string& line : lines) {
      std::istringstream f(line);
      std::string lemma, p;
      int synsets = 0, pointers = 0;
      if (!(f >> lemma >> p >> synsets >> pointers)) continue;
      std::string skip;
      // The pointer symbols vary in number and stand before the two sense counts, so they are
      // stepped over one by one to reach the offsets.
      for (int i = 0; i < pointers; ++i) f >> skip;
      int senses = 0, tagged = 0;
      f >> senses >> tagged;
      std::vector<std::string>& offsets = index[lower(lemma)];
      std::string off;
      for (int i = 0; i < synsets && (f >> off); ++i) offsets.push_back(off);
    }
    lines.clear();
    if (!open_lines(dir + "/data." + pos, &lines)) {
      *error = "cannot read " + dir + "/data." + pos;
      return false;
    }
    auto& synsets = out->synsets[pos];
    for (const std::string& line : lines) {
      std::istringstream f(line);
      std::string offset, lexfile, type, count_hex;
      if (!(f >> offset >> lexfile >> type >> count_hex)) continue;
      // The word count is hexadecimal: "0a" means ten pairs of word and lex id.
      const int count = static_cast<int>(std::strtol(count_hex.c_str(), nullptr, 16));
      // Offsets stay text, leading zeros included, so those of the index file match these keys
      // exactly.
      std::vector<std::string>& words = synsets[offset];
      std::string w, lex_id;
      for (int i = 0; i < count && (f >> w >> lex_id); ++i) words.push_back(lower(strip_marker(w)));
      const std::size_t bar = line.find(" | ");
      if (bar != std::string::npos) out->glosses.push_back(lower(line.substr(bar + 3)));
    }
    lines.clear();
    if (!open_lines(dir + "/" + pos + ".exc", &lines)) {
      *error = "cannot read " + dir + "/" + pos + ".exc";
      return false;
    }
    auto& exc = out->exceptions[pos];
    for (const std::string& line : lines) {
      std::istringstream f(line);
      std::string form, base;
      if (!(f >> form)) continue;
      while (f >> base) exc[lower(form)].push_back(lower(base));
    }
  }
  return true;
}

// Takes the first token of each line. A variant such as "read(2)" fails usable_key, repeated words
// collapse in the set, and an unreadable file gives an empty set.
std::set<std::string> read_dictionary_words(const std::string& path) {
  std::set<std::string> words;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string w;
    if (f >> w) {
      w = lower(w);
      if (usable_key(w)) words.insert(w);
    }
  }
  return words;
}

// Tries the exception lists first, even for a word that is itself a lemma; being a lemma only
// holds back the detachment rules. Words for which neither finds a base get no entry.
std::map<std::string, std::string> build_morph(const wordnet& wn, const std::set<std::string>& words) {
  std::map<std::string, std::string> out;
  auto is_lemma = [&wn](const std::string& pos, const std::string& w) { return wn.index.at(pos).count(w) != 0; };
  for (const std::string& w : words) {
    std::string base;
    for (const std::string& pos : parts_of_speech()) {
      auto it = wn.exceptions.at(pos).find(w);
      if (it == wn.exceptions.at(pos).end()) continue;
      for (const std::string& b : it->second)
        if (usable_key(b) && b != w) {
          base = b;
          break;
        }
      if (!base.empty()) break;
    }
    // A lemma in one part of speech blocks the rules of all of them: with "building" in the noun
    // index, the verb rules do not cut it to "build".
    bool lemma = false;
    for (const std::string& pos : parts_of_speech()) lemma = lemma || is_lemma(pos, w);
    if (base.empty() && !lemma) {
      for (const std::string& pos : parts_of_speech()) {
        for (const detach_rule& r : rules_of(pos)) {
          const std::string suffix = r.suffix;
          // The word must be longer than the suffix, which leaves at least one letter of stem and
          // keeps the size subtraction from wrapping.
          if (w.size() <= suffix.size() || w.compare(w.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
          const std::string candidate = w.substr(0, w.size() - suffix.size()) + r.ending;
          // For "boxes" the noun rule "s" proposes "boxe", which is no lemma, and "xes" then gives
          // "box".
          if (is_lemma(pos, candidate) && usable_key(candidate)) {
            base = candidate;
            break;
          }
        }
        if (!base.empty()) break;
      }
    }
    if (!base.empty() && base != w) out[w] = base;
  }
  return out;
}

std::map<std::string, std::string> build_synonyms(const wordnet& wn, const std::set<std::string>& words) {
  std::map<std::string, std::string> out;
  for (const std::string& w : words) {
    // The set merges words shared by several synsets and fixes alphabetical order, so sense order
    // is not kept in the text.
    std::set<std::string> syn;
    for (const std::string& pos : parts_of_speech()) {
      auto it = wn.index.at(pos).find(w);
      if (it == wn.index.at(pos).end()) continue;
      const auto& synsets = wn.synsets.at(pos);
      // The limit applies per part of speech, so a word that is both noun and verb can draw on
      // four synsets. An offset without a synset still uses up one of the two.
      for (std::size_t s = 0; s < it->second.size() && s < 2; ++s) {
        auto ss = synsets.find(it->second[s]);
        if (ss == synsets.end()) continue;
        for (const std::string& member : ss->second)
          if (member != w && usable_key(member) && words.count(member)) syn.insert(member);
      }
    }
    std::string text;
    for (const std::string& s : syn) {
      // Stops before the first word that does not fit, so no word is cut. With 2020 bytes held, a
      // 26-byte word reaches exactly 2047 with its bar, while a 27-byte one ends the list.
      if (text.size() + s.size() + 1 > 2047) break;
      if (!text.empty()) text += '|';
      text += s;
    }
    if (!text.empty()) out[w] = text;
  }
  return out;
}

std::map<std::string, std::string> build_stems(const std::set<std::string>& words) {
  std::map<std::string, std::string> out;
  sb_stemmer* stemmer = sb_stemmer_new("english", nullptr);
  // Without a stemmer the result is empty, which looks the same as no word having a different
  // stem.
  if (!stemmer) return out;
  for (const std::string& w : words) {
    const sb_symbol* s =
        sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol*>(w.data()), static_cast<int>(w.size()));
    if (!s) continue;
    // The stemmer owns the returned buffer and reuses it on the next call, so the stem is copied
    // here; its length is valid only after the stem call.
    const std::string stem(reinterpret_cast<const char*>(s), static_cast<std::size_t>(sb_stemmer_length(stemmer)));
    if (stem != w && usable_key(stem)) out[w] = stem;
  }
  sb_stemmer_delete(stemmer);
  return out;
}

std::map<std::string, float> build_idf(const wordnet& wn, const std::set<std::string>& words) {
  std::map<std::string, int> df;
  for (const std::string& g : wn.glosses) {
    std::vector<std::string> ws = gloss_words(g);
    // Sorting and removing repeats makes a word count once per gloss, however often it occurs
    // there.
    std::sort(ws.begin(), ws.end());
    ws.erase(std::unique(ws.begin(), ws.end()), ws.end());
    for (const std::string& w : ws)
      if (words.count(w)) ++df[w];
  }
  std::map<std::string, float> out;
  const double n = static_cast<double>(wn.glosses.size());
  // Only words found in a gloss are in df, so d is at least 1. With 1000 glosses and d = 10 the
  // weight is ln 100, about 4.605; a word in every gloss gets 0. Keys with an apostrophe or hyphen
  // get no weight, as gloss words hold letters only.
  for (const auto& [w, d] : df) out[w] = static_cast<float>(std::log(n / d));
  return out;
}

// Counts every occurrence, unlike build_idf, and does not filter by the dictionary.
std::vector<std::pair<std::string, int>> frequent_gloss_words(const wordnet& wn, std::size_t n) {
  std::map<std::string, int> counts;
  for (const std::string& g : wn.glosses)
    for (const std::string& w : gloss_words(g)) ++counts[w];
  std::vector<std::pair<std::string, int>> all(counts.begin(), counts.end());
  // std::sort is not stable; comparing the words on equal counts makes the order, and the cut at
  // n, repeatable.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  if (all.size() > n) all.resize(n);
  return all;
}

std::string dictionary_text(const std::string& name, const std::string& description,
                            const std::map<std::string, std::string>& entries) {
  std::string text = head_text(name, 4, description, entries.size());
  // The first bar ends the key, and usable keys contain none, so a synonym list can hold bars
  // itself: "car|auto|automobile".
  for (const auto& [k, v] : entries) text += k + "|" + v + "\n";
  return text;
}

std::string weights_text(const std::string& name, const std::string& description,
                         const std::map<std::string, float>& entries) {
  std::string text = head_text(name, 2, description, entries.size());
  char buf[64];
  for (const auto& [k, v] : entries) {
    std::snprintf(buf, sizeof buf, "\t%.6f\n", static_cast<double>(v));
    text += k + buf;
  }
  return text;
}

// An empty result stands for both an empty file and an unreadable one.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The state lives in *h, so feeding data in pieces gives the same hash as feeding it whole, and
// piece boundaries leave no trace. The unsigned char keeps bytes from 0x80 up from being
// sign-extended into the high bits.
void fnv(std::uint64_t* h, const std::string& bytes) {
  for (unsigned char c : bytes) {
    *h ^= c;
    *h *= 1099511628211ull;
  }
}

}  // namespace wordres
