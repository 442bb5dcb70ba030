// The decoder factories by device flags and device: what each creates, what it prints and logs.
#include "engine/nn/seqnet/factories/decoder_factories.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/nn/seqnet/cfg_mlp.h"
#include "engine/nn/seqnet/rnn/mlp_decode_rnn_inst.h"
#include "engine/nn/seqnet/dnn/decode_online.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// Each search resumes one character after the last hit, so overlapping occurrences count too: "aa"
// is found twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(DecoderFactories, ByDeviceFlagsAndDevice) {
  testutil::ScratchDir dir{"/tmp/vek-seqnet-factories-XXXXXX"};
  // Each row pairs the caller's flags with the device named in the configuration and gives what
  // both factories must then do; dnn_logged_cpu stands both for the log line and for a decoder
  // having been made.
  const struct {
    const char* what;
    std::uint8_t flags;
    int device;
    bool dnn_logged_cpu, rnn_made, printed;
  } cases[] = {
      {"flags 0: both on the processor", 0, 1, true, true, false},
      {"flags 1 (the processor kind): as 0", 1, 1, true, true, false},
      {"flags 2 on device 1: the check prints, nothing made", 2, 1, false, false, true},
      {"flags 2 on device 2: the same", 2, 2, false, false, true},
      // Device 4 would leave the set empty and every task unrun: the processor stands in.
      {"flags 2 on device 4: nothing printed, the processor's decoders", 2, 4, true, true, false},
      {"flags 4: no feed-forward place, the recurrent instance", 4, 1, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::WriteText(dir / "ferrow.cfg", "[heterogeneous]\ndevice = " + std::to_string(c.device) + "\n");
    // Read anew for each row, after the file has been rewritten with that row's device.
    const seqnet::CPUSingleton devices = seqnet::CPUSingleton::from_file((dir / "ferrow.cfg").c_str());
    pexapi_test::test_log log;
    std::unique_ptr<seqnet::mlp_decoder_i> dnn, rnn;
    // Both factory calls run inside one capture, which GetCapturedStdout ends below; the next row
    // could not begin its own otherwise.
    testing::internal::CaptureStdout();
    // The return value is 0 in all rows, also where nothing is made: a caller has to look at the
    // pointer.
    EXPECT_EQ(seqnet::create_dnn_decoder(&dnn, c.flags, &seqnet::kernels_sse::table(), &devices), 0);
    EXPECT_EQ(seqnet::create_rnn_decoder(&rnn, c.flags, seqnet::kernels_sse::table(), &devices), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string text = log.text();
    // Two, because each of the two factories prints the line once.
    EXPECT_EQ(count_of(printed, "Not Sppport Device Option\n"), c.printed ? 2u : 0u);
    EXPECT_EQ(dnn != nullptr, c.dnn_logged_cpu);
    if (dnn) {
      EXPECT_NE(dynamic_cast<seqnet::Decode_online*>(dnn.get()), nullptr);
    }
    EXPECT_EQ(count_of(text, "Compute With CPU"), c.dnn_logged_cpu ? 1u : 0u);
    EXPECT_EQ(count_of(text, "Compute With GPU"), c.flags & 2 ? 1u : 0u);
    EXPECT_EQ(rnn != nullptr, c.rnn_made);
    EXPECT_EQ(count_of(text, "Compute RNN With CPU"), c.rnn_made ? 1u : 0u);
    if (rnn) {
      EXPECT_NE(dynamic_cast<seqnet::MLPDecodeRnnInst*>(rnn.get()), nullptr);
    }
  }
}

TEST(DecoderFactories, OutIsClearedFirst) {
  testutil::ScratchDir dir{"/tmp/vek-seqnet-factories-XXXXXX"};
  testutil::WriteText(dir / "ferrow.cfg", "[heterogeneous]\ndevice = 1\n");
  const seqnet::CPUSingleton devices = seqnet::CPUSingleton::from_file((dir / "ferrow.cfg").c_str());
  std::unique_ptr<seqnet::mlp_decoder_i> rnn;
  seqnet::create_rnn_decoder(&rnn, 0, seqnet::kernels_sse::table(), &devices);
  // Without a decoder in rnn here, the null check at the end would hold even if the factory left
  // its argument alone.
  ASSERT_NE(rnn, nullptr);
  testing::internal::CaptureStdout();
  // With flags 2 on device 1 nothing is made, so the old decoder can go away only by the factory
  // clearing the pointer. The capture keeps the printed message out of the test's output.
  seqnet::create_rnn_decoder(&rnn, 2, seqnet::kernels_sse::table(), &devices);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(rnn, nullptr);
}

}  // namespace
