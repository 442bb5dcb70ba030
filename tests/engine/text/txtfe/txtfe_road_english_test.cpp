// The staged resource file's English sections through the paper-text front end: the Chinese rule
// set equal to the other front end's, every dictionary word reading back its entry, and the
// letter-to-sound and stress trees on held-out words (the figures of docs/models.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/text/txtfe/front_api.h"
#include "engine/text/txtfe/instance.h"
#include "engine/text/txtfe/lexicon.h"
#include "engine/text/txtfe/lts.h"
#include "engine/text/txtfe/rules.h"
#include "tools/feres/txtlex.h"
#include "tools/ltstree/phone_map.h"

namespace txtfe_road_english_test {

using namespace txtfe;

const char* const dictionary = "/usr/share/festival/dicts/cmu/cmudict-0.4.out";
const char* const poslex = "/usr/share/festival/dicts/wsj.wp39.poslexR";

// The bytes of a file (empty when it cannot be read), read in blocks: a character at a time is
// slow in the sanitised build.
std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<std::uint8_t> out;
  char block[1 << 16];
  while (f.read(block, sizeof block) || f.gcount() > 0)
    out.insert(out.end(), block, block + f.gcount());
  return out;
}

// The resource file's bytes, read once: the front end reads its sections a few bytes at a time,
// and a seek and read of the file for each (as the file reader of txtfe_road_test.cpp does) took
// a tenth of this program's time.
const std::vector<std::uint8_t>& resource_bytes() {
  static const std::vector<std::uint8_t> bytes = file_bytes(TXTFE_RESOURCE);
  return bytes;
}

int road_read(pexa::tts_file_reader*, void* buffer, std::uint32_t offset, std::uint32_t count) {
  const std::vector<std::uint8_t>& b = resource_bytes();
  if (offset > b.size() || count > b.size() - offset) return -1;
  std::memcpy(buffer, b.data() + offset, count);
  return 0;
}

// The staged file set up in the holder's 60000 bytes, with the lexicon and the trees loaded.
struct english_world {
  pexa::tts_file_reader reader;
  std::vector<std::uint64_t> work = std::vector<std::uint64_t>(60000 / 8);
  void* handle = nullptr;
  fe_instance* instance = nullptr;
  fe_lts_res lts{};
  fe_lexicon lex{};
  bool lexicon = false;
  english_world() {
    reader.file = std::fopen(TXTFE_RESOURCE, "rb");
    reader.read = road_read;
    if (reader.file == nullptr || fe_front_end_api()->init(&reader, work.data(), 60000, &handle) != 0) return;
    instance = static_cast<fe_instance*>(handle);
    fe_lts_load(instance->context, &lts, instance->streams);
    lexicon = fe_lex_open(instance->context, &lex, instance->streams);
  }
  ~english_world() {
    if (lexicon) fe_lex_close(instance->context, &lex);
    if (instance != nullptr) fe_lts_free(instance->context, &lts);
    if (handle != nullptr) fe_front_end_api()->fini(handle);
    if (reader.file != nullptr) std::fclose(reader.file);
  }
  fe_context* context() const { return instance->context; }
};

// The bytes of the first section of an id in a resource file.
std::vector<std::uint8_t> section_of(const std::string& path, const fe_id& id) {
  const std::vector<std::uint8_t> b = file_bytes(path);
  if (b.size() < 16) return {};
  auto u32 = [&](std::size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24; };
  for (std::uint32_t k = 0; k < u32(12); ++k) {
    const std::size_t e = 16 + 24 * k;
    if (e + 24 > b.size()) break;
    fe_id entry{};
    std::memcpy(&entry.d1, &b[e], 4);
    std::memcpy(&entry.d2, &b[e + 4], 2);
    std::memcpy(&entry.d3, &b[e + 6], 2);
    std::memcpy(entry.d4, &b[e + 8], 8);
    if (!fe_id_equal(&entry, &id)) continue;
    const std::uint32_t at = u32(e + 16), size = u32(e + 20);
    if (at + static_cast<std::size_t>(size) > b.size()) return {};
    return std::vector<std::uint8_t>(b.begin() + at, b.begin() + at + size);
  }
  return {};
}

TEST(TxtfeRoadEnglish, TheChineseRuleSetIsTheOtherFrontEndsSection) {
  const std::vector<std::uint8_t> mine = section_of(TXTFE_RESOURCE, fe_rule_section_ids[0]);
  const std::vector<std::uint8_t> theirs = section_of(FRONT_RESOURCE, fe_rule_section_ids[0]);
  ASSERT_GT(mine.size(), 5u);
  EXPECT_EQ(mine, theirs);
  // User modes 1 and 2 are not shipped.
  EXPECT_TRUE(section_of(TXTFE_RESOURCE, fe_rule_section_ids[1]).empty());
  EXPECT_TRUE(section_of(TXTFE_RESOURCE, fe_rule_section_ids[2]).empty());
}

TEST(TxtfeRoadEnglish, EveryWrittenWordReadsBackItsEntry) {
  english_world w;
  ASSERT_NE(w.instance, nullptr) << TXTFE_RESOURCE;
  ASSERT_TRUE(w.lexicon);
  ltstree::phone_map map;
  std::string error;
  ASSERT_TRUE(ltstree::read_phone_map(std::string(VEK_SOURCE_DIR) + "/data/engine/tts/txtfe_phone_map.txt", map, error))
      << error;
  std::map<std::string, feres::pos_info> pos;
  ASSERT_TRUE(feres::read_txtfe_poslex(poslex, pos, error)) << error;
  std::vector<feres::lex_entry> words, extra;
  feres::txtfe_dictionary_report report;
  ASSERT_TRUE(feres::read_txtfe_dictionary(dictionary, map, pos, words, report, error)) << error;
  ASSERT_GT(words.size(), 100000u);
  ASSERT_TRUE(feres::read_txtfe_extra(std::string(VEK_SOURCE_DIR) + "/data/engine/tts/txtfe_en_extra.txt", pos, extra,
                                      error))
      << error;
  std::map<std::string, const feres::lex_entry*> first;
  for (const auto& e : words) first.emplace(e.letters, &e);
  for (const auto& e : extra) first[e.letters] = &e;
  int wrong = 0;
  for (const auto& [letters, e] : first) {
    fe_lex_match m[fe_lex_max_matches];
    const int n = fe_lex_lookup(w.context(), &w.lex, reinterpret_cast<const std::uint8_t*>(letters.c_str()), m);
    int whole = -1;
    for (int i = 0; i < n; ++i)
      if (m[i].kind == fe_lex_word && m[i].length == letters.size()) whole = i;
    fe_pron p{};
    const int syllables = whole >= 0 ? fe_lex_entry(&w.lex, w.context(), m[whole].ref, &p, nullptr, 0, nullptr) : 0;
    bool same = whole >= 0 && p.count == e->phones.size() &&
                syllables == static_cast<int>(std::strlen(fe_stress_patterns[e->pattern])) && p.cls == e->value_a &&
                p.weight == e->value_b;
    for (std::size_t i = 0; same && i < e->phones.size(); ++i) same = p.phones[i] == e->phones[i];
    if (!same && ++wrong <= 5) ADD_FAILURE() << letters << " does not read back its entry";
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_NE(w.context()->status, 0);
  // Known words.
  fe_lex_match m[fe_lex_max_matches];
  const int n = fe_lex_lookup(w.context(), &w.lex, reinterpret_cast<const std::uint8_t*>("cats"), m);
  std::string lengths;
  for (int i = 0; i < n; ++i)
    if (m[i].kind == fe_lex_word) lengths += std::to_string(m[i].length) + " ";
  EXPECT_EQ(lengths, "1 3 4 ");  // c (a word of the dictionary), cat, cats
}

// Held out: the words the letter-to-sound library's trainer keeps out of its training (every tenth
// by its hash), and of those every second by a second hash (a fixed seed): 5 % of the dictionary.
bool road_held_out(const std::string& word) {
  std::uint32_t h = 0x9747b28cu;  // the seed
  for (char c : word) h = h * 1103515245u + static_cast<unsigned char>(c) + 12345u;
  return ltstree::held_out(word) && (h >> 16 & 1) == 0;
}

TEST(TxtfeRoadEnglish, TreesOnHeldOutWords) {
  english_world w;
  ASSERT_NE(w.instance, nullptr) << TXTFE_RESOURCE;
  ltstree::phone_map map;
  std::string error;
  ASSERT_TRUE(ltstree::read_phone_map(std::string(VEK_SOURCE_DIR) + "/data/engine/tts/txtfe_phone_map.txt", map, error))
      << error;
  std::map<std::string, std::vector<std::string>> lexicon;
  ASSERT_TRUE(ltstree::read_stress_lexicon(dictionary, lexicon, error)) << error;
  std::size_t words = 0, phones = 0, errors = 0, correct = 0, stress_words = 0, stress_correct = 0;
  for (const auto& [word, tokens] : lexicon) {
    if (word.empty() || word.size() > 16 || !std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      continue;
    if (!road_held_out(word)) continue;
    ltstree::reading ref;
    if (!ltstree::map_reading(map, tokens, ref)) continue;
    std::uint8_t out[64];
    const std::uint32_t n =
        fe_lts(w.context(), &w.lts, out, reinterpret_cast<const std::uint8_t*>(word.data()), static_cast<std::uint32_t>(word.size()));
    ASSERT_NE(w.context()->status, 0) << word;
    const std::vector<std::uint8_t> got(out, out + n);
    ++words;
    phones += ref.phones.size();
    errors += std::min(ltstree::edit_distance(got, ref.phones), ref.phones.size());
    if (got == ref.phones) ++correct;
    // Stress on the reference phones: a syllable for each vowel; the primary syllable's position.
    std::vector<fe_en_syll> sylls;
    for (std::size_t i = 0; i < ref.phones.size(); ++i)
      if (fe_is_vowel(ref.phones[i]))
        sylls.push_back(fe_en_syll{0, 1, static_cast<std::uint16_t>(sylls.empty() ? 0 : i), nullptr});
    if (sylls.size() < 2 || sylls.size() != ref.stress.size()) continue;
    const auto primary = std::find(ref.stress.begin(), ref.stress.end(), 1);
    if (primary == ref.stress.end()) continue;
    fe_en_stress(&w.lts, sylls.data(), static_cast<std::uint32_t>(ref.phones.size()), ref.phones.data(), w.context(),
                 static_cast<std::uint32_t>(sylls.size()));
    ++stress_words;
    const auto predicted = std::find_if(sylls.begin(), sylls.end(), [](const fe_en_syll& s) { return s.stress == 10; });
    if (predicted != sylls.end() && predicted - sylls.begin() == primary - ref.stress.begin()) ++stress_correct;
  }
  const double phone_rate = 1.0 - static_cast<double>(errors) / static_cast<double>(phones);
  const double word_rate = static_cast<double>(correct) / static_cast<double>(words);
  const double stress_rate = static_cast<double>(stress_correct) / static_cast<double>(stress_words);
  std::printf("held-out words %zu: phones %.4f, words %.4f; stress words %zu: primary position %.4f\n", words,
              phone_rate, word_rate, stress_words, stress_rate);
  ASSERT_GT(words, 4000u);
  // The targets were phones 85 %, words 50 %, primary stress 75 %; the levels reached (88.6 %,
  // 57.7 %, 93.2 %, docs/models.md) are pinned.
  EXPECT_GE(phone_rate, 0.88);
  EXPECT_GE(word_rate, 0.57);
  EXPECT_GE(stress_rate, 0.93);
}

}  // namespace txtfe_road_english_test

