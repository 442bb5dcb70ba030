#pragma once
// A word dictionary's answers for every word of the decoder dictionary, made once per dictionary
// content and shared read-only by every word filter that reads the same dictionary.
//
// The synonym and stemmer filters look up the base form, the synonym text and the stem of each
// decoder-dictionary word when they are loaded. The feature generator makes its factories (and so
// its filters) again for every pass of every answer, so those lookups were made again for every
// answer: about a tenth of a free answer's time. A table is the same lookups made once: it is
// keyed on the dictionary object, the answer's length cap and the dictionary's content stamp (a
// new stamp at every load or unload, unique in the process), so a dictionary loaded again, or
// another dictionary at the same address, gets a table of its own and a stale one is never read.
// A dictionary without a stamp (0) is never shared.
//
// A word the table lacks (the decoder dictionary grew after the table was made, or the word was
// never in it) is the filter's to look up itself; the table's answers equal the filter's own
// lookups word for word. The tables of the last few dictionaries are kept for the process's life
// (a table of the staged dictionary is a few megabytes); every access is under one lock, the
// tables themselves are never changed once made.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace sres {
class dict_res_i;
class trvd_dict_res_i;
}  // namespace sres

namespace eftr {

class word_form_table {
 public:
  // absent: the answer for a word the dictionary lacks; null: the word itself.
  word_form_table(sres::dict_res_i* dict, sres::trvd_dict_res_i* words, std::size_t cap, const char* absent);

  // The shared table of dict's answers (cut to cap bytes) for the words of words from index first
  // on; absent as above. Null when dict or words is null or dict has no content stamp.
  static std::shared_ptr<const word_form_table> shared(sres::dict_res_i* dict, sres::trvd_dict_res_i* words,
                                                       std::size_t cap, const char* absent);
  // The number of tables kept, and every table dropped (tests).
  static std::size_t kept_count();
  static void drop_all();

  // dict's entry for word cut to cap bytes: false when the dictionary lacks the word. The filters'
  // own lookups are this one.
  static bool lookup(sres::dict_res_i* dict, const std::string& word, std::size_t cap, std::string* out);

  // The answer for word, or null when the table does not hold the word.
  const std::string* find(const std::string& word) const {
    auto it = answers_.find(word);
    return it == answers_.end() ? nullptr : &it->second;
  }
  std::size_t size() const { return answers_.size(); }

 private:
  std::unordered_map<std::string, std::string> answers_;
};

}  // namespace eftr
