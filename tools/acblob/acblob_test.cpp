/*
 * Checks the desc parser, the blob and model-file writers, the raw dump and the sampler against
 * worked values, and runs the built program through its command line. A desc string goes through
 * parse() to a Model and from there through write_blob() to bytes, which Mapped loads so that
 * single table entries can be read. The round trips close the path: a dumped raw desc, parsed and
 * written again, has to give the same blob byte for byte. Each test builds its own models; the
 * sampling test relies on fixed seeds, and the program test works in a scratch directory.
 */
#include "tools/acblob/acblob.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/trellis/ac_view.h"
#include "tests/engine/trellis/testutil/trellis_fixture.h"
#include "tests/platform/win/testutil/scratch.h"

namespace acblob {
namespace {

// Uses EXPECT because ASSERT cannot leave a function that returns a value. After a failed parse
// the caller goes on with a partly filled model, so the first failure reported is the one to read.
Model parse(const std::string& desc) {
  Model m;
  std::string error;
  EXPECT_TRUE(parse_desc(desc, &m, &error)) << error;
  return m;
}

// Owns the blob together with the loaded tables, whose pointers lead into it. The bytes must
// therefore stay in place as long as ac or ph is read.
struct Mapped {
  std::vector<uint8_t> blob;
  trvd::AcModel ac{};
  trvd::AcPhoneTable ph{};
  explicit Mapped(std::vector<uint8_t> b) : blob(std::move(b)) {
    EXPECT_EQ(trellisres::load_ac_mode(blob.data(), static_cast<int32_t>(blob.size()), &ac, &ph), 0);
  }
  // k counts 4-byte words from the start of the blob, not bytes.
  int32_t word(int k) const { return trvd::rd<int32_t>(blob.data(), k); }
};

// Each expected number can be worked by hand from the short desc, so a change in rounding,
// clamping or the variance floor shows up as one wrong value.
TEST(Acblob, Quantisation) {
  const Model m = parse(
      "dims 2\n"
      "scale 0.5 3\n"
      "phone sil 0 0.7\n"
      "state 0 0.25 0.5 10 0.25 0.001  0.75 -10 0 1e9 1\n");
  // Scales as mantissa and shift: 2^16 * 0.5 = 32768; 2^13 * 3 = 24576.
  EXPECT_EQ(m.mantissa[0], 32768);
  EXPECT_EQ(m.scale_shift[0], 16);
  EXPECT_EQ(m.mantissa[1], 24576);
  EXPECT_EQ(m.scale_shift[1], 13);
  // Exact equality holds, as 24576 / 2^13 is 3 without rounding.
  EXPECT_EQ(m.scale(1), 3.0);
  ASSERT_EQ(m.phones.size(), 1u);
  EXPECT_EQ(m.phones[0].self_cost[0], 91);   // round(-256 ln 0.7)
  EXPECT_EQ(m.phones[0].exit_cost[0], 308);  // round(-256 ln 0.3)
  const auto& g = m.states.at(0);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].mean[0], 4096);     // 0.5 * 0.5 * 16384
  EXPECT_EQ(g[0].mean[1], 16383);    // clamped
  // -10 * 0.5 * 16384 = -81920, clamped at the lower end.
  EXPECT_EQ(g[1].mean[0], -16383);
  EXPECT_EQ(g[0].prec[0], 256);      // sqrt(4) * 64 / 0.5
  EXPECT_EQ(g[0].prec[1], 302);      // sqrt(min(1000, 200)) * 64 / 3
  EXPECT_EQ(g[1].prec[0], 0);        // variance 1e9
  EXPECT_EQ(g[0].mean[2], 0);        // beyond dims
  // Built from the stored 256 and 302, not from the variances: dq0 is 2 and dq1 is 14.15625, where
  // the capped variance alone would give 14.142.
  const double dq0 = 256 * 0.5 / 64, dq1 = 302 * 3.0 / 64;
  const double gconst = 39 * std::log(2 * M_PI) - std::log(dq0 * dq0) - std::log(dq1 * dq1);
  EXPECT_EQ(g[0].qconst, std::lround(1024 * (2 * std::log(0.25) - gconst)));
  EXPECT_EQ(g[1].qconst, INT32_MIN);  // a zero scale: the Gaussian never scores

  // Dimension 13 stores tenths: a scale of 5 is stored as 0.5.
  std::string desc14 = "dims 14\nscale";
  // Index 13 is the last of the 14 values and the first dimension stored in tenths.
  for (int d = 0; d < 14; ++d) desc14 += d == 13 ? " 5" : " 1";
  desc14 += "\nphone sil 0 0.5\nstate 0 1";
  for (int d = 0; d < 14; ++d) desc14 += " 0";
  for (int d = 0; d < 14; ++d) desc14 += " 1";
  const Model m14 = parse(desc14 + "\n");
  EXPECT_EQ(m14.mantissa[13], 32768);
  EXPECT_EQ(m14.scale_shift[13], 16);
  EXPECT_EQ(m14.scale(13), 5.0);
  EXPECT_EQ(m14.mantissa[0], 32768);  // 1: 2^15
  EXPECT_EQ(m14.scale_shift[0], 15);
}

// Three phones, one triphone and a gap in the state ids are enough to tell the tables' indices
// apart: phone, cost slot, record, state and Gaussian numbers all differ somewhere.
TEST(Acblob, BlobLayout) {
  const Model m = parse(
      "dims 3\nshift 7\n"
      "phone AE 0 0.5 1 0.6 2 0.7\n"
      "phone K 3 0.5\n"
      "phone sil 4 0.5\n"
      "tri K AE sil 8 7 6\n"
      "state 0 1 0 0 0 1 1 1\nstate 1 1 0 0 0 1 1 1\nstate 2 1 0 0 0 1 1 1\nstate 3 1 0 0 0 1 1 1\n"
      "state 4 1 0 0 0 1 1 1\nstate 6 1 0 0 0 1 1 1\nstate 7 1 0 0 0 1 1 1\n"
      "state 8 0.5 0 0 0 1 1 1 0.5 1 1 1 1 1 1\n");
  const Mapped b(write_blob(m));
  for (int k : {0, 1, 2, 4, 5, 6, 7, 12, 23, 25, 26}) EXPECT_EQ(b.word(k) % 16, 0) << k;
  // States are indexed by id, and the highest is 8, so there are nine entries including the unused
  // 5.
  EXPECT_EQ(b.word(27), 9);
  EXPECT_EQ(b.word(31), 7);
  EXPECT_EQ(b.ph.phone_count, 3);
  EXPECT_STREQ(b.ph.names[1], "K");
  // HMM table and costs: AE has 3 states from slot 0, K one from slot 3.
  EXPECT_EQ(trvd::rd<trvd::AcHmm>(b.ac.hmm, 1).state_count, 1);
  EXPECT_EQ(trvd::rd<trvd::AcHmm>(b.ac.hmm, 1).cost_base, 3);
  EXPECT_EQ(trvd::rd<uint16_t>(b.ac.self_cost, 2), std::lround(-256 * std::log(0.7)));
  // The map: K-AE+sil has its own record (3, after the three phone models), other contexts of
  // AE back off to record 0.
  EXPECT_EQ(trvd::rd<int32_t>(b.ph.tri_map, trvd::map_index(1, 0, 2)), 3);
  EXPECT_EQ(trvd::rd<int32_t>(b.ph.tri_map, trvd::map_index(2, 0, 2)), 0);
  EXPECT_EQ(trvd::rd<int32_t>(b.ph.tri_map, trvd::map_index(0, 1, 0)), 1);
  const auto tri = trvd::rd<trvd::AcTriphone>(b.ac.triphone, 3);
  // The triphone has its own state ids but the HMM of its centre AE, phone 0.
  EXPECT_EQ(tri.hmm, 0);
  EXPECT_EQ(trvd::rd<uint16_t>(b.ac.state_id, tri.state_base), 8);
  EXPECT_EQ(trvd::rd<uint16_t>(b.ac.trans_id, tri.trans_base + 2), 2);  // AE's third cost slot
  // States in id order; id 5 has no line and no Gaussians; 8 has two.
  const auto s5 = trvd::rd<trvd::AcState>(b.ac.state, 5);
  const auto s8 = trvd::rd<trvd::AcState>(b.ac.state, 8);
  EXPECT_EQ(s5.gauss_count, 0);
  EXPECT_EQ(s8.gauss_count, 2);
  // States 0 to 4, 6 and 7 hold one Gaussian each, so seven come before those of state 8.
  EXPECT_EQ(s8.first_gauss, 7);
  const auto g = trvd::rd<trvd::AcGauss>(b.ac.gauss, 8);
  // Gaussian 8 is the second of state 8. Its mean of 1 at scale 1 would be 16384 and is clamped.
  EXPECT_EQ(g.mean[0], 16383);
  EXPECT_EQ(trvd::rd<int32_t>(b.ac.scale_mantissa, 0), m.mantissa[0]);
  EXPECT_EQ(trvd::rd<int32_t>(b.ac.scale_mantissa, 3), 0);  // beyond dims
}

// Each desc breaks one rule, and the expected text is only the start or a part of the message. A
// head of one line puts the first line after it at 2.
TEST(Acblob, DescErrorsNameTheirLine) {
  const std::string head = "dims 1\n";
  struct Case {
    std::string desc;
    const char* error;
  } cases[] = {
      {"dims 41\n", "line 1: dims must be 1 to 40"},
      {"scale 1\n", "line 1: scale before dims"},
      {head + "scale 1 2\n", "line 2: scale needs 1 values"},
      {head + "scale 40000\n", "line 2: scale of dimension 0 is out of range"},
      {head + "scale raw 5 31\n", "line 2: scale raw needs"},
      {head + "shift 12\n", "line 2: shift must be 0 to 11"},
      {head + "phone B 0 0.5\nphone A 1 0.5\n", "line 3: phone names must be strictly ascending"},
      {head + "phone A 0 0.5\nphone A 1 0.5\n", "line 3: phone names must be strictly ascending"},
      {head + "phone A 0 0.5 1 0.5\n", "line 2: a phone model has 1 or 3 states"},
      {head + "phone A 0 1\n", "line 2: a self-loop probability lies between 0 and 1"},
      {head + "phone A raw 0 5 70000\n", "line 2: costs must be 0 to 65535"},
      {head + "phone A 10000 0.5\n", "line 2: state id must be 0 to 9999"},
      {head + "phone A 0 0.5\n", "line 2: state 0 has no state line"},
      {head + "state 0 1 0\n", "line 2: each Gaussian needs 3 values"},
      {head + "state 0 1 0 0\n", "line 2: a variance is above 0"},
      {head + "state 0 raw 0 40000 1\n", "line 2: a quantised mean is an int16"},
      {head + "state 0 1 0 1\nstate 0 1 0 1\n", "line 3: state 0 given twice"},
      {"state 0 1 0 1\n", "line 1: state before dims"},
      {head + "phone A 0 0.5\ntri A B A 0\n", "line 3: unknown phone \"B\""},
      {head + "phone A 0 0.5\ntri A A A 0 0\n", "line 3: the triphone needs 1 states"},
      {head + "phone A 0 0.5\ntri A A A 0\ntri A A A 0\n", "line 4: triphone given twice"},
      {head + "model 1\n", "line 2: unknown keyword \"model\""},
      {"phone A 0 0.5\n", "no dims line"},
      {head, "no phone line"},
  };
  for (const Case& c : cases) {
    Model m;
    std::string error;
    EXPECT_FALSE(parse_desc(c.desc, &m, &error)) << c.desc;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.desc << " -> " << error;
  }
  // 93 phones are too many.
  std::string many = head;
  for (int i = 0; i < 93; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "P%02d", i);
    many += std::string("phone ") + name + " 0 0.5\n";
  }
  Model m;
  std::string error;
  EXPECT_FALSE(parse_desc(many, &m, &error));
  EXPECT_NE(error.find("line 94: more than 92 phones"), std::string::npos) << error;
}

TEST(Acblob, TriphonesOfEqualStatesShareAModel) {
  // K-AE+T and S-AE+T list the same states, sil-AE+sil those of AE's own model: one record is
  // written for the first two, none for the third; the dump lists every context again.
  const Model base = parse(trellis_fixture::cmu_desc(""));
  // Phone numbers are looked up by name, so the test does not depend on where the fixture's phones
  // fall in the order.
  const int32_t ae = base.phone_index("AE"), k = base.phone_index("K"), s = base.phone_index("S"),
                t = base.phone_index("T"), sil = base.phone_index("sil");
  std::string own;
  for (int32_t id : base.phones[ae].states) own += " " + std::to_string(id);
  // S is listed before K on purpose: the dump has to bring the two contexts back in phone order.
  const std::string desc = trellis_fixture::cmu_desc("tri S AE T 0 1 2\ntri K AE T 0 1 2\ntri sil AE sil" + own +
                                                     "\ntri DH AH sil 5 4 3\n");
  const std::vector<uint8_t> blob = write_blob(parse(desc));
  Mapped mp(blob);
  const int32_t P = static_cast<int32_t>(base.phones.size());
  auto entry = [&](int32_t l, int32_t c, int32_t r) { return trvd::rd<int32_t>(mp.ph.tri_map, trvd::map_index(l, c, r)); };
  // The phones' own models take records 0 to P - 1, so P is the first triphone record, shared here
  // by the S and K contexts.
  EXPECT_EQ(entry(s, ae, t), P);
  EXPECT_EQ(entry(k, ae, t), P);
  EXPECT_EQ(entry(sil, ae, sil), ae);
  // P + 1 and not P + 2 or more, since the shared record counts once and the sil context adds
  // none.
  EXPECT_EQ(entry(base.phone_index("DH"), base.phone_index("AH"), sil), P + 1);
  EXPECT_EQ(trvd::rd<trvd::AcTriphone>(mp.ac.triphone, P).hmm, ae);
  std::string raw, error;
  ASSERT_TRUE(dump_desc(blob.data(), blob.size(), &raw, &error)) << error;
  EXPECT_NE(raw.find("tri K AE T 0 1 2\ntri S AE T 0 1 2\n"), std::string::npos) << raw;
  EXPECT_EQ(write_blob(parse(raw)), blob);
}

// The file is a 1024-byte head followed by the very bytes of write_blob(). The test checks the
// head field by field, then that dumping loses nothing.
TEST(Acblob, ModelFileAndRawDump) {
  const std::string desc = trellis_fixture::cmu_desc("tri K AE T 0 1 2\ntri DH AH sil 5 4 3\n# the end\n");
  const Model m = parse(desc);
  const std::vector<uint8_t> blob = write_blob(m);
  const std::vector<uint8_t> file = write_model_file(m, desc);
  ASSERT_EQ(file.size(), blob.size() + 1024);
  EXPECT_EQ(std::memcmp(file.data(), "ACB1", 4), 0);
  EXPECT_EQ(trvd::rd<int32_t>(file.data(), 1), 1);
  EXPECT_EQ(trvd::rd<int32_t>(file.data(), 2), static_cast<int32_t>(blob.size()));
  uint8_t sha[32];
  unsigned len = 0;
  // The digest is taken over the desc text itself, comments included, and fills bytes 12 to 43 of
  // the head.
  EVP_Digest(desc.data(), desc.size(), sha, &len, EVP_sha256(), nullptr);
  EXPECT_EQ(std::memcmp(file.data() + 12, sha, 32), 0);
  for (std::size_t i = 44; i < 1024; ++i) ASSERT_EQ(file[i], 0) << i;
  EXPECT_EQ(std::memcmp(file.data() + 1024, blob.data(), blob.size()), 0);
  EXPECT_EQ(write_model_file(parse(desc), desc), file);  // the same bytes on every run

  // The raw desc of the blob or of the file writes the same blob back.
  for (const std::vector<uint8_t>* in : {&blob, &file}) {
    std::string raw, error;
    ASSERT_TRUE(dump_desc(in->data(), in->size(), &raw, &error)) << error;
    EXPECT_NE(raw.find("scale raw"), std::string::npos);
    EXPECT_NE(raw.find("tri K AE T 0 1 2"), std::string::npos);
    // Only the blobs are compared: the raw desc is a different text, so the digest in a file head
    // would differ.
    EXPECT_EQ(write_blob(parse(raw)), blob);
  }
  std::string raw, error;
  // These bytes do not start with the magic, so they are tried as a bare blob and refused.
  std::vector<uint8_t> junk(2000, 7);
  EXPECT_FALSE(dump_desc(junk.data(), junk.size(), &raw, &error));
  // The head still names the full blob size, which no longer equals the bytes that follow it.
  std::vector<uint8_t> cut(file.begin(), file.end() - 1);
  EXPECT_FALSE(dump_desc(cut.data(), cut.size(), &raw, &error));
  EXPECT_NE(error.find("another blob size"), std::string::npos);
}

// Seeds are fixed, so the statistics come out the same on every run; the tolerances only have to
// allow for the error of 2000 draws.
TEST(Acblob, SampledFrames) {
  const Model m = parse(
      "dims 2\n"
      "phone sil 0 0.5\n"
      "state 0 1 0.3 -0.2 0.04 0.01\n"
      "state 1 0.9 -0.5 0 0.01 0.01 0.1 0.5 0 0.01 0.01\n");
  std::vector<Frame> a, b, c;
  ASSERT_TRUE(sample_frames(m, {{0, 2000}, {1, 2000}}, 7, &a));
  ASSERT_TRUE(sample_frames(m, {{0, 2000}, {1, 2000}}, 7, &b));
  ASSERT_TRUE(sample_frames(m, {{0, 2000}, {1, 2000}}, 8, &c));
  ASSERT_EQ(a.size(), 4000u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // State 0: mean 0.3 and deviation 0.2 in dimension 0, in units of 16384 (scale 1).
  double sum = 0, sq = 0;
  for (int i = 0; i < 2000; ++i) {
    const double x = a[i][0] / 16384.0;
    sum += x;
    sq += x * x;
    // Entries beyond dims stay at the zero the frame starts with.
    EXPECT_EQ(a[i][2], 0);
  }
  const double mean = sum / 2000, sd = std::sqrt(sq / 2000 - mean * mean);
  // The standard error of the mean is 0.2 / sqrt(2000), about 0.0045, so 0.02 leaves more than
  // four of them.
  EXPECT_NEAR(mean, 0.3, 0.02);
  EXPECT_NEAR(sd, 0.2, 0.02);
  // State 1: nine in ten frames from the first Gaussian.
  int second = 0;
  // The means of -0.5 and 0.5 lie five deviations of 0.1 from zero, so the sign tells which
  // Gaussian was picked.
  for (int i = 2000; i < 4000; ++i) second += a[i][0] > 0;
  EXPECT_NEAR(second / 2000.0, 0.1, 0.03);
  std::string error;
  // The call clears a before it looks up the state, so the earlier frames are gone after this.
  EXPECT_FALSE(sample_frames(m, {{5, 1}}, 1, &a, &error));
  EXPECT_NE(error.find("state 5"), std::string::npos);
}

// Covers what the library calls cannot: argument handling, files and exit codes. The outputs must
// equal those of the same functions called directly.
TEST(Acblob, Program) {
  testutil::ScratchDir dir("/tmp/acblob_XXXXXX");
  const std::string desc = trellis_fixture::ci_desc({"AH", "sil"});
  testutil::WriteText(dir / "m.desc", desc);
  // A self-loop probability of 2 is out of range, which gives a parse error on the second line.
  testutil::WriteText(dir / "bad.desc", "dims 1\nphone A 0 2\n");
  const std::string exe = ACBLOB_PATH;
  // system() returns a wait status, from which WEXITSTATUS takes the exit code. The arguments pass
  // through the shell, hence the quotes around the paths.
  auto run = [&](const std::string& args) { return WEXITSTATUS(std::system((exe + " " + args).c_str())); };
  ASSERT_EQ(run("'" + (dir / "m.desc") + "' '" + (dir / "m.acb") + "'"), 0);
  ASSERT_EQ(run("--blob '" + (dir / "m.desc") + "' '" + (dir / "m.blob") + "'"), 0);
  const Model m = parse(desc);
  const std::vector<uint8_t> file = write_model_file(m, desc), blob = write_blob(m);
  EXPECT_EQ(testutil::ReadText(dir / "m.acb"), std::string(file.begin(), file.end()));
  EXPECT_EQ(testutil::ReadText(dir / "m.blob"), std::string(blob.begin(), blob.end()));
  ASSERT_EQ(run("--dump '" + (dir / "m.acb") + "' '" + (dir / "raw.desc") + "'"), 0);
  std::string raw, error;
  ASSERT_TRUE(dump_desc(file.data(), file.size(), &raw, &error));
  EXPECT_EQ(testutil::ReadText(dir / "raw.desc"), raw);
  EXPECT_EQ(run("'" + (dir / "bad.desc") + "' '" + (dir / "x") + "' 2>'" + (dir / "err") + "'"), 1);
  EXPECT_NE(testutil::ReadText(dir / "err").find("line 2: a self-loop probability"), std::string::npos);
  // The redirection is handled by the shell, so the program sees no arguments and exits with its
  // usage code.
  EXPECT_EQ(run("2>/dev/null"), 2);
}

}  // namespace
}  // namespace acblob
