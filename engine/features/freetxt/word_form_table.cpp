/*
 * Builds word-to-answer maps over a whole decoder dictionary and hands them out through a small
 * process-wide list. shared finds a table by dictionary address, cap and absent answer, checks its
 * stamp, and either moves it to the back of the list or puts a new one there. The list is touched
 * only under tables_lock, while the tables handed out are const and read without it.
 */
#include "engine/features/freetxt/word_form_table.h"

#include <vector>

#include "engine/features/freetxt/filters.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/trvd_res_if.h"
#include "platform/base/mutex.h"

namespace eftr {

namespace {

// The tables of the last dictionaries asked for, the most recently used last.
constexpr std::size_t k_tables_kept = 8;

struct kept_table {
  const sres::dict_res_i* dict = nullptr;
  std::uint64_t stamp = 0;
  std::size_t cap = 0;
  std::string absent;
  bool word_itself = true;
  std::shared_ptr<const word_form_table> table;
};

vek::Mutex& tables_lock() {
  static vek::Mutex m;
  return m;
}

std::vector<kept_table>& tables() REQUIRES(tables_lock()) {
  static std::vector<kept_table> kept;
  return kept;
}

}  // namespace

bool word_form_table::lookup(sres::dict_res_i* dict, const std::string& word, std::size_t cap, std::string* out) {
  if (!dict) return false;
  std::string entry;
  // The entry is read into a local, so a miss leaves *out as it was.
  if (!dict->Lookup(word.c_str(), &entry)) return false;
  if (entry.size() > cap) entry.resize(cap);
  *out = std::move(entry);
  return true;
}

word_form_table::word_form_table(sres::dict_res_i* dict, sres::trvd_dict_res_i* words, std::size_t cap,
                                 const char* absent) {
  const int count = words ? words->word_count() : 0;
  if (count > k_first_dict_word) answers_.reserve(static_cast<std::size_t>(count - k_first_dict_word));
  for (int i = k_first_dict_word; i < count; ++i) {
    const char* w = words->word_at(i);
    if (!w) continue;
    std::string word = w;
    // A word listed twice keeps its first answer, and the dictionary is not asked again.
    if (answers_.count(word)) continue;
    std::string answer;
    if (!lookup(dict, word, cap, &answer)) answer = absent ? absent : word;
    answers_.emplace(std::move(word), std::move(answer));
  }
}

std::shared_ptr<const word_form_table> word_form_table::shared(sres::dict_res_i* dict, sres::trvd_dict_res_i* words,
                                                               std::size_t cap, const char* absent) {
  if (!dict || !words) return nullptr;
  const std::uint64_t stamp = dict->content_stamp();
  if (stamp == 0) return nullptr;
  // A null absent and an empty one both give an empty absent_text, so this flag keeps their tables
  // apart.
  const bool word_itself = absent == nullptr;
  const std::string absent_text = absent ? absent : "";
  vek::MutexLock g(tables_lock());
  std::vector<kept_table>& kept = tables();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    kept_table& k = kept[i];
    if (k.dict != dict || k.cap != cap || k.word_itself != word_itself || k.absent != absent_text) continue;
    if (k.stamp == stamp) {
      // The entry is moved to a local first, because erase shifts the elements and k would no
      // longer name it.
      kept_table hit = std::move(k);
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
      kept.push_back(std::move(hit));
      return kept.back().table;
    }
    // The dictionary was loaded again (or is another one at the same address): its old table goes.
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
    // At most one entry matches these four fields, since a new one is added only after a match was
    // removed, so the search can stop.
    break;
  }
  // Made under the lock: a second filter asking for the same table waits for this one.
  auto table = std::make_shared<const word_form_table>(dict, words, cap, absent);
  // The front entry is the least recently used. A filter that still holds its shared_ptr keeps the
  // dropped table alive.
  if (kept.size() >= k_tables_kept) kept.erase(kept.begin());
  kept.push_back({dict, stamp, cap, absent_text, word_itself, table});
  return table;
}

std::size_t word_form_table::kept_count() {
  vek::MutexLock g(tables_lock());
  return tables().size();
}

void word_form_table::drop_all() {
  vek::MutexLock g(tables_lock());
  tables().clear();
}

}  // namespace eftr
