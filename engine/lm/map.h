#pragma once
// Common ground of the toolkit's containers: the word index, the key kinds a map can hold (word
// indices and owned strings), the memory tally, and the rule that decides which values may live
// inline in a map's slots.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <type_traits>

namespace ngramkit {

// A word's index in a vocabulary. NoIndex means "no word": it ends index lists and marks an empty
// slot of a map, so it is never stored as a key.
using WordIndex = std::uint32_t;
inline constexpr WordIndex NoIndex = 0xFFFFFFFFu;

// A zero-terminated narrow word; word lists end with a null pointer.
using WordString = const char*;

// Bytes used and bytes allocated but unused, added to by every container's reportMemory.
struct MemoryTally {
  std::size_t total = 0;
  std::size_t wasted = 0;
  void clear() { total = wasted = 0; }
};

// Maps move their entries bitwise when they grow or lose an entry, so a value type must survive
// being moved by memcpy without its copy or destructor running. Plain values do; the containers
// specialise this for themselves (a map is one pointer, a trie node a map and a value). A value
// type of another toolkit module that is relocatable specialises it beside its definition.
template <class T>
struct TriviallyRelocatable : std::bool_constant<std::is_trivially_copyable_v<T>> {};

// How a map treats its keys: the empty-slot marker, hashing, comparison, and ownership. Word
// indices are plain values; string keys are copied into the map on insertion and freed on removal.
template <class K>
struct KeyTraits;

template <>
struct KeyTraits<WordIndex> {
  static constexpr WordIndex empty() { return NoIndex; }
  static bool isEmpty(WordIndex k) { return k == NoIndex; }
  static std::uint32_t hash(WordIndex k) { return k; }
  static bool equal(WordIndex a, WordIndex b) { return a == b; }
  static WordIndex copy(WordIndex k) { return k; }
  static void release(WordIndex) {}
  static void print(std::ostream& out, WordIndex k);
};

template <>
struct KeyTraits<const char*> {
  static constexpr const char* empty() { return nullptr; }
  static bool isEmpty(const char* k) { return k == nullptr; }
  // h = h * 9 + c over the bytes taken as signed chars, in wrapping 32-bit arithmetic.
  static std::uint32_t hash(const char* k);
  static bool equal(const char* a, const char* b);
  static const char* copy(const char* k);
  static void release(const char* k);
  static void print(std::ostream& out, const char* k);
};

}  // namespace ngramkit
