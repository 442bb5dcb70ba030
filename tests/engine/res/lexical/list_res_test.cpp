#include "engine/res/lexical/list_res.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/engine/res/testutil/res_files.h"

namespace {

using sres::test::read_file;
using sres::test::temp_folder;
using sres::test::write_file;

// Loads a text fixture of the given data lines into r; answers the load's result.
template <class R>
int load_text(R& r, const temp_folder& dir, const std::string& data, const std::string& head = "") {
  const std::string path = dir.file("in.txt");
  write_file(path, "[head]\nname = lex\n" + head + "[data]\n" + data);
  sres::sr_res_cfg c;
  c.set_file(path.c_str());
  c.set_mode(sres::res_mode_text);
  return r.load(&c);
}

template <class R>
std::string line_of(R& r, int index) {
  char buf[8192];
  void* it = r.GetOneItemImp(index);
  if (!it) return "<none>";
  EXPECT_EQ(r.ConvertOneItemToText(it, buf, sizeof buf), 0);
  return buf;
}

TEST(DecimalText, RoundsHalfAwayAndSignsEveryNegative) {
  struct {
    double v;
    int d;
    const char* want;
  } cases[] = {
      {0.25, 3, "0.250"},   {-0.5, 3, "-0.500"},   {1.9996, 3, "2.000"},   {-0.0004, 3, "-0.000"},
      {-1.5, 3, "-1.500"},  {-0.25, 6, "-0.250000"}, {1.9999996, 6, "2.000000"}, {0.0005, 3, "0.001"},
      {12345.5, 3, "12345.500"}, {0.0, 3, "0.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(sres::decimal_text(c.v, c.d), c.want) << c.v;
}

TEST(CutLine, KeepsEmptyPiecesAndTrims) {
  EXPECT_EQ(sres::cut_line("a\t\t b \t", "\t"), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(sres::cut_line("x:y\tz", "\t:"), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(OccRes, ReadsWritesAndRefuses) {
  temp_folder dir;
  sres::occ_res r;
  ASSERT_EQ(load_text(r, dir, "w\t7\t0.25\t-0.5\nv 1 1.9996 -0.0004\nu  3\nx 3\n"), 0);
  ASSERT_EQ(r.item_count(), 4);
  const auto* w = static_cast<const sres::occ_item*>(r.GetOneItemImp(0));
  EXPECT_STREQ(w->key, "w");
  EXPECT_EQ(w->count, 7);
  EXPECT_EQ(w->n, 2);
  EXPECT_EQ(line_of(r, 0), "w\t7\t0.250\t-0.500");
  EXPECT_EQ(line_of(r, 1), "v\t1\t2.000\t-0.000");
  EXPECT_EQ(line_of(r, 2), "u\t0\t3.000");  // two blanks: empty count piece, one real
  EXPECT_EQ(line_of(r, 3), "x\t3");

  struct {
    const char* data;
  } bad[] = {{"name\n"}, {"k 1 1 2 3 4 5 6 7 8 9\n"}, {"abcdefghijklmnopqrstuvwxyz0123456789 1\n"}};
  for (const auto& b : bad) {
    sres::occ_res o;
    EXPECT_EQ(load_text(o, dir, b.data), 1292) << b.data;
  }
  sres::occ_res eight;
  EXPECT_EQ(load_text(eight, dir, "k 1 1 2 3 4 5 6 7 8\nabcdefghijklmnopqrstuvwxyz012345678 2\n"), 0);
  EXPECT_EQ(eight.item_count(), 2);
}

TEST(PinyinRes, ColonFormTwoPiecesAndLookup) {
  temp_folder dir;
  sres::pinyin_res r;
  ASSERT_EQ(load_text(r, dir, "zhuang\tzh\tuang\nba:b:a\nshi\tsh\nlater\tl\tater\n", "data_size = 3\n"), 0);
  ASSERT_EQ(r.item_count(), 2);  // the two-piece line ended the pass
  EXPECT_EQ(line_of(r, 1), "ba\tb\ta");
  char key[32] = "untouched";
  EXPECT_EQ(r.GetSzkeyfromSmYm("zh", "uang", key), 0);
  EXPECT_STREQ(key, "zhuang");
  std::strcpy(key, "untouched");
  EXPECT_EQ(r.GetSzkeyfromSmYm("ZH", "uang", key), static_cast<int>(0x80000000u));
  EXPECT_STREQ(key, "untouched");
  EXPECT_EQ(r.GetSzkeyfromSmYm(nullptr, "uang", key), 6);
  // Toneless keys, byte for byte.
  const sres::pinyin_item* found = r.lookup("ba");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->initial, "b");
  EXPECT_STREQ(found->final_, "a");
  EXPECT_EQ(r.lookup("BA"), nullptr);
  EXPECT_EQ(r.lookup("ba1"), nullptr);
  EXPECT_EQ(r.lookup("later"), nullptr);  // beyond the items read
  EXPECT_EQ(r.lookup(nullptr), nullptr);

  sres::pinyin_res none;
  ASSERT_EQ(load_text(none, dir, "zhuang\tzh\tuang\n", "data_size = 0\n"), 0);
  EXPECT_EQ(none.GetSzkeyfromSmYm("zh", "uang", key), static_cast<int>(0x80000000u));
}

TEST(CostWeightRes, SixDecimalsAndSaveToText) {
  temp_folder dir;
  sres::cost_weight_res r;
  ASSERT_EQ(load_text(r, dir, "a\t-0.25\nb\t1.9999996\nc\t1\t2\nd\t3\n"), 0);
  ASSERT_EQ(r.item_count(), 2);
  EXPECT_EQ(line_of(r, 0), "a\t-0.250000");
  EXPECT_EQ(line_of(r, 1), "b\t2.000000");
  char buf[64];
  int size = sizeof buf;
  ASSERT_EQ(r.SaveToText(buf, &size, 0), 0);
  EXPECT_EQ(std::string(buf, size), "a\t-0.250000\nb\t2.000000\n");
  size = 5;
  EXPECT_EQ(r.SaveToText(buf, &size, 0), 521);

  sres::cost_weight_res m;
  ASSERT_EQ(m.LoadFromText("x\t0.5\r\n\n\ty\t2\t1\nz\t3\n"), 0);  // a bad line ends the pass
  EXPECT_EQ(m.item_count(), 1);
  EXPECT_EQ(line_of(m, 0), "x\t0.500000");
  EXPECT_EQ(m.LoadFromText(""), 6);
}

// The weight is what atof reads of the trimmed text, whatever its form.
TEST(CostWeightRes, WeightsReadAsAtofReadsThem) {
  const char* const weights[] = {"0.681613", "+2.5", "-1e-3", "0x10", "7abc", "", "inf", " 4 ", "1.9999996"};
  for (const char* w : weights) {
    sres::cost_weight_res r;
    void* item = nullptr;
    ASSERT_EQ(r.LoadOneItemFromText(&item, (std::string("key\t") + w).c_str()), 0) << w;
    ASSERT_NE(item, nullptr) << w;
    const auto* it = static_cast<const sres::cost_weight_item*>(item);
    EXPECT_STREQ(it->key, "key");
    std::string trimmed = w;
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(0, 1);
    EXPECT_EQ(it->weight, static_cast<float>(std::atof(trimmed.c_str()))) << w;
    std::free(item);
  }
}

TEST(LemmaRes, LinesAndKeyLookups) {
  temp_folder dir;
  sres::lemma_res r;
  ASSERT_EQ(load_text(r, dir, "go\t0\t0\nwalk\t3\t4\nran\t1\nafter\t1\t1\n"), 0);
  ASSERT_EQ(r.item_count(), 2);
  EXPECT_EQ(line_of(r, 1), "walk\t3\t4");
  sres::lemma_index_res idx;
  ASSERT_EQ(load_text(idx, dir, "walked\t1\ngone\t0\nwalks\t7\nrun\n"), 0);
  EXPECT_EQ(idx.item_count(), 3);
  EXPECT_EQ(line_of(idx, 0), "walked\t1");
  EXPECT_EQ(idx.own_field(), 0x8140);
  EXPECT_EQ(idx.item_by_key("walked"), nullptr);  // the index itself answers no key
  EXPECT_EQ(r.item_by_key("walked"), nullptr);    // no index bound yet
  r.bind_index(&idx);
  EXPECT_EQ(r.item_by_key("walked"), r.GetOneItemImp(1));
  EXPECT_EQ(r.item_by_key("gone"), nullptr);   // position 0
  EXPECT_EQ(r.item_by_key("walks"), nullptr);  // past the end
  EXPECT_EQ(r.item_by_key("swim"), nullptr);
  EXPECT_EQ(r.item_by_key(nullptr), nullptr);
}

TEST(ErrListRes, RoundTripAndLimits) {
  temp_folder dir;
  sres::err_list_res r;
  ASSERT_EQ(load_text(r, dir, "k|a|b|c\nonly\n"), 0);
  const auto* it = static_cast<const sres::err_list_item*>(r.GetOneItemImp(0));
  EXPECT_STREQ(it->key, "k");
  EXPECT_EQ(it->count, 3);
  EXPECT_EQ(line_of(r, 0), "k|a|b|c");
  EXPECT_EQ(line_of(r, 1), "only");

  std::string many = "k";
  for (int i = 0; i < 150; ++i) many += "|e";
  sres::err_list_res full;
  EXPECT_EQ(load_text(full, dir, many + "\n"), 0);
  sres::err_list_res over;
  EXPECT_EQ(load_text(over, dir, many + "|e\n"), 1292);
  sres::err_list_res wide;
  EXPECT_EQ(load_text(wide, dir, "k|abcdefghijklmnopqrstuvwx\n"), 1292);
  EXPECT_EQ(r.LoadExternPropertyFromTextFile(nullptr), 6);
}

TEST(SimpPronRes, NormalisedKeysAndTwoWayMap) {
  temp_folder dir;
  sres::simp_pron_res r;
  ASSERT_EQ(load_text(r, dir, "Going\t To = 'Gonna'\ngoing  to = \"GOIN\"\nword =\n"), 0);
  ASSERT_EQ(r.item_count(), 3);
  EXPECT_EQ(line_of(r, 0), "going  to = gonna");
  EXPECT_EQ(r.find_pron(" GOING  TO\t"), "gonna;goin");
  EXPECT_EQ(r.find_pron("gonna"), "going  to");
  EXPECT_EQ(r.find_pron("word"), "");
  EXPECT_EQ(r.find_pron(""), "word");
  std::list<std::string> l;
  r.find_pron_list("going  to", &l);
  EXPECT_EQ(l, (std::list<std::string>{"gonna", "goin"}));
  r.find_pron_list("nothing", &l);
  EXPECT_TRUE(l.empty());

  sres::simp_pron_res bad;
  EXPECT_EQ(load_text(bad, dir, "=value\n"), 1292);
}

TEST(SimpPronRes, QuotedValuesSurviveSaveAndLoad) {
  // A value that keeps a pair of quotes after the load is saved so that it loads the same.
  temp_folder dir;
  sres::simp_pron_res r;
  ASSERT_EQ(load_text(r, dir, "a = '\"x\"'\nb = \"'y'\"\nc = '\"\"'\nd = 'z\n"), 0);
  const std::string saved = dir.file("saved.txt");
  ASSERT_EQ(r.SaveToTextFile(saved.c_str(), true), 0);
  sres::simp_pron_res back;
  sres::sr_res_cfg c;
  c.set_file(saved.c_str());
  c.set_mode(sres::res_mode_text);
  ASSERT_EQ(back.load(&c), 0);
  ASSERT_EQ(back.item_count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(line_of(back, i), line_of(r, i)) << i;
  EXPECT_EQ(back.find_pron("a"), "\"x\"");
  EXPECT_EQ(back.find_pron("b"), "'y'");
  EXPECT_EQ(back.find_pron("c"), "\"\"");
  EXPECT_EQ(back.find_pron("d"), "'z");
}

// Every type saved binary, reloaded and saved as text gives the text it was loaded from.
template <class R>
void text_binary_text(const std::string& data) {
  temp_folder dir;
  R r;
  ASSERT_EQ(load_text(r, dir, data), 0);
  const std::string bin = dir.file("out.bin"), txt = dir.file("out.txt"), txt2 = dir.file("out2.txt");
  ASSERT_EQ(r.SaveToTextFile(txt.c_str(), true), 0);
  ASSERT_EQ(r.SaveToBinaryFile(bin.c_str(), true, false), 0);
  R b;
  sres::sr_res_cfg c;
  c.set_file(bin.c_str());
  c.set_mode(sres::res_mode_binary);
  ASSERT_EQ(b.load(&c), 0);
  ASSERT_EQ(b.SaveToTextFile(txt2.c_str(), true), 0);
  EXPECT_EQ(read_file(txt2), read_file(txt));
  EXPECT_EQ(b.item_count(), r.item_count());
}

TEST(ListRes, BinaryRoundTripKeepsText) {
  text_binary_text<sres::occ_res>("w\t7\t0.25\t-0.5\nx\t1\n");
  text_binary_text<sres::pinyin_res>("zhuang\tzh\tuang\nba\tb\ta\n");
  text_binary_text<sres::cost_weight_res>("a\t-0.25\nb\t3\n");
  text_binary_text<sres::lemma_index_res>("walk\t3\n");
  text_binary_text<sres::lemma_res>("walk\t3\t4\n");
  text_binary_text<sres::err_list_res>("k|a|b|c\n");
  text_binary_text<sres::simp_pron_res>("going to = gonna\n");
}

}  // namespace

namespace {

TEST(ErrListRes, MergeAssignPatternsAndPrefix) {
  temp_folder dir;
  sres::err_list_res a, b;
  ASSERT_EQ(load_text(a, dir, "k|x|y\nsil|good\n", "data_size = 2\n"), 0);
  ASSERT_EQ(load_text(b, dir, "k|y|z\nn|x|y\n", "data_size = 2\n"), 0);
  EXPECT_EQ(a.merge(&b), 3);
  EXPECT_EQ(line_of(a, 0), "n|x|y");  // new keys go to the front
  EXPECT_EQ(line_of(a, 1), "k|x|y|z");

  sres::err_list_res c;
  ASSERT_EQ(load_text(c, dir, "p|x|y\nq|u\n", "data_size = 2\n"), 0);
  sres::err_list_res d;
  ASSERT_EQ(load_text(d, dir, "k|x|y\n", "data_size = 1\n"), 0);
  EXPECT_EQ(d.add_new_patterns(&c), 0);  // x|y is known; u is new
  ASSERT_EQ(d.item_count(), 2);
  EXPECT_EQ(line_of(d, 0), "q|u");
  EXPECT_EQ(d.head()->data_size(), 2);

  sres::err_list_res e;
  EXPECT_EQ(e.assign(&c), 0);
  EXPECT_EQ(e.item_count(), 2);
  EXPECT_EQ(line_of(e, 0), "q|u");  // copies are inserted at the front
  EXPECT_STREQ(e.head()->name(), "lex");

  sres::err_list_res f;
  ASSERT_EQ(load_text(f, dir, "ae|good|b|bad\nsil|x\nsp|y\n" + std::string(30, 'w') + "|z\n", "data_size = 4\n"), 0);
  EXPECT_EQ(f.add_prefix("en"), 0);
  EXPECT_EQ(line_of(f, 0), "en_ae|good|en_b|bad");
  EXPECT_EQ(line_of(f, 1), "sil|x");
  EXPECT_EQ(line_of(f, 2), "sp|y");
  EXPECT_EQ(line_of(f, 3), std::string(30, 'w') + "|en_z");  // a key that would not fit stays
}

TEST(CdfMatchRes, LinesAndTheProcessTableLength) {
  temp_folder dir;
  sres::cdf_match_res::reset_process_length();
  sres::cdf_match_res r;
  ASSERT_EQ(load_text(r, dir, "kA1->2\t3->4\t5->-0.5\n"), 0);
  ASSERT_EQ(r.item_count(), 1);
  EXPECT_STREQ(static_cast<const sres::cdf_match_item*>(r.GetOneItemImp(0))->key, "k");  // split at the capital A
  sres::cdf_match_res::reset_process_length();
  sres::cdf_match_res two;
  ASSERT_EQ(load_text(two, dir, "key 1->2 3->4 5->-0.5 6->7 8->9 10->11\n"), 0);
  EXPECT_EQ(two.table_length(), 2);
  EXPECT_EQ(line_of(two, 0),
            "key\t1.000000->2.000000\t3.000000->4.000000\t5.000000->-0.500000\t"
            "6.000000->7.000000\t8.000000->9.000000\t10.000000->11.000000\t");
  sres::cdf_match_res three;  // another table of the same process: n = 3 is refused
  EXPECT_EQ(load_text(three, dir, "k 1->1 1->1 1->1 1->1 1->1 1->1 1->1 1->1 1->1\n"),
            static_cast<int>(0x80000000u));
  sres::cdf_match_res four;
  EXPECT_EQ(load_text(four, dir, "k 1->1 1->1 1->1 1->1\n"), static_cast<int>(0x80000000u));
  sres::cdf_match_res no_arrow;
  EXPECT_EQ(load_text(no_arrow, dir, "k 1 1->1 1->1 1->1 1->1 1->1\n"), static_cast<int>(0x80000000u));
  text_binary_text<sres::cdf_match_res>("key\t1->2\t3->4\t5->6\t7->8\t9->10\t11->12\n");
  sres::cdf_match_res::reset_process_length();
}

}  // namespace
