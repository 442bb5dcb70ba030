#pragma once
// Word and n-gram tables whose lookups go through a word filter: a lookup hits the exact key
// first, then, when the table has a filter, the first key (insertion order for the word set, key
// order for the maps) that the filter's match accepts together with the asked word (key first).
// contains remembers every answer that was not an exact hit, for the table's life: a word asked
// before a matching key was added keeps its earlier answer. at and score_at find the value the
// same way without the memo and insert the asked key with a zero value when nothing hits.
// N-gram keys are the words joined by "_"; a bigram query compares an entry's first and last
// words, a trigram query its first, second and last words (entries of fewer words never hit).
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/features/freetxt/filters.h"

namespace eftr {

class filtered_word_set {
 public:
  explicit filtered_word_set(filter_i* filter = nullptr) : filter_(filter) {}

  // Adds word unless it is already a member.
  void insert(const std::string& word) {
    if (members_.insert(word).second) order_.push_back(word);
  }
  bool contains(const std::string& word) {
    if (members_.count(word)) return true;
    auto it = memo_.find(word);
    if (it != memo_.end()) return it->second;
    bool hit = false;
    if (filter_) {
      for (const std::string& m : order_) {
        if (filter_->match(m, word)) {
          hit = true;
          break;
        }
      }
    }
    memo_[word] = hit;
    return hit;
  }
  std::size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }
  // The members in insertion order.
  const std::vector<std::string>& members() const { return order_; }

 private:
  filter_i* filter_;
  std::unordered_set<std::string> members_;
  std::vector<std::string> order_;
  std::map<std::string, bool> memo_;
};

template <class T>
class filtered_word_map {
 public:
  explicit filtered_word_map(filter_i* filter = nullptr) : filter_(filter) {}

  bool contains(const std::string& word) {
    if (entries_.count(word)) return true;
    auto it = memo_.find(word);
    if (it != memo_.end()) return it->second;
    const bool hit = fuzzy(word) != entries_.end();
    memo_[word] = hit;
    return hit;
  }
  // The value of the exact key, else of the first key the filter matches, else a new zero entry.
  T& at(const std::string& word) {
    auto it = entries_.find(word);
    if (it != entries_.end()) return it->second;
    it = fuzzy(word);
    if (it != entries_.end()) return it->second;
    return entries_.emplace(word, T{}).first->second;
  }
  // The exact key (created with a zero value when absent).
  T& operator[](const std::string& key) { return entries_[key]; }
  void increment(const std::string& key) { ++entries_[key]; }
  // Stores value under word the first time (the table finds no entry for it), later raises the
  // entry found to the larger of the two.
  void keep_larger(const std::string& word, const T& value) {
    if (!contains(word)) {
      entries_[word] = value;
      return;
    }
    T& kept = at(word);
    if (kept < value) kept = value;
  }
  std::size_t size() const { return entries_.size(); }
  const std::map<std::string, T>& entries() const { return entries_; }

 private:
  typename std::map<std::string, T>::iterator fuzzy(const std::string& word) {
    if (!filter_) return entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (filter_->match(it->first, word)) return it;
    return entries_.end();
  }

  filter_i* filter_;
  std::map<std::string, T> entries_;
  std::map<std::string, bool> memo_;
};

// Bigrams and trigrams with a score each.
class filtered_ngram_table {
 public:
  struct entry {
    std::vector<std::string> words;
    float score = 0.0f;
  };

  explicit filtered_ngram_table(filter_i* filter = nullptr) : filter_(filter) {}

  static std::string key_of(const std::vector<std::string>& words) {
    std::string key;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i) key += '_';
      key += words[i];
    }
    return key;
  }

  // Stores the entry under its exact key, replacing an entry of the same key.
  void add(const std::vector<std::string>& words, float score) { entries_[key_of(words)] = entry{words, score}; }
  void add(const std::string& w1, const std::string& w2, float score) { add({w1, w2}, score); }
  void add(const std::string& w1, const std::string& w2, const std::string& w3, float score) {
    add({w1, w2, w3}, score);
  }

  bool contains(const std::vector<std::string>& words) {
    const std::string key = key_of(words);
    if (entries_.count(key)) return true;
    auto it = memo_.find(key);
    if (it != memo_.end()) return it->second;
    const bool hit = fuzzy(words) != entries_.end();
    memo_[key] = hit;
    return hit;
  }
  bool contains(const std::string& w1, const std::string& w2) { return contains({w1, w2}); }
  bool contains(const std::string& w1, const std::string& w2, const std::string& w3) {
    return contains({w1, w2, w3});
  }

  // The score of the exact or first matching entry, else of a new entry with score 0.
  float& score_at(const std::vector<std::string>& words) {
    const std::string key = key_of(words);
    auto it = entries_.find(key);
    if (it == entries_.end()) it = fuzzy(words);
    if (it == entries_.end()) it = entries_.emplace(key, entry{words, 0.0f}).first;
    return it->second.score;
  }
  float& score_at(const std::string& w1, const std::string& w2) { return score_at({w1, w2}); }
  float& score_at(const std::string& w1, const std::string& w2, const std::string& w3) {
    return score_at({w1, w2, w3});
  }

  std::size_t size() const { return entries_.size(); }
  const std::map<std::string, entry>& entries() const { return entries_; }

 private:
  std::map<std::string, entry>::iterator fuzzy(const std::vector<std::string>& q) {
    if (!filter_ || q.size() < 2) return entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      const std::vector<std::string>& w = it->second.words;
      if (w.size() < q.size()) continue;
      if (!filter_->match(w.front(), q.front()) || !filter_->match(w.back(), q.back())) continue;
      if (q.size() >= 3 && !filter_->match(w[1], q[1])) continue;
      return it;
    }
    return entries_.end();
  }

  filter_i* filter_;
  std::map<std::string, entry> entries_;
  std::map<std::string, bool> memo_;
};

// The names under which the calculators know these tables.
using fuzzy_word_set = filtered_word_set;
template <class T>
using fuzzy_word_map = filtered_word_map<T>;
using filtered_pair_map = filtered_ngram_table;
using filtered_triple_map = filtered_ngram_table;
using fuzzy_ngram_table = filtered_ngram_table;

}  // namespace eftr
