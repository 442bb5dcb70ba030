#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/lm/array.h"
#include "engine/lm/lhash.h"
#include "engine/lm/trie.h"

namespace ngramkit {
namespace {

using WordMap = LHash<WordIndex, std::uint32_t>;
using StringMap = LHash<const char*, WordIndex>;
using CountTrie = Trie<WordIndex, std::uint32_t>;

std::string dumpOf(const WordMap& map) {
  std::ostringstream out;
  map.dump(out);
  return out.str();
}

// Keys of 2^bits-slot tables whose probe starts at a given slot.
std::vector<WordIndex> keysHashingTo(std::uint32_t slot, unsigned bits, std::size_t n) {
  std::vector<WordIndex> keys;
  for (WordIndex k = 0; keys.size() < n; ++k)
    if (hashSlot(k, bits) == slot) keys.push_back(k);
  return keys;
}

int descending(WordIndex a, WordIndex b) { return a < b ? 1 : (a > b ? -1 : 0); }
int byBytes(const char* a, const char* b) { return std::strcmp(a, b); }

TEST(ToolkitContainers, EdgeCases) {
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"map without a body",
       [] {
         WordMap map;
         EXPECT_EQ(map.entryCount(), 0u);
         EXPECT_EQ(map.slotCount(), 0u);
         bool found = true;
         EXPECT_EQ(map.find(3, &found), nullptr);
         EXPECT_FALSE(found);
         EXPECT_EQ(map.remove(3, &found), nullptr);
         EXPECT_FALSE(found);
         EXPECT_EQ(dumpOf(map), "EMPTY\n");
       }},
      {"slot counts while growing",
       [] {
         // entries -> slots: one slot first, array mode to 4, hash mode from the fifth entry.
         const std::map<std::uint32_t, std::uint32_t> expected = {{1, 1},  {2, 2},   {3, 4},   {4, 4},  {5, 8},
                                                                  {7, 8},  {8, 16},  {12, 16}, {13, 32}, {25, 32},
                                                                  {26, 64}, {100, 128}};
         WordMap map;
         for (std::uint32_t n = 1; n <= 100; ++n) {
           *map.insert(n * 7) = n;
           if (expected.count(n)) {
             EXPECT_EQ(map.slotCount(), expected.at(n)) << n << " entries";
           }
         }
         for (std::uint32_t n = 1; n <= 100; ++n) EXPECT_EQ(*map.find(n * 7), n);
       }},
      {"roundSize",
       [] {
         for (std::uint32_t n = 0; n < 8; ++n) EXPECT_EQ(roundSize(n), n);
         EXPECT_EQ(roundSize(8), 11u);
         EXPECT_EQ(roundSize(13), 17u);
         EXPECT_EQ(roundSize(100), 126u);
       }},
      {"dump in array and hash mode",
       [] {
         WordMap map;
         *map.insert(7) = 1;
         *map.insert(3) = 2;
         EXPECT_EQ(dumpOf(map), " 0: 7 1: 3\n");
         for (WordIndex k : {10u, 11u, 12u}) map.insert(k);
         const std::string d = dumpOf(map);
         std::size_t free = 0;
         for (std::size_t at = d.find("FREE"); at != std::string::npos; at = d.find("FREE", at + 1)) ++free;
         EXPECT_EQ(free, 3u) << d;
       }},
      {"array-mode removal keeps the insertion order",
       [] {
         WordMap map;
         *map.insert(30) = 3;
         *map.insert(10) = 1;
         *map.insert(20) = 2;
         bool found = false;
         const std::uint32_t* held = map.remove(10, &found);
         ASSERT_TRUE(found);
         EXPECT_EQ(*held, 1u);
         EXPECT_EQ(dumpOf(map), " 0: 30 1: 20 2: FREE 3: FREE\n");
       }},
      {"removal in the middle of a probe chain",
       [] {
         const std::vector<WordIndex> chain = keysHashingTo(2, 3, 4);  // all start at slot 2 of 8
         WordMap map;
         for (std::size_t i = 0; i < chain.size(); ++i) *map.insert(chain[i]) = static_cast<std::uint32_t>(i);
         *map.insert(keysHashingTo(4, 3, 1)[0]) = 99;  // joins the chain's end
         ASSERT_EQ(map.slotCount(), 8u);
         map.remove(chain[1]);
         for (std::size_t i = 0; i < chain.size(); ++i)
           if (i != 1) {
             EXPECT_EQ(*map.find(chain[i]), i);
           }
         EXPECT_EQ(*map.find(keysHashingTo(4, 3, 1)[0]), 99u);
         EXPECT_EQ(map.find(chain[1]), nullptr);
       }},
      {"walk removing what it yields, array mode",
       [] {
         WordMap map;
         for (WordIndex k : {5u, 6u, 7u, 8u}) *map.insert(k) = k;
         LHashCursor<WordIndex, std::uint32_t> cursor(map);
         std::vector<WordIndex> seen;
         WordIndex key = 0;
         while (cursor.next(key)) {
           seen.push_back(key);
           map.remove(key);
         }
         EXPECT_EQ(seen, (std::vector<WordIndex>{5, 6, 7, 8}));
         EXPECT_EQ(map.entryCount(), 0u);
       }},
      {"walk removing over a chain that wraps the table end",
       [] {
         // Two keys start at the last slot: the second wraps to slot 0 and moves back to the last
         // slot when the first is removed; kept, it is still yielded once.
         WordMap map;
         const std::vector<WordIndex> wrap = keysHashingTo(7, 3, 2);
         for (WordIndex k : wrap) map.insert(k);
         for (WordIndex k : keysHashingTo(3, 3, 3)) map.insert(k);
         ASSERT_EQ(map.slotCount(), 8u);
         LHashCursor<WordIndex, std::uint32_t> cursor(map);
         std::multiset<WordIndex> seen;
         WordIndex key = 0;
         while (cursor.next(key)) {
           seen.insert(key);
           if (key != wrap[1]) map.remove(key);
         }
         EXPECT_EQ(seen.size(), 5u);
         for (WordIndex k : wrap) EXPECT_EQ(seen.count(k), 1u) << k;
         EXPECT_EQ(map.entryCount(), 1u);
         EXPECT_NE(map.find(wrap[1]), nullptr);
       }},
      {"sorted walk",
       [] {
         WordMap map;
         for (WordIndex k : {40u, 2u, 17u, 99u, 5u, 63u}) *map.insert(k) = k + 1;
         LHashCursor<WordIndex, std::uint32_t> cursor(map, descending);
         std::vector<WordIndex> seen;
         WordIndex key = 0;
         while (const std::uint32_t* v = cursor.next(key)) {
           EXPECT_EQ(*v, key + 1);
           seen.push_back(key);
         }
         EXPECT_EQ(seen, (std::vector<WordIndex>{99, 63, 40, 17, 5, 2}));
         cursor.init();
         EXPECT_NE(cursor.next(key), nullptr);
         EXPECT_EQ(key, 99u);
         // A map with a body but no entries walks empty, sorted too.
         WordMap sized(20);
         LHashCursor<WordIndex, std::uint32_t> none(sized, descending);
         EXPECT_EQ(none.next(key), nullptr);
       }},
      {"string keys are the map's own copies",
       [] {
         StringMap map;
         std::string word = "alpha";
         *map.insert(word.c_str()) = 1;
         const char* own = map.internalKeyOf("alpha");
         EXPECT_NE(own, word.c_str());
         word = "omega";  // the caller's text changes; the map's key does not
         EXPECT_EQ(*map.find("alpha"), 1u);
         EXPECT_EQ(map.find("omega"), nullptr);
         for (int i = 0; i < 40; ++i) *map.insert(("w" + std::to_string(i)).c_str()) = static_cast<WordIndex>(i);
         StringMap copy(map);
         map.remove("alpha");
         map.clear(0);
         EXPECT_EQ(*copy.find("alpha"), 1u);
         EXPECT_EQ(*copy.find("w39"), 39u);
         StringMap assigned;
         assigned = copy;
         StringMap& self = assigned;
         assigned = self;
         EXPECT_EQ(assigned.entryCount(), 41u);
         EXPECT_NE(assigned.internalKeyOf("w3"), copy.internalKeyOf("w3"));
         EXPECT_EQ(KeyTraits<const char*>::hash("ab"), 9u * 'a' + 'b');
         EXPECT_EQ(KeyTraits<const char*>::hash("\xff"), 0xFFFFFFFFu);  // bytes are signed
       }},
      {"the empty key is refused",
       [] {
         WordMap map;
         EXPECT_THROW(map.insert(NoIndex), std::invalid_argument);
         EXPECT_EQ(map.find(NoIndex), nullptr);
         StringMap strings;
         EXPECT_THROW(strings.insert(nullptr), std::invalid_argument);
       }},
      {"the entry count is 27 bits",
       [] {
         LHashHeader h;
         h.set(28, kMaxMapEntries);
         EXPECT_EQ(h.count(), 134217727u);
         EXPECT_EQ(h.maxBits(), 28u);
         EXPECT_THROW(h.set(28, kMaxMapEntries + 1), std::length_error);
         EXPECT_EQ(h.count(), 134217727u);
       }},
      {"memory tally of a map and an array",
       [] {
         WordMap map;
         for (WordIndex k = 0; k < 5; ++k) map.insert(k);
         MemoryTally t;
         map.reportMemory(t);
         EXPECT_EQ(t.total, sizeof(WordMap) + 4 + 8 * 8);  // header, 8 slots of value and key
         EXPECT_EQ(t.wasted, 3u * 8);
         Array<std::uint32_t> a(0, 4);
         a[9] = 1;
         t.clear();
         a.reportMemory(t);
         EXPECT_EQ(t.total, sizeof(a) + 10 * 4);
         EXPECT_EQ(t.wasted, 2u * 4);
       }},
      {"insertSubtrie found flags",
       [] {
         CountTrie trie;
         const WordIndex abc[] = {1, 2, 3, NoIndex};
         const WordIndex ab[] = {1, 2, NoIndex};
         const WordIndex ae[] = {1, 5, NoIndex};
         const WordIndex none[] = {NoIndex};
         bool found = true;
         CountTrie* node = trie.insertSubtrie(abc, &found);
         EXPECT_FALSE(found);
         EXPECT_EQ(node->value(), 0u);
         node->value() = 7;
         EXPECT_EQ(trie.insertSubtrie(abc, &found)->value(), 7u);
         EXPECT_TRUE(found);
         EXPECT_EQ(trie.insertSubtrie(ab, &found)->value(), 0u);
         EXPECT_TRUE(found);
         trie.insertSubtrie(ae, &found);
         EXPECT_FALSE(found);
         EXPECT_EQ(trie.insertSubtrie(none, &found), &trie);
         EXPECT_TRUE(found);
         EXPECT_EQ(trie.insertSubtrie(nullptr, &found), &trie);
         EXPECT_EQ(trie.findSubtrie(ab)->entryCount(), 1u);
         EXPECT_EQ(trie.find(1)->entryCount(), 2u);
       }},
      {"removeSubtrie takes the subtree",
       [] {
         CountTrie trie;
         const WordIndex abc[] = {1, 2, 3, NoIndex};
         const WordIndex ab[] = {1, 2, NoIndex};
         const WordIndex a[] = {1, NoIndex};
         trie.insertSubtrie(abc)->value() = 3;
         trie.insertSubtrie(ab)->value() = 2;
         bool found = false;
         CountTrie* removed = trie.removeSubtrie(ab, &found);
         ASSERT_NE(removed, nullptr);
         EXPECT_TRUE(found);
         EXPECT_EQ(removed->value(), 2u);
         EXPECT_EQ(removed->entryCount(), 0u);
         EXPECT_EQ(trie.findSubtrie(abc), nullptr);
         EXPECT_NE(trie.findSubtrie(a), nullptr);
         EXPECT_EQ(trie.removeSubtrie(ab, &found), nullptr);
         EXPECT_FALSE(found);
         const WordIndex none[] = {NoIndex};
         EXPECT_EQ(trie.removeSubtrie(none), nullptr);
       }},
      {"TrieLevelIter",
       [] {
         const WordIndex a = 10, b = 11, c = 12, d = 13, e = 14;
         CountTrie trie;
         for (auto path : {std::vector<WordIndex>{a, b, NoIndex}, {a, c, NoIndex}, {d, e, NoIndex}})
           trie.insertSubtrie(path.data())->value() = path[1];
         WordIndex keys[3] = {0, 0, 0};
         TrieLevelIter<WordIndex, std::uint32_t> two(trie, keys, 2);
         EXPECT_EQ(keys[2], NoIndex);
         std::set<std::pair<WordIndex, WordIndex>> seen;
         while (CountTrie* node = two.next()) {
           EXPECT_EQ(node->value(), keys[1]);
           EXPECT_EQ(keys[2], NoIndex);
           seen.insert({keys[0], keys[1]});
         }
         EXPECT_EQ(seen, (std::set<std::pair<WordIndex, WordIndex>>{{a, b}, {a, c}, {d, e}}));
         TrieLevelIter<WordIndex, std::uint32_t> one(trie, keys, 1, descending);
         std::vector<WordIndex> first;
         while (one.next()) first.push_back(keys[0]);
         EXPECT_EQ(first, (std::vector<WordIndex>{d, a}));
         EXPECT_EQ(keys[1], NoIndex);
         TrieLevelIter<WordIndex, std::uint32_t> zero(trie, keys, 0);
         EXPECT_EQ(zero.next(), &trie);
         EXPECT_EQ(zero.next(), nullptr);
         zero.init();
         EXPECT_EQ(zero.next(), &trie);
       }},
      {"trie copy is deep, dump is indented by 5",
       [] {
         CountTrie trie;
         const WordIndex ab[] = {1, 2, NoIndex};
         trie.insertSubtrie(ab)->value() = 4;
         CountTrie copy(trie);
         copy.insertSubtrie(ab)->value() = 9;
         EXPECT_EQ(trie.findSubtrie(ab)->value(), 4u);
         std::ostringstream out;
         trie.dump(out);
         EXPECT_EQ(out.str(), "     Key = 1\n          Key = 2\n");
       }},
      {"Array growth and base",
       [] {
         Array<std::uint32_t> a(0, 4);
         EXPECT_EQ(a.capacity(), 4u);
         a[9] = 5;
         EXPECT_EQ(a.capacity(), 12u);  // 9 + 4 / 2 + 1
         EXPECT_EQ(a.size(), 10u);
         EXPECT_EQ(a[9], 5u);
         Array<double> based(5, 0);
         based[5] = 1.5;
         based[7] = 2.5;
         EXPECT_EQ(based.size(), 3u);
         EXPECT_EQ(based.data()[7], 2.5);
         Array<double> copy(based);
         copy[5] = 0;
         EXPECT_EQ(based[5], 1.5);
         EXPECT_EQ(copy.base(), 5);
         EXPECT_THROW(based[4], std::length_error);
       }},
  };
  for (const auto& [name, run] : cases) {
    SCOPED_TRACE(name);
    run();
  }
}

// Random inserts and removals on a small key range (long probe chains at 80 percent load),
// checked against a standard map after every step.
TEST(ToolkitContainers, InsertRemoveStressAgainstStandardMap) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    WordMap map;
    std::unordered_map<WordIndex, std::uint32_t> model;
    const WordIndex range = seed * 60;
    for (int step = 0; step < 6000; ++step) {
      const WordIndex k = random() % range;
      if (random() % 3 == 0) {
        bool found = false;
        const std::uint32_t* held = map.remove(k, &found);
        ASSERT_EQ(found, model.count(k) == 1);
        if (found) {
          EXPECT_EQ(*held, model[k]);
        }
        model.erase(k);
      } else {
        *map.insert(k) = static_cast<std::uint32_t>(step);
        model[k] = static_cast<std::uint32_t>(step);
      }
      ASSERT_EQ(map.entryCount(), model.size());
      if (step % 50 == 0)
        for (WordIndex q = 0; q < range; ++q) {
          const std::uint32_t* v = map.find(q);
          ASSERT_EQ(v != nullptr, model.count(q) == 1) << "seed " << seed << " step " << step << " key " << q;
          if (v) {
            ASSERT_EQ(*v, model[q]);
          }
        }
    }
  }
}

TEST(ToolkitContainers, StringKeyStressAgainstStandardMap) {
  std::mt19937 random(7);
  StringMap map;
  std::unordered_map<std::string, WordIndex> model;
  for (int step = 0; step < 4000; ++step) {
    const std::string k = "k" + std::to_string(random() % 150);
    if (random() % 3 == 0) {
      map.remove(k.c_str());
      model.erase(k);
    } else {
      *map.insert(k.c_str()) = static_cast<WordIndex>(step);
      model[k] = static_cast<WordIndex>(step);
    }
  }
  ASSERT_EQ(map.entryCount(), model.size());
  for (const auto& [k, v] : model) EXPECT_EQ(*map.find(k.c_str()), v);
  LHashCursor<const char*, WordIndex> sorted(map, byBytes);
  std::vector<std::string> seen;
  const char* key = nullptr;
  while (sorted.next(key)) seen.emplace_back(key);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.size(), model.size());
}

// Walks that remove some of what they yield, over maps of many sizes: every entry is yielded
// exactly once and exactly the kept entries remain.
TEST(ToolkitContainers, WalkWhileRemovingYieldsEveryEntryOnce) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 400; ++trial) {
    WordMap map;
    std::set<WordIndex> keys;
    const int n = 1 + static_cast<int>(random() % 120);
    while (static_cast<int>(keys.size()) < n) keys.insert(random() % 1000);
    for (WordIndex k : keys) *map.insert(k) = k;
    LHashCursor<WordIndex, std::uint32_t> cursor(map);
    std::multiset<WordIndex> seen;
    std::set<WordIndex> kept;
    WordIndex key = 0;
    while (const std::uint32_t* v = cursor.next(key)) {
      ASSERT_EQ(*v, key);
      seen.insert(key);
      if (random() % 2)
        map.remove(key);
      else
        kept.insert(key);
    }
    ASSERT_EQ(seen, std::multiset<WordIndex>(keys.begin(), keys.end())) << "trial " << trial;
    ASSERT_EQ(map.entryCount(), kept.size());
    for (WordIndex k : kept) ASSERT_NE(map.find(k), nullptr);
  }
}

}  // namespace
}  // namespace ngramkit
