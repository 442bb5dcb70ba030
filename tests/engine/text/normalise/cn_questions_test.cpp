#include "engine/text/normalise/cn_questions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/text/normalise/cn_stage.h"
#include "engine/text/normalise/en_questions.h"
#include "engine/text/normalise/phones.h"

namespace {

int phone(const char* name, int lo, int hi) {
  for (int g = lo; g <= hi; ++g)
    if (std::strcmp(phone_label(g), name) == 0) return g;
  return -1;
}

TEST(cn_questions, PhoneAndToneClasses) {
  EXPECT_EQ(cn_phone_class_unknown_names(), 0);
  const int zh = phone("zh", 1, 80), z = phone("z", 1, 80), th = phone("th", 81, 127), gw = phone("gw", 128, 242);
  EXPECT_TRUE(phone_in_class(zh, 3));
  EXPECT_FALSE(phone_in_class(z, 3));
  EXPECT_TRUE(phone_in_class(th, 87));
  EXPECT_FALSE(phone_in_class(phone("z", 81, 127), 0));  // English z is not the Mandarin one
  EXPECT_TRUE(phone_in_class(gw, 159));
  EXPECT_TRUE(phone_in_class(phone("ueng", 1, 80), 81));
  for (int g = 0; g < 256; ++g) {
    EXPECT_EQ(phone_in_class(g, 246), g >= 81 && g <= 127) << g;
    for (int c = 242; c <= 245; ++c) EXPECT_FALSE(phone_in_class(g, c));
  }
  EXPECT_TRUE(phone_in_class(phone("b", 81, 127), 249));
  EXPECT_FALSE(phone_in_class(103, 249));  // English l
  EXPECT_TRUE(phone_in_class(103, 250));
  EXPECT_TRUE(phone_in_class(zh, 247));
  EXPECT_TRUE(phone_in_class(phone_sil, 251));
  EXPECT_FALSE(phone_in_class(phone_head, 251));
  EXPECT_TRUE(phone_in_class(phone_tail, 255));
  EXPECT_TRUE(stress_in_class(12, 7));
  EXPECT_FALSE(stress_in_class(9, 7));
  EXPECT_TRUE(stress_in_class(13, 19));
  for (int t = 0; t < 256; ++t) EXPECT_FALSE(stress_in_class(t, 20));
  EXPECT_EQ(is_blank(" "), -1);
  EXPECT_EQ(is_blank("\xa1\xa1"), 1);
  EXPECT_EQ(is_blank("\t"), 0);
  EXPECT_EQ(is_blank("\xa1"), 0);
}

// A sentence of two syllables: ba (b a) then a pause, then gai (g ai), then silence.
struct sentence_case {
  std::unique_ptr<cn_sentence> s = std::make_unique<cn_sentence>();
  cn_question_ctx ctx{};
  sentence_case() {
    const std::uint8_t units[] = {phone_sil, 11, 22, phone_sp, 16, 29, phone_sil};
    std::memcpy(s->units, units, sizeof units);
    s->unit_count = sizeof units;
    s->syllable_count = 4;
    s->syllables[1] = cn_syllable{0, 0, 10, 0, 0, 0, 0, 0, 0, 0};
    s->syllables[2] = cn_syllable{1, 0, 10, 1, 8, 3, 0, 0, 0, 0};
    s->syllables[3] = cn_syllable{4, 0, 4, 1, 6, 3, 0, 0, 0, 0};
    s->position_bytes[2] = 7;
    ctx.sentence = s.get();
  }
  int ask(int unit, int syllable, int q, int v) {
    ctx.unit = static_cast<std::uint16_t>(unit);
    ctx.syllable = static_cast<std::uint8_t>(syllable);
    ctx.value = static_cast<std::uint8_t>(v);
    return cn_ask_question(&ctx, q);
  }
};

TEST(cn_questions, SilencePausesAndTones) {
  sentence_case c;
  // At the closing silence (unit 6, syllable 2) only 2-7, 36 and 87 still compare.
  EXPECT_TRUE(c.ask(6, 2, 3, phone_sil));
  EXPECT_TRUE(c.ask(6, 2, 2, 29));         // the unit before
  EXPECT_TRUE(c.ask(6, 2, 6, 251));        // sp or sil
  EXPECT_TRUE(c.ask(6, 2, 87, 7));
  EXPECT_TRUE(c.ask(6, 2, 36, 1));         // after the nucleus of syllable 2: answers v
  EXPECT_FALSE(c.ask(6, 2, 36, 0));
  EXPECT_TRUE(c.ask(1, 2, 37, 10));        // the same question on a phone compares
  EXPECT_FALSE(c.ask(6, 2, 37, 10));
  EXPECT_TRUE(c.ask(1, 2, 10, 8));
  EXPECT_FALSE(c.ask(6, 2, 10, 8));
  for (int q : {0, 1, 8, 12, 16, 20, 24, 30, 35, 37, 44, 47, 52, 88})
    for (int v = 0; v < 256; v += 17) EXPECT_FALSE(c.ask(6, 2, q, v)) << q << " " << v;
  for (int q = 53; q <= 86; ++q)
    for (int v : {0, 1, 4, 7, 10}) EXPECT_FALSE(c.ask(1, 2, q, v)) << q;
  EXPECT_FALSE(c.ask(1, 2, 89, 0));
  // At the pause (unit 3): question 10 is true exactly for v = 0; question 9 reads syllable 2 itself.
  for (int v = 0; v < 16; ++v) EXPECT_EQ(c.ask(3, 2, 10, v) != 0, v == 0) << v;
  EXPECT_TRUE(c.ask(3, 2, 9, 8));
  EXPECT_FALSE(c.ask(1, 2, 9, 8));  // on a phone the syllable before (a sentinel)
  EXPECT_TRUE(c.ask(1, 2, 11, 6));   // the tone of the next syllable
  EXPECT_TRUE(c.ask(1, 2, 16, 0x68));  // tone pair 8 then 6
  EXPECT_FALSE(c.ask(3, 2, 16, 0x68));
  EXPECT_TRUE(c.ask(1, 2, 14, 2));   // tone class {5, 8}
  EXPECT_EQ(c.ctx.parameter, 0);
  EXPECT_TRUE(c.ask(2, 2, 0, 0) == 0);  // a after b: b is an initial
  EXPECT_TRUE(c.ask(1, 2, 39, 4));     // the level after syllable 2
  EXPECT_TRUE(c.ask(1, 2, 34, 3));
  EXPECT_EQ(cn_unit_code(c.s.get(), 99), 0);
  EXPECT_EQ(cn_unit_code(c.s.get(), -1), 0);
}

}  // namespace
