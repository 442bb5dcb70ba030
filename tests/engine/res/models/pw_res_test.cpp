#include "engine/res/models/pw_res.h"

#include <gtest/gtest.h>

#include "tests/engine/res/testutil/res_files.h"

namespace {

using sres::test::temp_folder;
using sres::test::write_file;

constexpr char k_score[] = "~s score\n1 0 0 50\n0.5 25 50 100\n";

std::string text_file(const std::string& data) {
  return "[head]\nname = pw\nres_type_id = 26\n[data]\n" + data;
}

std::vector<std::string> names(sres::pw_res& r) {
  std::vector<std::string> out;
  for (int i = 0; i < r.item_count(); ++i) out.push_back(sres::pw_record_name(r.GetOneItemImp(i)));
  return out;
}

TEST(PwRes, ScoreRecordMapsAndOpensTheGlobalRange) {
  temp_folder dir;
  write_file(dir.file("pw.txt"), text_file(k_score));
  sres::pw_res r;
  ASSERT_EQ(r.LoadFromTextFile(dir.file("pw.txt").c_str(), true), 0);
  void* rec = r.GetOneItemImp("score");
  ASSERT_NE(rec, nullptr);
  float y = 0;
  ASSERT_TRUE(sres::pw_record_map(rec, 30, &y));
  EXPECT_FLOAT_EQ(y, 30);
  ASSERT_TRUE(sres::pw_record_map(rec, 80, &y));
  EXPECT_FLOAT_EQ(y, 65);
  EXPECT_FLOAT_EQ(sres::pw_record_piece(rec, 0).begin, -32767);
  EXPECT_FLOAT_EQ(sres::pw_record_piece(rec, 1).end, 32767);
  EXPECT_FLOAT_EQ(sres::pw_record_piece(rec, 0).end, 50);
}

TEST(PwRes, OnlyTheGlobalExtremesOpen) {
  sres::pw_res r;
  ASSERT_EQ(r.load_from_text_content("~s a\n1 0 10 20\n1 0 20 30\n~s b\n1 0 0 5\n1 0 5 15\n"), 0);
  void* a = r.GetOneItemImp("a");
  void* b = r.GetOneItemImp("b");
  EXPECT_FLOAT_EQ(sres::pw_record_piece(a, 0).begin, 10);  // not the global lowest
  EXPECT_FLOAT_EQ(sres::pw_record_piece(a, 1).end, 32767);
  EXPECT_FLOAT_EQ(sres::pw_record_piece(b, 0).begin, -32767);
  EXPECT_FLOAT_EQ(sres::pw_record_piece(b, 1).end, 15);
}

TEST(PwRes, LinesOutsideTheFormatAreRefused) {
  struct tc {
    const char* what;
    std::string data;
    int code;
  };
  std::string eleven = "~s many\n";
  for (int i = 0; i < 11; ++i) eleven += "1 0 " + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  const tc cases[] = {
      {"begin equals end", "~s a\n1 0 10 10\n", 1290},
      {"three fields", "~s a\n1 0 10\n", 1290},
      {"record without name", "~s\n1 0 0 1\n", 1290},
      {"name over 31 characters", "~s " + std::string(32, 'n') + "\n1 0 0 1\n", 1290},
      {"eleven pieces", eleven, 1290},
      {"records without pieces", "~s a\n~s b\n", static_cast<int>(0x80000000u)},
  };
  for (const auto& c : cases) {
    sres::pw_res r;
    EXPECT_EQ(r.load_from_text_content(c.data.c_str()), c.code) << c.what;
    EXPECT_EQ(r.item_count(), 0) << c.what;
  }
  sres::pw_res r;
  EXPECT_EQ(r.load_from_text_content("1 0 0 1\n~s a\n1 0 0 1\n"), 0);  // a piece before any record is ignored
  EXPECT_EQ(sres::pw_record_count(r.GetOneItemImp(0)), 1);
}

TEST(PwRes, BinaryRoundTripReversesTheList) {
  temp_folder dir;
  sres::pw_res r;
  ASSERT_EQ(r.load_from_text_content("~s a\n1 0 0 10\n~s b\n2 1 10 20\n3 2 20 30\n"), 0);
  ASSERT_EQ(r.SaveToBinaryFile(dir.file("pw.bin").c_str(), true, false), 0);
  EXPECT_EQ(sres::test::read_file(dir.file("pw.bin")).size(), 1024u + 200 + 16 + 200 + 32);

  sres::pw_res back;
  ASSERT_EQ(back.LoadFromBinaryFile(dir.file("pw.bin").c_str(), true), 0);
  EXPECT_EQ(back.head()->record()[sres::head_off::data_size], 2);
  EXPECT_EQ(names(back), (std::vector<std::string>{"b", "a"}));
  void* b = back.GetOneItemImp("b");
  ASSERT_EQ(sres::pw_record_count(b), 2);
  EXPECT_FLOAT_EQ(sres::pw_record_piece(b, 1).slope, 3);
  EXPECT_FLOAT_EQ(sres::pw_record_piece(b, 1).end, 32767);

  char text[256];
  int cap = sizeof text;
  ASSERT_EQ(back.SaveToText(text, &cap), 0);
  EXPECT_EQ(std::string(text, cap).rfind("~s\tb\n", 0), 0u);
}

TEST(PwRes, DamagedBinariesAreRefused) {
  temp_folder dir;
  sres::pw_res r;
  ASSERT_EQ(r.load_from_text_content(k_score), 0);
  ASSERT_EQ(r.SaveToBinaryFile(dir.file("pw.bin").c_str(), true, false), 0);
  const std::string good = sres::test::read_file(dir.file("pw.bin"));

  write_file(dir.file("short.bin"), good.substr(0, 1023));
  sres::pw_res a;
  EXPECT_EQ(a.LoadFromBinaryFile(dir.file("short.bin").c_str(), true), 6);

  write_file(dir.file("head.bin"), good.substr(0, 1024));  // a head that still says one record
  EXPECT_EQ(a.LoadFromBinaryFile(dir.file("head.bin").c_str(), true), 1290);
  EXPECT_EQ(a.item_count(), 0);

  std::string cut = good.substr(0, good.size() - 1);  // the reserved piece bytes run past the end
  write_file(dir.file("cut.bin"), cut);
  EXPECT_EQ(a.LoadFromBinaryFile(dir.file("cut.bin").c_str(), true), 1290);

  std::string many = good;
  many[1024 + 192] = 11;  // piece count over ten
  EXPECT_EQ(a.LoadFromMemory(many.data(), static_cast<std::int64_t>(many.size()), true), 1290);
  EXPECT_EQ(a.LoadFromMemory(nullptr, 0, true), 517);

  std::string empty = good.substr(0, 1024);
  std::memset(&empty[sres::head_off::data_size], 0, 4);
  EXPECT_EQ(a.LoadFromMemory(empty.data(), 1024, true), 0);
  EXPECT_EQ(a.item_count(), 0);
}

TEST(PwRes, SaveToTextOneByteShortLeavesTheBuffer) {
  sres::pw_res r;
  ASSERT_EQ(r.load_from_text_content(k_score), 0);
  std::vector<char> buf(1024, 'x');
  int cap = static_cast<int>(buf.size());
  ASSERT_EQ(r.SaveToText(buf.data(), &cap), 0);
  const std::string text(buf.data(), cap);
  EXPECT_EQ(text, "~s\tscore\n1.000000\t0.000000\t-32767.000000\t50.000000\n"
                  "0.500000\t25.000000\t50.000000\t32767.000000\n");
  std::vector<char> small(text.size() - 1, 'x');
  int short_cap = static_cast<int>(small.size());
  EXPECT_EQ(r.SaveToText(small.data(), &short_cap), 521);
  EXPECT_EQ(std::string(small.begin(), small.end()), std::string(small.size(), 'x'));
}

}  // namespace
