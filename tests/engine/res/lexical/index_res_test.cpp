#include "engine/res/lexical/index_res.h"

#include <gtest/gtest.h>

#include "tests/engine/res/testutil/res_files.h"

namespace {

using sres::test::read_file;
using sres::test::temp_folder;
using sres::test::write_file;

class IndexRes : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir.file("stop.txt"), "[head]\nname = stopwords\ndata_size = 2\n[data]\nthe\na\n");
    ASSERT_EQ(load(stop, dir.file("stop.txt"), sres::res_mode_text), 0);
  }
  template <class R>
  static int load(R& r, const std::string& path, int mode) {
    sres::sr_res_cfg c;
    c.set_file(path.c_str());
    c.set_mode(mode);
    return r.load(&c);
  }
  // An index of the documents, built and saved; answers the save's result.
  int build(sres::index_res& r, const std::string& docs, bool ready = true) {
    write_file(dir.file("docs.txt"), "[head]\nname = index\n[data]\n" + docs);
    EXPECT_EQ(load(r, dir.file("docs.txt"), sres::res_mode_text), 0);
    if (ready) {
      r.set_stopwords(&stop);
      r.set_styma(&stop);
    }
    return r.SaveToBinaryFile(dir.file("index.bin").c_str(), true, false);
  }
  temp_folder dir;
  sres::dict_res stop;
};

TEST_F(IndexRes, NeedsStopWordsAndStyma) {
  sres::index_res r;
  EXPECT_EQ(build(r, "cat dog\n", false), 1281);
  EXPECT_FALSE(sres::res_file_exists(dir.file("index.bin").c_str()));
  std::string out;
  EXPECT_FALSE(r.GetOneItem("cat", &out));
}

TEST_F(IndexRes, DocumentFrequencyAndOccurrences) {
  sres::index_res r;
  ASSERT_EQ(build(r, "x y cat cat cat\ncat cat\n"), 0);
  const auto& w = r.words();
  const auto at = std::find(w.begin(), w.end(), "cat") - w.begin();
  const auto& slots = r.postings()[static_cast<std::size_t>(at)];
  // Document 0: once from position two on; document 1: both early positions count.
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[0].doc, 0);
  EXPECT_EQ(slots[0].occurrences, 3);
  EXPECT_EQ(slots[1].doc, 1);
  EXPECT_EQ(slots[1].occurrences, 2);
  EXPECT_EQ(slots[2].occurrences, 0);
}

TEST_F(IndexRes, QueriesAndBinaryRoundTrip) {
  sres::index_res r;
  ASSERT_EQ(build(r, "red fox\nred fox.\nred, fox\nfox red\nred hen\n"), 0);
  std::string out;
  ASSERT_TRUE(r.GetOneItem("the red fox", &out));
  int bars = 0;
  for (char c : out) bars += c == '|';
  EXPECT_EQ(bars, 3);
  EXPECT_EQ(out.find("red hen"), std::string::npos);
  ASSERT_TRUE(r.GetOneItem("the a", &out));
  EXPECT_EQ(out, "");
  ASSERT_TRUE(r.GetOneItem("hen", &out));
  EXPECT_EQ(out, "red hen|");

  sres::index_res b;
  ASSERT_EQ(load(b, dir.file("index.bin"), sres::res_mode_binary), 0);
  b.set_stopwords(&stop);
  b.set_styma(&stop);
  for (const char* q : {"the red fox", "hen", "nothing"}) {
    std::string x, y;
    ASSERT_TRUE(r.GetOneItem(q, &x));
    ASSERT_TRUE(b.GetOneItem(q, &y));
    EXPECT_EQ(x, y) << q;
  }
}

TEST_F(IndexRes, LongWordsAndDamagedImages) {
  sres::index_res r;
  EXPECT_EQ(build(r, std::string(26, 'w') + " b\n"), 1296);
  sres::index_res ok;
  ASSERT_EQ(build(ok, std::string(25, 'w') + " b\n"), 0);
  const std::string bin = read_file(dir.file("index.bin"));
  auto with_u32 = [&](std::size_t at, std::uint32_t v) {
    std::string s = bin;
    v = ~v;  // the body is complemented
    std::memcpy(s.data() + at, &v, 4);
    return s;
  };
  struct {
    const char* what;
    std::string file;
  } damaged[] = {
      {"word count above the image", with_u32(1024, 9000)},
      {"document count too large", with_u32(1024 + 4 + 2 * 26, 100)},
      {"cut postings", bin.substr(0, bin.size() - 2)},
  };
  for (const auto& d : damaged) {
    write_file(dir.file("bad.bin"), d.file);
    sres::index_res x;
    EXPECT_EQ(load(x, dir.file("bad.bin"), sres::res_mode_binary), 1290) << d.what;
    EXPECT_TRUE(x.words().empty()) << d.what;
  }
}

}  // namespace
