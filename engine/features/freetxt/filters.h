#pragma once
// Word filters of the free-text calculators. A filter decides which recognised and answer words
// take part in a comparison (drop), whether two words count as the same (match) and under which
// form a word is counted (normalise). Filters are made by name by eftr_filter_factory; a name that
// joins several names with "-" is a group of the filters of those names (members produced first).
//
// The dictionary-backed filters read the module's word resources (filter_resources, not owned):
// stop-word lists, the frequent-word list, the morphology (word -> base form), synonym (word ->
// words joined by "|") and stemming (word -> stem) tables, and the decoder dictionary, whose words
// from index 5 on warm the synonym and stemmer caches. The warmed answers are shared tables
// (word_form_table: made once per dictionary content, read-only), so a filter made again for the
// next answer does not look the whole dictionary up again; a dictionary that cannot be shared
// warms the filter's own caches as before. Dictionary answers are bounded like the lookup buffers
// they stand for: 127 bytes for stop words and stems, 2047 for base forms and synonym texts.
// Caches live as long as the filter; a filter is used by one evaluation at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/framework/factory_base.h"

namespace sres {
class dict_res_i;
class trvd_dict_res_i;
}  // namespace sres

namespace eftr {

class word_form_table;

// The seven word resources handed to the filters, in this order.
struct filter_resources {
  sres::trvd_dict_res_i* trvd_dict = nullptr;
  sres::dict_res_i* stopwords = nullptr;
  sres::dict_res_i* stopwords_rej = nullptr;
  sres::dict_res_i* synonym = nullptr;
  sres::dict_res_i* morph = nullptr;
  sres::dict_res_i* styma = nullptr;
  sres::dict_res_i* frewords = nullptr;
};

// A dictionary a filter's caches were filled from: the object and its content stamp.
struct filter_source {
  const sres::dict_res_i* dict = nullptr;
  std::uint64_t stamp = 0;
  bool operator!=(const filter_source& o) const { return dict != o.dict || stamp != o.stamp; }
};

// The first decoder-dictionary index the warm-up reads (the entries before it are special words).
inline constexpr int k_first_dict_word = 5;

class filter_i {
 public:
  virtual ~filter_i() = default;                                   // 0
  virtual const char* name() = 0;                                  // 1
  // Single filters take the resource record, groups the list of their members: 0 or a code.
  virtual int load_res(const filter_resources* resources) = 0;     // 2
  virtual int load_res(const std::vector<filter_i*>& members) = 0;  // 2 (groups)
  virtual bool match(const std::string& a, const std::string& b) = 0;  // 3
  virtual bool drop(const std::string& word) = 0;                  // 4
  virtual std::string normalise(const std::string& word) = 0;      // 5
};

// Plain words: equal texts match, the empty word is dropped, a word is its own form.
class com_filter : public filter_i {
 public:
  explicit com_filter(const char* name) : name_(name ? std::string(name).substr(0, 63) : std::string()) {}
  const char* name() override { return name_.c_str(); }
  int load_res(const filter_resources*) override { return 0; }
  int load_res(const std::vector<filter_i*>&) override { return 0; }
  bool match(const std::string& a, const std::string& b) override { return a == b; }
  bool drop(const std::string& word) override { return word.empty(); }
  std::string normalise(const std::string& word) override { return word; }

 private:
  std::string name_;
};

// Nothing matches, nothing is dropped.
class null_filter : public com_filter {
 public:
  using com_filter::com_filter;
  bool match(const std::string&, const std::string&) override { return false; }
  bool drop(const std::string&) override { return false; }
};

// Drops the words of the stop-word list; 1282 from load_res without the list.
class stop_words_filter : public com_filter {
 public:
  using com_filter::com_filter;
  using com_filter::load_res;
  int load_res(const filter_resources* resources) override;
  bool drop(const std::string& word) override;

 protected:
  sres::dict_res_i* list_ = nullptr;
};

// The same over the rejection stop-word list.
class stop_words_rej_filter : public stop_words_filter {
 public:
  using stop_words_filter::stop_words_filter;
  using stop_words_filter::load_res;
  int load_res(const filter_resources* resources) override;
};

// The same over the frequent-word list; loads without the list and then drops nothing.
class fre_words_filter : public stop_words_filter {
 public:
  using stop_words_filter::stop_words_filter;
  using stop_words_filter::load_res;
  int load_res(const filter_resources* resources) override;
};

// Two words match when their base forms are equal or one base form lists the other among its
// synonyms. 1282 from load_res without the morphology or synonym table.
class synonym_filter : public com_filter {
 public:
  using com_filter::com_filter;
  using com_filter::load_res;
  int load_res(const filter_resources* resources) override;
  bool match(const std::string& a, const std::string& b) override;

  // The base form of word (cached): its morphology entry, else the word.
  const std::string& lemma(const std::string& word);
  // The synonym text of word (cached): its entry, else "[NULL]".
  const std::string& synonyms(const std::string& word);

 private:
  bool listed(const std::string& word, const std::string& other);
  bool equal(const std::string& a, const std::string& b);

  sres::dict_res_i* morph_ = nullptr;
  sres::dict_res_i* synonym_ = nullptr;
  sres::trvd_dict_res_i* words_ = nullptr;
  sres::trvd_dict_res_i* warmed_ = nullptr;  // the dictionary whose words are in the own caches
  std::shared_ptr<const word_form_table> lemma_table_, synonym_table_;  // shared warmed answers
  filter_source morph_seen_, synonym_seen_;  // what the own caches were filled from
  std::map<std::string, std::string> lemma_cache_;
  std::map<std::string, std::string> synonym_cache_;
  std::map<std::string, bool> match_cache_;
  std::map<std::string, std::set<std::string>> set_cache_;
};

// Two words match when their stems are equal; a word is counted under its stem. 1282 from
// load_res without the stemming table or the decoder dictionary.
class stemmer_filter : public com_filter {
 public:
  using com_filter::com_filter;
  using com_filter::load_res;
  int load_res(const filter_resources* resources) override;
  bool match(const std::string& a, const std::string& b) override { return stem(a) == stem(b); }
  std::string normalise(const std::string& word) override { return stem(word); }

  // The stem of word (cached): its stemming-table entry, else the word.
  const std::string& stem(const std::string& word);

 private:
  sres::dict_res_i* styma_ = nullptr;
  sres::trvd_dict_res_i* words_ = nullptr;
  sres::trvd_dict_res_i* warmed_ = nullptr;  // the dictionary whose words are in the own cache
  std::shared_ptr<const word_form_table> stem_table_;  // shared warmed answers
  filter_source styma_seen_;  // what the own cache was filled from
  std::map<std::string, std::string> stem_cache_;
};

// The filters of its members: a word is dropped when a member drops it, two words match when a
// member matches them (answers cached per pair), the form is every member's form in turn. Each
// load_res replaces the members.
class filter_groups : public com_filter {
 public:
  using com_filter::com_filter;
  using com_filter::load_res;
  int load_res(const std::vector<filter_i*>& members) override;
  bool match(const std::string& a, const std::string& b) override;
  bool drop(const std::string& word) override;
  std::string normalise(const std::string& word) override;
  const std::vector<filter_i*>& members() const { return members_; }

 private:
  std::vector<filter_i*> members_;
  std::map<std::string, bool> match_cache_;
};

// Makes the filters by name (the single names and the five groups) and hands them their
// resources: set_context copies the record, warm_data loads every filter in production order.
class eftr_filter_factory : public factory_base<filter_i> {
 public:
  eftr_filter_factory();
  ~eftr_filter_factory() override;

  filter_i* create(const char* name) override;
  int set_context(const filter_resources& resources) {
    resources_ = resources;
    return 0;
  }
  // For each filter in production order: a name of two or more "-" pieces loads the filters of
  // those pieces (found by name, in piece order; a piece without a filter is left out), any
  // other the resource record. The first non-zero result is returned.
  int warm_data();
  const filter_resources& input() const { return resources_; }

 private:
  filter_resources resources_;
};

}  // namespace eftr
