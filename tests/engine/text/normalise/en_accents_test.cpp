/*
 * Runs the English steps that group syllables, join words and set accents and boundary tones, each
 * on a small utterance built by hand, and reads the arrays back. The builder writes words,
 * syllables and phones straight into the utterance, so a step can be tried without looking words
 * up. Syllable numbers in the expectations start at 3, the first place after the leading syllables
 * that en_stage_reset sets up. Models are made in memory or wrapped in a resource file. A step
 * that meets bad data reports it by clearing the status, so the tests check that field as well as
 * the result.
 */
#include "engine/text/normalise/en_accents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/resource.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "engine/text/normalise/window.h"
#include "tools/feres/enlex.h"
#include "tools/feres/feres.h"

namespace {

// An utterance built from words of phone names, syllables as the stage lays them out.
struct sentence_case {
  std::unique_ptr<utterance> u = std::make_unique<utterance>();
  std::vector<std::string> texts;
  tfe_env env{};

  explicit sentence_case(const std::vector<std::pair<std::string, std::vector<const char*>>>& words) {
    // A status of 0 stands for failure, and env{} starts at 0. Setting it to 1 is what lets a
    // later nonzero check mean that the step did not fail.
    env.status = 1;
    en_sentence_stage stage{};
    en_stage_reset(&stage, u.get());
    // Words keep c_str() pointers into texts. Without the reserve, push_back could reallocate and
    // move the strings, and a short string's characters move with it, so the text of earlier words
    // would dangle.
    texts.reserve(words.size());
    for (const auto& [text, phones] : words) {
      texts.push_back(text);
      std::vector<std::uint8_t> p;
      for (const char* name : phones) p.push_back(static_cast<std::uint8_t>(feres::en_phone_number(name)));
      utt_word& w = u->words[u->word_count];
      w.text = texts.back().c_str();
      w.letters = static_cast<std::uint8_t>(text.size());
      w.tag = 11;
      w.first_syllable = static_cast<std::uint16_t>(u->syllable_count);
      w.first_phone = static_cast<std::uint16_t>(u->phone_count);
      const int made = en_make_syllables(u->syllables + u->syllable_count, p.data(), static_cast<int>(p.size()), nullptr);
      for (int k = 0; k < made; ++k) {
        utt_syllable& s = u->syllables[u->syllable_count + k];
        // en_make_syllables counts phones from the start of the array it is given, so its
        // positions are shifted to the utterance's count: with the three phones of cat stored
        // ahead, the syllable of dog goes from 0 to 3. phone_count must still hold the total
        // before this word here, which is why it is raised only further down.
        s.first_phone = static_cast<std::uint16_t>(s.first_phone + u->phone_count);
        // The last syllable of a word gets level 2 and those before it 0, while the first one
        // takes the primary stress. For apple at syllables 3 and 4 that gives levels 0 and 2,
        // stresses primary and none.
        s.level = k + 1 == made ? 2 : 0;
        s.stress = k == 0 ? stress_primary : stress_none;
      }
      std::memcpy(u->phones + u->phone_count, p.data(), p.size());
      w.syllables = static_cast<std::uint8_t>(made);
      u->segments[u->word_count] = w.first_syllable;
      u->syllable_count += made;
      u->phone_count += static_cast<int>(p.size());
      ++u->word_count;
    }
  }
  int first_phone_of(int w, int k = 0) { return u->syllables[u->words[w].first_syllable + k].first_phone; }
};

TEST(en_accents, ProsodyMarksMakeEveryWordAGroup) {
  sentence_case c({{"cat", {"k", "ae", "t"}}, {"dog", {"d", "ao", "g"}}, {"fox", {"f", "aa", "k", "s"}}});
  en_group_syllables(&c.env, nullptr, c.u.get(), true);
  ASSERT_EQ(c.u->segment_count, 3);
  // One entry more than segment_count is read, because the array closes with the end of the last
  // group: one-syllable words at 3, 4 and 5 end at 6.
  EXPECT_EQ(std::vector<int>(c.u->segments, c.u->segments + 4), (std::vector<int>{3, 4, 5, 6}));
  // Without the flag and without a model the words are the groups too.
  sentence_case d({{"apple", {"ae", "p", "ax", "l"}}, {"pie", {"p", "ay"}}});
  en_group_syllables(&d.env, nullptr, d.u.get(), false);
  ASSERT_EQ(d.u->segment_count, 2);
  // apple takes syllables 3 and 4, so the second group starts at 5.
  EXPECT_EQ(std::vector<int>(d.u->segments, d.u->segments + 3), (std::vector<int>{3, 5, 6}));
}

TEST(en_accents, JoiningMovesAFinalConsonantIntoTheNextSyllable) {
  struct case_ {
    std::pair<std::string, std::vector<const char*>> a, b;
    bool moves;
  };
  // Both sides of the juncture decide: n goes over to a vowel and a single d or t to y, while ng
  // stays, and so does the s that closes cats.
  const case_ cases[] = {{{"an", {"ax", "n"}}, {"apple", {"ae", "p", "ax", "l"}}, true},
                         {{"did", {"d", "ih", "d"}}, {"you", {"y", "uw"}}, true},
                         {{"long", {"l", "ao", "ng"}}, {"ago", {"ax", "g", "ow"}}, false},
                         {{"cat", {"k", "ae", "t"}}, {"you", {"y", "uw"}}, true},
                         {{"cats", {"k", "ae", "t", "s"}}, {"you", {"y", "uw"}}, false}};
  for (const auto& t : cases) {
    sentence_case c({t.a, t.b});
    const int s = c.u->words[1].first_syllable;
    const int before = c.first_phone_of(1);
    // s is the first syllable of the second word, but the call also changes the one before it,
    // whose level drops from 2 to 1 whether or not a consonant moves. A move shows as the second
    // word's first_phone going back by one.
    en_join_syllable(c.u.get(), s);
    EXPECT_EQ(c.u->syllables[s - 1].level, 1) << t.a.first;
    EXPECT_EQ(c.first_phone_of(1), t.moves ? before - 1 : before) << t.a.first << " " << t.b.first;
  }
}

// Thirty trees answering 1 for a primary-stressed syllable (feature 6 = 1), else 0.
struct accent_case {
  std::vector<std::uint8_t> bytes{0, 0, 0, 0, 7, 0, 0, 0};
  en_accent_model model{};
  accent_case() {
    for (int q = 0; q < 7; ++q) bytes.insert(bytes.end(), {0, 1, 0, 0});
    bytes.insert(bytes.end(), {6, 1, 1, 0xc1, 0, 0xe0});
    for (auto& t : model.trees) EXPECT_TRUE(en_tree_from_bytes(&t, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    // The model points into bytes, so this comes after the last insert, which could have
    // reallocated the vector.
    model.bytes = bytes.data();
    model.size = static_cast<std::uint32_t>(bytes.size());
  }
};

TEST(en_accents, TreesPlaceAccentsOnStressedSyllables) {
  accent_case a;
  sentence_case c({{"apple", {"ae", "p", "ax", "l"}}, {"pie", {"p", "ay"}}});
  // Syllable 5 is pie, which the builder gave a primary stress. With it lowered, syllable 3 is the
  // one primary left for the trees to accent.
  c.u->syllables[5].stress = stress_secondary;
  en_accent_syllables(&c.env, &a.model, c.u.get());
  ASSERT_NE(c.env.status, 0);
  EXPECT_EQ(c.u->syllables[3].accent, 1);
  EXPECT_EQ(c.u->syllables[4].accent, 0);
  EXPECT_EQ(c.u->syllables[5].accent, 0);  // a secondary stress takes no accent
  // One word: no accents at all.
  sentence_case one({{"apple", {"ae", "p", "ax", "l"}}});
  // Syllable 3 has the same primary stress that was accented above, so the 0 comes from the
  // utterance having a single word.
  en_accent_syllables(&one.env, &a.model, one.u.get());
  EXPECT_EQ(one.u->syllables[3].accent, 0);
  // Without a model accents stay 0.
  en_accent_syllables(&c.env, nullptr, c.u.get());
  EXPECT_EQ(c.u->syllables[3].accent, 0);
  std::uint8_t f[en_accent_features];
  en_accent_features_of(c.u.get(), 3, f);
  EXPECT_EQ(f[0], 12);   // NN + 1
  EXPECT_EQ(f[1], 4);    // group 5 - 1
  EXPECT_EQ(f[2], 0);    // no word before
  EXPECT_EQ(f[5], 12);
  EXPECT_EQ(f[6], 1);
  EXPECT_EQ(f[13], 2);
  EXPECT_EQ(f[19], 0);   // the sentinel before: 255 + 1 in a byte
  EXPECT_EQ(f[23], 0);   // a content word
}

TEST(en_accents, BoundaryTones) {
  // A yes/no question ending with its mark: tone 0 on the last syllable only.
  auto window = std::make_unique<token_window>();
  window->count = 1;
  window->flags[0] = 4 << 2 | 0x80;
  sentence_case q({{"are", {"aa", "r"}}, {"you", {"y", "uw"}}, {"ready", {"r", "eh", "d", "iy"}}});
  // A tone of 7 is planted first, so that a syllable the call leaves alone can be told from one it
  // writes.
  for (int s = 3; s < q.u->syllable_count; ++s) q.u->syllables[s].tone = 7;
  q.u->syllables[q.u->syllable_count - 1].level = 4;
  en_boundary_tones(q.u.get(), window.get());
  EXPECT_EQ(q.u->syllables[q.u->syllable_count - 1].tone, 0);
  for (int s = 3; s + 1 < q.u->syllable_count; ++s) EXPECT_EQ(q.u->syllables[s].tone, 7);
  // Five phrase-finals: all 1, the others 255.
  sentence_case five({{"a", {"ax"}}, {"b", {"b", "iy"}}, {"c", {"s", "iy"}}, {"d", {"d", "iy"}}, {"e", {"iy"}},
                      {"f", {"eh", "f"}}});
  // Syllables 3 to 7 are the words a to e, raised to level 4 to end a phrase. f at 8 keeps the
  // builder's level 2 and so gets no tone, which is stored as 255.
  for (int s = 3; s < 8; ++s) five.u->syllables[s].level = 4;
  en_boundary_tones(five.u.get(), nullptr);
  for (int s = 3; s < 8; ++s) EXPECT_EQ(five.u->syllables[s].tone, 1);
  EXPECT_EQ(five.u->syllables[8].tone, 255);
  // The same text gives the same pattern; the hash is the byte sum x 12345 mod 100.
  sentence_case a({{"hello", {"hh", "ax", "l", "ow"}}, {"world", {"w", "er", "l", "d"}}});
  sentence_case b({{"hello", {"hh", "ax", "l", "ow"}}, {"world", {"w", "er", "l", "d"}}});
  // The letters of hello add up to 532 and those of world to 552, so 1084 with no space counted
  // between them. 1084 x 12345 is 13381980, which leaves 80.
  EXPECT_EQ(en_text_hash(a.u.get()), static_cast<int>((1084u * 12345u) % 100u));
  for (sentence_case* x : {&a, &b}) {
    x->u->syllables[4].level = 4;
    x->u->syllables[6].level = 4;
    en_boundary_tones(x->u.get(), nullptr);
  }
  // a and b are separate utterances, so equal tones mean that the choice follows the text and not
  // the calls made before. Which tone syllable 4 gets is left open; it just has to have one.
  for (int s = 3; s < 7; ++s) EXPECT_EQ(a.u->syllables[s].tone, b.u->syllables[s].tone);
  EXPECT_EQ(a.u->syllables[3].tone, 255);
  EXPECT_NE(a.u->syllables[4].tone, 255);
}

// A grouping model whose one rule joins every syllable to the one after it from position 1 on.
TEST(en_accents, TheChunkingRulesJoinWordsIntoGroups) {
  auto le32 = [](std::uint32_t v) {
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                     static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  };
  // Head area: its size, test 4 always true, test 8 always false. Rules: one root, test 4, score
  // 10, action "join one position on".
  std::vector<std::uint8_t> section = le32(12);
  section.insert(section.end(), {1, 0, 0x81, 0x31, 2, 0, 0x83, 0x31});
  // The offset 8 counts from the start of the rules, past the count and the offset themselves.
  // After the 12-byte head, the rule lies at byte 20 of a 28-byte section.
  for (auto v : {le32(1), le32(8)}) section.insert(section.end(), v.begin(), v.end());
  section.insert(section.end(), {4, 0x80});
  auto score = le32(10);
  section.insert(section.end(), score.begin(), score.end());
  section.insert(section.end(), {1, 0x05});
  fe_test::memory_file file;
  file.bytes.assign(16, 0);
  file.bytes.insert(file.bytes.end(), section.begin(), section.end());
  const std::uint32_t total = static_cast<std::uint32_t>(file.bytes.size());
  // The total goes in once the section has been added, as it covers the 16 header bytes too: 16 +
  // 28 = 44.
  std::memcpy(file.bytes.data() + 8, &total, 4);
  fe_test::work_area work{200000};
  tfe_env* env = nullptr;
  ASSERT_TRUE(pool_init(&env, work.data(), work.size));
  resource_record record{};
  resource_desc d = file.desc();
  resource_desc_init(&record, &d);
  fe_stream stream{};
  stream_init(&stream, &record, 16, static_cast<std::uint32_t>(section.size()));

  std::vector<std::pair<std::string, std::vector<const char*>>> words;
  const char* const names[8] = {"a", "b", "c", "d", "e", "f", "g", "h"};
  for (const char* n : names) words.push_back({n, {"b", "iy"}});
  sentence_case c(words);
  // stress_weak replaces the builder's primary stress; syllable 3 has to keep it and syllable 4
  // has to lose it.
  for (int s = 3; s < 11; ++s) c.u->syllables[s].stress = stress_weak;
  en_group_syllables(env, &stream, c.u.get(), false);
  ASSERT_NE(env->status, 0);
  ASSERT_EQ(c.u->segment_count, 2);
  // The rule holds from position 1 on, so the first word stays a group of its own at syllable 3.
  // The other seven join into one group, from 4 up to the end at 11.
  EXPECT_EQ(std::vector<int>(c.u->segments, c.u->segments + 3), (std::vector<int>{3, 4, 11}));
  EXPECT_EQ(c.u->syllables[3].level, 2);
  for (int s = 4; s < 10; ++s) EXPECT_EQ(c.u->syllables[s].level, 1) << s;
  EXPECT_EQ(c.u->syllables[4].stress, stress_none);  // one-syllable words joined lose their stress
  EXPECT_EQ(c.u->syllables[3].stress, stress_weak);
  // A head area larger than the section clears the status and changes nothing.
  section[0] = 200;
  // Byte 16 of the file is the section's first byte, which the stream reads. A head of 200 bytes
  // cannot fit in a section of 28.
  file.bytes[16] = 200;
  // c has had its levels changed, so a fresh utterance is needed: its syllable 4 must keep the
  // builder's level 2, which grouping turned into 1 in c.
  sentence_case b(words);
  en_group_syllables(env, &stream, b.u.get(), false);
  EXPECT_EQ(env->status, 0);
  EXPECT_EQ(b.u->syllables[4].level, 2);
}

TEST(en_accents, TheAccentModelLoadsItsThirtyTrees) {
  accent_case a;
  auto file_with = [&](bool broken) {
    std::vector<std::uint8_t> section;
    for (int t = 0; t < en_accent_trees; ++t) {
      // The section opens with thirty 4-byte offsets, so 120 is the first byte after them, and
      // they share the one tree stored there. In the broken file the last offset is 5000, far past
      // the end, so 29 good trees come before the bad one.
      const std::uint32_t at = broken && t == 29 ? 5000u : 4u * en_accent_trees;
      for (int i = 0; i < 4; ++i) section.push_back(static_cast<std::uint8_t>(at >> (8 * i)));
    }
    section.insert(section.end(), a.bytes.begin(), a.bytes.end());
    fe_test::memory_file f = fe_test::basic_file();
    auto sections = std::vector<feres::section>{
        fe_test::data_section(fe_test::mode0_rules, fe_test::empty_rules()),
        fe_test::data_section(fe_test::english_rules, fe_test::empty_rules()),
        fe_test::data_section("{3826ca7e-f166-44b7-b316-031782b36a9a}", section)};
    f.bytes = feres::container(sections);
    return f;
  };
  for (bool broken : {false, true}) {
    fe_test::memory_file f = file_with(broken);
    resource_desc d = f.desc();
    fe_test::work_area w{300000};
    tfe_instance* h = nullptr;
    // Creation succeeds in both rounds: the bad offset comes to light when en_accent_load reads
    // the trees.
    ASSERT_EQ(tfe_create(&h, w.data(), w.size, &w, &d, 1), tfe_ok);
    en_accent_model model{};
    const bool loaded = en_accent_load(h->env, &model, h->sections);
    EXPECT_EQ(loaded, !broken);
    if (loaded) {
      sentence_case c({{"apple", {"ae", "p", "ax", "l"}}, {"pie", {"p", "ay"}}});
      en_accent_syllables(h->env, &model, c.u.get());
      EXPECT_EQ(c.u->syllables[3].accent, 1);
      // The model is released while the instance still exists, since env belongs to it and
      // tfe_destroy follows.
      en_accent_unload(h->env, &model);
    } else {
      EXPECT_EQ(h->env->status, 0);
      // A failed load leaves no bytes behind, even with 29 readable trees, so this branch has
      // nothing to unload.
      EXPECT_EQ(model.bytes, nullptr);
    }
    tfe_destroy(h);
  }
}

}  // namespace
