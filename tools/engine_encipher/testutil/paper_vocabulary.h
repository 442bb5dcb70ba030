#pragma once
// Tests and benchmarks only: the text of a read-aloud paper as the paper compiler writes it, the
// content element and the vocabulary element that gives every word its readings (the text module
// turns these into the words' "symbol" lists, which the forced alignment builds its network of).
// Readings come from a dictionary of "word phone phone ..." lines, one reading a line (the staged
// trellis_dict.txt of the English package).
#include <cctype>
#include <cstdint>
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

// Every word's readings of a dictionary file, in its lines' order. Read once a process and kept (a
// road test makes a paper an answer, and the staged dictionary has some 135,000 lines); read again
// when the file's size or time changes.
inline std::shared_ptr<const dictionary_readings> readings_of(const std::string& dictionary) {
  struct kept {
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;
    std::shared_ptr<const dictionary_readings> readings;
  };
  static std::mutex lock;
  static std::map<std::string, kept> files;
  std::error_code time_error, size_error;
  const auto time = std::filesystem::last_write_time(dictionary, time_error);
  const std::uintmax_t size = std::filesystem::file_size(dictionary, size_error);
  const bool stamped = !time_error && !size_error;
  std::lock_guard<std::mutex> hold(lock);
  kept& k = files[dictionary];
  if (stamped && k.readings && k.time == time && k.size == size) return k.readings;
  auto known = std::make_shared<dictionary_readings>();
  std::ifstream in(dictionary);
  for (std::string line; std::getline(in, line);) {
    std::istringstream t(line);
    std::string word, phone, reading;
    if (!(t >> word)) continue;
    while (t >> phone) reading += (reading.empty() ? "" : " ") + phone;
    if (!reading.empty()) (*known)[word].push_back(reading);
  }
  k = kept{time, size, known};
  if (!stamped) k.readings.reset();  // no file to stamp: never kept
  return known;
}

// "[vocabulary]" and one "word/reading|reading/" line per distinct word of words that the
// dictionary knows; a compound it lacks is read as two words it knows ("sandcastle": "sand" and
// "castle", their first readings), as the paper compiler's letter-to-sound would give it a reading.
// missing (when given) receives the words it cannot read.
inline std::string vocabulary_element(const std::string& dictionary, const std::vector<std::string>& words,
                                      std::vector<std::string>* missing = nullptr) {
  const std::set<std::string> wanted(words.begin(), words.end());
  const std::shared_ptr<const dictionary_readings> held = readings_of(dictionary);
  const dictionary_readings& known = *held;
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
