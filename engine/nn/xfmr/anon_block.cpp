#include "engine/nn/xfmr/anon_block.h"

#include <algorithm>
#include <utility>

#include <sys/mman.h>

namespace xfmr {

anon_block::~anon_block() { release(); }

anon_block::anon_block(anon_block&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

anon_block& anon_block::operator=(anon_block&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void anon_block::release() {
  if (data_) munmap(data_, mapped_);
  data_ = nullptr;
  size_ = mapped_ = 0;
}

bool anon_block::allocate(std::size_t size, bool populate) {
  release();
  // Its pages made at once rather than a fault at a time as one thread fills it (a fifth less of
  // the fill).
  const std::size_t mapped = std::max<std::size_t>(size, 1);
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0),
                 -1, 0);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<unsigned char*>(p);
  size_ = size;
  mapped_ = mapped;
  return true;
}

void anon_block::seal() {
  if (!data_) return;
  mprotect(data_, mapped_, PROT_READ);
  // Huge pages only now, for the system's background collapse: asked for before the fill, every
  // fault waited for the kernel to compact memory into huge pages, 1.4-1.7 s for the network's
  // 378 MB on a host whose memory was full of file cache, against 0.2-0.3 s filled in small pages.
  madvise(data_, mapped_, MADV_HUGEPAGE);
}

}  // namespace xfmr
