#include "engine/text/normalise/en_breaks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/normalise/cn_prosody.h"
#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/resource.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tools/feres/enprosody.h"

namespace {

// Sections A and B in memory with streams over them, and an utterance of one-syllable words.
struct break_case {
  fe_test::memory_file file;
  resource_record record{};
  fe_stream a{}, b{};
  en_break_model model{};
  tfe_env env{};
  std::unique_ptr<utterance> u = std::make_unique<utterance>();
  std::vector<std::string> texts;

  break_case(std::uint16_t bias, const std::string& words) {
    std::vector<std::uint8_t> sa = feres::en_break_model_bytes(bias), sb;
    std::string error;
    EXPECT_TRUE(feres::en_break_words_bytes(words, sb, error)) << error;
    file.bytes.assign(16, 0);
    const std::uint32_t at_a = 16, at_b = 16 + static_cast<std::uint32_t>(sa.size());
    file.bytes.insert(file.bytes.end(), sa.begin(), sa.end());
    file.bytes.insert(file.bytes.end(), sb.begin(), sb.end());
    const std::uint32_t total = static_cast<std::uint32_t>(file.bytes.size());
    std::memcpy(file.bytes.data() + 8, &total, 4);
    resource_desc d = file.desc();
    resource_desc_init(&record, &d);
    stream_init(&a, &record, at_a, static_cast<std::uint32_t>(sa.size()));
    stream_init(&b, &record, at_b, static_cast<std::uint32_t>(sb.size()));
    model.a = &a;
    model.b = sb.empty() ? nullptr : &b;
    env.status = 1;
  }
  void sentence(const std::vector<std::string>& ws) {
    texts = ws;
    en_sentence_stage stage{};
    en_stage_reset(&stage, u.get());
    for (std::size_t w = 0; w < ws.size(); ++w) {
      utt_word& word = u->words[w];
      word.text = texts[w].c_str();
      word.letters = static_cast<std::uint8_t>(texts[w].size());
      word.syllables = 1;
      word.first_syllable = static_cast<std::uint16_t>(3 + w);
      word.tag = 11;
      u->syllables[3 + w].level = 2;
    }
    u->word_count = static_cast<int>(ws.size());
    u->syllable_count = 3 + u->word_count;
  }
  // The words followed by a phrase break.
  std::vector<std::string> breaks() {
    std::vector<std::string> out;
    for (int w = 0; w < u->word_count; ++w)
      if (u->syllables[3 + w].level == 4) out.push_back(texts[static_cast<std::size_t>(w)]);
    return out;
  }
};

const char* const words_table = "and 100\nthe 240\nof 230\nzebra 60\n";

TEST(en_breaks, WordTableLookup) {
  break_case c(0, words_table);
  const int last = 3 * 16;
  EXPECT_EQ(c.env.status, 1);
  EXPECT_EQ(en_break_lookup(&c.env, &c.b, "and", 3, 0, last), 15);
  EXPECT_EQ(en_break_lookup(&c.env, &c.b, "THE", 3, 0, last), 2 * 16 + 15);
  EXPECT_EQ(en_break_lookup(&c.env, &c.b, "Zebra", 5, 0, last), 3 * 16 + 15);
  EXPECT_EQ(en_break_lookup(&c.env, &c.b, "the cat", 3, 0, last), 2 * 16 + 15);  // the word's length counts
  EXPECT_EQ(en_break_lookup(&c.env, &c.b, "an", 2, 0, last), -1);
  EXPECT_EQ(en_break_lookup(&c.env, &c.b, "them", 4, 0, last), -1);
  EXPECT_EQ(en_break_lookup(&c.env, &c.b, "abcdefghijklmnop", 16, 0, last), -1);
  std::string error;
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(feres::en_break_words_bytes("and 300\n", out, error));
  EXPECT_FALSE(feres::en_break_words_bytes("and 1\nand 2\n", out, error));
  EXPECT_NE(error.find("line 2"), std::string::npos);
}

TEST(en_breaks, TiesAndWordValues) {
  // A bias of 0: B equals N, B keeps its raw score 0 and N becomes 256.
  break_case c(0, words_table);
  c.sentence({"and", "cat", "the", "dog", "and", "fox"});
  prosody_item items[16];
  const int count = en_break_features(&c.env, &c.model, c.u.get(), items);
  ASSERT_EQ(count, 11);
  EXPECT_EQ(items[0].feature, 1);
  EXPECT_EQ(items[2].feature, 0);
  EXPECT_EQ(items[3].last, 4);
  en_break_scores(&c.env, &c.model, c.u.get(), items, count);
  EXPECT_EQ(items[3].b, 0);
  EXPECT_EQ(items[3].n, 256);
  en_break_word_table(&c.env, &c.model, c.u.get(), items);
  EXPECT_EQ(items[2].b, 0);        // the first word's value has no juncture before it
  EXPECT_EQ(items[4].n, 240);      // the binds to the next word
  EXPECT_EQ(items[4].b, 16);
  EXPECT_EQ(items[5].b, 100);      // and: the juncture before it
  EXPECT_EQ(items[5].n, 156);
}

TEST(en_breaks, PickedBreaksRaiseTheLastSyllable) {
  // A bias favouring breaks everywhere (B above N): every juncture but the bound ones may break.
  break_case c(0xc000 | 4000, words_table);
  c.sentence({"cat", "the", "dog", "the", "fox"});
  en_phrase_breaks(&c.env, &c.model, c.u.get(), nullptr);
  ASSERT_NE(c.env.status, 0);
  const std::vector<std::string> b = c.breaks();
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b.back(), "fox");  // the last juncture always breaks
  EXPECT_GE(b.size(), 2u);
  for (const auto& w : b) EXPECT_NE(w, "the");
  // The level only rises from 2 or 3.
  c.sentence({"cat", "dog"});
  c.u->syllables[4].level = 1;
  en_phrase_breaks(&c.env, &c.model, c.u.get(), nullptr);
  EXPECT_EQ(c.u->syllables[4].level, 1);
  // Without section B the step does not run.
  break_case d(0xc000 | 4000, "");
  d.sentence({"cat", "dog"});
  en_phrase_breaks(&d.env, &d.model, d.u.get(), nullptr);
  EXPECT_TRUE(d.breaks().empty());
}

TEST(en_breaks, ATruncatedModelClearsTheStatus) {
  break_case c(0, words_table);
  c.a.end = c.a.base + 8;  // T and one table offset only
  c.sentence({"cat", "dog"});
  en_phrase_breaks(&c.env, &c.model, c.u.get(), nullptr);
  EXPECT_EQ(c.env.status, 0);
  EXPECT_TRUE(c.breaks().empty());
}

}  // namespace
