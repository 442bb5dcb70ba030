/*
 * Builds acoustic-model blobs with AcFixture and checks how load_ac_mode turns the head's 32-bit
 * byte offsets into pointers, and what AcView reads through them. The loader fills an AcModel and
 * an AcPhoneTable that point into the blob without copying it, so the blob has to outlive both.
 * Damaged input must leave both outputs untouched. AcView takes the two loaded structures and
 * reports an index that leads out of the blob by returning false.
 */
#include "engine/trellis/ac_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/engine/trellis/testutil/trellis_fixture.h"

namespace trellisres {
namespace {

using trellis_fixture::AcFixture;

TEST(AcMode, RelocatesTheHeadInPlace) {
  AcFixture m(trellis_fixture::cmu_desc());
  ASSERT_TRUE(m.ok()) << m.error;
  const uint8_t* b = m.blob.data();
  // Reads the head's k-th int32. For a table it holds the byte offset from the blob's start, so b
  // + word(k) is the address the loader must produce.
  auto word = [&](int k) { return trvd::rd<int32_t>(b, k); };
  EXPECT_EQ(static_cast<const void*>(m.ac.hmm), b + word(0));
  EXPECT_EQ(static_cast<const void*>(m.ac.exit_cost), b + word(1));
  EXPECT_EQ(static_cast<const void*>(m.ac.self_cost), b + word(2));
  EXPECT_EQ(static_cast<const void*>(m.ac.triphone), b + word(4));
  EXPECT_EQ(static_cast<const void*>(m.ac.state), b + word(7));
  EXPECT_EQ(static_cast<const void*>(m.ac.gauss), b + word(12));
  EXPECT_EQ(static_cast<const void*>(m.ac.table16), b + word(16));
  EXPECT_EQ(static_cast<const void*>(m.ac.scale_shift), b + word(25));
  EXPECT_EQ(static_cast<const void*>(m.ac.phone_data), b + word(26));
  EXPECT_EQ(m.ac.state_count, 120);
  EXPECT_EQ(m.ac.score_shift, 8);
  EXPECT_EQ(m.ac.blob, b);
  EXPECT_EQ(m.ac.blob_size, static_cast<int32_t>(m.blob.size()));
  EXPECT_EQ(m.phones.phone_count, 40);
  EXPECT_STREQ(m.phones.names[0], "AA");
  EXPECT_STREQ(m.phones.names[39], "sil");
  // The phone data opens with 32 bytes, followed by 26 bytes per name. With 40 phones the map
  // starts 32 + 1040 = 1072 bytes in.
  EXPECT_EQ(static_cast<const void*>(m.phones.names), b + word(26) + 32);
  EXPECT_EQ(static_cast<const void*>(m.phones.tri_map), b + word(26) + 32 + 26 * 40);

  // Words 11 and 13 to 15 are left as the caller had them.
  trvd::AcModel ac{};
  // The 0xAB fill makes a write to an unused field visible; zeroed structures could hide a stored
  // zero.
  std::memset(&ac, 0xAB, sizeof ac);
  trvd::AcPhoneTable ph{};
  ASSERT_EQ(load_ac_mode(b, static_cast<int32_t>(m.blob.size()), &ac, &ph), 0);
  trvd::AcModel marks{};
  std::memset(&marks, 0xAB, sizeof marks);
  EXPECT_EQ(ac.unused11, marks.unused11);
  EXPECT_EQ(ac.unused13, marks.unused13);
  EXPECT_EQ(ac.unused15, marks.unused15);
}

TEST(AcMode, DamagedHeadsAreRefusedAndNothingIsWritten) {
  AcFixture m(trellis_fixture::cmu_desc());
  ASSERT_TRUE(m.ok()) << m.error;
  const int32_t size = static_cast<int32_t>(m.blob.size());
  const int32_t pd = trvd::rd<int32_t>(m.blob.data(), 26);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    // Changes only the size passed to the loader; the buffer keeps its length.
    int32_t size_delta;
  } cases[] = {
      {"cut inside the map", [](auto&) {}, -1},
      {"unused table past the end", [&](auto& b) { trvd::wr(b.data(), 3, size + 1); }, 0},
      {"unused table before the start", [&](auto& b) { trvd::wr(b.data(), 20, -4); }, 0},
      {"HMM table inside the head", [&](auto& b) { trvd::wr(b.data(), 0, 64); }, 0},
      {"Gaussians at the end", [&](auto& b) { trvd::wr(b.data(), 12, size); }, 0},
      {"phone count 0", [&](auto& b) { trvd::wr(b.data() + pd + 28, 0, int32_t{0}); }, 0},
      {"phone count 93", [&](auto& b) { trvd::wr(b.data() + pd + 28, 0, int32_t{93}); }, 0},
      {"phone data near the end", [&](auto& b) { trvd::wr(b.data(), 26, size - 40); }, 0},
      {"state table past the end", [&](auto& b) { trvd::wr(b.data(), 27, size / 8); }, 0},
      {"state count -1", [&](auto& b) { trvd::wr(b.data(), 27, -1); }, 0},
  };
  // Each case damages its own copy, so faults don't add up. Comparing whole structures catches a
  // loader that stores some fields before it finds the bad one.
  for (const Case& c : cases) {
    std::vector<uint8_t> b = m.blob;
    c.damage(b);
    trvd::AcModel ac{};
    trvd::AcPhoneTable ph{};
    std::memset(&ac, 0x5A, sizeof ac);
    std::memset(&ph, 0x5A, sizeof ph);
    const trvd::AcModel ac0 = ac;
    const trvd::AcPhoneTable ph0 = ph;
    EXPECT_EQ(load_ac_mode(b.data(), size + c.size_delta, &ac, &ph), 1026) << c.what;
    EXPECT_EQ(std::memcmp(&ac, &ac0, sizeof ac), 0) << c.what;
    EXPECT_EQ(std::memcmp(&ph, &ph0, sizeof ph), 0) << c.what;
  }
  trvd::AcModel ac{};
  trvd::AcPhoneTable ph{};
  for (int32_t s : {0, -1, 127}) EXPECT_EQ(load_ac_mode(m.blob.data(), s, &ac, &ph), 1026) << s;
  EXPECT_EQ(load_ac_mode(nullptr, size, &ac, &ph), 515);
  EXPECT_EQ(load_ac_mode(m.blob.data(), size, nullptr, &ph), 515);
  EXPECT_EQ(load_ac_mode(m.blob.data(), size, &ac, nullptr), 515);
}

TEST(AcMode, ViewReadsStayInsideTheBlob) {
  // The extra line gives K-AE-T the states 0, 1, 2. B-AE-T has no such line and gets its centre
  // phone's own states, which start at 3 * AE: three per phone, 120 for the 40 phones.
  AcFixture ok(trellis_fixture::cmu_desc("tri K AE T 0 1 2\n"));
  ASSERT_TRUE(ok.ok()) << ok.error;
  AcView view(&ok.ac, &ok.phones);
  AcTriphoneModel t{};
  ASSERT_TRUE(view.triphone(ok.phone("K"), ok.phone("AE"), ok.phone("T"), &t));
  EXPECT_EQ(t.tri.hmm, ok.phone("AE"));  // the triphone uses its centre's HMM
  uint16_t id = 0;
  ASSERT_TRUE(view.state_id(t.tri, 2, &id));
  EXPECT_EQ(id, 2);
  ASSERT_TRUE(view.triphone(ok.phone("B"), ok.phone("AE"), ok.phone("T"), &t));  // backs off
  ASSERT_TRUE(view.state_id(t.tri, 0, &id));
  EXPECT_EQ(id, 3 * ok.phone("AE"));
  EXPECT_FALSE(view.triphone(92, 0, 0, &t));
  EXPECT_FALSE(view.triphone(-1, 0, 0, &t));
  trvd::AcHmm h{};
  // With records of four bytes or more, this index already lies past the blob's end.
  EXPECT_FALSE(view.hmm(ok.ac.blob_size / 4, &h));
  EXPECT_FALSE(view.state_id(trvd::AcTriphone{ok.ac.blob_size, 0, 0}, 0, &id));
  EXPECT_FALSE(view.self_cost(trvd::AcHmm{3, 0}, -1, &id));
  AcView detached(nullptr, &ok.phones);
  EXPECT_FALSE(detached.hmm(0, &h));
}

}  // namespace
}  // namespace trellisres
