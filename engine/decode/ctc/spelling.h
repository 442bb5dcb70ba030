#pragma once
// Spelling a paper word in the network's letters: letters in the set's case, apostrophes kept
// when the set has "'" (dropped otherwise), hyphens splitting the word into parts, the sentence
// signs around the word (. , ! ? ; : " ( ) [ ]) dropped. Any other character (a digit, "&", a
// byte outside ASCII) or a letter the set lacks leaves the word unspelt.
#include <array>
#include <string>
#include <vector>

#include "engine/nn/w2v/w2v_model.h"

namespace ctc {

struct spelling {
  bool ok = false;
  std::vector<int> tokens;              // letter ids of all parts in order
  std::vector<int> part_starts;         // where each part starts in tokens (the first at 0)
  std::vector<std::string> part_keys;   // each part in lower case, apostrophes as spelt
};

class speller {
 public:
  explicit speller(const w2v::letter_set& letters);
  spelling spell(const std::string& word) const;

 private:
  std::array<int, 256> id_{};  // character -> letter id, -1 none
};

// What a reader says for a paper word the letters cannot spell as written, as the letters spell
// it: a number (digits only) by the paper's reading of it where one is given ("7" read "seven"),
// else as a reader says a number up to 999,999 ("21": "twenty-one"); the words of a reading joined
// by hyphens, so that each is a part the free decoding may hear as a word of its own. Any other
// word is itself.
std::string spoken_form(const std::string& word, const std::string& paper_reading = std::string());

// Lower-case ASCII copy: the form heard and paper words compare in.
std::string fold_key(const std::string& text);

}  // namespace ctc
