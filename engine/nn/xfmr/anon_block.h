#pragma once
// Private anonymous memory for a model's weights: page-aligned (so every 64-byte boundary of its
// contents is one in memory too), made read-only once filled, huge pages asked for then (the
// system may collapse it into them in the background; asked for before the fill, each fault
// could wait for memory to be compacted). Nothing in it
// is backed by a file, so no other process's change to a file (a truncation, a write) can reach
// a network that reads from it.
#include <cstddef>

namespace xfmr {

class anon_block {
 public:
  anon_block() = default;
  ~anon_block();
  anon_block(anon_block&& other) noexcept;
  anon_block& operator=(anon_block&& other) noexcept;
  anon_block(const anon_block&) = delete;
  anon_block& operator=(const anon_block&) = delete;

  // size bytes, zeroed and writable (at least one byte is mapped), its pages made at once unless
  // populate is false (the threads that fill it then touch their parts first, side by side). False
  // when the system gives no memory.
  bool allocate(std::size_t size, bool populate = true);
  // No more writes: the pages become read-only.
  void seal();

  unsigned char* data() { return data_; }
  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return data_ == nullptr; }

 private:
  void release();

  unsigned char* data_ = nullptr;
  std::size_t size_ = 0, mapped_ = 0;
};

}  // namespace xfmr
