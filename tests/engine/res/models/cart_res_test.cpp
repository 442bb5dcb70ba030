#include "engine/res/models/cart_res.h"

#include <gtest/gtest.h>

#include "engine/res/models/text_util.h"
#include "tests/engine/res/testutil/res_files.h"

namespace {

using sres::models::get_at;
using sres::test::temp_folder;
using sres::test::write_file;

constexpr char k_tree[] =
    "pitch>=0.5|energy==2\tLR1\n"
    "pitch<0.5\tLR2\n"
    "LR1:\nw_a\t0.25\nw_b 1.5\n"
    "LR2:\nw_c\t2\nw_d 3\nw_e 1 2\nw_f 4\n";

const unsigned char* path_at(sres::cart_res& r, int i) {
  return static_cast<const unsigned char*>(r.paths()) + static_cast<std::size_t>(i) * sres::cart_off::path;
}
const unsigned char* cond_at(const unsigned char* path, int j) {
  return path + sres::cart_off::path_conds + static_cast<std::size_t>(j) * sres::cart_off::cond;
}

TEST(CartRes, TreeAndModelsFromText) {
  sres::cart_res r;
  ASSERT_EQ(r.load_from_text_content(k_tree), 0);
  ASSERT_EQ(r.path_count(), 2);
  ASSERT_EQ(r.model_count(), 2);
  const unsigned char* p0 = path_at(r, 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(p0), "LR1");
  EXPECT_EQ(get_at<std::int32_t>(p0, sres::cart_off::path_count), 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(cond_at(p0, 0)), "pitch");
  EXPECT_EQ(get_at<std::int32_t>(cond_at(p0, 0), sres::cart_off::cond_op), 0);  // ">=" before ">"
  EXPECT_FLOAT_EQ(get_at<float>(cond_at(p0, 0), sres::cart_off::cond_threshold), 0.5f);
  EXPECT_EQ(get_at<std::int32_t>(cond_at(p0, 1), sres::cart_off::cond_op), 5);  // "=="
  EXPECT_EQ(get_at<std::int32_t>(cond_at(path_at(r, 1), 0), sres::cart_off::cond_op), 3);
  const auto* lr2 = static_cast<const unsigned char*>(r.GetOneItemImp("LR2"));
  ASSERT_NE(lr2, nullptr);
  EXPECT_EQ(get_at<std::int32_t>(lr2, sres::cart_off::model_count), 2);  // the three-part line ends the model
  EXPECT_EQ(r.head()->data_size(), static_cast<std::int32_t>(2 * 4676 + 2 * 4396 + 3 * 72 + 4 * 68));
}

TEST(CartRes, TextsOutsideTheFormat) {
  std::string many_conds;
  for (int i = 0; i < 65; ++i) many_conds += "f" + std::to_string(i) + ">1|";
  const struct {
    const char* what;
    std::string text;
    int code;
  } cases[] = {
      {"no model marker", "pitch>=0.5\tleaf\n", 1290},
      {"condition without operator", "pitch 0.5\tLR1\nLR1:\nw 1\n", 1290},
      {"sixty-five conditions", many_conds + "\tLR1\nLR1:\nw 1\n", 1290},
      {"empty text", "", 6},
  };
  for (const auto& c : cases) {
    sres::cart_res r;
    EXPECT_EQ(r.load_from_text_content(c.text.c_str()), c.code) << c.what;
    EXPECT_EQ(r.item_count(), 0) << c.what;
  }
}

TEST(CartRes, FiftyOneModelsStillLoad) {
  std::string text = "a>1\tLR1\n";
  for (int k = 1; k <= 51; ++k) text += "LR" + std::to_string(k) + ":\nw " + std::to_string(k) + "\n";
  sres::cart_res r;
  ASSERT_EQ(r.load_from_text_content(text.c_str()), 0);
  EXPECT_EQ(r.model_count(), 51);
  const auto* lr51 = static_cast<const unsigned char*>(r.GetOneItemImp("LR51"));
  ASSERT_NE(lr51, nullptr);
  EXPECT_FLOAT_EQ(get_at<float>(lr51 + sres::cart_off::model_entries, sres::cart_off::entry_weight), 51);
}

TEST(CartRes, BinaryRoundTripAndDamage) {
  temp_folder dir;
  write_file(dir.file("cart.txt"), std::string("[head]\nname = cart\nres_type_id = 28\n[data]\n") + k_tree);
  sres::cart_res r;
  ASSERT_EQ(r.LoadFromTextFile(dir.file("cart.txt").c_str(), true), 0);
  ASSERT_EQ(r.SaveToBinaryFile(dir.file("cart.bin").c_str(), true, false), 0);
  sres::cart_res back;
  ASSERT_EQ(back.LoadFromBinaryFile(dir.file("cart.bin").c_str(), true), 0);
  EXPECT_EQ(back.path_count(), 2);
  EXPECT_EQ(back.model_count(), 2);
  EXPECT_EQ(std::memcmp(back.paths(), r.paths(), 2 * sres::cart_off::path), 0);
  EXPECT_EQ(std::memcmp(back.models(), r.models(), 2 * sres::cart_off::model), 0);
  EXPECT_EQ(back.item_count(), 2);
  char a[1024], b[1024];
  int na = sizeof a, nb = sizeof b;
  ASSERT_EQ(r.SaveToText(a, &na), 0);
  ASSERT_EQ(back.SaveToText(b, &nb), 0);
  EXPECT_EQ(std::string(a, na), std::string(b, nb));
  EXPECT_EQ(std::string(a, na).rfind("pitch>=0.500000|energy==2.000000\tLR1\n", 0), 0u);

  const std::string good = sres::test::read_file(dir.file("cart.bin"));
  const std::size_t hs = 1024;
  std::string conds65 = good;
  const std::int32_t n65 = 65;
  std::memcpy(&conds65[hs + sres::cart_off::path_count], &n65, 4);
  std::string cut = good.substr(0, good.size() - 1);  // the last repeated entry is cut
  std::string models9 = good;
  const std::int32_t m9 = 9;
  std::memcpy(&models9[sres::cart_off::head_models], &m9, 4);
  for (const auto& [bad, code] : {std::pair{conds65, 1290}, std::pair{cut, 1290}, std::pair{models9, 6}}) {
    write_file(dir.file("bad.bin"), bad);
    sres::cart_res d;
    EXPECT_EQ(d.LoadFromBinaryFile(dir.file("bad.bin").c_str(), true), code);
    EXPECT_EQ(d.item_count(), 0);
  }
  write_file(dir.file("short.bin"), good.substr(0, 1023));
  EXPECT_EQ(back.LoadFromBinaryFile(dir.file("short.bin").c_str(), true), 6);
}

}  // namespace
