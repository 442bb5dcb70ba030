// The audio chunk pool, the paper file reader and the timed worker pool.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "livegrade/audio_pool.h"
#include "livegrade/file_reader.h"
#include "livegrade/thread_pool.h"
#include "tests/platform/win/testutil/scratch.h"

namespace livegrade {
namespace {

struct Piece {
  std::size_t length;
  bool last;
  bool operator==(const Piece& o) const { return length == o.length && last == o.last; }
};

std::ostream& operator<<(std::ostream& os, const Piece& p) { return os << "{" << p.length << (p.last ? ",last}" : "}"); }

TEST(AudioStreamPool, PartsFromChunks) {
  struct Case {
    const char* name;
    std::uint32_t partSize;
    std::vector<Piece> pushes;
    std::size_t chunks;
    std::vector<Piece> parts;
  } cases[] = {
      {"over the part size is split, the mark on the final piece", 0x80000, {{0x80001, true}}, 2,
       {{0x80000, false}, {1, true}}},
      {"exactly the part size is one chunk", 0x80000, {{0x80000, true}}, 1, {{0x80000, true}}},
      {"a chunk that does not fit beside another waits", 0x80000, {{300000, false}, {300000, true}}, 2,
       {{300000, false}, {300000, true}}},
      {"small chunks share a part", 0x8000, {{2000, false}, {2000, false}, {2000, false}}, 3, {{6000, false}}},
      {"an empty last chunk alone makes an empty end part", 0x8000, {{0, true}}, 1, {{0, true}}},
      {"an empty last chunk joins the others", 0x8000, {{2000, false}, {0, true}}, 2, {{2000, true}}},
      {"three part sizes and one byte", 0x8000, {{3 * 0x8000 + 1, false}}, 4,
       {{0x8000, false}, {0x8000, false}, {0x8000, false}, {1, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CAudioStreamPool pool;
    pool.SetPartSize(c.partSize);
    std::vector<std::uint8_t> audio;
    for (const auto& p : c.pushes) {
      std::vector<std::uint8_t> bytes(p.length);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(audio.size() * 7 + (&b - bytes.data()) * 13);
      audio.insert(audio.end(), bytes.begin(), bytes.end());
      pool.Push(p.last, bytes.data(), bytes.size());
    }
    EXPECT_EQ(c.chunks, pool.Count());
    std::vector<Piece> parts;
    std::vector<std::uint8_t> sent, part;
    bool last = false;
    while (pool.Take(part, last)) {
      parts.push_back({part.size(), last});
      sent.insert(sent.end(), part.begin(), part.end());
    }
    EXPECT_EQ(c.parts, parts);
    EXPECT_EQ(audio, sent);
  }
}

TEST(AudioStreamPool, ResetAllSendsEverythingAgainAndClearDropsIt) {
  CAudioStreamPool pool;
  std::vector<std::uint8_t> a(100, 1), b(100, 2);
  pool.Push(false, a.data(), a.size());
  std::vector<std::uint8_t> part;
  bool last = true;
  ASSERT_TRUE(pool.Take(part, last));
  EXPECT_FALSE(pool.Take(part, last));  // everything taken: nothing to send
  EXPECT_TRUE(part.empty());
  pool.Push(true, b.data(), b.size());
  EXPECT_TRUE(pool.LastQueuedIsMarked());
  pool.ResetAll();
  ASSERT_TRUE(pool.Take(part, last));
  EXPECT_EQ(200u, part.size());
  EXPECT_EQ(1, part.front());  // from the oldest chunk
  EXPECT_TRUE(last);
  pool.Clear();
  EXPECT_EQ(0u, pool.Count());
  EXPECT_FALSE(pool.LastQueuedIsMarked());
  EXPECT_FALSE(pool.Take(part, last));
}

class TempDir : public testutil::ScratchDir {
 public:
  TempDir() : testutil::ScratchDir("/tmp/lgr_test_XXXXXX") {}
  std::string Write(const std::string& rel, const std::string& content) {
    std::string p = *this / rel;
    testutil::WriteText(p, content);
    return p;
  }
};

// A path of exactly `length` characters below the folder.
std::string PathOfLength(const TempDir& dir, std::size_t length) {
  std::string p = dir.path() + "/" + std::string(100, 'd') + "/" + std::string(100, 'e') + "/";
  p += std::string(length - p.size(), 'f');
  return p;
}

TEST(FileReader, MapsOnlyReadableNonEmptyFilesWithShortPaths) {
  TempDir dir;
  std::string content("paper\0bytes", 11);
  std::string ok = dir.Write("paper.ppr", content);
  std::string empty = dir.Write("empty.ppr", "");
  std::string p259 = PathOfLength(dir, 259), p260 = PathOfLength(dir, 260);
  dir.Write(p259.substr(dir.path().size() + 1), "x");
  dir.Write(p260.substr(dir.path().size() + 1), "x");
  ASSERT_TRUE(std::filesystem::exists(p260));
  struct Case {
    const char* name;
    std::string path;
    bool mapped;
  } cases[] = {
      {"a paper", ok, true},          {"259 characters", p259, true}, {"260 characters", p260, false},
      {"missing", dir.path() + "/nope.ppr", false}, {"empty", empty, false}, {"a folder", dir.path(), false},
      {"no path", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFileReader reader;
    EXPECT_EQ(c.mapped, reader.Map(c.path));
  }
  CFileReader reader;
  ASSERT_TRUE(reader.Map(ok));
  EXPECT_EQ(content, std::string(reader.Data(), reader.Size()));
}

// ---- the worker pool

TEST(ThreadPoolEx, StartStopAndSchedule) {
  CThreadPoolEx pool;
  EXPECT_TRUE(pool.Stop());  // a stopped pool
  std::atomic<int> ran{0};
  pool.Schedule(0, [&] { ++ran; });  // not started: dropped
  ASSERT_TRUE(pool.Start(3));
  EXPECT_TRUE(pool.Start(3));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(0, ran.load());
  std::atomic<bool> submitted{false};
  EXPECT_TRUE(pool.Submit([&] { submitted = true; }));
  EXPECT_TRUE(pool.Stop());
  EXPECT_TRUE(submitted.load());
  // Timed tasks do not survive a stop, and the pool can start again.
  ASSERT_TRUE(pool.Start(3));
  pool.Schedule(60000, [&] { ++ran; });
  EXPECT_TRUE(pool.Stop());
  EXPECT_EQ(0, ran.load());
}

TEST(ThreadPoolEx, TimedTasksRunInDueOrderAndNotEarly) {
  CThreadPoolEx pool;
  ASSERT_TRUE(pool.Start(3));
  std::mutex mu;
  std::vector<int> order;
  std::chrono::steady_clock::duration lateAt{};
  auto t0 = std::chrono::steady_clock::now();
  pool.Schedule(1000, [&] {
    std::lock_guard<std::mutex> lk(mu);
    order.push_back(1000);
    lateAt = std::chrono::steady_clock::now() - t0;
  });
  pool.Schedule(10, [&] {
    std::lock_guard<std::mutex> lk(mu);
    order.push_back(10);
  });
  for (int i = 0; i < 300; ++i) {
    {
      std::lock_guard<std::mutex> lk(mu);
      if (order.size() == 2) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pool.Stop();
  ASSERT_EQ((std::vector<int>{10, 1000}), order);
  EXPECT_GE(lateAt, std::chrono::milliseconds(1000));
}

TEST(ThreadPoolEx, ShortDelaysAreNeverCutByTheClock) {
  // Delays of a few milliseconds, each measured by the same monotonic clock from before its
  // scheduling: a due time kept at a coarser grain than the clock would run them early.
  CThreadPoolEx pool;
  ASSERT_TRUE(pool.Start(3));
  constexpr int kTasks = 20;
  std::mutex mu;
  std::vector<std::chrono::steady_clock::duration> early;
  std::atomic<int> ran{0};
  for (int i = 0; i < kTasks; ++i) {
    const auto delay = std::chrono::milliseconds(1 + i % 3);
    const auto before = std::chrono::steady_clock::now();
    pool.Schedule(static_cast<std::uint32_t>(delay.count()), [&, delay, before] {
      const auto waited = std::chrono::steady_clock::now() - before;
      if (waited < delay) {
        std::lock_guard<std::mutex> lk(mu);
        early.push_back(delay - waited);
      }
      ++ran;
    });
    std::this_thread::sleep_for(std::chrono::microseconds(370));  // spread over the millisecond
  }
  for (int i = 0; i < 3000 && ran.load() < kTasks; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  pool.Stop();
  EXPECT_EQ(kTasks, ran.load());
  std::lock_guard<std::mutex> lk(mu);
  EXPECT_TRUE(early.empty()) << early.size() << " tasks ran early, the first by "
                             << std::chrono::duration_cast<std::chrono::microseconds>(early.front()).count() << " us";
}

TEST(ThreadPoolEx, RepeatRunsWhileTheTaskAsksForMore) {
  struct Case {
    int wanted;
  } cases[] = {{1}, {3}};
  for (const auto& c : cases) {
    CThreadPoolEx pool;
    ASSERT_TRUE(pool.Start(3));
    std::atomic<int> runs{0};
    pool.Repeat(20, [&] { return ++runs < c.wanted; });
    for (int i = 0; i < 2000 && runs.load() < c.wanted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // no run after the last
    pool.Stop();
    EXPECT_EQ(c.wanted, runs.load());
  }
}

}  // namespace
}  // namespace livegrade
