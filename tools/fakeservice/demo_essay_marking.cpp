/*
 * Marks an essay by splitting its text into lower-case words and comparing them with a dictionary
 * and the rubric's key words. LoadDictionary or AddWord fills the dictionary first; Mark then only
 * reads it.
 */
#include "tools/fakeservice/demo_essay_marking.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace fake {

namespace {

bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EssayMarking::LoadDictionary(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    // A line without a separator is taken whole, since substr accepts npos as the length. A blank
    // line gives an empty word, which AddWord ignores.
    const size_t end = line.find_first_of(" \t(\r");
    AddWord(line.substr(0, end));
  }
  return true;
}

void EssayMarking::AddWord(const std::string& word) {
  std::string lower;
  for (char c : word) lower += Lower(c);
  if (!lower.empty()) dictionary_.insert(lower);
}

std::vector<std::string> EssayMarking::Words(const std::string& text) {
  std::string plain;
  bool inTag = false;
  for (char c : text) {
    // The order of these tests keeps both brackets of a tag out of the text and puts spaces in
    // their place, so "one<P>two" gives two words. After a "<" that is never closed, the rest is
    // left out.
    if (c == '<') inTag = true;
    if (!inTag) plain += c;
    if (c == '>') inTag = false;
    if (c == '>' || c == '<') plain += ' ';
  }
  std::vector<std::string> words;
  std::string word;
  auto finish = [&] {
    while (!word.empty() && word.back() == '\'') word.pop_back();
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (size_t i = 0; i < plain.size(); ++i) {
    const char c = plain[i];
    if (Letter(c)) {
      word += Lower(c);
    } else if (c == '\'' && !word.empty() && i + 1 < plain.size() && Letter(plain[i + 1])) {
      word += c;
    } else {
      finish();
    }
  }
  finish();
  return words;
}

EssayMarkResult EssayMarking::Mark(const std::string& text, const EssayRubric& rubric) const {
  EssayMarkResult result;
  result.total = rubric.totalPoint;
  const std::vector<std::string> words = Words(text);
  result.words = static_cast<int>(words.size());
  if (words.empty()) {
    result.mismatch = true;
    result.message = "没有读到英文单词, 请用英文写作文";
    return result;
  }
  // Repeated words count each time in spelt, but an unknown word is listed once.
  for (const std::string& w : words) {
    if (dictionary_.count(w) > 0) {
      ++result.spelt;
    } else if (std::find(result.misspelt.begin(), result.misspelt.end(), w) == result.misspelt.end()) {
      result.misspelt.push_back(w);
    }
  }
  for (const std::string& key : rubric.keyWords) {
    const bool used = std::any_of(words.begin(), words.end(),
                                  [&](const std::string& w) { return !key.empty() && w.compare(0, key.size(), key) == 0; });
    result.keys += used ? 1 : 0;
  }
  // With 40 words of 80 asked, 36 of them spelt and 1 of 2 key words used, the point is 100 x 0.5
  // x (0.6 x 0.9 + 0.4 x 0.5) = 37.
  const double length = rubric.words > 0 ? std::min(1.0, static_cast<double>(result.words) / rubric.words) : 1.0;
  const double spelling = static_cast<double>(result.spelt) / result.words;
  const double keys = rubric.keyWords.empty() ? 1.0 : static_cast<double>(result.keys) / rubric.keyWords.size();
  result.point = std::round(rubric.totalPoint * length * (0.6 * spelling + 0.4 * keys));
  return result;
}

}  // namespace fake
