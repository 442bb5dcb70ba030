// The HMM-set writers: the HTK text resource, the definition dumps, the binary resource in its
// 32-bit file form and the decoder-model triphone dump.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "tests/engine/res/testutil/res_files.h"

namespace htk_write_test {

using acoustic_test::load_file;
using sres::hmm_res;
using sres::test::read_file;
using sres::test::temp_folder;
using sres::test::write_file;

// The options carry no <STREAMINFO>, so when that line shows up in a saved file it was produced by
// the writer and not copied from the input. The vector size is written both in the head and in
// <VECSIZE>, which have to agree.
std::string head_of(int count, int vec = 3, int packed = 4) {
  return "Norvane Resource File\n[head]\nname = hmm_w\nres_type = 1\nres_type_ex = 1\ndata_size = " +
         std::to_string(count) + "\npacked_vector_size = " + std::to_string(packed) +
         "\nvector_size = " + std::to_string(vec) + "\n[data]\n~o\n<VECSIZE> " + std::to_string(vec) + "<NULLD>\n";
}

// Each value gets a blank before it and none after the last, because the reader refuses a mean
// line with a trailing blank.
std::string values(int n, const char* v) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(" ") + v;
  return s;
}

// A plain HMM: N = 2 (no states) or N = 3 with mixtures of the given weights.
std::string hmm_text(const std::string& name, std::initializer_list<const char*> weights, int vec = 3) {
  // An N of 2 has only the entry and exit states, so the definition goes straight to its 2 by 2
  // matrix. Such an HMM makes a small record of known size for the binary layout test.
  if (weights.size() == 0)
    return "~h \"" + name + "\"\n<BEGINHMM>\n<NUMSTATES> 2\n<TRANSP> 2\n 0 1\n 0 0\n<ENDHMM>\n";
  std::string s = "~h \"" + name + "\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<NUMMIXES> " +
                  std::to_string(weights.size()) + "\n";
  // Mixtures are numbered from 1 and raised before use, as the reader refuses indices that are out
  // of order. The weights are strings so that "0" and "1" reach the file exactly as given.
  int m = 0;
  for (const char* w : weights)
    s += "<MIXTURE> " + std::to_string(++m) + " " + w + "\n<MEAN> " + std::to_string(vec) + "\n" + values(vec, "0.25") +
         "\n<VARIANCE> " + std::to_string(vec) + "\n" + values(vec, "0.5") + "\n<GCONST> 2.5\n";
  return s + "<TRANSP> 3\n 0 1 0\n 0 0.6 0.4\n 0 0 0\n<ENDHMM>\n";
}

int load_text(hmm_res& r, const std::string& path, const std::string& text) {
  return load_file(r, path, acoustic_test::bytes(text.begin(), text.end()), sres::res_mode_text);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(HtkTextWriter, ConvertsValuesAndReadsBackTheSame) {
  temp_folder dir;
  hmm_res r;
  // Weights 0 and 1 are the two ends of the log conversion: 0 has no finite log and is kept as
  // k_log_zero, and 1 is kept as 0.
  ASSERT_EQ(load_text(r, dir.file("in.txt"), head_of(2) + hmm_text("sil", {"0", "1"}) + hmm_text("t", {"0.5"})), 0);
  ASSERT_EQ(r.SaveToTextFile(dir.file("out.txt").c_str(), true), 0);
  const std::string out = read_file(dir.file("out.txt"));
  EXPECT_TRUE(has(out, "packed_vector_size = 4\nvector_size = 3\n"));
  EXPECT_TRUE(has(out, "\n[DATA]\n~o\n<STREAMINFO> 1 39\n<VECSIZE> 3<NULLD><MFCC_E_D_A_Z><DIAGC>\n~h \"sil\"\n"));
  // A log-zero weight is written 0, a log weight 0 as 1; variances and transitions converted.
  EXPECT_TRUE(has(out, "<MIXTURE> 1 0.000000e+00\n<MEAN> 3\n 2.500000e-01 2.500000e-01 2.500000e-01\n"
                       "<VARIANCE> 3\n 5.000000e-01 5.000000e-01 5.000000e-01\n<GCONST> 2.500000e+00\n"));
  EXPECT_TRUE(has(out, "<MIXTURE> 2 1.000000e+00\n"));
  EXPECT_TRUE(has(out, "<TRANSP> 3\n 0.000000e+00 1.000000e+00 0.000000e+00\n 0.000000e+00 6.000000e-01 4.000000e-01\n"));
  EXPECT_TRUE(has(out, "<ENDHMM>\n~h \"t\"\n"));
  hmm_res back;
  ASSERT_EQ(load_text(back, dir.file("again.txt"), out), 0);
  ASSERT_EQ(back.SaveToTextFile(dir.file("out2.txt").c_str(), true), 0);
  // Saving what was read back must give the same bytes, so neither the conversion nor the six
  // printed decimals may drift over repeated saves.
  EXPECT_EQ(read_file(dir.file("out2.txt")), out);
  // The text 0.000000e+00 has to return to the exact constant, not to the minus infinity that a
  // plain log of 0 gives.
  EXPECT_EQ(back.GetSilHMM()->states[0]->mixes[0]->term, sres::k_log_zero);

  // Without the head the body is appended.
  write_file(dir.file("append.txt"), "kept\n");
  ASSERT_EQ(r.SaveToTextFile(dir.file("append.txt").c_str(), false), 0);
  EXPECT_EQ(read_file(dir.file("append.txt")).rfind("kept\n\n[DATA]\n~o\n", 0), 0u);
  // An empty name and a path whose folder does not exist fail with different codes; the writer
  // does not create the folder.
  EXPECT_EQ(r.SaveToTextFile("", true), 6);
  EXPECT_EQ(r.SaveToTextFile(dir.file("no/such/folder.txt").c_str(), false), 769);
}

TEST(HtkTextWriter, StreamLineStaysAtThirtyNine) {
  temp_folder dir;
  hmm_res r;
  // A vector of 43 values in a packed size of 44 is wider than the stream figure. The mean and
  // variance counts must follow the 43 while <STREAMINFO> keeps its 39.
  ASSERT_EQ(load_text(r, dir.file("in.txt"), head_of(1, 43, 44) + hmm_text("sil", {"1"}, 43)), 0);
  ASSERT_EQ(r.SaveToTextFile(dir.file("out.txt").c_str(), true), 0);
  const std::string out = read_file(dir.file("out.txt"));
  EXPECT_TRUE(has(out, "<STREAMINFO> 1 39\n<VECSIZE> 43<NULLD>"));
  EXPECT_TRUE(has(out, "<MEAN> 43\n"));
  EXPECT_TRUE(has(out, "<VARIANCE> 43\n"));
}

TEST(HtkDumps, ConvertedOrAsStored) {
  temp_folder dir;
  hmm_res r;
  ASSERT_EQ(load_text(r, dir.file("set.txt"), head_of(2) + hmm_text("sil", {"0", "1"}) + hmm_text("t", {"0.5"})), 0);
  // With false the numbers go out as held in memory: the zero weight appears as the log -1e10 and
  // the variance 0.5 as its inverse 2. With true they are turned back into a weight of 0 and a
  // variance of 0.5.
  ASSERT_EQ(r.SaveHMMSetToHTKFile(dir.file("stored.htk").c_str(), false), 0);
  ASSERT_EQ(r.SaveHMMSetToHTKFile(dir.file("converted.htk").c_str(), true), 0);
  const std::string stored = read_file(dir.file("stored.htk")), converted = read_file(dir.file("converted.htk"));
  EXPECT_EQ(stored.rfind("~h \"sil\"\n<BEGINHMM>\n<NUMSTATES> 3\n", 0), 0u);  // no "~o" macro
  EXPECT_TRUE(has(stored, "<MIXTURE> 1 -1.000000e+10\n"));
  EXPECT_TRUE(has(stored, "<VARIANCE> 3\n 2.000000e+00"));
  EXPECT_TRUE(has(converted, "<MIXTURE> 1 0.000000e+00\n"));
  EXPECT_TRUE(has(converted, "<VARIANCE> 3\n 5.000000e-01"));
  // Named dumps go beside the resource, under the HMM's name; a name that is a path is refused.
  ASSERT_EQ(r.SaveNamedHMMToHTKFile("t"), 0);
  EXPECT_EQ(read_file(dir.file("t")).rfind("~h \"t\"\n", 0), 0u);
  ASSERT_EQ(r.SaveHMMToHTKFile(r.GetSilHMM()), 0);
  // This dump writes 39 values, but never past the packed vector.
  EXPECT_TRUE(has(read_file(dir.file("sil")), "<MEAN> 4\n"));
  // The name becomes a file name beside the resource, so one that climbs out of the folder must be
  // refused; the test asks only for a nonzero code.
  EXPECT_NE(r.SaveNamedHMMToHTKFile("../t"), 0);
}

// Copying with memcpy allows any offset, which matters because records in the file are not
// aligned: "b" starts at 1024 + 216 + 105 = 1345. The caller must keep the whole value inside the
// string.
template <class T>
T at(const std::string& bytes, std::size_t off) {
  T v;
  std::memcpy(&v, bytes.data() + off, sizeof v);
  return v;
}

TEST(HmmBinaryWriter, FileFormAndPairTable) {
  temp_folder dir;
  hmm_res r;
  // Three HMMs of N = 2, then sil: its mixture record starts 8 bytes past a 16-byte boundary.
  ASSERT_EQ(load_text(r, dir.file("set.txt"),
                      head_of(4) + hmm_text("a", {}) + hmm_text("b", {}) + hmm_text("c", {}) + hmm_text("sil", {"1"})),
            0);
  // Pairs of equal ids keep their order.
  sres::hmm_set_head* set = r.GetHMMSet();
  ASSERT_EQ(set->pair_count, 4u);
  // Two pairs now share an id, with "c" placed before "b". A sort that also looked at names, or
  // did not keep equal entries in order, would swap them in the file.
  set->pairs[1].id = set->pairs[0].id;
  std::strcpy(set->pairs[1].name, "b");
  std::strcpy(set->pairs[0].name, "c");
  ASSERT_EQ(r.SaveToBinaryFile(dir.file("set.bin").c_str(), true, false), 0);
  const std::string file = read_file(dir.file("set.bin"));
  // The sum runs in file order. A 2 by 2 matrix of floats takes 16 bytes and a 3 by 3 one 36.
  // Everything before the mixture record comes to 712; its 56 bytes, padding included, end at 768,
  // a multiple of 16, where the mean and inverse variance begin. Two vectors of four floats bring
  // the image to 800 bytes.
  const std::size_t head = 1024, image = 216 + 3 * (89 + 16) + 89 + 36 + 4 + 48 + 4 + 56 + 2 * 16;
  // The pair table follows the image with 24 bytes for each of the 4 pairs: 1024 + 800 + 96 =
  // 1920. The data_size field checked next counts the image alone, 800.
  ASSERT_EQ(file.size(), head + image + 4 * 24);
  EXPECT_EQ(at<std::int32_t>(file, 380), static_cast<std::int32_t>(image));  // data_size
  EXPECT_EQ(at<std::int32_t>(file, 384), static_cast<std::int32_t>(head + image + 4 * 24 + 4));
  EXPECT_EQ(at<std::uint32_t>(file, head), 200u);
  EXPECT_EQ(at<std::uint32_t>(file, head + 196), 4u);         // pair count
  EXPECT_EQ(at<std::uint32_t>(file, head + 216), 89u);        // "a": 89 + 16 bytes
  EXPECT_EQ(at<std::uint32_t>(file, head + 216 + 105), 89u);  // "b"
  EXPECT_EQ(at<std::uint32_t>(file, head + 216 + 72), 2u);
  EXPECT_EQ(at<std::uint32_t>(file, head + 712), 56u);  // 8 bytes of padding
  EXPECT_EQ(std::string(file.data() + head + image + 4), "c");
  // Entries are 24 bytes apart and the name starts 4 bytes in, after the 32-bit id, so this reads
  // the second pair.
  EXPECT_EQ(std::string(file.data() + head + image + 24 + 4), "b");

  hmm_res back;
  ASSERT_EQ(load_file(back, dir.file("copy.bin"), acoustic_test::bytes(file.begin(), file.end())), 0);
  EXPECT_EQ(back.GetHMMSet()->hmm_count, 4u);
  EXPECT_FLOAT_EQ(back.GetSilHMM()->states[0]->mixes[0]->mean[2], 0.25f);
  EXPECT_FLOAT_EQ(back.GetSilHMM()->states[0]->forward, std::log(0.4f));

  // Appending adds the bytes without a head after what the file held.
  write_file(dir.file("more.bin"), "xy");
  // The flags are swapped compared with the first save: no head, and append. The added bytes must
  // equal the earlier file from offset 1024 on, so the image may not depend on where in a file it
  // lands.
  ASSERT_EQ(r.SaveToBinaryFile(dir.file("more.bin").c_str(), false, true), 0);
  EXPECT_EQ(read_file(dir.file("more.bin")), "xy" + file.substr(head));
}

TEST(HmmBinaryWriter, DecoderModelForms) {
  temp_folder dir;
  hmm_res r;
  ASSERT_EQ(load_file(r, dir.file("m.res"), acoustic_test::form3_file(acoustic_test::small_desc())), 0);
  ASSERT_EQ(r.SaveToBinaryFile(dir.file("copy.res").c_str(), true, false), 0);
  hmm_res back;
  sres::sr_res_cfg cfg;
  // The saved file is opened directly by its path, so its own head has to be good enough for a
  // normal binary load.
  cfg.set_file(dir.file("copy.res").c_str());
  cfg.set_mode(sres::res_mode_binary);
  ASSERT_EQ(back.load(&cfg), 0);
  EXPECT_EQ(back.GetACModelSize(), r.GetACModelSize());
  EXPECT_EQ(std::memcmp(back.m_pACModelData, r.m_pACModelData, r.GetACModelSize()), 0);
  // The triphone dump of k-ah+t.
  const int k = r.GetPhoneId("k"), ah = r.GetPhoneId("ah"), t = r.GetPhoneId("t");
  ASSERT_EQ(r.SaveTriPhoneToTextFile(dir.file("tri.txt").c_str(), k, ah, t), 0);
  const std::string dump = read_file(dir.file("tri.txt"));
  EXPECT_EQ(dump.rfind("~h k-ah+t\tm_pACHMMPhone=", 0), 0u);
  EXPECT_TRUE(has(dump, "<NUMSTATES> 5\n<STATE> 2\n~s state_name\n<NUMMIXES> 1\n<MIXTURE> 1 0.000000\n<Mean> 39\t"));
  EXPECT_TRUE(has(dump, "<STATE> 4\n~s state_name\n<NUMMIXES> 2\n"));
  EXPECT_TRUE(has(dump, "~t t_name\n<TRANSP> 5\n"));
  // The dump ends with the 8 characters of the closing tag and has no line break after it.
  EXPECT_EQ(dump.substr(dump.size() - 8), "<ENDHMM>");
  EXPECT_EQ(r.SaveTriPhoneToTextFile(dir.file("no/such/tri.txt").c_str(), k, ah, t), 1);
}

}  // namespace htk_write_test
