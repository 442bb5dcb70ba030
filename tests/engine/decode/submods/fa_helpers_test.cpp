// The forced-alignment helpers: label lines, per-record sums, the kept beam and score rows.
#include "engine/decode/submods/fa_helpers.h"

#include <gtest/gtest.h>

#include "engine/decode/submods/decoder_wrappers.h"
#include "tests/platform/win/testutil/scratch.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// A line holds start, end, label, triphone name, score and the first value of the "sentence" and
// "word" items; the word's second value, 17 here, must not appear.
TEST(FaHelpers, LabelLines) {
  struct row {
    float score;
    const char* text;
  };
  // Scores are rounded to three places, not cut: 12.3456 gives 12.346. For -0.9996 the fraction
  // rounds up to a full unit, which is not carried into the whole part, and the minus sign stays.
  const row rows[] = {{-0.25f, "-0.250"}, {12.3456f, "12.346"}, {-3.5f, "-3.500"}, {0.0f, "0.000"}, {-0.9996f, "-0.000"}};
  for (const auto& r : rows) {
    TPathLabel l;
    l.start = 3;
    l.end = 9;
    l.set_label("ae");
    l.set_triphone_name("k-ae+t");
    l.total_likelihood = r.score;
    l.set_item("sentence", 2);
    l.set_item("word", 5, 17);
    EXPECT_EQ(fa_helpers::label_line(l), std::string("3 9 ae k-ae+t ") + r.text + " 2 5\n") << r.score;
  }
  // With no items set, both index columns read 0 rather than being left out, so the number of
  // columns stays fixed.
  TPathLabel bare;
  bare.set_label("sil");
  bare.set_triphone_name("sil");
  EXPECT_EQ(fa_helpers::label_line(bare), "0 0 sil sil 0.000 0 0\n");
}

TEST(FaHelpers, SumsSkipSilenceFillerAndEmptyRecords) {
  std::vector<std::vector<float>> table;
  // Column 0 holds the frame number, so its sum tells which frames were taken; the other columns
  // are distinct powers of ten, so their sums tell the column and the number of frames.
  for (int f = 0; f < 6; ++f) table.push_back({1.0f * f, 10.0f, 100.0f, 1000.0f, 10000.0f});
  table[4].resize(3);  // an entry without five values adds nothing
  std::vector<TPathLabel> path(4);
  const char* names[] = {"sil", "k", "fil", "t"};
  // The end frame is exclusive: {2, 5} covers frames 2, 3 and 4, and {6, 6} covers none.
  const int spans[][2] = {{0, 2}, {2, 5}, {5, 6}, {6, 6}};
  for (int i = 0; i < 4; ++i) {
    path[i].set_label(names[i]);
    path[i].start = spans[i][0];
    path[i].end = spans[i][1];
  }
  fa_helpers::sum_frame_values(&path, table);
  const TPathLabel& k = path[1];  // frames 2, 3 (4 has a short entry)
  // 2 + 3 = 5; counting the short entry of frame 4 would give 9.
  EXPECT_FLOAT_EQ(k.abn_sing_like, 5.0f);
  EXPECT_FLOAT_EQ(k.abn_dialect_like, 20.0f);
  EXPECT_FLOAT_EQ(k.abn_common_like, 20000.0f);  // value 4 -> sums[2]
  EXPECT_FLOAT_EQ(k.abn_speakcn_like, 200.0f);   // value 2 -> sums[3]
  EXPECT_FLOAT_EQ(k.abn_hum_like, 2000.0f);      // value 3 -> sums[4]
  // "sil" and "fil" span frames with full entries and stay zero because of their labels; "t" stays
  // zero because its span is empty.
  for (int i : {0, 2, 3}) {
    EXPECT_EQ(path[i].abn_sing_like, 0.0f) << i;
    EXPECT_EQ(path[i].abn_hum_like, 0.0f) << i;
  }
}

TEST(FaHelpers, BeamNeverShrinksOverPasses) {
  decinvoke_family::decinvoke_dec1_dec dec;
  int recorded = 0;
  EXPECT_EQ(fa_helpers::sync_beam(400, &recorded, &dec), 400);
  EXPECT_EQ(recorded, 400);
  // The recorded beam wins over a smaller request, and the decoder is set to that larger value
  // too.
  EXPECT_EQ(fa_helpers::sync_beam(300, &recorded, &dec), 400);
  EXPECT_EQ(dec.beam(), 400);
  EXPECT_EQ(fa_helpers::sync_beam(500, &recorded, &dec), 500);
  EXPECT_EQ(recorded, 500);
}

// With the first argument true, the second must be true as well and the new beam strictly above
// the recorded one, so 400 against 400 is refused. With the first false, even 100 against 500
// passes.
TEST(FaHelpers, SecondPassNeedsAWiderBeam) {
  decinvoke_family::decinvoke_dec1_dec dec;
  int recorded = 0;
  fa_helpers::sync_beam(400, &recorded, &dec);  // the first pass
  EXPECT_FALSE(fa_helpers::check_beam(true, true, 300, recorded));
  EXPECT_FALSE(fa_helpers::check_beam(true, true, 400, recorded));
  EXPECT_FALSE(fa_helpers::check_beam(true, false, 500, recorded));
  // The check has to come before sync_beam, which raises the recorded beam to 500; after that the
  // same 500 would no longer be wider.
  ASSERT_TRUE(fa_helpers::check_beam(true, true, 500, recorded));
  EXPECT_EQ(fa_helpers::sync_beam(500, &recorded, &dec), 500);
  EXPECT_EQ(recorded, 500);
  EXPECT_TRUE(fa_helpers::check_beam(false, false, 100, recorded));
}

TEST(FaHelpers, VectorScoreRows) {
  struct row {
    int counter;
    bool skip, flag;
    int delay, rows, want;
  };
  // With skip, counters 4 and 5 share a pair of rows: the flag picks the odd row, 5, and no flag
  // the even one, 4. Without skip the row is counter plus delay: 3 + 2 = 5, while 8 + 2 = 10 lies
  // past the last of 10 rows and gives -1.
  const row rows[] = {{4, true, true, 0, 10, 5},  {5, true, true, 0, 10, 5},  {5, true, false, 0, 10, 4},
                      {4, true, false, 0, 10, 4}, {3, false, false, 2, 10, 5}, {8, false, false, 2, 10, -1}};
  for (const auto& r : rows)
    EXPECT_EQ(fa_helpers::vector_score_row(r.counter, r.skip, r.flag, r.delay, r.rows), r.want) << r.counter;
}


TEST(FaHelpers, LabelFileInAPerInstanceFolder) {
  testutil::ScratchDir dir("/tmp/fa_label_XXXXXX");
  // The test never creates this folder, so the writer has to.
  const std::string folder = dir.path() + "/inst_1";
  std::vector<TPathLabel> path(2);
  path[0].set_label("sil");
  path[0].set_triphone_name("sil");
  path[0].end = 4;
  path[1].set_label("k");
  path[1].set_triphone_name("sil-k+ae");
  path[1].start = 4;
  path[1].end = 9;
  path[1].total_likelihood = -3.5f;
  ASSERT_EQ(fa_helpers::write_label_file(folder, "on_1st_fa", path), 0);
  std::ifstream in(folder + "/on_1st_fa_fa_1st.mlf");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "0 4 sil sil 0.000 0 0\n4 9 k sil-k+ae -3.500 0 0\n");
  // Names that would reach another folder are refused; an empty path writes nothing.
  EXPECT_EQ(fa_helpers::write_label_file(folder, "../x", path), 6);
  EXPECT_EQ(fa_helpers::write_label_file(folder, "", path), 6);
  EXPECT_EQ(fa_helpers::write_label_file(folder, "empty", {}), 0);
  EXPECT_FALSE(std::ifstream(folder + "/empty_fa_1st.mlf").good());
  // The engine's log folder comes in the '\' form: the file lands in that folder, not in a
  // folder of that literal name below the working folder.
  std::string engine_form = dir.path() + "/inst_2";
  // The leading separator is turned as well, so the writer receives a path without a single '/'.
  std::replace(engine_form.begin(), engine_form.end(), '/', '\\');
  ASSERT_EQ(fa_helpers::write_label_file(engine_form, "on_1st_fa", path), 0);
  EXPECT_TRUE(std::ifstream(dir.path() + "/inst_2/on_1st_fa_fa_1st.mlf").good());
}

}  // namespace
