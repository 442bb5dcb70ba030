// MicTap through its five exports, loaded at run time as the client loads it, recording from
// the fake capture device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/mictap/mictap.h"
#include "platform/win/file.h"
#include "platform/win/module.h"
#include "platform/winmm/fake_device.h"

namespace fs = std::filesystem;

namespace {

// The pointers stay null until a lookup succeeds, which lets the fixture tell a failed load from a
// usable library.
struct Api {
  MicTapSetFormatFn setFormat = nullptr;
  MicTapSetMediaFilePathFn setPath = nullptr;
  MicTapStartFn start = nullptr;
  MicTapStopFn stop = nullptr;
  MicTapReleaeFn releae = nullptr;
};

// When the library can't be loaded, the result comes back with null pointers instead of an error,
// and SetUp turns that into a test failure.
Api LoadApi() {
  Api api;
  HMODULE m = LoadLibrary((std::string(VEK_STAGE_DIR) + "/MicTap.dll").c_str());
  if (!m) return api;
  api.setFormat = reinterpret_cast<MicTapSetFormatFn>(GetProcAddress(m, "SetFormat"));
  api.setPath = reinterpret_cast<MicTapSetMediaFilePathFn>(GetProcAddress(m, "SetMediaFilePath"));
  api.start = reinterpret_cast<MicTapStartFn>(GetProcAddress(m, "Start"));
  api.stop = reinterpret_cast<MicTapStopFn>(GetProcAddress(m, "Stop"));
  // The lookup goes by exact text, so this spelling has to match the exported name; a mismatch
  // yields null.
  api.releae = reinterpret_cast<MicTapReleaeFn>(GetProcAddress(m, "Releae"));
  return api;
}

// What the callback saw.
std::mutex g_mu;
// Guarded by g_mu, since the callback fills these while the test thread reads them. The flag and
// counters below are atomic and need no lock.
std::vector<char> g_bytes;
std::vector<int> g_lengths;
std::atomic<bool> g_stopped{false};
std::atomic<int> g_late{0};
std::atomic<int> g_otherCalls{0};

// Copies the bytes and notes one length per call, so a test can check the order of the data as
// well as the size of each buffer. The late check comes before the lock, so waiting for g_mu can't
// make a call look late.
void Collect(char* data, int length) {
  if (g_stopped.load()) ++g_late;
  std::lock_guard<std::mutex> lock(g_mu);
  g_bytes.insert(g_bytes.end(), data, data + length);
  g_lengths.push_back(length);
}
void Other(char*, int) { ++g_otherCalls; }

int Calls() {
  std::lock_guard<std::mutex> lock(g_mu);
  return static_cast<int>(g_lengths.size());
}

// Polls until n calls have arrived and gives up after ten seconds, so a dead recording fails
// instead of hanging. The lock is held only inside Calls, leaving the callback free to run between
// polls. A caller that holds g_mu would deadlock here.
bool WaitForCalls(int n) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Calls() < n) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Copies the bytes because the offset need not be aligned for a direct read. The caller must make
// sure that at + 4 lies within the string; the value comes out in the machine's byte order, which
// matches the file on a little-endian one.
std::uint32_t U32(const std::string& s, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
std::uint16_t U16(const std::string& s, std::size_t at) {
  std::uint16_t v;
  std::memcpy(&v, s.data() + at, 2);
  return v;
}

// A file that can't be opened gives an empty string, so it shows up in the size checks that
// follow.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fake's ramp: byte i is byte i % 2 of the 16-bit value i / 2.
char RampByte(std::size_t i) {
  // Low byte first: byte 512 is 0 and byte 513 is 1, together the value 256. The ramp repeats
  // after 65536 values, or 131072 bytes.
  unsigned v = (i / 2) & 0xFFFF;
  return static_cast<char>(i % 2 ? v >> 8 : v & 0xFF);
}

class MicTapTest : public ::testing::Test {
 protected:
  // Also called from within tests to clear the collected data and counters before another
  // recording.
  void SetUp() override {
    api_ = LoadApi();
    ASSERT_TRUE(api_.setFormat && api_.setPath && api_.start && api_.stop && api_.releae);
    // The process id keeps test programs that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("mictap_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    wav_ = (dir_ / "answer.wav").string();
    std::lock_guard<std::mutex> lock(g_mu);
    g_bytes.clear();
    g_lengths.clear();
    g_stopped = false;
    g_late = 0;
    g_otherCalls = 0;
  }
  void TearDown() override {
    // Released while the test's device is still installed and the folder still exists, so a
    // recording left by a failed test ends before either goes away.
    api_.releae();
    winmm::UseSystemDevices();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Stop, and from then on count any callback as late.
  void StopRecording() {
    api_.stop();
    // Set only after the stop has returned: callbacks that deliver the last buffers during the
    // stop are allowed.
    g_stopped = true;
  }

  Api api_;
  fs::path dir_;
  std::string wav_;
};

struct FormatCase {
  int channels, bits, rate;
  // Block alignment is channels times bits / 8, and bytes per second is that times the rate: 2 x 2
  // x 44100 = 176400.
  int bytesPerSecond, blockAlign;
};

TEST_F(MicTapTest, RecordsEveryBufferToCallbackAndFileInOrder) {
  const FormatCase cases[] = {{1, 16, 16000, 32000, 2}, {2, 16, 44100, 176400, 4}, {1, 8, 8000, 8000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    SetUp();
    winmm::FakeDevice fake;
    // Ten buffers of 1000 frames each; for 16 kHz mono that is 20000 bytes of known content.
    fake.rampBytes = 10 * 1000 * c.blockAlign;
    winmm::UseFakeDevice(fake);
    EXPECT_EQ(c.bytesPerSecond, api_.setFormat(c.channels, c.bits, c.rate));
    // The result counts the terminator too.
    EXPECT_EQ(static_cast<int>(wav_.size() + 1), api_.setPath(wav_.c_str()));
    ASSERT_EQ(0, api_.start(Collect));
    ASSERT_TRUE(WaitForCalls(10));
    StopRecording();
    // Gives a stray callback time to arrive before the late counter is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(0, g_late.load());

    std::string file = ReadAll(wav_);
    ASSERT_GE(file.size(), 44u);
    std::string data = file.substr(44);
    {
      std::lock_guard<std::mutex> lock(g_mu);
      for (int len : g_lengths) EXPECT_EQ(1000 * c.blockAlign, len);
      // The file holds exactly what the callback saw, in the same order.
      EXPECT_EQ(std::string(g_bytes.begin(), g_bytes.end()), data);
    }
    // The recording may run past ten buffers before the stop takes hold, so only the ramp's length
    // is compared with known values.
    ASSERT_GE(data.size(), fake.rampBytes);
    for (std::size_t i = 0; i < fake.rampBytes; ++i) {
      if (data[i] != RampByte(i)) {
        ADD_FAILURE() << "ramp broken at byte " << i;
        // One report is enough; a shifted ramp would otherwise fail at thousands of bytes.
        break;
      }
    }
    EXPECT_EQ(0u, data.size() % (1000 * c.blockAlign));
    EXPECT_EQ("RIFF", file.substr(0, 4));
    // The sizes must be those of the finished recording, not the ones known when the file was
    // started.
    EXPECT_EQ(36 + data.size(), U32(file, 4));
    EXPECT_EQ("WAVEfmt ", file.substr(8, 8));
    EXPECT_EQ(16u, U32(file, 16));
    EXPECT_EQ(1, U16(file, 20));
    EXPECT_EQ(c.channels, U16(file, 22));
    EXPECT_EQ(static_cast<std::uint32_t>(c.rate), U32(file, 24));
    EXPECT_EQ(static_cast<std::uint32_t>(c.bytesPerSecond), U32(file, 28));
    EXPECT_EQ(c.blockAlign, U16(file, 32));
    EXPECT_EQ(c.bits, U16(file, 34));
    EXPECT_EQ("data", file.substr(36, 4));
    EXPECT_EQ(data.size(), U32(file, 40));
    EXPECT_EQ(WAVE_MAPPER, winmm::GetFakeStats().lastDeviceId);
    api_.releae();
    EXPECT_EQ(0, winmm::GetFakeStats().openDevices);
  }
}

TEST_F(MicTapTest, SecondStartIsRefusedAndDisturbsNothing) {
  winmm::UseFakeDevice(winmm::FakeDevice{});
  api_.setFormat(1, 16, 16000);
  api_.setPath(wav_.c_str());
  ASSERT_EQ(0, api_.start(Collect));
  ASSERT_TRUE(WaitForCalls(2));
  std::string other = (dir_ / "other.wav").string();
  // The new path is set while the first recording runs. It must neither redirect that recording
  // nor lead to a file when the second start is refused.
  api_.setPath(other.c_str());
  EXPECT_EQ(1, api_.start(Other));
  int before = Calls();
  // Three more calls after the refusal show that the first recording still runs and still reports
  // to its own callback.
  ASSERT_TRUE(WaitForCalls(before + 3));
  StopRecording();
  EXPECT_EQ(0, g_otherCalls.load());
  EXPECT_FALSE(fs::exists(other));
  std::string file = ReadAll(wav_);
  std::lock_guard<std::mutex> lock(g_mu);
  EXPECT_EQ(44 + g_bytes.size(), file.size());
  EXPECT_EQ(g_bytes.size(), U32(file, 40));
}

TEST_F(MicTapTest, StartAfterReleaeWithoutFormatLeavesEmptyHeader) {
  winmm::UseFakeDevice(winmm::FakeDevice{});
  api_.setFormat(1, 16, 16000);
  // Releae drops the format, so the path is set again afterwards but the format is not. The start
  // then fails, yet leaves a 44-byte header whose format fields are 0 while its format tag stays
  // 1.
  api_.releae();
  api_.setPath(wav_.c_str());
  EXPECT_EQ(1, api_.start(Collect));
  api_.stop();
  std::string file = ReadAll(wav_);
  ASSERT_EQ(44u, file.size());
  EXPECT_EQ(36u, U32(file, 4));
  EXPECT_EQ(1, U16(file, 20));
  EXPECT_EQ(0, U16(file, 22));
  EXPECT_EQ(0u, U32(file, 24));
  EXPECT_EQ(0u, U32(file, 28));
  EXPECT_EQ(0, U16(file, 32));
  EXPECT_EQ(0, U16(file, 34));
  EXPECT_EQ(0u, U32(file, 40));
  EXPECT_EQ(0, Calls());
}

TEST_F(MicTapTest, WithoutPathRecordsIntoRecordWavInCurrentFolder) {
  winmm::UseFakeDevice(winmm::FakeDevice{});
  auto old = fs::current_path();
  fs::current_path(dir_);
  api_.setFormat(1, 16, 16000);
  int started = api_.start(Collect);
  // The outcomes are kept and asserted only after the old folder is restored. An ASSERT before
  // that would leave the test early, with the process still inside the folder that TearDown
  // deletes.
  bool got = WaitForCalls(1);
  api_.stop();
  fs::current_path(old);
  ASSERT_EQ(0, started);
  EXPECT_TRUE(got);
  EXPECT_GT(fs::file_size(dir_ / "record.wav"), 44u);
}

// Puts back whatever test.ini the program folder had (other programs of the folder may use one).
class IniGuard {
 public:
  // The check for an existing file uses the member, not the moved-from parameter, and so relies on
  // path_ being declared before had_.
  explicit IniGuard(std::string path) : path_(std::move(path)), had_(fs::exists(path_)) {
    if (had_) saved_ = ReadAll(path_);
  }
  ~IniGuard() {
    if (had_) {
      std::ofstream(path_, std::ios::binary) << saved_;
    } else {
      std::error_code ec;
      // The error code form keeps a failed removal from throwing out of the destructor.
      fs::remove(path_, ec);
    }
  }

 private:
  std::string path_;
  bool had_;
  std::string saved_;
};

TEST_F(MicTapTest, DevIdFromTestIniBesideTheProgram) {
  const std::string ini = win::ProgramFolder() + "/test.ini";
  IniGuard guard(ini);
  struct Case {
    const char* content;  // null: no test.ini
    // Blanks around a number are ignored, and text that is no number gives device 0. An empty
    // value, a missing section and a missing file all fall back to the default device.
    UINT expected;
  } cases[] = {{"[MicTap]\nDevID= 3 \n", 3},
               {"[MicTap]\nDevID=abc\n", 0},
               {"[MicTap]\nDevID=\n", WAVE_MAPPER},
               {"[Other]\nDevID=2\n", WAVE_MAPPER},
               {nullptr, WAVE_MAPPER}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(no file)");
    if (c.content) {
      // Written after the library was loaded, so a DevID read once at load time would fail these
      // cases.
      std::ofstream(ini) << c.content;
    } else {
      fs::remove(ini);
    }
    winmm::FakeDevice fake;
    // Device IDs count from 0, so four devices make 3 a valid one.
    fake.deviceCount = 4;
    winmm::UseFakeDevice(fake);
    api_.setFormat(1, 16, 16000);
    api_.setPath(wav_.c_str());
    EXPECT_EQ(0, api_.start(Collect));
    EXPECT_EQ(c.expected, winmm::GetFakeStats().lastDeviceId);
    api_.stop();
    api_.releae();
  }
}

TEST_F(MicTapTest, DeviceFailuresEndStartWithHeaderOnlyFile) {
  struct Case {
    const char* name;
    winmm::FakeDevice fake;
  };
  std::vector<Case> cases(3);
  cases[0].name = "open refused";
  cases[0].fake.openResult = MMSYSERR_ALLOCATED;
  cases[1].name = "no device";
  cases[1].fake.deviceCount = 0;
  cases[2].name = "start refused";
  cases[2].fake.startResult = MMSYSERR_ERROR;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    winmm::UseFakeDevice(c.fake);
    api_.setFormat(1, 16, 16000);
    api_.setPath(wav_.c_str());
    EXPECT_EQ(1, api_.start(Collect));
    // The device is not left open behind a failed start.
    EXPECT_EQ(0, winmm::GetFakeStats().openDevices);
    std::string file = ReadAll(wav_);
    ASSERT_EQ(44u, file.size());
    // Unlike a start without a format, a device failure leaves the chosen format in the header;
    // only the data size is 0.
    EXPECT_EQ(16000u, U32(file, 24));
    EXPECT_EQ(0u, U32(file, 40));
    api_.stop();
    api_.releae();
    // The collected calls are not cleared between cases, so this covers the earlier ones too.
    EXPECT_EQ(0, Calls());
  }
}

TEST_F(MicTapTest, FileThatCannotBeCreatedFailsStart) {
  winmm::UseFakeDevice(winmm::FakeDevice{});
  api_.setFormat(1, 16, 16000);
  std::string bad = (dir_ / "missing" / "a.wav").string();
  api_.setPath(bad.c_str());
  EXPECT_EQ(1, api_.start(Collect));
  // No open was even tried: the file has to be created before the device is touched.
  EXPECT_EQ(0, winmm::GetFakeStats().opens);
  api_.stop();
}

TEST_F(MicTapTest, RecordingRunsOnWithFewerBuffersWhenQueueingFails) {
  winmm::FakeDevice fake;
  fake.addBufferFailFrom = 2;  // two buffers queue at start; no buffer is handed back later
  winmm::UseFakeDevice(fake);
  api_.setFormat(1, 16, 16000);
  api_.setPath(wav_.c_str());
  ASSERT_EQ(0, api_.start(Collect));
  ASSERT_TRUE(WaitForCalls(2));
  // Time in which a third callback would show up if a buffer had been queued again.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  StopRecording();
  EXPECT_EQ(2, Calls());
  std::string file = ReadAll(wav_);
  // Two buffers of 1000 frames at 2 bytes each.
  EXPECT_EQ(4000u, U32(file, 40));
  EXPECT_EQ(4044u, file.size());
  api_.releae();
  EXPECT_EQ(0, winmm::GetFakeStats().openDevices);
}

TEST_F(MicTapTest, StallEndsStopAfterItsWaitAndReleaeClosesTheDevice) {
  winmm::FakeDevice fake;
  fake.stallAfter = 2;
  winmm::UseFakeDevice(fake);
  api_.setFormat(1, 16, 16000);
  api_.setPath(wav_.c_str());
  ASSERT_EQ(0, api_.start(Collect));
  ASSERT_TRUE(WaitForCalls(2));
  auto t0 = std::chrono::steady_clock::now();
  StopRecording();
  auto took = std::chrono::steady_clock::now() - t0;
  // The stop has to wait for the outstanding buffers before it gives up; returning at once would
  // cut off a device that is merely slow.
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(30));  // it ends (a loaded machine may be slow to show it)
  std::string file = ReadAll(wav_);
  EXPECT_EQ(4000u, U32(file, 40));
  EXPECT_EQ(4044u, file.size());
  EXPECT_EQ(1, winmm::GetFakeStats().openDevices);  // left open by the timed-out stop

  api_.releae();
  EXPECT_EQ(0, winmm::GetFakeStats().openDevices);
  // Closing the stalled device in Releae must not hand its leftover buffers to the callback after
  // the stop.
  EXPECT_EQ(0, g_late.load());

  // A new recording after Releae works.
  SetUp();
  winmm::UseFakeDevice(winmm::FakeDevice{});
  api_.setFormat(1, 16, 16000);
  api_.setPath(wav_.c_str());
  ASSERT_EQ(0, api_.start(Collect));
  ASSERT_TRUE(WaitForCalls(3));
  StopRecording();
  api_.releae();
  EXPECT_EQ(0, winmm::GetFakeStats().openDevices);
}

TEST_F(MicTapTest, StartAfterATimedOutStopClosesTheOldDeviceFirst) {
  winmm::FakeDevice fake;
  fake.stallAfter = 1;
  winmm::UseFakeDevice(fake);
  api_.setFormat(1, 16, 16000);
  api_.setPath(wav_.c_str());
  ASSERT_EQ(0, api_.start(Collect));
  ASSERT_TRUE(WaitForCalls(1));
  // Stops directly rather than through StopRecording, so the callbacks of the next recording are
  // not counted as late.
  api_.stop();
  ASSERT_EQ(1, winmm::GetFakeStats().openDevices);

  winmm::UseFakeDevice(winmm::FakeDevice{});
  ASSERT_EQ(0, api_.start(Collect));
  // One open device rather than two shows that the start closed the stalled one.
  EXPECT_EQ(1, winmm::GetFakeStats().openDevices);
  // The first recording's call is still in the count, so this waits for three new ones.
  ASSERT_TRUE(WaitForCalls(4));
  StopRecording();
  EXPECT_EQ(0, winmm::GetFakeStats().openDevices);
}

TEST_F(MicTapTest, ShortWriteEndsRecordingAndHeaderCountsWrittenBytes) {
  winmm::FakeDevice fake;
  fake.shortWriteAt = 44 + 5000;  // the third buffer gets only 1000 of its 2000 bytes
  winmm::UseFakeDevice(fake);
  api_.setFormat(1, 16, 16000);
  api_.setPath(wav_.c_str());
  ASSERT_EQ(0, api_.start(Collect));
  ASSERT_TRUE(WaitForCalls(3));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(3, Calls());  // the recording ended at the short write
  StopRecording();
  EXPECT_EQ(1, winmm::GetFakeStats().shortWrites);
  std::string file = ReadAll(wav_);
  ASSERT_EQ(5044u, file.size());
  EXPECT_EQ(5000u, U32(file, 40));
  EXPECT_EQ(5036u, U32(file, 4));
  std::lock_guard<std::mutex> lock(g_mu);
  // The callback can have seen more of the third buffer than reached the file, so only its first
  // 5000 bytes are compared.
  EXPECT_EQ(std::string(g_bytes.begin(), g_bytes.begin() + 5000), file.substr(44));
  EXPECT_EQ(0, winmm::GetFakeStats().openDevices);
}

// Each cycle costs the stop's pause after the device reset (half a second): ten cycles (every
// start-to-stop delay twice) by default, fifty in the long form (VEK_ROAD_LONG=1, label slow).
TEST_F(MicTapTest, RealTimeStartStopCyclesNeverDeadlockOrCallLate) {
  const char* longForm = std::getenv("VEK_ROAD_LONG");
  // Only the first character of the variable decides.
  const int cycles = longForm && *longForm == '1' ? 50 : 10;
  winmm::FakeDevice fake;
  fake.realTime = true;
  for (int i = 0; i < cycles; ++i) {
    SCOPED_TRACE(i);
    winmm::UseFakeDevice(fake);
    // Cleared before the next start, or that cycle's callbacks would count as late. The late
    // counter itself is left alone, so the final check covers all cycles.
    g_stopped = false;
    api_.setFormat(1, 16, 16000);
    api_.setPath(wav_.c_str());
    ASSERT_EQ(0, api_.start(Collect));
    // Delays of 0, 20, 40, 60 and 80 ms in turn, so a stop also comes right after the start,
    // possibly before the first buffer is full.
    std::this_thread::sleep_for(std::chrono::milliseconds(i % 5 * 20));
    StopRecording();
    api_.releae();
    ASSERT_EQ(0, winmm::GetFakeStats().openDevices);
    std::string file = ReadAll(wav_);
    ASSERT_GE(file.size(), 44u);
    EXPECT_EQ(file.size() - 44, U32(file, 40));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(0, g_late.load());
}

TEST_F(MicTapTest, MalformedPathTextIsRefused) {
  // The byte C3 opens a two-byte UTF-8 sequence, and "(" can't continue it.
  EXPECT_EQ(0, api_.setPath("bad\xC3(.wav"));
  EXPECT_EQ(0, api_.setPath(nullptr));
  EXPECT_EQ(6, api_.setPath("\xE5\xBD\x95.wav"));  // one non-ASCII unit, ".wav", the terminator
}

}  // namespace
