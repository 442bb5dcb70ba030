#pragma once
// Tests and benchmarks only: the text of a read-aloud paper as the paper compiler writes it, the
// content element and the vocabulary element that gives every word its readings (the text module
// turns these into the words' "symbol" lists, which the forced alignment builds its network of).
// Readings come from a dictionary of "word phone phone ..." lines, one reading a line (the staged
// trellis_dict.txt of the English package).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace paper_fixture {

// The words of a text as the paper's vocabulary names them: lower case, cut at blanks, with the
// sentence punctuation around them removed.
inline std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    std::string clean;
    for (char c : w)
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'' || c == '-')
        clean += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!clean.empty() && (clean.back() == '\'' || clean.back() == '-')) clean.pop_back();
    if (!clean.empty()) out.push_back(clean);
  }
  return out;
}

using dictionary_readings = std::map<std::string, std::vector<std::string>>;

// The text of a dictionary file. Read once a process and kept (a road test makes a paper an
// answer, and the staged dictionary has some 135,000 lines); read again when the file's size or
// time changes. Null when the file cannot be read.
inline std::shared_ptr<const std::string> dictionary_text(const std::string& dictionary) {
  struct kept {
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;
    std::shared_ptr<const std::string> text;
  };
  static std::mutex lock;
  static std::map<std::string, kept> files;
  std::error_code time_error, size_error;
  const auto time = std::filesystem::last_write_time(dictionary, time_error);
  const std::uintmax_t size = std::filesystem::file_size(dictionary, size_error);
  const bool stamped = !time_error && !size_error;
  std::lock_guard<std::mutex> hold(lock);
  kept& k = files[dictionary];
  if (stamped && k.text && k.time == time && k.size == size) return k.text;
  std::ifstream in(dictionary, std::ios::binary);
  if (!in) {
    k = kept{};
    return nullptr;
  }
  // In blocks: a character at a time is slow in the sanitised build.
  auto text = std::make_shared<std::string>();
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) text->append(block, static_cast<std::size_t>(in.gcount()));
  k = kept{time, size, text};
  if (!stamped) k.text.reset();  // no file to stamp: never kept
  return text;
}

// The readings of those of words that the dictionary has, each word's in its lines' order. One
// pass over the kept text that parses only the lines of the words asked for: the whole
// dictionary as a map costs a test program seconds in the sanitised build, at every start.
inline dictionary_readings readings_of(const std::string& dictionary, const std::set<std::string>& words) {
  dictionary_readings out;
  const std::shared_ptr<const std::string> held = dictionary_text(dictionary);
  if (!held || words.empty()) return out;
  // A line is looked at only when a word asked for has its first letter and its length.
  constexpr std::size_t k_longest = 64;
  std::vector<bool> maybe(256 * (k_longest + 1), false);
  for (const std::string& w : words)
    if (!w.empty()) maybe[static_cast<unsigned char>(w[0]) * (k_longest + 1) + std::min(w.size(), k_longest)] = true;
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  const std::string& text = *held;
  const char* p = text.data();
  const char* const last = p + text.size();
  while (p < last) {
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(last - p)));
    if (!eol) eol = last;
    const char* w = p;
    while (w < eol && blank(*w)) ++w;
    const char* we = w;
    while (we < eol && !blank(*we)) ++we;
    const std::size_t n = static_cast<std::size_t>(we - w);
    if (n && maybe[static_cast<unsigned char>(*w) * (k_longest + 1) + std::min(n, k_longest)]) {
      const std::string word(w, n);
      if (words.count(word)) {
        std::string reading;
        for (const char* q = we; q < eol;) {
          while (q < eol && blank(*q)) ++q;
          const char* e = q;
          while (e < eol && !blank(*e)) ++e;
          if (e > q) reading.append(reading.empty() ? "" : " ").append(q, e);
          q = e;
        }
        if (!reading.empty()) out[word].push_back(reading);
      }
    }
    p = eol + 1;
  }
  return out;
}

// "[vocabulary]" and one "word/reading|reading/" line per distinct word of words that the
// dictionary knows; a compound it lacks is read as two words it knows ("sandcastle": "sand" and
// "castle", their first readings), as the paper compiler's letter-to-sound would give it a reading.
// missing (when given) receives the words it cannot read.
inline std::string vocabulary_element(const std::string& dictionary, const std::vector<std::string>& words,
                                      std::vector<std::string>* missing = nullptr) {
  const std::set<std::string> wanted(words.begin(), words.end());
  // The words and each two-part split of them (a compound's parts).
  std::set<std::string> asked = wanted;
  for (const std::string& w : wanted)
    for (std::size_t cut = 2; cut + 2 <= w.size(); ++cut) {
      asked.insert(w.substr(0, cut));
      asked.insert(w.substr(cut));
    }
  const dictionary_readings known = readings_of(dictionary, asked);
  std::map<std::string, std::vector<std::string>> readings;
  for (const std::string& w : wanted) {
    if (auto it = known.find(w); it != known.end()) {
      readings[w] = it->second;
      continue;
    }
    for (std::size_t cut = 2; cut + 2 <= w.size(); ++cut) {
      auto left = known.find(w.substr(0, cut)), right = known.find(w.substr(cut));
      if (left != known.end() && right != known.end()) {
        readings[w] = {left->second.front() + " " + right->second.front()};
        break;
      }
    }
  }
  std::string out = "[vocabulary]\n";
  for (const std::string& w : wanted) {
    auto it = readings.find(w);
    if (it == readings.end()) {
      if (missing) missing->push_back(w);
      continue;
    }
    out += w + "/";
    for (std::size_t i = 0; i < it->second.size(); ++i) out += (i ? "|" : "") + it->second[i];
    out += "/\n";
  }
  return out;
}

// The paper text of one read sentence: "[content]", the sentence, and its vocabulary element.
inline std::string read_aloud_text(const std::string& dictionary, const std::string& sentence) {
  return "[content]\n" + sentence + "\n" + vocabulary_element(dictionary, words_of(sentence));
}

#ifdef VEK_ENGINE_HOME
// The staged English dictionary (the build's engine home).
inline std::string staged_dictionary() { return std::string(VEK_ENGINE_HOME) + "/data/en/trellis_dict.txt"; }
// The paper text of one read sentence with the staged dictionary's readings.
inline std::string read_aloud_text(const std::string& sentence) { return read_aloud_text(staged_dictionary(), sentence); }
#endif

}  // namespace paper_fixture
