// The binary paper as the Trellis recognition reads it: the directory's checks, the sentence
// models' presence, and the paper's models and new words loaded into the decoder resources
// (dictionary and tree working copies of the 50-word fixture, over the built Trellisres).
#include "engine/decode/submods/trvd_paper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/decode/submods/testutil/bin_paper.h"
#include "tests/engine/res/decdict/testutil/decdict_fixture.h"
#include "engine/text/textproc/seri_arrays.h"

namespace {

using bin_paper::bytes;
using bin_paper::get_i32;
using bin_paper::make_paper;
using bin_paper::new_words_block;
using bin_paper::put_i32;

// Narrows the size to the 32-bit length that find_blocks takes, so the cases below differ only in
// the paper's bytes and the mode flag.
int find(const bytes& p, bool sentence, trvd_paper::blocks* b) {
  return trvd_paper::find_blocks(p.data(), static_cast<std::int32_t>(p.size()), sentence, b);
}

TEST(TrvdPaper, DirectoryChecks) {
  const bytes model(64, 'm'), words = new_words_block({{"zebra", "z iy b r ah"}});
  // The two models differ in length (64 and 32 bytes) and in fill letter, so a mix-up of forward
  // and backward would show in the checks that follow.
  const bytes good = make_paper({{"NEW_WORDS", words}, {"FORWARD_LM", model}, {"BACKWARD_LM", bytes(32, 'b')}});
  trvd_paper::blocks b;
  ASSERT_EQ(find(good, false, &b), 0);
  EXPECT_EQ(b.forward.size, 64);
  EXPECT_EQ(b.backward.size, 32);
  EXPECT_EQ(b.new_words.size, static_cast<std::int32_t>(words.size()));
  EXPECT_EQ(std::string(b.forward.data, 2), "mm");
  // In study mode the sentence models are looked for.
  EXPECT_EQ(find(good, true, &b), 28693);
  EXPECT_FALSE(trvd_paper::has_sentence_models(good.data(), static_cast<std::int32_t>(good.size())));
  // NEW_WORDS is empty here and the paper is still accepted, whereas an empty model entry is
  // refused with 28693 in the table below.
  const bytes study = make_paper({{"NEW_WORDS", {}}, {"SENT_FORWARD_LM", model}, {"SENT_BACKWARD_LM", model}});
  EXPECT_TRUE(trvd_paper::has_sentence_models(study.data(), static_cast<std::int32_t>(study.size())));
  EXPECT_EQ(find(study, true, &b), 0);
  // The last entry of a name wins.
  const bytes twice = make_paper({{"NEW_WORDS", words}, {"FORWARD_LM", bytes(8, 'x')}, {"BACKWARD_LM", model},
                                  {"FORWARD_LM", bytes(16, 'y')}});
  // FORWARD_LM occurs twice, with 8 and then 16 bytes, and another entry between them; a size of
  // 16 shows that the search does not stop at the first match.
  ASSERT_EQ(find(twice, false, &b), 0);
  EXPECT_EQ(b.forward.size, 16);

  // The damages write at fixed offsets: total size at 200, entry count at 204, then entries of 72
  // bytes from 208, each a 64-byte name, an offset at +64 and a size at +68. So 208 + 72 + 68 is
  // the size of the second entry, FORWARD_LM, and 208 + 144 the name of the third. A length that
  // disagrees with the size field gives 7, a bad directory 28693. A count of 1000 would need 208 +
  // 72000 bytes of directory.
  struct row {
    const char* what;
    std::function<void(bytes&)> damage;
    int expect;
  } rows[] = {
      {"size field one short", [](bytes& p) { put_i32(p, 200, get_i32(p, 200) - 1); }, 7},
      {"paper one byte longer than its field", [](bytes& p) { p.push_back('\0'); }, 7},
      {"a model entry empty", [](bytes& p) { put_i32(p, 208 + 72 + 68, 0); }, 28693},
      {"new words missing", [](bytes& p) { std::memcpy(p.data() + 208, "OLD_WORDS", 9); }, 28693},
      {"entry count past the paper", [](bytes& p) { put_i32(p, 204, 1000); }, 28693},
      {"negative entry count", [](bytes& p) { put_i32(p, 204, -1); }, 28693},
      {"data past the paper", [](bytes& p) { put_i32(p, 208 + 72 + 68, get_i32(p, 200)); }, 28693},
      {"negative offset", [](bytes& p) { put_i32(p, 208 + 72 + 64, -8); }, 28693},
      {"name without its NUL", [](bytes& p) { std::memset(p.data() + 208 + 144, 'N', 64); }, 28693},
  };
  for (const auto& r : rows) {
    // Each row damages a fresh copy, so no damage carries over into the next row.
    bytes p = good;
    r.damage(p);
    EXPECT_EQ(find(p, false, &b), r.expect) << r.what;
    EXPECT_FALSE(trvd_paper::has_sentence_models(p.data(), static_cast<std::int32_t>(p.size()))) << r.what;
  }
  EXPECT_EQ(trvd_paper::find_blocks(nullptr, 0, false, &b), 7);
  // 100 bytes end before the size field at offset 200, so the length has to be checked before that
  // field is read.
  EXPECT_EQ(trvd_paper::find_blocks(good.data(), 100, false, &b), 7);
}

// The paper's models and new words go into the decoder resources: the working dictionary gains
// the new words, the models answer the paper's values over its ids.
TEST(TrvdPaper, ModelsAndNewWordsReachTheDecoderResources) {
  decdict_test::saved_dict s;
  ASSERT_TRUE(s.ok());
  int rc = -1;
  decdict_test::working w(s, &rc);
  ASSERT_EQ(rc, 0);
  // Compiles ARPA text into a binary image over the working dictionary. It runs before the new
  // words are added, so the image covers the fixture's words only.
  auto image = [&](const std::string& arpa) {
    sres::trvd_lm_res lm(decdict_test::lib());
    lm.set_dict_res(w.dict.get());
    EXPECT_EQ(lm.load_from_memory(arpa.c_str(), 0), 0);
    bytes out(static_cast<std::size_t>(lm.image_size()));
    std::int64_t size = static_cast<std::int64_t>(out.size());
    EXPECT_EQ(lm.save_to_memory(out.data(), &size, 1), 0);
    return out;
  };
  const bytes forward = image(trellis_fixture::trigram_arpa());
  // The bar separates two pronunciations of one word. They share an id, which is why "garage" gets
  // before + 1 below and not before + 2.
  const bytes words = new_words_block({{"zebra", "Z IY B R AH|Z EH B R AH"}, {"garage", "G ER AA ZH"}});
  const bytes paper = make_paper({{"NEW_WORDS", words}, {"FORWARD_LM", forward}, {"BACKWARD_LM", forward}});
  sres::trvd_lm_res f(decdict_test::lib()), b(decdict_test::lib());
  f.set_dict_res(w.dict.get());
  b.set_dict_res(w.dict.get());
  // Ids count from zero, so the old word count is the id of the first word added.
  const int before = w.dict->word_count();
  ASSERT_EQ(trvd_paper::load_bin_paper(paper.data(), static_cast<std::int32_t>(paper.size()), false, &f, &b, w.lex.get()),
            0);
  EXPECT_EQ(f.lm_order(), 3);
  // The tolerance is about 0.0039, so -0.05 may read back as anything from about -0.0539 to
  // -0.0461.
  EXPECT_NEAR(f.tri_prob("read", "a", "book"), -0.05, 1.0 / 256);
  EXPECT_NEAR(b.bi_prob("the", "cat"), -0.5, 1.0 / 256);
  EXPECT_EQ(w.dict->word_to_id("zebra"), before);
  EXPECT_EQ(w.dict->word_to_id("garage"), before + 1);

  // A model block that is no model stops before the words are added.
  const bytes bad = make_paper({{"NEW_WORDS", new_words_block({{"okapi", "OW K AA P IY"}})},
                                {"FORWARD_LM", bytes(2048, '\x7f')}, {"BACKWARD_LM", forward}});
  // The directory of this paper is well formed, so the failure comes from loading the 0x7f bytes
  // as a model.
  EXPECT_NE(trvd_paper::load_bin_paper(bad.data(), static_cast<std::int32_t>(bad.size()), false, &f, &b, w.lex.get()),
            0);
  EXPECT_EQ(w.dict->word_to_id("okapi"), -1);
  // The same paper loaded above, so 517 comes from the null forward model and is distinct from the
  // directory's 7 and 28693.
  EXPECT_EQ(trvd_paper::load_bin_paper(paper.data(), static_cast<std::int32_t>(paper.size()), false, nullptr, &b,
                                       w.lex.get()),
            517);
}

}  // namespace
