#pragma once
// Trie: a tree of maps keyed by word sequences. A node holds its children as an LHash from key to
// node (the children live inside their parent's slots) and one value; a node location is valid
// only until the next change of its parent's children. Key sequences end with the empty key
// (NoIndex); a null or immediately ending sequence means the node itself.
//
// TrieLevelIter yields the nodes exactly `level` steps below a start node, writing the keys of each
// node's path into a caller's buffer.
#include <iostream>
#include <memory>
#include <string>

#include "engine/lm/lhash.h"

namespace ngramkit {

template <class K, class V>
class Trie;

// A node is its children map (one pointer) and its value.
template <class K, class V>
struct TriviallyRelocatable<Trie<K, V>> : TriviallyRelocatable<V> {};

template <class K, class V>
class Trie {
 public:
  using ChildMap = LHash<K, Trie>;

  // The children map is made with the initial size; the value is default-constructed.
  explicit Trie(std::uint32_t size = 0) : sub_(size), value_() {}

  V& value() { return value_; }
  const V& value() const { return value_; }
  ChildMap& children() { return sub_; }
  const ChildMap& children() const { return sub_; }
  // Number of children.
  std::uint32_t entryCount() const { return sub_.entryCount(); }

  // The child under one key (found or added).
  Trie* find(K key, bool* found = nullptr) { return sub_.find(key, found); }
  Trie* insert(K key, bool* found = nullptr) { return sub_.insert(key, found); }

  // The node reached by the key sequence, or null.
  Trie* findSubtrie(const K* keys, bool* found = nullptr);
  const Trie* findSubtrie(const K* keys, bool* found = nullptr) const {
    return const_cast<Trie*>(this)->findSubtrie(keys, found);
  }
  // The node reached by the key sequence, made with every missing node on the way; found is true
  // only when the whole sequence was already present.
  Trie* insertSubtrie(const K* keys, bool* found = nullptr);
  // Removes the last node of the sequence with its subtree. Returns the removed node's held copy
  // (its value readable, its children gone; valid until the next removal from any map of this
  // node type), or null when the sequence is empty or absent.
  Trie* removeSubtrie(const K* keys, bool* found = nullptr);

  // For every child in slot order a line of `indent` blanks, "Key = " and the key, then the
  // child's own dump indented 5 more.
  void dump(std::ostream& out = std::cerr, unsigned indent = 5) const;
  // This node's size, its children map and, inside it, every descendant's map.
  void reportMemory(MemoryTally& stats) const {
    stats.total += sizeof(*this);
    reportInner(stats);
  }

 private:
  void reportInner(MemoryTally& stats) const;

  ChildMap sub_;
  V value_;
};

template <class K, class V>
class TrieLevelIter {
 public:
  using SortFunction = int (*)(K, K);

  // Writes the empty key at keys[level]; keys must hold level + 1 entries.
  TrieLevelIter(Trie<K, V>& node, K* keys, unsigned level, SortFunction sort = nullptr)
      : node_(&node), keys_(keys), level_(level), sort_(sort), cursor_(node.children(), sort) {
    keys_[level_] = KeyTraits<K>::empty();
  }
  void init() {
    nested_.reset();
    cursor_.init();
    done_ = false;
  }
  // The next node level steps below the start node (its path in keys[0..level-1]), or null.
  Trie<K, V>* next();

 private:
  Trie<K, V>* node_;
  K* keys_;
  unsigned level_;
  SortFunction sort_;
  LHashCursor<K, Trie<K, V>> cursor_;
  std::unique_ptr<TrieLevelIter> nested_;
  bool done_ = false;
};

// ---- implementation ----

template <class K, class V>
Trie<K, V>* Trie<K, V>::findSubtrie(const K* keys, bool* found) {
  Trie* node = this;
  for (std::size_t i = 0; keys && !KeyTraits<K>::isEmpty(keys[i]); ++i) {
    node = node->sub_.find(keys[i]);
    if (!node) {
      if (found) *found = false;
      return nullptr;
    }
  }
  if (found) *found = true;
  return node;
}

template <class K, class V>
Trie<K, V>* Trie<K, V>::insertSubtrie(const K* keys, bool* found) {
  Trie* node = this;
  bool all = true;
  for (std::size_t i = 0; keys && !KeyTraits<K>::isEmpty(keys[i]); ++i) {
    bool present = false;
    node = node->sub_.insert(keys[i], &present);
    all = all && present;
  }
  if (found) *found = all;
  return node;
}

template <class K, class V>
Trie<K, V>* Trie<K, V>::removeSubtrie(const K* keys, bool* found) {
  if (found) *found = false;
  if (!keys || KeyTraits<K>::isEmpty(keys[0])) return nullptr;
  Trie* parent = this;
  std::size_t i = 0;
  for (; !KeyTraits<K>::isEmpty(keys[i + 1]); ++i) {
    parent = parent->sub_.find(keys[i]);
    if (!parent) return nullptr;
  }
  Trie* removed = parent->sub_.remove(keys[i], found);
  if (removed) removed->sub_.clear(0);
  return removed;
}

template <class K, class V>
void Trie<K, V>::dump(std::ostream& out, unsigned indent) const {
  if (!sub_.body_) return;
  const auto* s = sub_.slots();
  for (std::uint32_t i = 0; i < sub_.slotCount(); ++i) {
    if (KeyTraits<K>::isEmpty(s[i].key)) continue;
    out << std::string(indent, ' ') << "Key = ";
    KeyTraits<K>::print(out, s[i].key);
    out << "\n";
    s[i].value.dump(out, indent + 5);
  }
}

template <class K, class V>
void Trie<K, V>::reportInner(MemoryTally& stats) const {
  sub_.reportBody(stats);
  if (!sub_.body_) return;
  const auto* s = sub_.slots();
  for (std::uint32_t i = 0; i < sub_.slotCount(); ++i)
    if (!KeyTraits<K>::isEmpty(s[i].key)) s[i].value.reportInner(stats);
}

template <class K, class V>
Trie<K, V>* TrieLevelIter<K, V>::next() {
  if (level_ == 0) {
    if (done_) return nullptr;
    done_ = true;
    return node_;
  }
  K key;
  if (level_ == 1) {
    Trie<K, V>* child = cursor_.next(key);
    if (child) keys_[0] = key;
    return child;
  }
  for (;;) {
    if (nested_) {
      if (Trie<K, V>* n = nested_->next()) return n;
      nested_.reset();
    }
    Trie<K, V>* child = cursor_.next(key);
    if (!child) return nullptr;
    keys_[0] = key;
    nested_ = std::make_unique<TrieLevelIter>(*child, keys_ + 1, level_ - 1, sort_);
  }
}

}  // namespace ngramkit
