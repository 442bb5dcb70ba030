// Whole decodes through the exports, with the plain C++ kernel linked in.
#include <gtest/gtest.h>

#include "engine/trellis/decoder/testutil/decode_fixture.h"
#include "engine/trellis/trellis_api.h"

namespace {

using decode_fixture::new_record;
using decode_fixture::resources;

struct Decoded {
  int last_code = -1;
  std::vector<trvd_word_result> words;
};

// Runs one utterance and leaves the record started, so the caller still has to stop it. Every
// frame but the last must return 0; the last one's code is kept for the test, or -1 if there were
// no frames.
Decoded decode(trvd_inst* r, const std::vector<acblob::Frame>& frames) {
  Decoded d;
  EXPECT_EQ(TrellisStart(r), 0);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const int rc = TrellisProcessFrame(r, frames[i].data(), i + 1 == frames.size());
    if (i + 1 < frames.size()) EXPECT_EQ(rc, 0) << "frame " << i;
    d.last_code = rc;
  }
  d.words.assign(200, trvd_word_result{});
  int32_t count = 0;
  if (TrellisGetResult(r, d.words.data(), &count) == 0) {
    d.words.resize(count);
  } else {
    d.words.clear();
  }
  return d;
}

// Resources are assigned after initializing because trellis::initialize clears their pointers.
// Code 2 on the last frame means that the search reached its end and the backward pass ran.
TEST(Decode, TwoWordsBetweenSilences) {
  ASSERT_TRUE(resources().ok()) << resources().error();
  auto rec = new_record();
  trvd_inst* r = rec.get();
  ASSERT_EQ(TrellisInitialize(r), 0);
  resources().assign(r);
  ASSERT_EQ(TrellisAlloc(r), 0);
  const auto s = decode_fixture::sample({"test", "desk"});
  const Decoded d = decode(r, s.frames);
  EXPECT_EQ(d.last_code, 2);
  for (const auto& w : d.words) {
    // The precision caps the text at 28 bytes, so it need not be terminated.
    std::printf("%.*s %d %d %f\n", 28, w.text, w.start, w.end, w.confidence);
  }
  for (int32_t e : s.word_end) std::printf("end %d\n", e);
  EXPECT_EQ(TrellisStop(r), 0);
  EXPECT_EQ(TrellisFree(r), 0);
  EXPECT_EQ(TrellisUninitialize(r), 0);
}

}  // namespace
