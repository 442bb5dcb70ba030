/*
 * Owns one private anonymous mapping: allocate maps it writable, the caller fills it, seal makes
 * it read-only, and release or the destructor unmaps it. A move hands the mapping on and leaves
 * the source empty.
 */
#include "engine/nn/w2v/anon_block.h"

#include <algorithm>
#include <utility>

#include <sys/mman.h>

namespace w2v {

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

bool anon_block::allocate(std::size_t size) {
  release();
  // mmap refuses a length of zero, so an empty block still maps one byte; size_ then stays 0 while
  // mapped_ holds the 1 that munmap needs.
  const std::size_t mapped = std::max<std::size_t>(size, 1);
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<unsigned char*>(p);
  size_ = size;
  mapped_ = mapped;
  madvise(data_, mapped_, MADV_HUGEPAGE);
  return true;
}

void anon_block::seal() {
  if (data_) mprotect(data_, mapped_, PROT_READ);
}

}  // namespace w2v
