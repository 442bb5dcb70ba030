#pragma once
// The pronunciations of dictionary words as the phone ear's phones (upper-case names, "TH"),
// looked up by word and by phone run: the rivals of a word said alone (phone_word_judge.h) are
// the words the network heard, the words of a free phone reading and the dictionary's words one
// phone away from the paper word.
#include <string>
#include <unordered_map>
#include <vector>

namespace phone {

using phone_run = std::vector<std::string>;

class phone_lexicon {
 public:
  // A reading of word (any case; kept lower case). Phones are upper-cased; an empty run is left
  // out, and a reading the word has already is kept once.
  void add(const std::string& word, const phone_run& phones);
  // The readings of a word (any case); null for a word it has not.
  const std::vector<phone_run>* readings(const std::string& word) const;
  // The words one of whose readings is exactly phones; null for none.
  const std::vector<std::string>* words_of(const phone_run& phones) const;
  // The words with a reading one phone away from phones (one of `inventory` put in place of one,
  // put in, or one left out), the words of phones itself left out; sorted, each once.
  std::vector<std::string> neighbours(const phone_run& phones, const std::vector<std::string>& inventory) const;
  // The words with a reading at most max_edits phones away from phones (phones replaced, put in or
  // left out), nearest first (then by word), at most `limit` of them, the words of phones itself
  // among them (0 edits).
  std::vector<std::string> nearest(const phone_run& phones, int max_edits, std::size_t limit) const;
  std::size_t words() const { return by_word_.size(); }

 private:
  // A run as one character a phone (the phones numbered as first met), what nearest compares.
  std::string coded(const phone_run& run, bool grow);

  std::unordered_map<std::string, std::vector<phone_run>> by_word_;
  std::unordered_map<std::string, std::vector<std::string>> by_run_;
  std::unordered_map<std::string, char> code_of_;
  std::vector<std::pair<std::string, std::string>> coded_;  // (word, a reading coded), as added
};

}  // namespace phone
