#pragma once
// Tests and benchmarks only: the text of a read-aloud paper as the paper compiler writes it, the
// content element and the vocabulary element that gives every word its readings (the text module
// turns these into the words' "symbol" lists, which the forced alignment builds its network of).
// Readings come from a dictionary of "word phone phone ..." lines, one reading a line (the staged
// trellis_dict.txt of the English package).
#include <algorithm>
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
#include <string_view>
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

// A dictionary file's words and their readings, in its lines' order. A file whose lines are in
// byte order of their words (the staged trellis_dict.txt, some 135,000 lines) is kept as its text
// and searched by halves; another one is read into a map. (A road test makes papers in every copy
// of the program it starts, and the test programs are built unoptimised: parsing every line into
// a map took a second or two a process, a search takes microseconds.)
class dictionary_readings {
 public:
  explicit dictionary_readings(std::string text) : text_(std::move(text)) {
    bool sorted = true;
    std::string_view last;
    for (std::size_t at = 0; at < text_.size();) {
      std::size_t end = text_.find('\n', at);
      if (end == std::string::npos) end = text_.size();
      const std::string_view line(text_.data() + at, end - at);
      const std::string_view word = first_token(line);
      if (!word.empty()) {
        if (word < last) sorted = false;
        last = word;
        lines_.push_back(line);
      }
      at = end + 1;
    }
    if (sorted) return;
    for (const std::string_view line : lines_) {
      std::vector<std::string> tokens = tokens_of(line);
      if (tokens.size() > 1) unsorted_[tokens[0]].push_back(reading_of(tokens));
    }
    lines_.clear();
  }

  dictionary_readings(const dictionary_readings&) = delete;  // (the lines point into the text)
  dictionary_readings& operator=(const dictionary_readings&) = delete;

  // The word's readings (phones joined by one blank), in the file's order; none for a word the
  // file lacks or gives no phones.
  std::vector<std::string> readings(const std::string& word) const {
    if (!unsorted_.empty() || lines_.empty()) {
      const auto it = unsorted_.find(word);
      return it == unsorted_.end() ? std::vector<std::string>() : it->second;
    }
    auto it = std::lower_bound(lines_.begin(), lines_.end(), std::string_view(word),
                               [](std::string_view line, std::string_view w) { return first_token(line) < w; });
    std::vector<std::string> out;
    for (; it != lines_.end() && first_token(*it) == word; ++it) {
      const std::vector<std::string> tokens = tokens_of(*it);
      if (tokens.size() > 1) out.push_back(reading_of(tokens));
    }
    return out;
  }

 private:
  static bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
  static std::string_view first_token(std::string_view line) {
    std::size_t b = 0;
    while (b < line.size() && blank(line[b])) ++b;
    std::size_t e = b;
    while (e < line.size() && !blank(line[e])) ++e;
    return line.substr(b, e - b);
  }
  static std::vector<std::string> tokens_of(std::string_view line) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < line.size();) {
      while (at < line.size() && blank(line[at])) ++at;
      std::size_t e = at;
      while (e < line.size() && !blank(line[e])) ++e;
      if (e > at) out.emplace_back(line.substr(at, e - at));
      at = e;
    }
    return out;
  }
  static std::string reading_of(const std::vector<std::string>& tokens) {
    std::string reading;
    for (std::size_t k = 1; k < tokens.size(); ++k) reading += (k > 1 ? " " : "") + tokens[k];
    return reading;
  }

  std::string text_;
  std::vector<std::string_view> lines_;  // the lines with a word, when their words are in order
  std::map<std::string, std::vector<std::string>> unsorted_;
};

// The words and readings of a dictionary file. Read once a process and kept; read again when the
// file's size or time changes.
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
  std::ifstream in(dictionary, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto known = std::make_shared<const dictionary_readings>(text.str());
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
    if (std::vector<std::string> r = known.readings(w); !r.empty()) {
      readings[w] = std::move(r);
      continue;
    }
    for (std::size_t cut = 2; cut + 2 <= w.size(); ++cut) {
      const std::vector<std::string> left = known.readings(w.substr(0, cut)), right = known.readings(w.substr(cut));
      if (!left.empty() && !right.empty()) {
        readings[w] = {left.front() + " " + right.front()};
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
