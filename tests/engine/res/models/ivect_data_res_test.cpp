/*
 * Drives ivect_data_res from a text file that names a data file, through the saved binary, and
 * back into a second object. The helpers build the data file and the text around it in temporary
 * folders, so each test controls the exact bytes and paths. The remaining tests cover how a
 * relative data path is resolved and which code each refused input returns.
 */
#include "engine/res/models/ivect_data_res.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>

#include "tests/engine/res/models/testutil/models_fixture.h"
#include "tests/engine/res/testutil/res_files.h"

namespace {

using sres::test::temp_folder;
using sres::test::write_file;

// A data file: the 440-byte header (version 1, i-vector dimension 400) and a block of n bytes.
std::string data_file(std::size_t n) {
  std::string bytes(sres::k_ivect_header + n, '\0');
  const std::int32_t version = 1, ivect_dim = 400;
  std::memcpy(&bytes[0], &version, 4);
  std::memcpy(&bytes[28], &ivect_dim, 4);
  // Byte i holds i * 7 cut to eight bits, so byte 3 is 21, the value looked for after the round
  // trip.
  for (std::size_t i = 0; i < n; ++i) bytes[sres::k_ivect_header + i] = static_cast<char>(i * 7);
  return bytes;
}

std::string text_res(const std::string& data_file_line) {
  return "[head]\nname = ivect\nres_type_id = 29\n" + data_file_line + "[data]\n";
}

std::int32_t word_at(const std::string& bytes, std::size_t off) {
  std::int32_t v;
  std::memcpy(&v, bytes.data() + off, 4);
  return v;
}

TEST(IvectDataRes, TextToBinaryAndBack) {
  temp_folder dir;
  write_file(dir.file("ivect.dat"), data_file(4096));
  write_file(dir.file("ivect.txt"), text_res("data_file = " + dir.file("ivect.dat") + "\n"));
  sres::ivect_data_res r;
  ASSERT_EQ(r.LoadFromTextFile(dir.file("ivect.txt").c_str(), true), 0);
  // After a text load the size counts header and block together, 440 + 4096 = 4536. After a binary
  // load, below, the same call gives the block alone, 4096.
  EXPECT_EQ(r.get_data_size(), 4536);
  ASSERT_EQ(r.SaveToBinaryFile(dir.file("ivect.bin").c_str(), true, false), 0);
  const std::string bin = sres::test::read_file(dir.file("ivect.bin"));
  ASSERT_EQ(bin.size(), 1024u + 4536);
  // The word at offset 392 of the 1024-byte head holds the length of what follows the head, header
  // included.
  EXPECT_EQ(word_at(bin, 392), 4536);

  sres::ivect_data_res back;
  ASSERT_EQ(back.LoadFromBinaryFile(dir.file("ivect.bin").c_str(), true), 0);
  EXPECT_EQ(back.get_data_size(), 4096);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(back.get_data()) % 16, 0u);
  EXPECT_EQ(back.get_ivect_version(), 1);
  EXPECT_EQ(back.get_ivect_dim_1(), 400);
  EXPECT_EQ(static_cast<const unsigned char*>(back.get_data())[3], 21);

  // A resource loaded from its binary writes the same file again.
  ASSERT_EQ(back.SaveToBinaryFile(dir.file("again.bin").c_str(), true, false), 0);
  // Although this object reports 4096, its save must put the 440-byte header back, or the files
  // would differ in length.
  EXPECT_EQ(sres::test::read_file(dir.file("again.bin")), bin);
}

TEST(IvectDataRes, RelativeDataFileIsTakenBelowTheEngineHome) {
  temp_folder home, elsewhere;
  write_file(home.file("ivect.dat"), data_file(16));
  write_file(elsewhere.file("ivect.dat"), data_file(32));  // what the current folder would give
  write_file(home.file("ivect.txt"), text_res("data_file = ivect.dat\n"));
  sres::ivect_data_res r;
  {
    // The guard covers the load only and ends with this block. The two files differ in length so
    // that the size tells which one was read: 440 + 16 = 456 from the home, 440 + 32 = 472 from
    // the other folder.
    sres::test::home_elsewhere moved(home.file(""), elsewhere.file(""));
    ASSERT_TRUE(moved.moved());
    ASSERT_EQ(r.LoadFromTextFile(home.file("ivect.txt").c_str(), true), 0);
  }
  EXPECT_EQ(r.get_data_size(), static_cast<std::int32_t>(sres::k_ivect_header + 16));
}

TEST(IvectDataRes, RefusedInputs) {
  temp_folder dir;
  write_file(dir.file("empty.dat"), "");
  write_file(dir.file("nokey.txt"), text_res(""));
  write_file(dir.file("empty.txt"), text_res("data_file = " + dir.file("empty.dat") + "\n"));
  write_file(dir.file("missing.txt"), text_res("data_file = " + dir.file("none.dat") + "\n"));
  // One object takes all the refused loads in turn, so the null data pointer and the refused save
  // at the end show that none of them left data behind.
  sres::ivect_data_res r;
  EXPECT_EQ(r.LoadFromTextFile(dir.file("nokey.txt").c_str(), true), -1);
  EXPECT_EQ(r.LoadFromTextFile(dir.file("empty.txt").c_str(), true), static_cast<int>(0x80000000u));
  EXPECT_EQ(r.LoadFromTextFile(dir.file("missing.txt").c_str(), true), 770);
  EXPECT_EQ(r.LoadFromBinaryFile(dir.file("empty.dat").c_str(), true), static_cast<int>(0x80000000u));
  // One byte short of the smallest body: the 1024-byte head fits, but the 440-byte header after it
  // does not.
  const std::string short_body(1024 + 439, '\0');
  EXPECT_EQ(r.LoadFromMemory(short_body.data(), static_cast<std::int64_t>(short_body.size()), true), 1290);
  EXPECT_EQ(r.get_data(), nullptr);
  EXPECT_EQ(r.SaveToBinaryFile(dir.file("x.bin").c_str(), true, false), static_cast<int>(0x80000000u));
}

}  // namespace
