/*
 * Loads dictionary-backed word filters, answers their lookups from caches, and joins single
 * filters into groups. The factory creates filters by name and warm_data then hands each its
 * resources, or its members if the name is a group. The synonym and stemmer lookups try the shared
 * table first, then the filter's own cache, and go to the dictionary last, storing what they find.
 * A missing dictionary entry is stored as an answer too, so it costs one lookup. Loading has to
 * come before the first comparison, because it sets the dictionary pointers and clears caches
 * filled from other content.
 */
#include "engine/features/freetxt/filters.h"

#include "engine/features/freetxt/word_form_table.h"

#include "engine/framework/codes.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/trvd_res_if.h"

namespace eftr {

namespace {

constexpr std::size_t k_short_answer = 127;  // stop words and stems
constexpr std::size_t k_long_answer = 2047;  // base forms and synonym texts
// Stored as ordinary text for a word without an entry, so the cache can tell a known miss from a
// word not yet looked up.
const char* const k_no_synonyms = "[NULL]";

// The dictionary entry of word, cut to cap bytes; false when the dictionary lacks the word.
bool filter_lookup(sres::dict_res_i* dict, const std::string& word, std::size_t cap, std::string* out) {
  return word_form_table::lookup(dict, word, cap, out);
}

int missing_resource() { return scom::ret_code(scom::ec::resource_missing); }

}  // namespace

// ---- word lists ----------------------------------------------------------------------------

int stop_words_filter::load_res(const filter_resources* resources) {
  list_ = resources ? resources->stopwords : nullptr;
  return list_ ? 0 : missing_resource();
}

// The presence of an entry decides; its text is read and ignored.
bool stop_words_filter::drop(const std::string& word) {
  std::string entry;
  return filter_lookup(list_, word, k_short_answer, &entry);
}

int stop_words_rej_filter::load_res(const filter_resources* resources) {
  list_ = resources ? resources->stopwords_rej : nullptr;
  return list_ ? 0 : missing_resource();
}

// The list is optional here, so its absence does not stop warm_data, which ends at the first
// non-zero code.
int fre_words_filter::load_res(const filter_resources* resources) {
  list_ = resources ? resources->frewords : nullptr;
  return 0;
}

// ---- synonyms ------------------------------------------------------------------------------

int synonym_filter::load_res(const filter_resources* resources) {
  morph_ = resources ? resources->morph : nullptr;
  synonym_ = resources ? resources->synonym : nullptr;
  words_ = resources ? resources->trvd_dict : nullptr;
  // A dictionary loaded again (or another one) leaves nothing of its old answers in the caches; an
  // absent one leaves them as they are (the warmed words keep their answers).
  const filter_source now{morph_, morph_ ? morph_->content_stamp() : 0};
  const filter_source now_synonym{synonym_, synonym_ ? synonym_->content_stamp() : 0};
  // Pointer and content stamp are compared together, so both another dictionary and the same
  // object with new content count as new.
  const bool new_morph = morph_ && now != morph_seen_, new_synonym = synonym_ && now_synonym != synonym_seen_;
  if (new_morph) {
    lemma_cache_.clear();
    morph_seen_ = now;
  }
  if (new_synonym) {
    synonym_cache_.clear();
    // The sets are split from the synonym texts, so they must go whenever those texts go.
    set_cache_.clear();
    synonym_seen_ = now_synonym;
  }
  if (new_morph || new_synonym) {
    // A match depends on base forms and on synonyms, so a change in either dictionary makes the
    // stored pairs stale. Resetting warmed_ lets the warm-up below run again for the same word
    // list.
    match_cache_.clear();
    warmed_ = nullptr;
  }
  // The warmed answers of both tables, shared with every filter over the same dictionaries; a
  // table that cannot be shared is warmed into the own caches (which outlive the warm-up: a
  // dictionary warmed once needs no second pass).
  if (morph_) lemma_table_ = word_form_table::shared(morph_, words_, k_long_answer, nullptr);
  if (synonym_) synonym_table_ = word_form_table::shared(synonym_, words_, k_long_answer, k_no_synonyms);
  // An absent dictionary does not count against sharing; one present without a table does.
  const bool shared = (lemma_table_ || !morph_) && (synonym_table_ || !synonym_);
  if (words_ && words_ != warmed_ && !shared) {
    const int count = words_->word_count();
    for (int i = k_first_dict_word; i < count; ++i) {
      const char* w = words_->word_at(i);
      if (!w) continue;
      // Both calls are made for their side effect of filling the caches; the returned references
      // are not needed.
      lemma(w);
      synonyms(w);
    }
    warmed_ = words_;
  }
  // Decided last, so when one of the two dictionaries is missing the other is still loaded and
  // warmed.
  return morph_ && synonym_ ? 0 : missing_resource();
}

// The reference points into the shared table or into a map node, which later insertions do not
// move; a load_res that clears the cache ends its life.
const std::string& synonym_filter::lemma(const std::string& word) {
  if (lemma_table_)
    if (const std::string* known = lemma_table_->find(word)) return *known;
  auto it = lemma_cache_.find(word);
  if (it != lemma_cache_.end()) return it->second;
  std::string base;
  if (!filter_lookup(morph_, word, k_long_answer, &base)) base = word;
  return lemma_cache_.emplace(word, std::move(base)).first->second;
}

const std::string& synonym_filter::synonyms(const std::string& word) {
  if (synonym_table_)
    if (const std::string* known = synonym_table_->find(word)) return *known;
  auto it = synonym_cache_.find(word);
  if (it != synonym_cache_.end()) return it->second;
  std::string text;
  if (!filter_lookup(synonym_, word, k_long_answer, &text)) text = k_no_synonyms;
  return synonym_cache_.emplace(word, std::move(text)).first->second;
}

// Whether the synonym entry of word lists other.
bool synonym_filter::listed(const std::string& word, const std::string& other) {
  const std::string& text = synonyms(word);
  // Without this test the marker itself would be split and stored as a synonym.
  if (text == k_no_synonyms) return false;
  auto it = set_cache_.find(word);
  if (it == set_cache_.end()) {
    std::vector<std::string> pieces;
    scom::split_str("|", text.c_str(), &pieces, true, true);
    if (pieces.empty()) return false;
    it = set_cache_.emplace(word, std::set<std::string>(pieces.begin(), pieces.end())).first;
  }
  return it->second.count(other) > 0;
}

// Both directions are tried because an entry may exist on one side only. If the entry of "big" is
// "large|huge", the pair (big, large) succeeds on the first listed call and (large, big) on the
// second. The comparison is between base forms, so an inflected word is found through its lemma.
bool synonym_filter::equal(const std::string& a, const std::string& b) {
  const std::string p = lemma(a);
  const std::string s = lemma(b);
  return p == s || listed(p, s) || listed(s, p);
}

bool synonym_filter::match(const std::string& a, const std::string& b) {
  const std::string key = a + "_" + b;
  auto it = match_cache_.find(key);
  if (it != match_cache_.end()) return it->second;
  // equal gives the same answer in either order, so a result stored for (a, b) also serves (b, a).
  it = match_cache_.find(b + "_" + a);
  if (it != match_cache_.end()) return it->second;
  const bool same = equal(a, b);
  match_cache_[key] = same;
  return same;
}

// ---- stems ---------------------------------------------------------------------------------

int stemmer_filter::load_res(const filter_resources* resources) {
  styma_ = resources ? resources->styma : nullptr;
  words_ = resources ? resources->trvd_dict : nullptr;
  const filter_source now{styma_, styma_ ? styma_->content_stamp() : 0};
  if (styma_ && now != styma_seen_) {
    stem_cache_.clear();
    warmed_ = nullptr;
    styma_seen_ = now;
  }
  if (styma_) stem_table_ = word_form_table::shared(styma_, words_, k_short_answer, nullptr);
  // Runs just when no shared table was obtained and this word list has not been warmed since the
  // stemming table last changed.
  if (words_ && words_ != warmed_ && !stem_table_ && styma_) {
    const int count = words_->word_count();
    for (int i = k_first_dict_word; i < count; ++i)
      if (const char* w = words_->word_at(i)) stem(w);
    warmed_ = words_;
  }
  // The decoder dictionary is required even when a shared table already holds the stems.
  return styma_ && words_ ? 0 : missing_resource();
}

const std::string& stemmer_filter::stem(const std::string& word) {
  if (stem_table_)
    if (const std::string* known = stem_table_->find(word)) return *known;
  auto it = stem_cache_.find(word);
  if (it != stem_cache_.end()) return it->second;
  std::string s;
  if (!filter_lookup(styma_, word, k_short_answer, &s)) s = word;
  return stem_cache_.emplace(word, std::move(s)).first->second;
}

// ---- groups --------------------------------------------------------------------------------

int filter_groups::load_res(const std::vector<filter_i*>& members) {
  members_ = members;
  return 0;
}

// One agreeing member is enough, and the search stops there. A stop-word member compares plain
// texts, so in "stop_words-stemmer" equal words match before any stem is looked up.
bool filter_groups::match(const std::string& a, const std::string& b) {
  const std::string key = b + "_" + a;
  auto it = match_cache_.find(a + "_" + b);
  if (it != match_cache_.end()) return it->second;
  it = match_cache_.find(key);
  if (it != match_cache_.end()) return it->second;
  bool same = false;
  for (filter_i* m : members_) {
    if (m->match(a, b)) {
      same = true;
      break;
    }
  }
  match_cache_[key] = same;
  return same;
}

bool filter_groups::drop(const std::string& word) {
  for (filter_i* m : members_)
    if (m->drop(word)) return true;
  return false;
}

// Each member receives the previous member's output, so order matters once more than one member
// changes the word.
std::string filter_groups::normalise(const std::string& word) {
  std::string form = word;
  for (filter_i* m : members_) form = m->normalise(form);
  return form;
}

// ---- factory -------------------------------------------------------------------------------

eftr_filter_factory::eftr_filter_factory() = default;
eftr_filter_factory::~eftr_filter_factory() { clear(); }

// The caller receives a newly allocated filter, or null for an unknown or null name. Groups are a
// fixed set in a fixed piece order: "stop_words-stemmer" is made, "stemmer-stop_words" is not.
filter_i* eftr_filter_factory::create(const char* name) {
  const std::string n = name ? name : "";
  if (n == "com_filter") return new com_filter(name);
  if (n == "null_filter") return new null_filter(name);
  if (n == "stop_words") return new stop_words_filter(name);
  if (n == "stop_words_rej") return new stop_words_rej_filter(name);
  if (n == "fre_words") return new fre_words_filter(name);
  if (n == "synonym") return new synonym_filter(name);
  if (n == "stemmer") return new stemmer_filter(name);
  if (n == "stop_words-stemmer-synonym" || n == "stop_words-stemmer" || n == "stop_words-synonym" ||
      n == "stemmer-synonym" || n == "stop_words_rej-stemmer-synonym")
    return new filter_groups(name);
  return nullptr;
}

int eftr_filter_factory::warm_data() {
  for (auto& entry : list_) {
    std::vector<std::string> pieces;
    scom::split_str("-", entry.first.c_str(), &pieces, true, true);
    int rc = 0;
    // Underscores do not split, so "stop_words" is one piece and takes the resource record, while
    // "stop_words-stemmer" gives two and takes members.
    if (pieces.size() >= 2) {
      std::vector<filter_i*> members;
      for (const std::string& piece : pieces)
        if (filter_i* f = find(piece.c_str())) members.push_back(f);
      rc = entry.second->load_res(members);
    } else {
      rc = entry.second->load_res(&resources_);
    }
    // Filters after the failing one are left without a load in this pass.
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace eftr
