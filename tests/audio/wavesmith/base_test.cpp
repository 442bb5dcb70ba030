// The ring buffer, the stream loop and file processing, driven through small codecs that show
// each path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/wavesmith/process_base.h"

namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Walks one ring through full, wrapped and empty states. When full and when empty the read and
// write positions coincide, so each state is checked through both its flag and its byte count.
TEST(CycleBufferTest, WrapsFillsAndEmptiesWithBothFlags) {
  CCycleBuffer ring(8);
  char out[16];
  ASSERT_EQ(8, ring.write("abcdefgh", 8));
  EXPECT_TRUE(ring.isFull());
  ASSERT_EQ(5, ring.read(out, 5));
  // Five bytes were freed at the front, so this write wraps to position 0.
  ASSERT_EQ(3, ring.write("XYZ", 3));
  // Capacity 8 holding 6 bytes with the read position at 5 and the write position at 3.
  EXPECT_EQ(6, ring.available());
  EXPECT_FALSE(ring.isFull());
  // Only two bytes are free, so "12" is stored and "34" is left to the caller.
  EXPECT_EQ(2, ring.write("1234", 4));
  EXPECT_TRUE(ring.isFull());
  EXPECT_EQ(8, ring.available());
  EXPECT_EQ(0, ring.write("5", 1));
  // The index counts from the oldest unread byte, not from the start of the storage. An index at
  // or past the fill level gives 0.
  EXPECT_EQ('f', ring.byteAt(0));
  EXPECT_EQ('2', ring.byteAt(7));
  EXPECT_EQ(0, ring.byteAt(8));

  char peeked[8];
  // Peeking follows the wrap just as reading does, but leaves the data in place for the read
  // below.
  EXPECT_EQ(8, ring.peek(peeked, 8));
  EXPECT_TRUE(ring.isFull());
  EXPECT_EQ(8, ring.available());
  ASSERT_EQ(8, ring.read(out, 8));
  EXPECT_EQ("fghXYZ12", std::string(out, 8));
  EXPECT_EQ(std::string(peeked, 8), std::string(out, 8));
  EXPECT_TRUE(ring.isEmpty());
  EXPECT_EQ(0, ring.available());
  EXPECT_EQ(0, ring.read(out, 1));
  EXPECT_EQ(0, ring.write("x", 0));
  EXPECT_EQ(0, ring.byteAt(0));
  ASSERT_EQ(3, ring.write("abc", 3));
  // Leaves one byte behind, so that the clear has something to discard.
  EXPECT_EQ(2, ring.skip(2));
  ring.clear();
  EXPECT_TRUE(ring.isEmpty());
  EXPECT_EQ(0, ring.available());
}

// Frames of 4 bytes, each output reversed; optional failure modes.
class Reverser : public AudioProcessBase {
 public:
  int init() override { return 0; }
  int unInit() override { return 0; }
  int failWith = 0;        // processFrame result other than 0, without consuming
  int tailBytes = 0;       // flushTail writes this many 'T's
 protected:
  int frameInputBytes() override { return 4; }
  int processFrame(char* in, int inLen, char* out, int* outLen) override {
    // Returns before the output or its length is written, which imitates a codec that makes no
    // progress.
    if (failWith) return failWith;
    for (int i = 0; i < inLen; ++i) out[i] = in[inLen - 1 - i];
    *outLen = inLen;
    return 0;
  }
  // Writes its tail without looking at a capacity, so tests have to provide a buffer with enough
  // room for tailBytes.
  int flushTail(char* out, int* outLen) override {
    std::memset(out, 'T', tailBytes);
    *outLen = tailBytes;
    return 0;
  }
};

TEST(ProcessStreamTest, CutsWholeFramesAndKeepsThePartialOne) {
  Reverser r;
  char out[64];
  // Holds the capacity on entry and the number of bytes written on return, which is why it is set
  // again before the next call.
  int outLen = sizeof out;
  char in1[] = "abcdef";
  // Six bytes make one frame, "abcd", and leave "ef" pending. The next call joins "ef" with "gh"
  // into the second frame.
  EXPECT_EQ(0, r.processStream(in1, 6, out, outLen, false));
  EXPECT_EQ("dcba", std::string(out, outLen));
  EXPECT_EQ(2, r.pendingBytes());
  outLen = sizeof out;
  char in2[] = "gh";
  EXPECT_EQ(0, r.processStream(in2, 2, out, outLen, false));
  EXPECT_EQ("hgfe", std::string(out, outLen));
  // The frame count runs on across calls.
  EXPECT_EQ(2, r.framesProcessed());

  outLen = sizeof out;
  EXPECT_EQ(0, r.processStream(in2, 1, out, outLen, false));
  EXPECT_EQ(0, outLen);
  EXPECT_EQ(1, r.pendingBytes());
}

TEST(ProcessStreamTest, RefusesInputBeyondThePendingLimitAndChangesNothing) {
  Reverser r;
  r.failWith = 0;
  // One byte more than the limit of 204800 pending bytes.
  std::vector<char> big(204801, 'x');
  std::vector<char> out(300000);
  int outLen = 123;
  EXPECT_EQ(2, r.processStream(big.data(), 204801, out.data(), outLen, false));
  EXPECT_EQ(123, outLen);
  EXPECT_EQ(0, r.pendingBytes());

  // Exactly at the limit is taken.
  outLen = static_cast<int>(out.size());
  EXPECT_EQ(0, r.processStream(big.data(), 3, out.data(), outLen, false));
  outLen = static_cast<int>(out.size());
  // The limit applies to pending and new bytes together: 3 + 204798 is one too many, while 3 +
  // 204797 just fits. A refused call takes no part of its input.
  EXPECT_EQ(2, r.processStream(big.data(), 204798, out.data(), outLen, false));
  EXPECT_EQ(3, r.pendingBytes());
  EXPECT_EQ(0, r.processStream(big.data(), 204797, out.data(), outLen, false));
}

TEST(ProcessStreamTest, OutputTooSmallKeepsTheFrameForTheNextCall) {
  Reverser r;
  // Room for one frame of 4 bytes, but not for two.
  char out[6];
  int outLen = sizeof out;
  char in[] = "abcdefgh";
  CaptureStdout();
  EXPECT_EQ(4, r.processStream(in, 8, out, outLen, false));
  EXPECT_EQ("out buf too small", GetCapturedStdout());
  // The first frame is delivered although the call reports an error, so a caller must use the
  // output before it retries.
  EXPECT_EQ("dcba", std::string(out, outLen));
  EXPECT_EQ(4, r.pendingBytes());
  outLen = sizeof out;
  // No new input is needed; the call works off the pending frame.
  EXPECT_EQ(0, r.processStream(nullptr, 0, out, outLen, false));
  EXPECT_EQ("hgfe", std::string(out, outLen));
}

TEST(ProcessStreamTest, TailIsAppendedOnTheLastCallOnly) {
  Reverser r;
  r.tailBytes = 3;
  char out[64];
  int outLen = sizeof out;
  char in[] = "abcdef";
  EXPECT_EQ(0, r.processStream(in, 6, out, outLen, false));
  EXPECT_EQ(4, outLen);
  outLen = sizeof out;
  // The two pending bytes "ef" fill no frame and don't appear in the output, which holds the tail
  // alone.
  EXPECT_EQ(0, r.processStream(nullptr, 0, out, outLen, true));
  EXPECT_EQ("TTT", std::string(out, outLen));
}

TEST(ProcessStreamTest, ACodecThatNeitherDecodesNorDropsDoesNotSpin) {
  Reverser r;
  r.failWith = 6;
  char out[64];
  int outLen = sizeof out;
  char in[] = "abcdefgh";
  // The frame stays pending after the failure, so a loop that simply tried again would never end.
  // The call has to hand back the codec's own result.
  EXPECT_EQ(6, r.processStream(in, 8, out, outLen, false));
  EXPECT_EQ(0, outLen);
  EXPECT_EQ(8, r.pendingBytes());
}

TEST(ParamTest, FileSizeDerivesDurationFromBitRateOnce) {
  struct Case {
    bool bitRate;
    int rate;
    bool presetDuration;
    bool expectDuration;
    // In milliseconds: 80000 bytes x 8 / 32000 bits per second is 20 seconds, or 20000. A duration
    // that is already set stays as it is, and a bit rate of 0 gives none, since it can't be
    // divided by.
    int duration;
  } cases[] = {{true, 32000, false, true, 20000},
               {false, 0, false, false, 0},
               {true, 32000, true, true, 7},
               {true, 0, false, false, 0}};
  for (const auto& c : cases) {
    Reverser r;
    // The bit rate has to be known before the file size is set, as setting the size triggers the
    // calculation.
    if (c.bitRate) r.setParam("bitRate", c.rate);
    if (c.presetDuration) r.setParam("duration", 7);
    r.setParam("fileSize", 80000);
    bool found = false;
    int d = r.getParam("duration", &found);
    EXPECT_EQ(c.expectDuration, found);
    if (c.expectDuration) {
      EXPECT_EQ(c.duration, d);
    }
  }
  Reverser r;
  bool found = true;
  // The flag starts as true to show that a failed lookup really writes false. Names are matched by
  // case, as the last check shows.
  EXPECT_EQ(-1, r.getParam("nothing", &found));
  EXPECT_FALSE(found);
  r.setParam("Case", 1);
  EXPECT_FALSE(r.findParam("case"));
}

class ProcessFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("wavesmith_base_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) { return (dir_ / name).string(); }
  fs::path dir_;
};

std::vector<float> g_progress;
// The first argument points to a float, and the second is the pointer registered with the
// callback, here an int that counts the calls.
void OnProgress(void* progress, void* user) {
  g_progress.push_back(*static_cast<float*>(progress));
  ++*static_cast<int*>(user);
}

TEST_F(ProcessFileTest, StreamsTheWholeFileThroughFramesWithProgress) {
  std::string data;
  // The letters repeat every 26 bytes, which is no multiple of the frame size, so neighbouring
  // frames differ and a lost or swapped one is noticed.
  for (int i = 0; i < 50003; ++i) data.push_back(static_cast<char>('a' + i % 26));
  std::ofstream(Path("in.bin"), std::ios::binary) << data;
  Reverser r;
  int calls = 0;
  // The list is shared by the tests of this program and may hold values from an earlier one.
  g_progress.clear();
  r.setProgressCb(OnProgress, &calls);
  EXPECT_EQ(0, r.processFile(Path("in.bin"), Path("out.bin")));
  std::ifstream in(Path("out.bin"), std::ios::binary);
  std::string out((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(50000u, out.size());  // the last 3 bytes do not fill a frame
  for (std::size_t i = 0; i < out.size(); i += 4) {
    std::string frame = data.substr(i, 4);
    ASSERT_EQ(std::string(frame.rbegin(), frame.rend()), out.substr(i, 4)) << i;
  }
  EXPECT_GT(calls, 0);
  // However the file was cut into reads, the last report must be complete.
  EXPECT_FLOAT_EQ(1.0f, g_progress.back());
  EXPECT_EQ(50003, r.getParam("fileSize"));
}

TEST_F(ProcessFileTest, EmptyInputGivesEmptyOutputAndOneProgressCall) {
  std::ofstream(Path("empty.bin"), std::ios::binary).flush();
  Reverser r;
  int calls = 0;
  r.setProgressCb(OnProgress, &calls);
  EXPECT_EQ(0, r.processFile(Path("empty.bin"), Path("out.bin")));
  // Even with nothing to process, the caller hears once that the work is done.
  EXPECT_EQ(1, calls);
  ASSERT_TRUE(fs::exists(Path("out.bin")));
  EXPECT_EQ(0u, fs::file_size(Path("out.bin")));
}

TEST_F(ProcessFileTest, MissingInputOrUnwritableOutputGives5) {
  Reverser r;
  CaptureStdout();
  EXPECT_EQ(5, r.processFile(Path("missing.bin"), Path("out.bin")));
  EXPECT_EQ("open " + Path("missing.bin") + " failed", GetCapturedStdout());
  // The input is opened first, so a missing one must not leave an empty output file behind.
  EXPECT_FALSE(fs::exists(Path("out.bin")));

  std::ofstream(Path("in.bin")) << "abcd";
  CaptureStdout();
  // The input exists here, so the failure and the message belong to the output, whose folder is
  // missing.
  EXPECT_EQ(5, r.processFile(Path("in.bin"), Path("no/such/out.bin")));
  EXPECT_EQ("open " + Path("no/such/out.bin") + " failed", GetCapturedStdout());
}

}  // namespace
