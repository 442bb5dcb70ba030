// The voice-test recorder over the file-fed fake device: block keeping, the WAV file, level
// samples and the refusals.
#include "client/scoring/wavein_recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/core/message_window.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/winmm/fake_device.h"

namespace {

std::uint32_t Le32(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
         static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Byte i of the fake device's ramp: the 16-bit counter i / 2, little-endian.
char RampByte(std::size_t i) {
  unsigned v = (i / 2) & 0xFFFF;
  return static_cast<char>(i % 2 ? v >> 8 : v & 0xFF);
}

class WaveInRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override { CMessageWindow::Instance(); }
  void TearDown() override {
    wintest::Pump();
    winmm::UseSystemDevices();
  }
  // A microphone that delivers `bytes` of the ramp, then nothing.
  static void UseRamp(std::uint64_t bytes) {
    winmm::FakeDevice fake;
    fake.rampBytes = bytes;
    fake.holdAfterContent = true;
    winmm::UseFakeDevice(fake);
  }
  // Pumps the UI thread (the buffers are queued again there) until pred holds (bounded).
  template <class Pred>
  bool PumpUntil(Pred pred) {
    for (int i = 0; i < 5000; ++i) {
      wintest::Pump();
      if (pred()) return true;
      usleep(1000);
    }
    return pred();
  }
  std::string Path(const char* name) const { return dir_.path() + "/" + name; }
  testutil::ScratchDir dir_{"/tmp/vek_waveinXXXXXX"};
};

TEST_F(WaveInRecorderTest, RecordingOfOneSecondAndAHalfBlockGivesElevenPaddedBlocks) {
  UseRamp(33600);  // 1.05 s
  std::vector<short> levels;
  CWaveInRecorder recorder(nullptr);
  ASSERT_TRUE(recorder.Start(nullptr, CString(Path("voice.wav").c_str()), [&](short s) { levels.push_back(s); }));
  EXPECT_TRUE(recorder.IsRecording());
  // Another start while recording is refused and changes nothing.
  EXPECT_FALSE(recorder.Start(nullptr, CString(Path("other.wav").c_str()), nullptr));
  EXPECT_FALSE(win::PathExists(Path("other.wav")));
  ASSERT_TRUE(PumpUntil([] { return winmm::GetFakeStats().bytesDelivered >= 33600; }));
  recorder.Stop();
  EXPECT_FALSE(recorder.IsRecording());
  EXPECT_EQ(11u, recorder.KeptBlockCount());

  std::string file;
  ASSERT_TRUE(win::ReadFileBytes(Path("voice.wav"), &file));
  ASSERT_EQ(35244u, file.size());
  EXPECT_EQ("RIFF", file.substr(0, 4));
  EXPECT_EQ(35236u, Le32(file, 4));
  EXPECT_EQ("WAVEfmt ", file.substr(8, 8));
  EXPECT_EQ(16u, Le32(file, 16));
  EXPECT_EQ(1u | 1u << 16, Le32(file, 20));  // PCM, mono
  EXPECT_EQ(16000u, Le32(file, 24));
  EXPECT_EQ(32000u, Le32(file, 28));
  EXPECT_EQ(2u | 16u << 16, Le32(file, 32));
  EXPECT_EQ("data", file.substr(36, 4));
  EXPECT_EQ(35200u, Le32(file, 40));
  for (std::size_t i = 0; i < 33600; ++i) ASSERT_EQ(RampByte(i), file[44 + i]) << i;
  for (std::size_t i = 33600; i < 35200; ++i) ASSERT_EQ(0, file[44 + i]) << "padding " << i;

  // Twelve level samples per kept block, 125 samples apart, in order.
  ASSERT_TRUE(PumpUntil([&] { return levels.size() >= 132; }));
  EXPECT_EQ(132u, levels.size());
  EXPECT_EQ(0, levels[0]);
  EXPECT_EQ(125, levels[1]);
  EXPECT_EQ(1600 + 1375, levels[12 + 11]);  // block 1 starts at sample 1600
  EXPECT_EQ(0, levels[131]);                // the padding of the last block

  // A second stop writes nothing.
  ASSERT_TRUE(win::RemoveFile(Path("voice.wav")));
  recorder.Stop();
  EXPECT_FALSE(win::PathExists(Path("voice.wav")));
}

TEST_F(WaveInRecorderTest, RecordsAgainWithoutALevelCallbackAndStartsFromAnEmptyList) {
  UseRamp(6400);
  CWaveInRecorder recorder(nullptr);
  int calls = 0;
  ASSERT_TRUE(recorder.Start(nullptr, CString(Path("a.wav").c_str()), [&](short) { ++calls; }));
  // Both blocks of the ramp are kept before the stop (the device hands them back on its own
  // thread, so a loaded machine may still be delivering the second when the ramp is used up).
  ASSERT_TRUE(PumpUntil([&] { return recorder.KeptBlockCount() >= 2; }));
  recorder.Stop();
  // Two whole blocks, and usually the block the device was filling when it stopped (empty, so
  // silence); on a loaded machine the device may not have taken that buffer up yet. Each kept
  // block gives twelve levels.
  const auto first = win::FileSize(Path("a.wav"));
  ASSERT_TRUE(first.has_value());
  const std::uint64_t blocks = (*first - 44) / 3200;
  EXPECT_EQ(44 + blocks * 3200, *first);
  EXPECT_TRUE(blocks == 2 || blocks == 3) << blocks;
  ASSERT_TRUE(PumpUntil([&] { return calls == static_cast<int>(12 * blocks); })) << calls;
  const int levelsOfFirst = calls;
  // The device stays open (its ramp is used up): a second recording gets its own blocks and
  // posts no levels.
  ASSERT_TRUE(recorder.Start(nullptr, CString(Path("b.wav").c_str()), nullptr));
  for (int i = 0; i < 20; ++i) wintest::Pump();
  recorder.Stop();
  for (int i = 0; i < 50; ++i) wintest::Pump();
  EXPECT_EQ(levelsOfFirst, calls);
  auto size = win::FileSize(Path("b.wav"));
  ASSERT_TRUE(size.has_value());
  // Nothing arrived: the one block handed back at the stop is silence.
  EXPECT_EQ(44u + 3200u, *size);
}

TEST_F(WaveInRecorderTest, RefusesWithoutADeviceAFileOrAStartingDevice) {
  winmm::FakeDevice none;
  none.deviceCount = 0;
  winmm::UseFakeDevice(none);
  {
    CWaveInRecorder recorder(nullptr);
    EXPECT_FALSE(recorder.Start(nullptr, CString(Path("none.wav").c_str()), nullptr));
    EXPECT_FALSE(win::PathExists(Path("none.wav")));
    recorder.Stop();  // nothing was started: nothing written
    EXPECT_FALSE(win::PathExists(Path("none.wav")));
  }
  UseRamp(3200);
  {
    CWaveInRecorder recorder(nullptr);
    EXPECT_FALSE(recorder.Start(nullptr, CString(Path("no/such/folder/x.wav").c_str()), nullptr));
    EXPECT_FALSE(recorder.IsRecording());
  }
  winmm::FakeDevice failing;
  failing.startResult = MMSYSERR_ERROR;
  winmm::UseFakeDevice(failing);
  {
    CWaveInRecorder recorder(nullptr);
    EXPECT_FALSE(recorder.Start(nullptr, CString(Path("failed.wav").c_str()), nullptr));
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_EQ(std::optional<std::uint64_t>(0), win::FileSize(Path("failed.wav")));  // created, left empty
  }
  EXPECT_EQ(0, winmm::GetFakeStats().openDevices);
}

TEST_F(WaveInRecorderTest, DestroyedWhileRecordingWritesTheFileAndItsPostedTasksDoNothing) {
  winmm::FakeDevice fake;  // a long ramp: blocks keep coming back while the recorder goes
  fake.rampBytes = 1u << 22;
  winmm::UseFakeDevice(fake);
  int calls = 0;
  {
    CWaveInRecorder recorder(nullptr);
    ASSERT_TRUE(recorder.Start(nullptr, CString(Path("gone.wav").c_str()), [&](short) { ++calls; }));
    ASSERT_TRUE(PumpUntil([] { return winmm::GetFakeStats().buffersReturned >= 8; }));
  }
  const int before = calls;
  for (int i = 0; i < 20; ++i) wintest::Pump();
  EXPECT_EQ(before, calls);
  auto size = win::FileSize(Path("gone.wav"));
  ASSERT_TRUE(size.has_value());
  EXPECT_GE(*size, 44u + 8 * 3200u);
  EXPECT_EQ(0u, (*size - 44) % 3200);
  EXPECT_EQ(0, winmm::GetFakeStats().openDevices);
}

}  // namespace
