#pragma once
// The demo school's essay marking: a mark computed from the text the student wrote, with a
// plain rubric a teacher can check by hand:
//
//   words      the essay's English words (letters and apostrophes; the submission's paragraph
//              markup and everything else left out), counted and compared in lower case;
//   length     min(1, words / the asked length) (an essay of "about 80 words" asks 80);
//   spelling   the share of the words the dictionary knows;
//   key words  the share of the essay's key words the text uses (a key word counts in any form
//              that begins with it: "friend" in "friends" and "friendly");
//   point      total x length x (0.6 x spelling + 0.4 x key words), rounded to a whole point.
//
// A text without one English word is no essay to mark: the marking answers it as a mismatch with
// a message for the student (the essay window shows it). Anything else gets its point, so a one-word
// essay gets almost nothing and an essay of the asked length, spelt right and on its key words,
// the full marks.
#include <set>
#include <string>
#include <vector>

namespace fake {

struct EssayRubric {
  double totalPoint = 100;
  int words = 80;                     // the length the essay asks for
  std::vector<std::string> keyWords;  // lower case
};

struct EssayMarkResult {
  bool mismatch = false;
  std::string message;  // the mismatch's text for the student
  double point = 0, total = 100;
  int words = 0, spelt = 0, keys = 0;  // what the point came from
  std::vector<std::string> misspelt;   // the words the dictionary does not know, once each, in order
};

class EssayMarking {
 public:
  // The dictionary's words: a word list or a pronunciation dictionary, the first field of each
  // line ("word(2)" variants read as "word"). False when the file cannot be read.
  bool LoadDictionary(const std::string& path);
  void AddWord(const std::string& word);
  size_t DictionaryWords() const { return dictionary_.size(); }

  EssayMarkResult Mark(const std::string& text, const EssayRubric& rubric) const;

  // The English words of a text, in lower case: markup ("<P>") removed, a word a run of letters
  // with the apostrophes inside it.
  static std::vector<std::string> Words(const std::string& text);

 private:
  std::set<std::string> dictionary_;
};

}  // namespace fake
