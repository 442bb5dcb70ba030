// waveIn over the fake device, driven directly; mmio files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/winmm/fake_device.h"
#include "platform/winmm/fake_mixer.h"
#include "platform/winmm/mmsystem.h"

namespace fs = std::filesystem;

namespace {

// Checks wave recording, the demo microphone and mmio files through direct calls to the winmm
// functions. Most recording tests take the same path: install a fake device, open it with Proc as
// callback and a Log as its instance, queue Buffers, start, poll the Log until enough data has
// come, then reset and close. Proc runs on the capture thread while the test polls, so the Log's
// mutex guards what both touch, and the Log and Buffers must live as long as the device uses them.
// The last test takes the same path through ALSA's null device.
WAVEFORMATEX Mono16k() {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = 16000;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 2;
  // 16000 samples of 2 bytes make 32000 bytes a second, so a 32000-byte buffer lasts one second
  // and a 640-byte one 20 ms.
  f.nAvgBytesPerSec = 32000;
  return f;
}

// What a device told its callback.
struct Log {
  // Guards the vectors and readdUntil while a device runs. The two atomics stay outside it because
  // Proc uses them before it takes the lock.
  std::mutex mu;
  std::vector<UINT> messages;
  std::vector<std::string> data;
  std::vector<std::thread::id> threads;
  int readdUntil = 0;  // hand WIM_DATA buffers back while fewer than this many arrived
  std::atomic<bool> closed{false};
  // Callbacks that arrived while closed was set.
  std::atomic<int> late{0};
};

// The instance value is the Log given at open, and for WIM_DATA p1 is the returned header. Every
// message is recorded, but only data goes further. The buffer is handed back while log->mu is
// held, so a test must release that mutex before it calls waveInReset or waveInStop, which deliver
// buffers through this function before they return.
void Proc(HWAVEIN h, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
  auto* log = reinterpret_cast<Log*>(instance);
  if (log->closed.load()) ++log->late;
  std::lock_guard<std::mutex> lock(log->mu);
  log->messages.push_back(msg);
  if (msg != WIM_DATA) return;
  auto* hdr = reinterpret_cast<WAVEHDR*>(p1);
  // A returned buffer must already be marked done and be out of the queue, or the handler could
  // not add it again.
  EXPECT_TRUE(hdr->dwFlags & WHDR_DONE);
  EXPECT_FALSE(hdr->dwFlags & WHDR_INQUEUE);
  // Copied before the buffer goes back to the device, which may then overwrite it. The length is
  // what was recorded, so a partly filled buffer gives a shorter string and an untouched one an
  // empty string.
  log->data.emplace_back(hdr->lpData, hdr->dwBytesRecorded);
  log->threads.push_back(std::this_thread::get_id());
  // The count already includes this buffer. With readdUntil at 40, arrivals 1 to 39 are handed
  // back and the 40th is not.
  if (static_cast<int>(log->data.size()) < log->readdUntil) {
    EXPECT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(h, hdr, sizeof(WAVEHDR)));
  }
}

// Owns the sample memory and the headers that point into it. Both vectors get their full size at
// construction and must not grow or be destroyed while a device has the headers queued, since the
// device works with their addresses.
struct Buffers {
  explicit Buffers(int n, DWORD size) : blocks(n, std::vector<char>(size)), headers(n) {
    for (int i = 0; i < n; ++i) {
      headers[i] = WAVEHDR{};
      headers[i].lpData = blocks[i].data();
      headers[i].dwBufferLength = size;
    }
  }
  std::vector<std::vector<char>> blocks;
  std::vector<WAVEHDR> headers;
};

class WaveInTest : public ::testing::Test {
 protected:
  // Puts the system devices back so that the next test does not inherit this one's fake.
  void TearDown() override { winmm::UseSystemDevices(); }
  // Uses EXPECT because gtest's ASSERT macros need a function that returns void. On a failed open
  // the test gets a null handle and goes on.
  HWAVEIN Open(Log* log, UINT id = WAVE_MAPPER) {
    WAVEFORMATEX f = Mono16k();
    HWAVEIN h = nullptr;
    EXPECT_EQ(MMSYSERR_NOERROR, waveInOpen(&h, id, &f, reinterpret_cast<DWORD_PTR>(&Proc),
                                           reinterpret_cast<DWORD_PTR>(log), CALLBACK_FUNCTION));
    return h;
  }
  // Each header is prepared before it is added, as an unprepared one is refused. A failed ASSERT
  // here leaves only this helper, not the calling test.
  void Queue(HWAVEIN h, Buffers& b) {
    for (auto& hdr : b.headers) {
      ASSERT_EQ(MMSYSERR_NOERROR, waveInPrepareHeader(h, &hdr, sizeof hdr));
      ASSERT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(h, &hdr, sizeof hdr));
    }
  }
};

// Three small buffers circulate through the handler, and the bytes they bring back must join into
// one unbroken ramp, with no gap or repeat where one buffer ends and the next begins.
TEST_F(WaveInTest, HandlerReaddsBuffersOnTheCaptureThreadAndDataIsContiguous) {
  winmm::FakeDevice fake;
  // 8000 bytes of ramp fill exactly the first 40 buffers of 200 bytes.
  fake.rampBytes = 40 * 200;
  winmm::UseFakeDevice(fake);
  Log log;
  log.readdUntil = 40;
  HWAVEIN h = Open(&log);
  Buffers b(3, 200);
  Queue(h, b);
  ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(h));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(log.mu);
      // 42 is the full number of arrivals: the 3 buffers queued at first plus the 39 handed back.
      // The queue is then empty, so the reset below adds no data message.
      if (log.data.size() >= 42) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), until);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(MMSYSERR_NOERROR, waveInReset(h));
  EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(h));
  std::lock_guard<std::mutex> lock(log.mu);
  EXPECT_EQ(WIM_OPEN, log.messages.front());
  EXPECT_EQ(WIM_CLOSE, log.messages.back());
  std::string all;
  // Arrivals 41 and 42 come after the end of the ramp and are left out.
  for (std::size_t i = 0; i < 40; ++i) all += log.data[i];
  ASSERT_EQ(8000u, all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The ramp counts samples, low byte first. Bytes 600 and 601 belong to sample 300, which is
    // 0x012C, so they must be 0x2C and 0x01.
    unsigned v = (i / 2) & 0xFFFF;
    ASSERT_EQ(static_cast<char>(i % 2 ? v >> 8 : v & 0xFF), all[i]) << i;
  }
  // All data must have come from one thread, and not from the one that runs the test.
  for (auto id : log.threads) {
    EXPECT_EQ(log.threads.front(), id);
    EXPECT_NE(std::this_thread::get_id(), id);
  }
}

TEST_F(WaveInTest, ResetReturnsQueuedBuffersAndCloseIsRefusedWhileAnyIsQueued) {
  winmm::FakeDevice fake;
  // Paced like a real microphone, so the first buffer is still filling when the test interrupts
  // it. An unpaced fake could fill both at once.
  fake.realTime = true;
  winmm::UseFakeDevice(fake);
  Log log;
  HWAVEIN h = Open(&log);
  Buffers b(2, 32000);  // a second each: still being filled when the reset comes
  Queue(h, b);
  ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(h));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // A refused close must leave the handle working, since the reset below still needs it.
  EXPECT_EQ(WAVERR_STILLPLAYING, waveInClose(h));
  EXPECT_EQ(WAVERR_STILLPLAYING, waveInUnprepareHeader(h, &b.headers[0], sizeof(WAVEHDR)));
  ASSERT_EQ(MMSYSERR_NOERROR, waveInReset(h));
  {
    std::lock_guard<std::mutex> lock(log.mu);
    ASSERT_EQ(2u, log.data.size());  // both came back before the reset returned
    EXPECT_GT(log.data[0].size(), 0u);
    // About 100 ms at 32000 bytes a second is some 3200 bytes, so the first buffer comes back
    // partly filled.
    EXPECT_LT(log.data[0].size(), 32000u);
    // The second buffer was never reached, yet the reset returns it too, with zero bytes.
    EXPECT_EQ(0u, log.data[1].size());
  }
  // A buffer added after the reset stays queued: the device is stopped.
  ASSERT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(h, &b.headers[0], sizeof(WAVEHDR)));
  EXPECT_EQ(WAVERR_STILLPLAYING, waveInClose(h));
  // The buffer has to be taken out of the queue again before the close can succeed.
  ASSERT_EQ(MMSYSERR_NOERROR, waveInReset(h));
  ASSERT_EQ(MMSYSERR_NOERROR, waveInClose(h));
  log.closed = true;
  // The handle is dead and never reused.
  EXPECT_EQ(MMSYSERR_INVALHANDLE, waveInStart(h));
  EXPECT_EQ(MMSYSERR_INVALHANDLE, waveInClose(h));
  HWAVEIN again = Open(&log);
  EXPECT_NE(h, again);
  log.closed = false;
  EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(again));
}

// Stop and reset differ in what they give back: stop returns only the buffer that already holds
// data, reset returns whatever is queued.
TEST_F(WaveInTest, StopReturnsTheCurrentBufferWithItsBytesAndKeepsEmptyOnesQueued) {
  winmm::FakeDevice fake;
  fake.rampBytes = 300;
  fake.holdAfterContent = true;  // the first buffer fills, the second holds 100 bytes
  winmm::UseFakeDevice(fake);
  Log log;
  HWAVEIN h = Open(&log);
  Buffers b(3, 200);
  Queue(h, b);
  ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(h));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits on the device's own byte count, because the log cannot show the second buffer until the
  // stop returns it.
  while (winmm::GetFakeStats().bytesDelivered < 300) {
    ASSERT_LT(std::chrono::steady_clock::now(), until);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(MMSYSERR_NOERROR, waveInStop(h));
  {
    std::lock_guard<std::mutex> lock(log.mu);
    ASSERT_EQ(2u, log.data.size());  // the partial buffer came back before waveInStop returned
    EXPECT_EQ(200u, log.data[0].size());
    ASSERT_EQ(100u, log.data[1].size());
    // The first buffer took 200 bytes, or samples 0 to 99, so the second begins with the low byte
    // of sample 100.
    EXPECT_EQ(static_cast<char>(100), log.data[1][0]);  // sample 100 of the ramp goes on
  }
  EXPECT_TRUE(b.headers[1].dwFlags & WHDR_DONE);
  EXPECT_TRUE(b.headers[2].dwFlags & WHDR_INQUEUE);
  EXPECT_EQ(WAVERR_STILLPLAYING, waveInClose(h));  // the empty buffer is still queued
  // Stopping again with nothing recorded returns nothing.
  ASSERT_EQ(MMSYSERR_NOERROR, waveInStop(h));
  {
    std::lock_guard<std::mutex> lock(log.mu);
    EXPECT_EQ(2u, log.data.size());
  }
  ASSERT_EQ(MMSYSERR_NOERROR, waveInReset(h));
  {
    std::lock_guard<std::mutex> lock(log.mu);
    // The reset returns the third buffer, which stop had left queued, with no bytes in it.
    ASSERT_EQ(3u, log.data.size());
    EXPECT_EQ(0u, log.data[2].size());
  }
  ASSERT_EQ(MMSYSERR_NOERROR, waveInClose(h));
  log.closed = true;
  EXPECT_EQ(MMSYSERR_INVALHANDLE, waveInStop(h));
}

// Closes a device whose handler was re-adding buffers a moment before, and checks that no callback
// comes after the close has returned.
TEST_F(WaveInTest, NoCallbackOnceCloseReturnsWhileTheHandlerKeepsReadding) {
  for (int round = 0; round < 20; ++round) {
    winmm::UseFakeDevice(winmm::FakeDevice{});
    Log log;
    // A limit that is not reached in practice, so the handler hands back every buffer until the
    // test lowers it.
    log.readdUntil = 1 << 30;
    HWAVEIN h = Open(&log);
    Buffers b(3, 64);
    Queue(h, b);
    ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(h));
    // Waits of 0 to 3 ms make the reset meet the handler at different moments from round to round.
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 4));
    // The handler re-adds what comes back during the reset: reset until the queue is empty.
    {
      std::lock_guard<std::mutex> lock(log.mu);
      // Changed under the mutex because Proc reads it there. A callback already inside Proc
      // finishes its re-add first, and later ones add nothing.
      log.readdUntil = 0;
    }
    ASSERT_EQ(MMSYSERR_NOERROR, waveInReset(h));
    // Only a buffer that is still queued repeats the loop. Any other result ends it and is judged
    // by the assertion after it.
    MMRESULT r;
    while ((r = waveInClose(h)) == WAVERR_STILLPLAYING) ASSERT_EQ(MMSYSERR_NOERROR, waveInReset(h));
    ASSERT_EQ(MMSYSERR_NOERROR, r);
    // Set only after the close has returned, so the WIM_CLOSE message sent by the close itself
    // does not count as late.
    log.closed = true;
    // Gives a stray callback a little time to show itself before the count is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(0, log.late.load());
    EXPECT_EQ(0, winmm::GetFakeStats().openDevices);
  }
}

TEST_F(WaveInTest, OpenChecksDeviceFormatAndBufferState) {
  winmm::FakeDevice fake;
  fake.deviceCount = 2;
  winmm::UseFakeDevice(fake);
  EXPECT_EQ(2u, waveInGetNumDevs());
  Log log;
  WAVEFORMATEX f = Mono16k();
  HWAVEIN h = nullptr;
  auto cb = reinterpret_cast<DWORD_PTR>(&Proc);
  auto inst = reinterpret_cast<DWORD_PTR>(&log);
  // With two devices the valid ids are 0 and 1, so 2 is the first one out of range.
  EXPECT_EQ(MMSYSERR_BADDEVICEID, waveInOpen(&h, 2, &f, cb, inst, CALLBACK_FUNCTION));
  EXPECT_EQ(nullptr, h);
  // Only the format tag is filled in. Zero channels and a zero sample rate must be refused even
  // though the tag is right.
  WAVEFORMATEX zero{};
  zero.wFormatTag = WAVE_FORMAT_PCM;
  EXPECT_EQ(WAVERR_BADFORMAT, waveInOpen(&h, 0, &zero, cb, inst, CALLBACK_FUNCTION));
  EXPECT_EQ(WAVERR_BADFORMAT, waveInOpen(&h, 0, nullptr, cb, inst, CALLBACK_FUNCTION));
  ASSERT_EQ(MMSYSERR_NOERROR, waveInOpen(&h, 1, &f, cb, inst, CALLBACK_FUNCTION));
  // The id asked for must reach the device, rather than being replaced by the default one.
  EXPECT_EQ(1u, winmm::GetFakeStats().lastDeviceId);
  Buffers b(1, 100);
  EXPECT_EQ(WAVERR_UNPREPARED, waveInAddBuffer(h, &b.headers[0], sizeof(WAVEHDR)));
  // No data pointer and no length, so there is nothing to prepare.
  WAVEHDR empty{};
  EXPECT_EQ(MMSYSERR_INVALPARAM, waveInPrepareHeader(h, &empty, sizeof empty));
  // The refused add must not have queued anything, or this close would report a buffer still
  // playing.
  EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(h));
}

// Plays a small hand-made file three ways: followed by zeros, followed by room noise, and with the
// path pointing at no file.
TEST_F(WaveInTest, FakePlaysTheDataOfAWavFileThenSilence) {
  fs::path wav = fs::temp_directory_path() / ("winmm_fake_" + std::to_string(getpid()) + ".wav");
  std::string body = "0123456789";
  {
    std::ofstream out(wav, std::ios::binary);
    // The RIFF size counts what follows it: 4 for WAVE, 8 + 4 for the LIST chunk, 8 + 10 for the
    // data chunk, 34 in all. No format chunk is written, and the fake plays the file without one.
    std::uint32_t n = 4 + 8 + 4 + 8 + static_cast<std::uint32_t>(body.size()), four = 4, len = body.size();
    out.write("RIFF", 4).write(reinterpret_cast<char*>(&n), 4).write("WAVE", 4);
    out.write("LIST", 4).write(reinterpret_cast<char*>(&four), 4).write("abcd", 4);  // skipped
    out.write("data", 4).write(reinterpret_cast<char*>(&len), 4).write(body.data(), body.size());
  }
  winmm::FakeDevice fake;
  fake.wavPath = wav.string();
  winmm::UseFakeDevice(fake);
  Log log;
  HWAVEIN h = Open(&log);
  // 16 bytes hold the 10 of content and 6 of the silence after it.
  Buffers b(1, 16);
  Queue(h, b);
  ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(h));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(log.mu);
      if (!log.data.empty()) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), until);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(MMSYSERR_NOERROR, waveInReset(h));
  EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(h));
  // Read without the mutex, as no callback follows a finished close.
  EXPECT_EQ(body + std::string(6, '\0'), log.data[0]);

  // The demo microphone's quiet room: after the content a faint noise, never exact silence (the
  // engine scored a reading followed by seconds of zeros as nothing said).
  fake.roomNoise = winmm::kDemoRoomNoise;
  winmm::UseFakeDevice(fake);
  Log room;
  h = Open(&room);
  // 10 bytes of content leave 4000 bytes, or 2000 samples, of noise to measure.
  Buffers big(1, 4010);
  Queue(h, big);
  ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(h));
  until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(room.mu);
      if (!room.data.empty()) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), until);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(MMSYSERR_NOERROR, waveInReset(h));
  EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(h));
  const std::string heard = room.data[0];
  ASSERT_EQ(heard.size(), 4010u);
  EXPECT_EQ(heard.substr(0, body.size()), body);
  int zeros = 0, loudest = 0;
  // The content has an even length, so the noise starts on a sample boundary and each step of two
  // bytes is one sample.
  for (size_t at = body.size(); at + 1 < heard.size(); at += 2) {
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(heard[at]) |
                                                  (static_cast<std::uint8_t>(heard[at + 1]) << 8));
    zeros += sample == 0;
    loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
  }
  // Noise may pass through zero now and then, so fewer than one sample in ten may be zero, while
  // the loudest must stay within the limit and above zero.
  EXPECT_LT(zeros, 200) << "of 2000 samples after the content";
  EXPECT_LE(loudest, winmm::kDemoRoomNoise);
  EXPECT_GT(loudest, 0);
  fs::remove(wav);

  // A file that cannot be read shows up as a failed open, not as a device that plays silence.
  fake.wavPath = "/nonexistent/x.wav";
  winmm::UseFakeDevice(fake);
  WAVEFORMATEX f = Mono16k();
  EXPECT_NE(MMSYSERR_NOERROR, waveInOpen(&h, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&Proc),
                                         reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION));
}

// std::exit runs exit handlers and static destructors while the capture thread is still calling
// Proc. The child must end with code 0 rather than crash.
TEST_F(WaveInTest, ProcessExitsCleanlyWithADeviceStillCapturing) {
  // This style starts the test program afresh for the child instead of only forking, which matters
  // in a process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        winmm::FakeDevice fake;
        fake.realTime = true;
        winmm::UseFakeDevice(fake);
        // Left for the device to use until the very end, as a recorder's buffers are.
        static Log* log = new Log;
        log->readdUntil = 1 << 30;
        HWAVEIN h = Open(log);
        static Buffers* b = new Buffers(3, 64);
        Queue(h, *b);
        waveInStart(h);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The demo microphone (VEK_DEMO_MIC) is read once per process: each case runs in a child.
namespace demo_mic {

// Writes only a data chunk after WAVE, with no format chunk. For the 13 bytes of "first reading"
// the RIFF size is 4 + 8 + 13 = 25.
void WriteWav(const fs::path& path, const std::string& body) {
  std::ofstream out(path, std::ios::binary);
  std::uint32_t n = 4 + 8 + static_cast<std::uint32_t>(body.size()), len = body.size();
  out.write("RIFF", 4).write(reinterpret_cast<char*>(&n), 4).write("WAVE", 4);
  out.write("data", 4).write(reinterpret_cast<char*>(&len), 4).write(body.data(), body.size());
}

// One recording of 16 bytes from the default device: what it heard.
std::string Record() {
  Log log;
  WAVEFORMATEX f = Mono16k();
  HWAVEIN h = nullptr;
  // Problems are returned as text. Neither text is 16 characters long, so the callers' size check
  // turns it into a failure.
  if (waveInOpen(&h, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&Proc), reinterpret_cast<DWORD_PTR>(&log),
                 CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    return "(no device)";
  }
  // Longer than the test readings, so the end of the buffer also shows what the device plays after
  // the content.
  Buffers b(1, 16);
  waveInPrepareHeader(h, &b.headers[0], sizeof(WAVEHDR));
  waveInAddBuffer(h, &b.headers[0], sizeof(WAVEHDR));
  waveInStart(h);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(log.mu);
      if (!log.data.empty()) break;
    }
    if (std::chrono::steady_clock::now() > until) return "(nothing)";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  waveInReset(h);
  waveInClose(h);
  return log.data[0];
}

}  // namespace demo_mic

TEST(DemoMicrophone, AFileOrAListOfFilesStandsForTheMicrophone) {
  // The child runs this test from its top, so it writes its own files, in a directory named after
  // its own process id, before it reaches its case.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path dir = fs::temp_directory_path() / ("winmm_demo_mic_" + std::to_string(getpid()));
  fs::create_directories(dir);
  demo_mic::WriteWav(dir / "one.wav", "first reading");
  demo_mic::WriteWav(dir / "two.wav", "second one");
  // Comment and blank lines are skipped. The first name is relative and is found beside the list,
  // the second is an absolute path.
  std::ofstream(dir / "readings.list") << "# the paper's readings\none.wav\n\n" << (dir / "two.wav").string() << "\n";
  std::ofstream(dir / "empty.list") << "# nothing\n";
  struct Case {
    std::string mic;
    // Each recording's file, then the quiet room's noise (never exact silence); empty: the
    // system devices (the demo microphone stays off).
    std::vector<std::string> heard;
  } cases[] = {
      {(dir / "one.wav").string(), {"first reading", "first reading"}},
      {(dir / "readings.list").string(), {"first reading", "second one", "first reading"}},
      {(dir / "missing.list").string(), {}},
      {(dir / "empty.list").string(), {}},
  };
  // The readings follow the order of the list and start over at its end: the third recording from
  // the two-file list hears the first file again. Where nothing should be heard, the child must
  // also print a message with the variable's name.
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          ::setenv("VEK_DEMO_MIC", c.mic.c_str(), 1);
          const bool on = winmm::ApplyDemoMicrophone();
          if (on != !c.heard.empty() || winmm::FakeDeviceInUse() != on) std::exit(3);
          for (const std::string& expected : c.heard) {
            // The exit code tells which check failed: 3 for the microphone being on or off
            // wrongly, 4 for the content, 5 for silence after it.
            const std::string got = demo_mic::Record();
            if (got.size() != 16 || got.compare(0, expected.size(), expected) != 0) std::exit(4);
            // "second one" takes 10 of the 16 bytes, so at least one of the last 6 must differ
            // from zero.
            if (got.find_first_not_of('\0', expected.size()) == std::string::npos) std::exit(5);
          }
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), c.heard.empty() ? "VEK_DEMO_MIC: " : "")
        << c.mic;
  }
  fs::remove_all(dir);
}

// Without a sound card the demo microphone brings the demo's mixer: speakers and the microphone
// at three quarters (the volume controls of the sound and headset tests read 0 without it); a
// machine with a card keeps its own mixer. Without the demo microphone nothing changes.
TEST(DemoMicrophone, WithoutASoundCardTheDemoMixerStandsIn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path dir = fs::temp_directory_path() / ("winmm_demo_mixer_" + std::to_string(getpid()));
  fs::create_directories(dir);
  demo_mic::WriteWav(dir / "one.wav", "first reading");
  // Decides what the child must find, so the test holds on machines with and without a card.
  const bool card = fs::exists("/proc/asound/card0");
  for (const bool demo : {true, false}) {
    // Code 3 means a fake mixer was in place where none belongs, 4 a wrong number of devices or
    // destinations, 5 the speaker line and 6 the recording line. The child does not call
    // ApplyDemoMicrophone, so the demo mixer has to appear through the mixer calls themselves.
    EXPECT_EXIT(
        {
          if (demo) ::setenv("VEK_DEMO_MIC", (dir / "one.wav").string().c_str(), 1);
          else ::unsetenv("VEK_DEMO_MIC");
          const UINT mixers = mixerGetNumDevs();
          const std::vector<winmm::FakeMixerDevice> fake = winmm::FakeMixerDevices();
          if (!demo || card) std::exit(fake.empty() ? 0 : 3);
          if (mixers != 1 || fake.size() != 1 || fake[0].destinations.size() != 2) std::exit(4);
          const winmm::FakeMixerLine& speakers = fake[0].destinations[0];
          const winmm::FakeMixerLine& recording = fake[0].destinations[1];
          if (speakers.componentType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS || speakers.value != winmm::kDemoMixerLevel) std::exit(5);
          if (recording.sources.size() != 1 || recording.sources[0].componentType != MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE ||
              recording.sources[0].value != winmm::kDemoMixerLevel) {
            std::exit(6);
          }
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << (demo ? "the demo microphone" : "the system devices");
  }
  fs::remove_all(dir);
}

// A keyed list: each recording hears the reading of the file it records into, whatever the
// order; one key's readings in turn; a recorder writing its own file hears the key "-".
TEST(DemoMicrophone, EachRecordingHearsTheReadingOfItsTargetFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path dir = fs::temp_directory_path() / ("winmm_demo_keys_" + std::to_string(getpid()));
  fs::create_directories(dir);
  demo_mic::WriteWav(dir / "item1.wav", "item one read");
  demo_mic::WriteWav(dir / "item12.wav", "item twelve");
  demo_mic::WriteWav(dir / "s1.wav", "sentence one");
  demo_mic::WriteWav(dir / "s2.wav", "sentence two");
  demo_mic::WriteWav(dir / "headset.wav", "headset test");
  demo_mic::WriteWav(dir / "other.wav", "any other");
  // A key is matched from the start of the target's name and must end where a part of the name
  // ends: 50011011_1.wav and x_5001101_1.wav both miss 5001101 and hear the file without a key.
  // The longer key wins, so 5001101_2.wav hears item12.wav. The two readings of 6101 take turns,
  // whatever is recorded between them.
  std::ofstream(dir / "keyed.list") << "5001101 = item1.wav\n5001101_2 = item12.wav\n6101 = s1.wav\n6101 = s2.wav\n"
                                    << "- = headset.wav\nother.wav\n";
  // Without a line that has no key, an unknown target has no reading to hear.
  std::ofstream(dir / "only-keys.list") << "5001101 = item1.wav\n";
  struct Case {
    std::string list;
    // The recording's target file ("" none), what it hears.
    std::vector<std::pair<std::string, std::string>> takes;
  } cases[] = {
      {"keyed.list",
       {{"6101_20260101.wav", "sentence one"},
        {"5001101_1.wav", "item one read"},
        {"5001101_2.wav", "item twelve"},
        {"", "headset test"},
        {"50011011_1.wav", "any other"},
        {"6101_20260102.wav", "sentence two"},
        {"6101_20260103.wav", "sentence one"},
        {"x_5001101_1.wav", "any other"}}},
      {"only-keys.list", {{"unknown_1.wav", ""}, {"5001101_1.wav", "item one read"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          ::setenv("VEK_DEMO_MIC", (dir / c.list).string().c_str(), 1);
          if (!winmm::ApplyDemoMicrophone()) std::exit(3);
          int n = 0;
          for (const auto& [target, expected] : c.takes) {
            // Numbers the takes from 1 so that the exit code names the one that failed: 13 is a
            // target file that did not open in take 3, 33 a wrong reading in take 3.
            ++n;
            // The target is opened before the recording starts and closed after it ends, which is
            // how the device can tell what is being recorded. An empty target opens no file and so
            // hears the key "-".
            HMMIO file = target.empty() ? nullptr : mmioOpen((dir / target).string().c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
            if (!target.empty() && file == nullptr) std::exit(10 + n);
            const std::string got = demo_mic::Record();
            if (file != nullptr) mmioClose(file, 0);
            // An empty expected text matches anything, so for the unknown target only the 16 bytes
            // are checked.
            if (got.size() != 16 || got.compare(0, expected.size(), expected) != 0) std::exit(30 + n);
          }
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << c.list;
  }
  fs::remove_all(dir);
}

// Writes through a UTF-16 path, then reads the file with the standard library, so both the name on
// disk and the contents are checked without relying on mmio.
TEST(MmioTest, WritesSeeksAndReadsBackThroughAUtf16Path) {
  fs::path dir = fs::temp_directory_path() / ("mmio_test_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::u16string path = (dir / "a").u16string() + u"\u5f55.bin";
  HMMIO f = mmioOpenW(path.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(6, mmioWrite(f, "abcdef", 6));
  // The seek returns the new position. Writing two bytes there replaces "cd" and leaves the rest,
  // so "abcdef" becomes "abXYef".
  EXPECT_EQ(2, mmioSeek(f, 2, SEEK_SET));
  EXPECT_EQ(2, mmioWrite(f, "XY", 2));
  EXPECT_EQ(-1, mmioRead(f, nullptr, 4));
  EXPECT_EQ(MMSYSERR_NOERROR, mmioClose(f, 0));
  // These three bytes are the UTF-8 form of U+5F55, the name the file must have on disk.
  std::ifstream in(dir / "a\xe5\xbd\x95.bin", std::ios::binary);
  EXPECT_EQ("abXYef", std::string(std::istreambuf_iterator<char>(in), {}));

  // 0xD800 is half of a surrogate pair with no partner, which has no valid UTF-8 form, so the open
  // must fail rather than create a file under some other name.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(nullptr, mmioOpenW(lone, nullptr, MMIO_CREATE | MMIO_WRITE));
  EXPECT_EQ(nullptr, mmioOpenW((dir / "missing.bin").u16string().c_str(), nullptr, MMIO_READ));
  EXPECT_EQ(MMSYSERR_INVALHANDLE, mmioClose(nullptr, 0));
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The ALSA backend against ALSA's null device (silence, no hardware): the process's ALSA
// configuration is the system one with "default" pointed at it.
TEST(AlsaCaptureTest, DefaultDeviceCapturesThroughAlsa) {
  fs::path conf = fs::temp_directory_path() / ("winmm_alsa_" + std::to_string(getpid()) + ".conf");
  // The system configuration is included first, and the exclamation mark then replaces its default
  // device instead of merging with it.
  std::ofstream(conf) << "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n";
  // Set before the open below, as ALSA looks at this variable when it loads its configuration.
  setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
  winmm::UseSystemDevices();

  Log log;
  // Two buffers and four hand-backs give up to six arrivals, enough for the five awaited below.
  log.readdUntil = 5;
  WAVEFORMATEX f = Mono16k();
  HWAVEIN h = nullptr;
  ASSERT_EQ(MMSYSERR_NOERROR, waveInOpen(&h, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&Proc),
                                         reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION));
  std::vector<std::vector<char>> blocks(2, std::vector<char>(640, 'x'));
  std::vector<WAVEHDR> hdrs(2);
  for (int i = 0; i < 2; ++i) {
    hdrs[i] = WAVEHDR{};
    hdrs[i].lpData = blocks[i].data();
    hdrs[i].dwBufferLength = 640;
    ASSERT_EQ(MMSYSERR_NOERROR, waveInPrepareHeader(h, &hdrs[i], sizeof(WAVEHDR)));
    ASSERT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(h, &hdrs[i], sizeof(WAVEHDR)));
  }
  ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(h));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(log.mu);
      if (log.data.size() >= 5) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), until);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(MMSYSERR_NOERROR, waveInReset(h));
  EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(h));
  std::lock_guard<std::mutex> lock(log.mu);
  // The null device delivers frames without touching their bytes: only the counts tell.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(640u, log.data[i].size()) << i;

  // A card that does not exist is refused.
  EXPECT_NE(MMSYSERR_NOERROR, waveInOpen(&h, 99, &f, reinterpret_cast<DWORD_PTR>(&Proc),
                                         reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION));
  // Removed together with the file it names, so that later tests in this process do not look for a
  // configuration that is gone.
  unsetenv("ALSA_CONFIG_PATH");
  fs::remove(conf);
}

}  // namespace
