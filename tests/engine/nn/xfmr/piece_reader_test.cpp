// A file read in pieces by several threads at once: every byte in its place and the pieces shown
// in the file's order on the calling thread, whatever the readers and the piece size; a file
// shorter than asked fails without showing a piece past the end; an observer that throws leaves
// no thread behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/nn/xfmr/piece_reader.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

std::string patterned(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

struct file_of {
  testutil::ScratchDir dir{"/tmp/xfmr_piecesXXXXXX"};
  std::string path;
  int fd = -1;
  explicit file_of(const std::string& bytes) : path(dir.path() + "/f") {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~file_of() {
    if (fd >= 0) ::close(fd);
  }
};

struct shown {
  std::vector<std::pair<std::size_t, std::size_t>> pieces;  // offset into the destination, length
  std::vector<std::thread::id> threads;
};

TEST(PieceReader, EveryByteInPlaceAndThePiecesShownInOrderOnTheCaller) {
  const std::string bytes = patterned(100003);
  file_of f(bytes);
  ASSERT_GE(f.fd, 0);
  struct read_case {
    std::size_t at, n, piece;
    int readers;
  };
  const read_case cases[] = {
      {0, 100003, 4096, 1},     // the caller alone
      {0, 100003, 4096, 4},     // a short last piece
      {17, 99986, 1000, 8},     // from an offset, to the file's end
      {5, 64, 1000, 4},         // one piece: no helper
      {0, 100003, 100003, 3},   // the whole file one piece
      {0, 100000, 1, 2},        // a byte a piece
      {0, 0, 4096, 4},          // nothing to read
  };
  for (const read_case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.at) + ", " + std::to_string(c.n) + " bytes, pieces of " +
                 std::to_string(c.piece) + ", " + std::to_string(c.readers) + " readers");
    std::vector<unsigned char> to(c.n + 1, 0xee);
    shown s;
    int err = -1;
    const bool ok = xfmr::read_in_pieces(
        f.fd, to.data(), c.n, c.at, c.piece, c.readers,
        [&](const unsigned char* p, std::size_t len) {
          s.pieces.emplace_back(static_cast<std::size_t>(p - to.data()), len);
          s.threads.push_back(std::this_thread::get_id());
          // The piece is whole when shown.
          EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), len), bytes.substr(c.at + (p - to.data()), len));
        },
        &err);
    ASSERT_TRUE(ok);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(to.data()), c.n), bytes.substr(c.at, c.n));
    EXPECT_EQ(to[c.n], 0xee);  // nothing written past the stretch
    std::size_t next = 0;
    for (const auto& [offset, len] : s.pieces) {
      EXPECT_EQ(offset, next);
      EXPECT_EQ(len, std::min(c.piece, c.n - offset));
      next = offset + len;
    }
    EXPECT_EQ(next, c.n);
    for (const std::thread::id& t : s.threads) EXPECT_EQ(t, std::this_thread::get_id());
  }
}

TEST(PieceReader, AFileShorterThanAskedFailsAndShowsNothingPastItsEnd) {
  const std::string bytes = patterned(50000);
  file_of f(bytes);
  ASSERT_GE(f.fd, 0);
  for (int readers : {1, 2, 4, 8}) {
    SCOPED_TRACE(std::to_string(readers) + " readers");
    std::vector<unsigned char> to(80000);
    std::size_t shown_to = 0;
    int err = -1;
    EXPECT_FALSE(xfmr::read_in_pieces(
        f.fd, to.data(), to.size(), 0, 4096, readers,
        [&](const unsigned char* p, std::size_t len) {
          EXPECT_EQ(static_cast<std::size_t>(p - to.data()), shown_to);
          shown_to += len;
        },
        &err));
    EXPECT_EQ(err, 0);  // the end of the file, not a read error
    EXPECT_LE(shown_to, bytes.size() / 4096 * 4096);
  }
  // A descriptor that cannot be read gives the read's error.
  std::vector<unsigned char> to(10000);
  int err = 0;
  EXPECT_FALSE(xfmr::read_in_pieces(-1, to.data(), to.size(), 0, 1000, 4, nullptr, &err));
  EXPECT_EQ(err, EBADF);
}

TEST(PieceReader, AnObserverThatThrowsLeavesNoReaderRunning) {
  const std::string bytes = patterned(1 << 20);
  file_of f(bytes);
  ASSERT_GE(f.fd, 0);
  std::vector<unsigned char> to(bytes.size());
  int err = 0, seen = 0;
  EXPECT_THROW(xfmr::read_in_pieces(
                   f.fd, to.data(), to.size(), 0, 4096, 4,
                   [&](const unsigned char*, std::size_t) {
                     if (++seen == 3) throw std::runtime_error("stop");
                   },
                   &err),
               std::runtime_error);
  // The readers were joined before the throw left: the buffer may go at once (the sanitiser
  // would see a reader still writing into it).
  to.clear();
  to.shrink_to_fit();
  EXPECT_EQ(seen, 3);
}

}  // namespace
