/*
 * Checks matrix_res, a set of block transforms with biases and a map from class names to matrix
 * indexes, across its text, compact, binary and image forms. Sets are built either from text or
 * from owned_matrix records given to AddMatrix, then saved, loaded into a fresh object and
 * compared by expect_same_matrices. Refusal tests damage one detail at a time and look for both
 * the return code and the message, which error_log catches in a file. The rest covers limits on
 * adding, hashing, the padded layout, HTK export and the small settings.
 */
#include "engine/res/models/matrix_res.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "engine/framework/log_impl.h"
#include "engine/res/models/foundries.h"
#include "tests/engine/res/testutil/res_files.h"

namespace {

using sres::matrix_block;
using sres::matrix_res;
using sres::matrix_transform;
using sres::test::read_file;
using sres::test::temp_folder;
using sres::test::write_file;

// The error log of one case, in its own folder.
struct error_log {
  // As a member, the folder is removed only after the destructor body has run, so the log is
  // released before its file goes away.
  temp_folder dir;
  // Logging is set up here, so the object must be created before the call whose message is wanted.
  error_log() {
    write_file(dir.file("s.ini"), "[logger]\nfile = " + dir.file("m.log") + "\nstyle = none\nlevel = 0x06\n");
    EXPECT_EQ(log_cfg_read_section(nullptr, dir.file("s.ini").c_str(), "logger"), 0);
  }
  ~error_log() { log_release(); }
  // Flushing comes first, since messages still held by the logger would be absent from the file.
  std::string text() {
    if (scom::module_logger()) scom::module_logger()->flush_output();
    return read_file(dir.file("m.log"));
  }
};

// A transform owned by the test: blocks of n x n values and a bias.
struct owned_matrix {
  // rec points into blocks and bias, and blocks points into cells, so the object must outlive
  // every use of rec. A plain copy would keep pointing into the vectors of its source.
  std::vector<std::vector<float>> cells;
  std::vector<matrix_block> blocks;
  std::vector<float> bias;
  matrix_transform rec{};
  owned_matrix(std::vector<std::vector<float>> c, std::vector<float> b) : cells(std::move(c)), bias(std::move(b)) {
    // The side length comes from the number of values: 169 values give n = 13. Each inner vector
    // must therefore hold a square number of values.
    for (auto& v : cells) blocks.push_back({static_cast<std::int32_t>(std::lround(std::sqrt(v.size()))), v.data()});
    rec.block_count = static_cast<std::int32_t>(blocks.size());
    rec.block_size = blocks.empty() ? 0 : blocks[0].n;
    // Taken only after the loop, because push_back may move the storage of blocks while it grows.
    rec.blocks = blocks.data();
    rec.bias = bias.data();
  }
};

// The bias has one value per row over all blocks: filled(13, 3, ...) makes three blocks of 169
// values and a bias of 39.
owned_matrix filled(int n, int block_count, float value, float bias) {
  return owned_matrix(std::vector<std::vector<float>>(static_cast<std::size_t>(block_count),
                                                      std::vector<float>(static_cast<std::size_t>(n * n), value)),
                      std::vector<float>(static_cast<std::size_t>(n * block_count), bias));
}

// A text set: <MEAN_TR>, <MATRIX_NUM>, <MAP> and what follows them.
std::string text_set(const std::string& body) { return "[head]\nname = m\n[data]\n" + body; }

// The buffer is sized by mem_size, and save_to_mem must report exactly that many bytes. Loading
// refuses a form that is even one byte longer or shorter, so the two have to agree.
std::vector<unsigned char> compact(matrix_res& r) {
  std::vector<unsigned char> buf(static_cast<std::size_t>(r.mem_size()));
  int size = static_cast<int>(buf.size());
  EXPECT_EQ(r.save_to_mem(buf.data(), &size, 1), 0);
  EXPECT_EQ(size, static_cast<int>(buf.size()));
  return buf;
}

// Pass the freshly loaded set as b, since the 16-byte alignment of block data is checked on that
// side only. The counts are asserted before the loops so that no index runs past the end of b. The
// const_casts are there because matrix_count is not a const method.
void expect_same_matrices(const matrix_res& a, const matrix_res& b) {
  ASSERT_EQ(const_cast<matrix_res&>(a).matrix_count(), const_cast<matrix_res&>(b).matrix_count());
  ASSERT_EQ(a.map_count(), b.map_count());
  for (int i = 0; i < a.map_count(); ++i) {
    EXPECT_STREQ(a.map_entry(i).name, b.map_entry(i).name);
    EXPECT_EQ(a.map_entry(i).n, b.map_entry(i).n);
  }
  for (int i = 0; i < const_cast<matrix_res&>(a).matrix_count(); ++i) {
    const matrix_transform& x = a.matrix(i);
    const matrix_transform& y = b.matrix(i);
    EXPECT_EQ(x.number, y.number);
    ASSERT_EQ(x.block_count, y.block_count);
    EXPECT_EQ(x.block_size, y.block_size);
    for (int k = 0; k < x.block_count; ++k) {
      ASSERT_EQ(x.blocks[k].n, y.blocks[k].n);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(y.blocks[k].data) % 16, 0u);
      // The float comparison allows a few units in the last place, which leaves room for rounding
      // in the text form.
      for (int c = 0; c < x.blocks[k].n * x.blocks[k].n; ++c) EXPECT_FLOAT_EQ(x.blocks[k].data[c], y.blocks[k].data[c]);
    }
    for (int c = 0; c < x.block_size * x.block_count; ++c) EXPECT_FLOAT_EQ(x.bias[c], y.bias[c]);
  }
}

// The two 2 x 2 blocks together cover the vector size of 4, hence four bias values. Matrices are
// numbered from 1 in the text, but the map refers to them from 0, so both classes name the one
// matrix.
const char* k_two_blocks =
    "<MEAN_TR> 4\n<MATRIX_NUM> 1\n<MAP> 2\nsil 0\nspeech 0\n"
    "<MATRIX> 1\n<BLOCK_NUM> 2\n<BLOCK> 1\n1 2\n3 4\n<BLOCK> 2\n5 6\n7 8\n<BIASOFFSET> 4\n0.5 -1 2 0\n";

TEST(MatrixRes, TextSetLoadsAndTravelsThroughEveryForm) {
  temp_folder dir;
  write_file(dir.file("m.txt"), text_set(k_two_blocks));
  matrix_res r;
  ASSERT_EQ(r.LoadFromTextFile(dir.file("m.txt").c_str(), true), 0);
  EXPECT_EQ(r.vector_size(), 4);
  ASSERT_EQ(r.matrix_count(), 1);
  EXPECT_TRUE(r.has_data());
  const matrix_transform& m = r.matrix(0);
  EXPECT_EQ(m.number, 1);
  EXPECT_EQ(m.block_count, 2);
  EXPECT_EQ(m.block_size, 2);
  EXPECT_EQ(m.size_hint, (2 + 4) * 4 + 24);
  EXPECT_FLOAT_EQ(m.blocks[1].data[2], 7);
  EXPECT_FLOAT_EQ(m.bias[1], -1);
  std::vector<matrix_transform*> found;
  // The list receives pointers to the set's own transforms, not copies, so they are good only
  // while the set keeps them. An unknown class leaves the list empty.
  r.get_transforms("speech", &found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], &r.matrix(0));
  found.clear();
  r.get_transforms("noise", &found);
  EXPECT_TRUE(found.empty());

  // Compact form: head, 84 bytes, the map, and per matrix its words, blocks and bias.
  EXPECT_EQ(r.mem_size(), 1024 + 84 + 48 * 2 + 20 + 2 * (4 + 16) + 16);
  // The sum above is 1280 bytes. Its 20 stands for one offset word and the 16 bytes that open a
  // transform, and each 2 x 2 block takes a size word and 16 bytes of values.
  std::vector<unsigned char> buf = compact(r);
  std::int32_t word;
  // Offset 392 holds the map capacity, not the two entries in use, and offset 380 holds the length
  // of the whole form.
  std::memcpy(&word, buf.data() + 392, 4);
  EXPECT_EQ(word, 20480);
  std::memcpy(&word, buf.data() + 380, 4);
  EXPECT_EQ(word, static_cast<std::int32_t>(buf.size()));
  float first;
  std::memcpy(&first, buf.data() + 1024, 4);
  EXPECT_FLOAT_EQ(first, -1.0f);
  matrix_res back;
  ASSERT_EQ(back.load_from_mem(buf.data(), static_cast<std::int64_t>(buf.size())), 0);
  expect_same_matrices(r, back);

  // Binary file and text file written by the set read back equal.
  ASSERT_EQ(r.SaveToBinaryFile(dir.file("m.bin").c_str(), true, false), 0);
  EXPECT_EQ(read_file(dir.file("m.bin")).size(), buf.size());
  matrix_res from_bin;
  ASSERT_EQ(from_bin.LoadMatrixSet(dir.file("m.bin").c_str()), 0);
  expect_same_matrices(r, from_bin);
  ASSERT_EQ(r.SaveToTextFile(dir.file("out.txt").c_str()), 0);
  matrix_res from_text;
  ASSERT_EQ(from_text.LoadFromTextFile(dir.file("out.txt").c_str(), true), 0);
  expect_same_matrices(r, from_text);

  // The object image form is read back by the same build.
  std::vector<unsigned char> image(static_cast<std::size_t>(r.image_size()));
  int size = static_cast<int>(image.size());
  // The last argument has to be 1. With 0 the call is refused, and the same buffer and size then
  // serve the accepted call.
  EXPECT_EQ(r.save_image(image.data(), &size, 0), static_cast<int>(0x80000000));
  ASSERT_EQ(r.save_image(image.data(), &size, 1), 0);
  matrix_res from_image;
  ASSERT_EQ(from_image.load_image(image.data(), size), 0);
  expect_same_matrices(r, from_image);

  // The framework load of both files through the registered foundry.
  std::unique_ptr<sres::aux::res_foundry> foundry(sres::models::make_foundry("matrix_res", 9));
  ASSERT_TRUE(foundry);
  // Binary mode is requested for both files, so the text file loads only if the framework load
  // recognises it as text.
  for (const char* file : {"m.bin", "out.txt"}) {
    sres::SRes_Resource* made = nullptr;
    ASSERT_EQ(foundry->create_from_id(9, &made), 0);
    std::unique_ptr<sres::SRes_Resource> res(made);
    sres::sr_res_cfg cfg;
    cfg.set_file(dir.file(file).c_str());
    cfg.set_mode(sres::res_mode_binary);
    ASSERT_EQ(res->load(&cfg), 0) << file;
    void* typed = nullptr;
    ASSERT_EQ(res->query_if(nullptr, &typed), 0);
    // The void pointer came from query_if as a matrix_res_i and must be cast back to that type,
    // not to matrix_res. The unique_ptr still owns the object.
    EXPECT_EQ(static_cast<sres::matrix_res_i*>(typed)->matrix_count(), 1) << file;
  }
}

TEST(MatrixRes, EmptyTextSetHasNoDataAndItsCompactFormWarnsOnLoad) {
  temp_folder dir;
  write_file(dir.file("e.txt"), text_set("<MEAN_TR> 39\n<MATRIX_NUM> 0\n<MAP> 0\n"));
  matrix_res r;
  ASSERT_EQ(r.LoadFromTextFile(dir.file("e.txt").c_str(), true), 0);
  EXPECT_EQ(r.matrix_count(), 0);
  // An empty set read from text counts as having no data, while the same set loaded from its
  // compact form counts as having some. Code that needs matrices should look at matrix_count.
  EXPECT_FALSE(r.has_data());
  EXPECT_EQ(r.mem_size(), 1024 + 84);
  std::vector<unsigned char> buf = compact(r);
  error_log log;
  matrix_res back;
  EXPECT_EQ(back.load_from_mem(buf.data(), static_cast<std::int64_t>(buf.size())), 0);
  EXPECT_TRUE(back.has_data());
  EXPECT_NE(log.text().find("matrix_res::load_from_mem matrix_amount_ is 0."), std::string::npos);
  std::string hash;
  EXPECT_EQ(back.hash_str(&hash), static_cast<int>(0x80000000));
  // Export of an empty set reports success yet creates no file, unlike the hash, which returns an
  // error.
  EXPECT_EQ(back.save_to_htk_file(dir.file("none.htk").c_str()), 0);
  EXPECT_FALSE(sres::res_file_exists(dir.file("none.htk").c_str()));
}

TEST(MatrixRes, TextSetsOutsideTheFormatAreRefusedWithTheirLine) {
  const struct {
    const char* what;
    std::string body;
    const char* message;
    int code = 770;
  } cases[] = {
      {"no vector size", "<MEAN_TR>\n", "MatrixSet file format error at line 11."},
      {"matrix count key", "<MEAN_TR> 4\n<MATRIX_COUNT> 1\n", "MatrixSet file format error at line 12."},
      {"seven pieces in map line 1", "<MEAN_TR> 4\n<MATRIX_NUM> 0\n<MAP> 2\na 0\nb 0 1 2 3 4 5\n",
       "load_matrix_map MatrixSet file format error at line 15."},
      {"name only in map line 0", "<MEAN_TR> 4\n<MATRIX_NUM> 0\n<MAP> 1\na\n",
       "load_matrix_map MatrixSet file format error at line 14."},
      {"map at capacity", "<MEAN_TR> 4\n<MATRIX_NUM> 0\n<MAP> 20480\n", "bigger than the max map size 20480."},
      {"class name of 16 characters", "<MEAN_TR> 4\n<MATRIX_NUM> 0\n<MAP> 1\nabcdefghijklmnop 0\n",
       "is longer than 15 characters.", 1290},
      {"matrix number", "<MEAN_TR> 4\n<MATRIX_NUM> 1\n<MAP> 0\n<MATRIX> 2\n", "The matrix index error."},
      {"block number", "<MEAN_TR> 4\n<MATRIX_NUM> 1\n<MAP> 0\n<MATRIX> 1\n<BLOCK_NUM> 2\n<BLOCK> 2\n",
       "The block index error."},
      {"trailing blank in a row",
       "<MEAN_TR> 4\n<MATRIX_NUM> 1\n<MAP> 0\n<MATRIX> 1\n<BLOCK_NUM> 2\n<BLOCK> 1\n1 2\n3 4 \n",
       "load matrix 1, block 1, line 2 error : data size."},
      {"rows end early", "<MEAN_TR> 4\n<MATRIX_NUM> 1\n<MAP> 0\n<MATRIX> 1\n<BLOCK_NUM> 2\n<BLOCK> 1\n1 2\n",
       "load matrix 1, block 1, line 2 error."},
      {"bias of three values",
       "<MEAN_TR> 4\n<MATRIX_NUM> 1\n<MAP> 0\n<MATRIX> 1\n<BLOCK_NUM> 1\n<BLOCK> 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n"
       "0 0 0 1\n<BIASOFFSET> 4\n1 2 3\n",
       "load matrix 1, biasoffset error."},
      {"no blocks", "<MEAN_TR> 4\n<MATRIX_NUM> 1\n<MAP> 0\n<MATRIX> 1\n<BLOCK_NUM> 0\n",
       "The matrix block number error."},
  };
  temp_folder dir;
  for (const auto& c : cases) {
    write_file(dir.file("bad.txt"), text_set(c.body));
    // A new log per row keeps a message from an earlier row from satisfying the search.
    error_log log;
    matrix_res r;
    EXPECT_EQ(r.LoadFromTextFile(dir.file("bad.txt").c_str(), true), c.code) << c.what;
    EXPECT_EQ(r.matrix_count(), 0) << c.what;
    EXPECT_NE(log.text().find(c.message), std::string::npos) << c.what << "\n" << log.text();
  }
}

TEST(MatrixRes, CompactFormsOutsideTheLimitsAreRefused) {
  // A 40-dimensional set saves, but its blocks are too large to be read back.
  matrix_res wide;
  // The set has to be told its size of 40 before the 40 x 40 block is added. A set that was not
  // initialised takes transforms of 39 values, as the other tests do.
  wide.initialise(40);
  const char* names[] = {"a"};
  owned_matrix m40 = filled(40, 1, 1.0f, 0.0f);
  ASSERT_EQ(wide.AddMatrix(&m40.rec, names, 1), 0);
  std::vector<unsigned char> buf = compact(wide);
  {
    error_log log;
    matrix_res r;
    EXPECT_EQ(r.load_from_mem(buf.data(), static_cast<std::int64_t>(buf.size())), 518);
    EXPECT_NE(log.text().find("bigger than the normal(39/1)."), std::string::npos);
    EXPECT_EQ(r.matrix_count(), 0);
  }

  matrix_res set;
  owned_matrix m = filled(13, 3, 0.25f, 1.0f);
  ASSERT_EQ(set.AddMatrix(&m.rec, names, 1), 0);
  buf = compact(set);
  struct bad {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> change;
    int code;
    const char* message;
  };
  // The changes below rely on these offsets. The map starts at 1108 and its single entry takes 48
  // bytes, so the transform starts at 1108 + 48 + 4 = 1160. Its block count is at 1168, its block
  // size at 1172, and the size word of its first block at 1176.
  const std::size_t map_at = 1024 + 84;
  const std::size_t transform_at = map_at + 48 + 4;  // after the map and the one offset word
  auto set_blocks = [](std::vector<unsigned char>& b, std::size_t at, std::int32_t count, std::int32_t size) {
    std::memcpy(&b[at + 8], &count, 4);
    std::memcpy(&b[at + 12], &size, 4);
  };
  // Each row spoils one detail of a valid form. The capacity 20480 is 0x5000, so on a
  // little-endian machine clearing byte 393 turns it into 0. Four bytes of 0xFF make the matrix
  // count -1. The huge block gets n = 0x7F7F7F, or 8355711, whose square does not fit in 32 bits,
  // so a size check done in 32-bit arithmetic could be fooled.
  const bad cases[] = {
      {"one byte more", [](std::vector<unsigned char>& b) { b.push_back(0); }, 1290,
       "Matrix memory size donot equal data size."},
      {"one byte less", [](std::vector<unsigned char>& b) { b.pop_back(); }, 1290,
       "Matrix memory size donot equal data size."},
      {"head only", [](std::vector<unsigned char>& b) { b.resize(1024); }, 1290, "donot equal data size."},
      {"map capacity word", [](std::vector<unsigned char>& b) { b[393] = 0; }, 1290, "MAP size is bigger than the normal."},
      {"class of seven", [&](std::vector<unsigned char>& b) { b[map_at + 16] = 7; }, 518,
       "MAP size is bigger than the normal."},
      {"class name without its end", [&](std::vector<unsigned char>& b) { std::memset(&b[map_at], 'x', 16); }, 1290,
       "a class name of the map has no end within 16 bytes."},
      {"negative matrix count", [](std::vector<unsigned char>& b) { std::memset(&b[1024 + 64], 0xFF, 4); }, 1290,
       "matrix_amount_ is illegal."},
      {"huge block", [&](std::vector<unsigned char>& b) { std::memset(&b[map_at + 48 + 4 + 16], 0x7F, 3); }, 1290,
       "donot equal data size."},
      // Blocks of size 0 pass the bias bound whatever their count: the count itself is bounded.
      {"a million empty blocks", [&](std::vector<unsigned char>& b) { set_blocks(b, transform_at, 1 << 20, 0); }, 1290,
       "a transform of 1048576 blocks is outside the format or the data."},
      {"forty empty blocks", [&](std::vector<unsigned char>& b) { set_blocks(b, transform_at, 40, 0); }, 1290,
       "a transform of 40 blocks is outside the format or the data."},
  };
  for (const auto& c : cases) {
    // Every row starts from the untouched form, so changes do not add up.
    std::vector<unsigned char> copy = buf;
    c.change(copy);
    error_log log;
    matrix_res r;
    EXPECT_EQ(r.load_from_mem(copy.data(), static_cast<std::int64_t>(copy.size())), c.code) << c.what;
    EXPECT_EQ(r.matrix_count(), 0) << c.what;
    EXPECT_NE(log.text().find(c.message), std::string::npos) << c.what << "\n" << log.text();
  }

  // Files longer than the limit are refused before they are read as a set.
  temp_folder dir;
  // The start of the file is still a valid form, and only its length, one byte over the limit, is
  // wrong.
  buf.resize(sres::k_matrix_form_max + 1);
  write_file(dir.file("big.bin"), std::string(buf.begin(), buf.end()));
  matrix_res r;
  EXPECT_EQ(r.LoadMatrixSet(dir.file("big.bin").c_str()), 1290);
  EXPECT_EQ(r.LoadMatrixSet(dir.file("missing.bin").c_str()), 770);
  EXPECT_EQ(r.SaveToBinaryFile("", true, false), 770);
  int small = 100;
  // The stated size decides, not the real buffer, which is far larger by now. A refused save
  // leaves the size variable as it was.
  EXPECT_EQ(set.save_to_mem(buf.data(), &small, 1), 521);
  EXPECT_EQ(small, 100);
  // The size is still too small here, yet the code differs from 521: the last argument is judged
  // before the size.
  EXPECT_EQ(set.save_to_mem(buf.data(), &small, 0), static_cast<int>(0x80000000));
}

TEST(MatrixRes, AddMatrixBindsNamesAndKeepsItsLimits) {
  matrix_res r;
  owned_matrix m = filled(39, 1, 0.5f, 1.0f);
  const char* first[] = {"aa", "bb"};
  EXPECT_EQ(r.AddMatrix(&m.rec, first, 0), 0);  // nothing added
  EXPECT_EQ(r.matrix_count(), 0);
  ASSERT_EQ(r.AddMatrix(&m.rec, first, 2), 0);
  const char* second[] = {"bb", "cc", "aa"};
  // Known names gain index 1 in their existing entries, whatever their order in this call, and
  // only "cc" opens a new entry at the end. A matrix's number is its index plus one.
  ASSERT_EQ(r.AddMatrix(&m.rec, second, 3), 0);
  ASSERT_EQ(r.matrix_count(), 2);
  EXPECT_EQ(r.matrix(1).number, 2);
  EXPECT_TRUE(r.has_data());
  ASSERT_EQ(r.map_count(), 3);
  EXPECT_STREQ(r.map_entry(0).name, "aa");
  EXPECT_EQ(r.map_entry(0).n, 2);
  EXPECT_EQ(r.map_entry(0).values[1], 1);
  EXPECT_EQ(r.map_entry(1).n, 2);
  EXPECT_STREQ(r.map_entry(2).name, "cc");
  EXPECT_EQ(r.map_entry(2).n, 1);
  EXPECT_EQ(r.map_entry(2).values[0], 1);
  // The copy is deep: changing the caller's record leaves the set alone.
  m.cells[0][0] = 9;
  EXPECT_FLOAT_EQ(r.matrix(0).blocks[0].data[0], 0.5f);

  // Names that do not fit an entry, and a class that is full, change nothing.
  const char* long_name[] = {"abcdefghijklmnop"};
  EXPECT_EQ(r.AddMatrix(&m.rec, long_name, 1), 6);
  // "aa" already lists two matrices, so five more fill its seven places. The next one is refused
  // with 6, and the matrix count stays at 7, which shows that nothing was half added.
  for (int i = 2; i < 7; ++i) ASSERT_EQ(r.AddMatrix(&m.rec, first, 1), 0);
  EXPECT_EQ(r.map_entry(0).n, 7);
  EXPECT_EQ(r.AddMatrix(&m.rec, first, 1), 6);
  EXPECT_EQ(r.matrix_count(), 7);
  const char* other[] = {"dd"};
  // Five matrices under a new class bring the set to 12. "dd" still has free places, so the
  // refusal that follows can only come from the limit on matrices.
  for (int i = 7; i < 12; ++i) ASSERT_EQ(r.AddMatrix(&m.rec, other, 1), 0);
  EXPECT_EQ(r.AddMatrix(&m.rec, other, 1), 6);  // a thirteenth matrix
  EXPECT_EQ(r.matrix_count(), 12);

  matrix_res copy;
  copy.set_set_value_1(3.0f);
  ASSERT_EQ(copy.CopyMatrix(&r), 0);
  expect_same_matrices(r, copy);
  EXPECT_FLOAT_EQ(copy.get_set_value_1(), 3.0f);  // set values are not copied
  // A null source is accepted and leaves the twelve matrices in place.
  EXPECT_EQ(copy.CopyMatrix(nullptr), 0);
  EXPECT_EQ(copy.matrix_count(), 12);
}

TEST(MatrixRes, HashOfTheFirstBlockAndBias) {
  matrix_res a, b;
  owned_matrix m = filled(39, 1, 0.5f, 1.0f);
  const char* names[] = {"x"};
  ASSERT_EQ(a.AddMatrix(&m.rec, names, 1), 0);
  std::string ha, hb;
  // The hashed buffer is 39 x 40 x 4 = 6240 bytes. The block fills 39 x 39 x 4 = 6084 of them,
  // then come 39 bytes, not 39 floats, of the bias, and the last 117 bytes are zero.
  ASSERT_EQ(a.hash_str(&ha), 0);
  // MD5 of 39 x 40 floats: the block, the first 39 bytes of the bias, zeros.
  EXPECT_EQ(ha, "e23f47f38329f436c4b156d53f6dde19");
  // Its values differ from the first matrix, so a hash that took in the second one would change.
  owned_matrix other = filled(39, 1, 2.0f, 1.0f);
  ASSERT_EQ(b.AddMatrix(&m.rec, names, 1), 0);
  ASSERT_EQ(b.AddMatrix(&other.rec, names, 1), 0);
  ASSERT_EQ(b.hash_str(&hb), 0);
  EXPECT_EQ(ha, hb);  // only the first matrix counts

  matrix_res narrow;
  narrow.initialise(4);
  owned_matrix m4 = filled(4, 1, 1.0f, 0.0f);
  ASSERT_EQ(narrow.AddMatrix(&m4.rec, names, 1), 0);
  // Both the hash and the padded layout refuse this set of vector size 4.
  EXPECT_EQ(narrow.hash_str(&hb), static_cast<int>(0x80000000));
  EXPECT_EQ(narrow.to_padded(), static_cast<int>(0x80000000));
}

TEST(MatrixRes, PaddedLayoutRoundTrip) {
  matrix_res r;
  std::vector<float> cells(39 * 39);
  // Each cell holds its own index, so a misplaced value shows up. The largest, 1520, is exact in a
  // float.
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<float>(i);
  owned_matrix m({cells}, std::vector<float>(39, 0.0f));
  const char* names[] = {"x"};
  ASSERT_EQ(r.AddMatrix(&m.rec, names, 1), 0);
  ASSERT_EQ(r.to_padded(), 0);
  EXPECT_TRUE(r.padded());
  const float* p = r.matrix(0).blocks[0].data;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
  // The padded layout is the transpose with rows of 40. Row 2, place 3 is column 2 of the original
  // row 3, which is cell 39 * 3 + 2 = 119.
  EXPECT_FLOAT_EQ(p[2 * 40 + 3], 2 + 39 * 3);  // row 2 holds column 2
  EXPECT_FLOAT_EQ(p[2 * 40 + 39], 0);          // and ends with a 0
  ASSERT_EQ(r.from_padded(), 0);
  EXPECT_FALSE(r.padded());
  for (std::size_t i = 0; i < cells.size(); ++i) ASSERT_FLOAT_EQ(r.matrix(0).blocks[0].data[i], cells[i]) << i;
}

TEST(MatrixRes, HtkExportOfTwoMatrices) {
  matrix_res r;
  r.initialise(4);
  // The first transform has two 2 x 2 blocks and the second a single 4 x 4 block, so the export is
  // checked for split and full matrices alike.
  owned_matrix one({{1, 2, 3, 4}, {5, 6, 7, 8}}, {0.5f, -1, 2, 0});
  owned_matrix two({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}, {1, 2, 3, 4});
  const char* names[] = {"x"};
  ASSERT_EQ(r.AddMatrix(&one.rec, names, 1), 0);
  ASSERT_EQ(r.AddMatrix(&two.rec, names, 1), 0);
  temp_folder dir;
  ASSERT_EQ(r.save_to_htk_file(dir.file("out.htk").c_str()), 0);
  // The comparison is byte for byte, so a change in number format or spacing needs the stored file
  // to change as well.
  EXPECT_EQ(read_file(dir.file("out.htk")), read_file(VEK_SOURCE_DIR "/tests/engine/res/models/testdata/matrix_two.htk"));
}

TEST(MatrixRes, SettingsAndIds) {
  matrix_res r;
  EXPECT_FLOAT_EQ(r.get_set_value_1(), -1.0f);
  EXPECT_FLOAT_EQ(r.get_set_value_2(), 0.0f);
  EXPECT_EQ(r.flags(), 0);
  const float values[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  r.set_set_values(values);
  // Setting the values also raises bit 0 of the flags.
  EXPECT_EQ(r.flags() & 1, 1);
  EXPECT_FLOAT_EQ(r.get_set_values()[12], 13);
  // Removing from an empty list succeeds, whereas removing an id that a filled list lacks is an
  // error, as the call for 7 shows.
  EXPECT_EQ(r.remove_id(5), 0);  // an empty set
  r.add_id(5);
  // A repeated id is not stored twice, so 5, 5 and 6 count as two, and one removal of 5 is enough.
  r.add_id(5);
  r.add_id(6);
  EXPECT_EQ(r.id_count(), 2);
  EXPECT_EQ(r.remove_id(7), static_cast<int>(0x80000000));
  EXPECT_EQ(r.remove_id(5), 0);
  EXPECT_EQ(r.id_count(), 1);
  // Clearing also resets the vector size to 0 and zeroes the set values.
  r.clear();
  EXPECT_EQ(r.vector_size(), 0);
  EXPECT_FLOAT_EQ(r.get_set_values()[12], 0);
}

}  // namespace
