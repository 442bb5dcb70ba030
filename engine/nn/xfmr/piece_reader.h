#pragma once
// A large stretch of a file read into memory by a few threads at once, a piece a thread at a
// time, while the calling thread sees the pieces in the file's order as each is in place (a
// digest taken as the bytes come). Reading from the file cache into fresh private memory is
// mostly the memory's first touch and the copy, which the threads share; the caller's look at a
// piece runs beside the reads of the pieces after it.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace xfmr {

// Sees the pieces in order, on the calling thread.
using piece_observer = std::function<void(const unsigned char* bytes, std::size_t n)>;

// Reads n bytes of fd at offset `at` into `to` in pieces of `piece` bytes, on up to `readers`
// threads (the caller and workers of a pool of the suite's; the caller alone where the system
// gives no threads), and shows
// each piece to observe (when given) in order once it is read. False at a read error or the
// file's end before n bytes (*read_errno: the read's errno, 0 at the end); every thread has
// ended when it returns, and no piece after a failed one is shown.
bool read_in_pieces(int fd, unsigned char* to, std::size_t n, std::uint64_t at, std::size_t piece, int readers,
                    const piece_observer& observe, int* read_errno);

// Reads n bytes of fd at offset `at` whole on the calling thread (interrupted reads resumed): 0, or
// the read's errno (-1 at the file's end before n bytes).
int read_whole(int fd, unsigned char* to, std::size_t n, std::uint64_t at);

}  // namespace xfmr
