#pragma once
// LHash: the toolkit's hash map from a word index or a string to an inline value, built for maps
// that are mostly tiny. The map object is one pointer to a single heap block: a 32-bit header
// (bits 0-4 the base-2 log of the slot count, bits 5-31 the entry count) followed by the slots,
// each the value followed by the key. Up to 4 slots the entries sit in insertion order and are
// scanned (array mode); from 8 slots on the map hashes with linear probing, kept at most 80
// percent full. Entries move bitwise when the map grows or loses an entry, so a value location is
// valid only until the next insertion or removal in the same map.
//
// LHashCursor walks a map in slot order (tolerating the removal of the entry it just yielded) or
// in the order of a comparison function. None of this is safe for concurrent use.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>
#include <vector>

#include "engine/lm/map.h"

namespace ngramkit {

// The most entries one map holds (the header's 27-bit count).
inline constexpr std::uint32_t kMaxMapEntries = (1u << 27) - 1;

// The slot count a map wants for n entries: n below 8, else (n + 1) / 0.8 with 0.8 the
// single-precision constant widened to double (8 -> 11, 13 -> 17, 100 -> 126).
std::uint32_t roundSize(std::uint32_t n);

// The first slot a key with hash h probes in a table of 2^bits slots (bits from 3 to 28).
inline std::uint32_t hashSlot(std::uint32_t h, unsigned bits) {
  return ((h * 1103515245u + 12345u) >> (30 - bits)) & ((1u << bits) - 1u);
}

// The packed header word of a map body.
struct LHashHeader {
  std::uint32_t word = 0;
  unsigned maxBits() const { return word & 0x1Fu; }
  std::uint32_t count() const { return word >> 5; }
  // Throws std::length_error for a count beyond kMaxMapEntries rather than wrapping into the bits.
  void set(unsigned maxBits, std::uint32_t count);
};

template <class K, class V>
class LHash;
template <class K, class V>
class LHashCursor;
template <class K, class V>
class Trie;

// A map is a single pointer and moves like one.
template <class K, class V>
struct TriviallyRelocatable<LHash<K, V>> : std::true_type {};

template <class K, class V>
class LHash {
  static_assert(TriviallyRelocatable<V>::value, "LHash moves its values bitwise");

 public:
  using Key = K;
  using Value = V;

  // size 0 leaves the map without a body; otherwise a body for roundSize(size) entries.
  explicit LHash(std::uint32_t size = 0) {
    if (size > 0) body_ = allocBody(roundSize(size));
  }
  LHash(const LHash& other) { copyFrom(other); }
  LHash& operator=(const LHash& other) {
    if (this != &other) {
      LHash copy(other);
      clear(0);
      body_ = copy.body_;
      copy.body_ = nullptr;
    }
    return *this;
  }
  ~LHash() { clear(0); }

  // The key's value, or null. found (optional) tells whether the key is present.
  V* find(K key, bool* found = nullptr) {
    std::uint32_t pos = 0;
    const bool hit = !KeyTraits<K>::isEmpty(key) && findSlot(key, pos);
    if (found) *found = hit;
    return hit ? &slots()[pos].value : nullptr;
  }
  const V* find(K key, bool* found = nullptr) const { return const_cast<LHash*>(this)->find(key, found); }

  // The key's value; a missing key is added first with a default-constructed value. The empty key
  // (NoIndex, a null string) cannot be stored: std::invalid_argument. A map full to
  // kMaxMapEntries refuses a new key with std::length_error.
  V* insert(K key, bool* found = nullptr);

  // Removes the key. Returns a copy of its value in a holding area shared by all maps of this key
  // and value type (valid until the next removal from any of them), or null when absent.
  V* remove(K key, bool* found = nullptr);

  // The map's own stored key equal to key (for strings the map's copy); the empty key when absent.
  K internalKeyOf(K key, bool* found = nullptr) const {
    std::uint32_t pos = 0;
    const bool hit = !KeyTraits<K>::isEmpty(key) && findSlot(key, pos);
    if (found) *found = hit;
    return hit ? slots()[pos].key : KeyTraits<K>::empty();
  }

  std::uint32_t entryCount() const { return body_ ? header()->count() : 0; }
  // Number of slots of the body, 0 without one.
  std::uint32_t slotCount() const { return body_ ? (1u << header()->maxBits()) : 0; }

  // Gives a map without a body one for roundSize(n) entries; nothing otherwise.
  void setSize(std::uint32_t n) {
    if (!body_ && n > 0) body_ = allocBody(roundSize(n));
  }
  // Destroys every entry and the body; n > 0 allocates a new body for roundSize(n) entries.
  void clear(std::uint32_t n = 0);

  // " i: key" (or " i: FREE") for every slot and a newline; "EMPTY" and a newline without a body.
  void dump(std::ostream& out = std::cerr) const;
  // Adds the handle, the header and all slots to total, the unused slots to wasted.
  void reportMemory(MemoryTally& stats) const {
    stats.total += sizeof(*this);
    reportBody(stats);
  }

 private:
  friend class LHashCursor<K, V>;
  template <class, class>
  friend class Trie;

  struct Slot {
    V value;
    K key;
  };
  // The held copy of the last removed value of this key and value type.
  struct Held {
    alignas(V) unsigned char storage[sizeof(V)];
    bool live = false;
    V* value() { return reinterpret_cast<V*>(storage); }
  };
  static Held& held() {
    thread_local Held h;
    return h;
  }

  static constexpr std::size_t slotOffset() {
    return (sizeof(LHashHeader) + alignof(Slot) - 1) / alignof(Slot) * alignof(Slot);
  }
  static LHashHeader* headerOf(void* body) { return static_cast<LHashHeader*>(body); }
  static Slot* slotsOf(void* body) { return reinterpret_cast<Slot*>(static_cast<char*>(body) + slotOffset()); }
  LHashHeader* header() const { return headerOf(body_); }
  Slot* slots() const { return slotsOf(body_); }

  // A body of the smallest power of two slots not below n, every key empty, count 0.
  static void* allocBody(std::uint32_t n);
  // Where key is (true) or where its probe stops (false) in a body.
  static bool findSlotIn(void* body, K key, std::uint32_t& pos);
  bool findSlot(K key, std::uint32_t& pos) const { return body_ && findSlotIn(body_, key, pos); }
  static void moveSlot(Slot& to, Slot& from) {
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(Slot));
  }
  void grow(std::uint32_t needed);
  void copyFrom(const LHash& other);
  void reportBody(MemoryTally& stats) const {
    if (!body_) return;
    stats.total += slotOffset() + std::size_t{slotCount()} * sizeof(Slot);
    stats.wasted += std::size_t{slotCount() - entryCount()} * sizeof(Slot);
  }

  void* body_ = nullptr;
};

// Walks a map. Without a sort function the walk is in slot order; the entry just yielded may be
// removed before the next step (a later entry the removal moves into its slot is yielded next).
// A hash-mode walk starts just after an empty slot, so an entry that a removal moves never lands
// behind the walk and every entry is yielded once. With a sort function (negative, zero or
// positive for two keys) the keys are yielded in that order.
template <class K, class V>
class LHashCursor {
 public:
  using SortFunction = int (*)(K, K);

  explicit LHashCursor(LHash<K, V>& map, SortFunction sort = nullptr) : map_(&map), sort_(sort) { init(); }
  // Restarts the walk.
  void init();
  // The next value with its key (the map's own key), or null at the end.
  V* next(K& key);

 private:
  LHash<K, V>* map_;
  SortFunction sort_;
  std::uint32_t position_ = 0;
  std::uint32_t seenCount_ = 0;
  std::uint32_t start_ = 0;
  std::vector<K> sortedKeys_;
};

// ---- implementation ----

template <class K, class V>
void* LHash<K, V>::allocBody(std::uint32_t n) {
  unsigned bits = 0;
  while ((std::uint64_t{1} << bits) < n) ++bits;
  if (bits > 28) throw std::length_error("LHash: table too large");
  const std::uint32_t slotsN = 1u << bits;
  void* body = ::operator new(slotOffset() + std::size_t{slotsN} * sizeof(Slot));
  new (body) LHashHeader();
  headerOf(body)->set(bits, 0);
  Slot* s = slotsOf(body);
  for (std::uint32_t i = 0; i < slotsN; ++i) new (&s[i].key) K(KeyTraits<K>::empty());
  return body;
}

template <class K, class V>
bool LHash<K, V>::findSlotIn(void* body, K key, std::uint32_t& pos) {
  const LHashHeader* h = headerOf(body);
  Slot* s = slotsOf(body);
  const unsigned bits = h->maxBits();
  if (bits <= 2) {
    const std::uint32_t count = h->count();
    for (std::uint32_t i = 0; i < count; ++i) {
      if (KeyTraits<K>::equal(s[i].key, key)) {
        pos = i;
        return true;
      }
    }
    pos = count;
    return false;
  }
  const std::uint32_t mask = (1u << bits) - 1u;
  for (std::uint32_t i = hashSlot(KeyTraits<K>::hash(key), bits);; i = (i + 1) & mask) {
    if (KeyTraits<K>::isEmpty(s[i].key)) {
      pos = i;
      return false;
    }
    if (KeyTraits<K>::equal(s[i].key, key)) {
      pos = i;
      return true;
    }
  }
}

template <class K, class V>
void LHash<K, V>::grow(std::uint32_t needed) {
  void* old = body_;
  const std::uint32_t oldSlots = slotCount();
  const std::uint32_t count = entryCount();
  void* fresh = allocBody(needed);
  Slot* from = slotsOf(old);
  Slot* to = slotsOf(fresh);
  if (headerOf(fresh)->maxBits() > 2) {
    for (std::uint32_t i = 0; i < oldSlots; ++i) {
      if (KeyTraits<K>::isEmpty(from[i].key)) continue;
      std::uint32_t pos = 0;
      findSlotIn(fresh, from[i].key, pos);
      moveSlot(to[pos], from[i]);
    }
  } else {
    for (std::uint32_t i = 0; i < count; ++i) moveSlot(to[i], from[i]);
  }
  headerOf(fresh)->set(headerOf(fresh)->maxBits(), count);
  ::operator delete(old);
  body_ = fresh;
}

template <class K, class V>
V* LHash<K, V>::insert(K key, bool* found) {
  if (KeyTraits<K>::isEmpty(key)) throw std::invalid_argument("LHash: the empty key cannot be stored");
  if (!body_) body_ = allocBody(1);
  std::uint32_t pos = 0;
  if (findSlot(key, pos)) {
    if (found) *found = true;
    return &slots()[pos].value;
  }
  const std::uint32_t count = entryCount();
  if (count >= kMaxMapEntries) throw std::length_error("LHash: more than 134217727 entries");
  if (slotCount() < roundSize(count + 1)) {
    grow(roundSize(count + 1));
    findSlot(key, pos);
  }
  Slot& s = slots()[pos];
  new (&s.value) V();
  try {
    s.key = KeyTraits<K>::copy(key);
  } catch (...) {
    s.value.~V();
    throw;
  }
  header()->set(header()->maxBits(), count + 1);
  if (found) *found = false;
  return &s.value;
}

template <class K, class V>
V* LHash<K, V>::remove(K key, bool* found) {
  std::uint32_t pos = 0;
  if (KeyTraits<K>::isEmpty(key) || !findSlot(key, pos)) {
    if (found) *found = false;
    return nullptr;
  }
  Slot* s = slots();
  Held& h = held();
  if (h.live) {
    h.value()->~V();
    h.live = false;
  }
  std::memcpy(static_cast<void*>(h.storage), static_cast<const void*>(&s[pos].value), sizeof(V));
  h.live = true;
  KeyTraits<K>::release(s[pos].key);
  s[pos].key = KeyTraits<K>::empty();

  const unsigned bits = header()->maxBits();
  const std::uint32_t count = entryCount();
  if (bits > 2) {
    // Entries after the hole whose probe now stops at an empty slot move into it.
    const std::uint32_t mask = (1u << bits) - 1u;
    for (std::uint32_t i = (pos + 1) & mask; !KeyTraits<K>::isEmpty(s[i].key); i = (i + 1) & mask) {
      std::uint32_t to = 0;
      if (!findSlotIn(body_, s[i].key, to)) {
        moveSlot(s[to], s[i]);
        s[i].key = KeyTraits<K>::empty();
      }
    }
  } else {
    for (std::uint32_t i = pos + 1; i < count; ++i) moveSlot(s[i - 1], s[i]);
    s[count - 1].key = KeyTraits<K>::empty();
  }
  header()->set(bits, count - 1);
  if (found) *found = true;
  return h.value();
}

template <class K, class V>
void LHash<K, V>::clear(std::uint32_t n) {
  if (body_) {
    Slot* s = slots();
    const std::uint32_t slotsN = slotCount();
    for (std::uint32_t i = 0; i < slotsN; ++i) {
      if (KeyTraits<K>::isEmpty(s[i].key)) continue;
      s[i].value.~V();
      KeyTraits<K>::release(s[i].key);
    }
    ::operator delete(body_);
    body_ = nullptr;
  }
  if (n > 0) body_ = allocBody(roundSize(n));
}

template <class K, class V>
void LHash<K, V>::copyFrom(const LHash& other) {
  if (!other.body_) return;
  void* body = allocBody(other.slotCount());
  Slot* to = slotsOf(body);
  const Slot* from = other.slots();
  const std::uint32_t slotsN = other.slotCount();
  std::uint32_t i = 0;
  try {
    for (; i < slotsN; ++i) {
      if (KeyTraits<K>::isEmpty(from[i].key)) continue;
      new (&to[i].value) V(from[i].value);
      try {
        to[i].key = KeyTraits<K>::copy(from[i].key);
      } catch (...) {
        to[i].value.~V();
        throw;
      }
    }
  } catch (...) {
    for (std::uint32_t j = 0; j < i; ++j) {
      if (KeyTraits<K>::isEmpty(to[j].key)) continue;
      to[j].value.~V();
      KeyTraits<K>::release(to[j].key);
    }
    ::operator delete(body);
    throw;
  }
  headerOf(body)->set(headerOf(body)->maxBits(), other.entryCount());
  body_ = body;
}

template <class K, class V>
void LHash<K, V>::dump(std::ostream& out) const {
  if (!body_) {
    out << "EMPTY\n";
    return;
  }
  const Slot* s = slots();
  for (std::uint32_t i = 0; i < slotCount(); ++i) {
    out << " " << i << ": ";
    if (KeyTraits<K>::isEmpty(s[i].key))
      out << "FREE";
    else
      KeyTraits<K>::print(out, s[i].key);
  }
  out << "\n";
}

template <class K, class V>
void LHashCursor<K, V>::init() {
  sortedKeys_.clear();
  position_ = 0;
  start_ = 0;
  seenCount_ = map_->entryCount();
  if (!map_->body_) return;
  using Slot = typename LHash<K, V>::Slot;
  const Slot* s = map_->slots();
  const std::uint32_t slotsN = map_->slotCount();
  if (sort_) {
    sortedKeys_.reserve(seenCount_);
    for (std::uint32_t i = 0; i < slotsN; ++i)
      if (!KeyTraits<K>::isEmpty(s[i].key)) sortedKeys_.push_back(s[i].key);
    // The comparison reaches the sort through its context argument. A body without entries
    // leaves nothing to sort (and no array to hand the sort).
    if (sortedKeys_.empty()) return;
    ::qsort_r(
        sortedKeys_.data(), sortedKeys_.size(), sizeof(K),
        [](const void* a, const void* b, void* context) {
          const SortFunction f = *static_cast<const SortFunction*>(context);
          return f(*static_cast<const K*>(a), *static_cast<const K*>(b));
        },
        &sort_);
    return;
  }
  if (map_->header()->maxBits() > 2) {
    for (std::uint32_t i = 0; i < slotsN; ++i) {
      if (KeyTraits<K>::isEmpty(s[i].key)) {
        start_ = (i + 1) & (slotsN - 1);
        break;
      }
    }
  }
}

template <class K, class V>
V* LHashCursor<K, V>::next(K& key) {
  if (!map_->body_) return nullptr;
  using Slot = typename LHash<K, V>::Slot;
  Slot* s = map_->slots();
  if (sort_) {
    while (position_ < sortedKeys_.size()) {
      std::uint32_t pos = 0;
      if (map_->findSlot(sortedKeys_[position_++], pos)) {
        key = s[pos].key;
        return &s[pos].value;
      }
    }
    return nullptr;
  }
  if (map_->entryCount() < seenCount_) {
    // The entry yielded last was removed; a later one may now sit in its slot.
    if (position_ > 0) --position_;
    --seenCount_;
  }
  if (map_->header()->maxBits() > 2) {
    const std::uint32_t slotsN = map_->slotCount();
    while (position_ < slotsN) {
      const std::uint32_t i = (start_ + position_++) & (slotsN - 1);
      if (!KeyTraits<K>::isEmpty(s[i].key)) {
        key = s[i].key;
        return &s[i].value;
      }
    }
    return nullptr;
  }
  if (position_ >= seenCount_) return nullptr;
  const std::uint32_t i = position_++;
  key = s[i].key;
  return &s[i].value;
}

}  // namespace ngramkit
