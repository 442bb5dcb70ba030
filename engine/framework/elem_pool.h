#pragma once
// Element pools. The engine takes its many small per-evaluation objects (attribute records,
// texts, numbers, buffers, exception objects) from pools instead of the free store, and gives
// them all back at once when the evaluation's data is cleared.
//
// Two kinds:
//  - elem_pool_no_reuserable<T>: hands out runs of contiguous elements from large blocks, like a
//    bump allocator (texts). Nothing goes back singly; clear keeps only the first block.
//  - elem_pool_reuserable<T>: hands out single elements from a free list and calls its reset
//    hook on each element it hands out. clear drops every block after the first and puts the
//    first block's elements back on the free list; recycle returns one element that is in use.
//    pool_no_reset<T> has a hook that does nothing (an element comes back as its last user left
//    it), pool_with_reset<T> rewinds the element (buffers).
// Pools grow block by block; a block that cannot be allocated makes alloc return null and leaves
// the pool as it was. Every pool has its own lock, so threads may share a pool; the reset hook
// runs under it.
#include <cstddef>
#include <deque>
#include <limits>
#include <new>
#include <string>

#include "platform/base/mutex.h"

class elem_pool_base {
 public:
  virtual ~elem_pool_base() = default;  // 0
  virtual void clear() = 0;             // 1
  virtual int elem_size() = 0;          // 2: bytes of one element

 protected:
  elem_pool_base() = default;
  elem_pool_base(const elem_pool_base&) = delete;
  elem_pool_base& operator=(const elem_pool_base&) = delete;
};

// One block of a pool: an array of elements (class elements constructed, plain ones left
// uninitialised) and the link to the next block.
template <class T>
struct elem_block_map {
  elem_block_map() = default;
  elem_block_map(const elem_block_map&) = delete;
  elem_block_map& operator=(const elem_block_map&) = delete;
  virtual ~elem_block_map() { delete[] data; }

  T* data = nullptr;
  elem_block_map* next = nullptr;

  // A block of count elements, or null when it or its array cannot be had (count 0 included).
  template <class B = elem_block_map>
  static B* make(std::size_t count) {
    if (count == 0) return nullptr;
    B* block = new (std::nothrow) B;
    if (!block) return nullptr;
    try {
      block->data = new (std::nothrow) T[count];
    } catch (...) {
      block->data = nullptr;  // an element constructor failed
    }
    if (!block->data) {
      delete block;
      return nullptr;
    }
    return block;
  }
};

// A block that also counts its capacity and the elements still free in it.
template <class T>
struct elem_block_map_with_len : elem_block_map<T> {
  std::size_t capacity = 0;
  std::size_t free = 0;

  static elem_block_map_with_len* make_len(std::size_t count) {
    auto* b = elem_block_map<T>::template make<elem_block_map_with_len>(count);
    if (b) b->capacity = b->free = count;
    return b;
  }
};

namespace elem_pool_detail {
template <class Block>
void free_chain(Block* first) {
  while (first) {
    Block* next = static_cast<Block*>(first->next);
    delete first;
    first = next;
  }
}
}  // namespace elem_pool_detail

template <class T>
class elem_pool_no_reuserable : public elem_pool_base {
 public:
  using value_type = T;
  using block = elem_block_map_with_len<T>;

  // The first block is allocated now; when that fails the first alloc opens it.
  elem_pool_no_reuserable(std::size_t first_size, std::size_t growth_size, const char* name = "")
      : first_size_(first_size), growth_(growth_size), name_(name ? name : "") {
    first_ = current_ = block::make_len(first_size);
  }
  ~elem_pool_no_reuserable() override {
    vek::RecursiveMutexLock g(lock_);
    elem_pool_detail::free_chain(first_);
    first_ = current_ = nullptr;
  }

  // n contiguous, uninitialised elements, or null (n of 0, or no block to be had).
  T* alloc(std::size_t n) {
    if (n == 0) return nullptr;
    vek::RecursiveMutexLock g(lock_);
    if (!current_ || current_->free < n) {
      std::size_t grow = growth_;
      if (grow < n) {
        if (n > std::numeric_limits<std::size_t>::max() - grow) return nullptr;
        grow += n;  // kept for later blocks too
      }
      block* b = block::make_len(grow);
      if (!b) return nullptr;
      growth_ = grow;
      if (current_) current_->next = b;
      else first_ = b;
      current_ = b;
    }
    T* out = current_->data + (current_->capacity - current_->free);
    current_->free -= n;
    return out;
  }

  // Frees every block after the first; the first is current again with all its elements free.
  void clear() override {
    vek::RecursiveMutexLock g(lock_);
    if (!first_) return;
    elem_pool_detail::free_chain(static_cast<block*>(first_->next));
    first_->next = nullptr;
    first_->free = first_->capacity;
    current_ = first_;
  }
  int elem_size() override { return static_cast<int>(sizeof(T)); }

  std::size_t first_size() const { return first_size_; }
  std::size_t growth_size() {
    vek::RecursiveMutexLock g(lock_);
    return growth_;
  }
  std::size_t block_count() {
    vek::RecursiveMutexLock g(lock_);
    std::size_t n = 0;
    for (auto* b = first_; b; b = static_cast<block*>(b->next)) ++n;
    return n;
  }
  // Elements still free in the current block.
  std::size_t current_free() {
    vek::RecursiveMutexLock g(lock_);
    return current_ ? current_->free : 0;
  }
  const std::string& name() const { return name_; }

 private:
  block* first_ = nullptr;
  block* current_ GUARDED_BY(lock_) = nullptr;
  std::size_t first_size_;
  std::size_t growth_;
  vek::RecursiveMutex lock_;
  std::string name_;
};

template <class T>
class elem_pool_reuserable : public elem_pool_base {
 public:
  using value_type = T;
  using block = elem_block_map<T>;

  // The first block is allocated now and all its elements go on the free list in array order;
  // when it cannot be had the pool starts empty and grows on the first alloc.
  elem_pool_reuserable(const char* name, std::size_t first_size, std::size_t growth_size)
      : first_size_(first_size), growth_(growth_size == 0 ? 1 : growth_size), name_(name ? name : "") {
    first_ = last_ = block::make(first_size);
    if (first_) {
      first_count_ = first_size;
      for (std::size_t i = 0; i < first_size; ++i) free_.push_back(first_->data + i);
    }
  }
  ~elem_pool_reuserable() override {
    vek::RecursiveMutexLock g(lock_);
    elem_pool_detail::free_chain(first_);
    first_ = last_ = nullptr;
  }

  // Slot 3: called with each element when it is handed out and when clear puts it back.
  virtual void reset_elem(T* element) = 0;

  // One element (passed through the reset hook), or null when a new block cannot be had.
  T* alloc() {
    vek::RecursiveMutexLock g(lock_);
    ++allocs_;
    if (free_.empty()) {
      block* b = block::make(growth_);
      if (!b) return nullptr;
      if (last_) {
        last_->next = b;
      } else {
        first_ = b;
        first_count_ = growth_;
      }
      last_ = b;
      for (std::size_t i = 0; i < growth_; ++i) free_.push_back(b->data + i);
    }
    T* e = free_.front();
    free_.pop_front();
    in_use_.push_back(e);
    reset_elem(e);
    if (in_use_.size() > peak_) peak_ = in_use_.size();
    return e;
  }

  // Gives one element back: when it is in use it moves to the end of the free list (not reset
  // now; the hook runs when it is handed out again). An element not in use is ignored.
  // True when the element was in use.
  bool recycle(T* element) {
    vek::RecursiveMutexLock g(lock_);
    for (auto it = in_use_.begin(); it != in_use_.end(); ++it) {
      if (*it == element) {
        in_use_.erase(it);
        free_.push_back(element);
        return true;
      }
    }
    return false;
  }

  // Takes every element back: blocks after the first are freed (their elements destroyed), the
  // first block's elements pass the reset hook and go on the free list in array order.
  void clear() override {
    vek::RecursiveMutexLock g(lock_);
    in_use_.clear();
    free_.clear();
    if (!first_) return;
    elem_pool_detail::free_chain(first_->next);
    first_->next = nullptr;
    last_ = first_;
    for (std::size_t i = 0; i < first_count_; ++i) {
      reset_elem(first_->data + i);
      free_.push_back(first_->data + i);
    }
  }
  int elem_size() override { return static_cast<int>(sizeof(T)); }

  std::size_t first_size() const { return first_size_; }
  std::size_t growth_size() const { return growth_; }
  const std::string& name() const { return name_; }
  std::size_t peak() {
    vek::RecursiveMutexLock g(lock_);
    return peak_;
  }
  std::size_t alloc_count() {
    vek::RecursiveMutexLock g(lock_);
    return allocs_;
  }
  std::size_t in_use_count() {
    vek::RecursiveMutexLock g(lock_);
    return in_use_.size();
  }
  std::size_t free_count() {
    vek::RecursiveMutexLock g(lock_);
    return free_.size();
  }
  std::size_t block_count() {
    vek::RecursiveMutexLock g(lock_);
    std::size_t n = 0;
    for (auto* b = first_; b; b = b->next) ++n;
    return n;
  }
  // Whether element is handed out now.
  bool in_use(const T* element) {
    vek::RecursiveMutexLock g(lock_);
    for (T* e : in_use_)
      if (e == element) return true;
    return false;
  }

 private:
  std::deque<T*> in_use_ GUARDED_BY(lock_);
  std::deque<T*> free_ GUARDED_BY(lock_);
  block* first_ GUARDED_BY(lock_) = nullptr;
  block* last_ GUARDED_BY(lock_) = nullptr;
  std::size_t first_count_ GUARDED_BY(lock_) = 0;  // elements of the block that is first now
  std::size_t first_size_;
  std::size_t growth_;
  vek::RecursiveMutex lock_;
  std::string name_;
  std::size_t peak_ GUARDED_BY(lock_) = 0;
  std::size_t allocs_ GUARDED_BY(lock_) = 0;
};

// Reusable pool whose elements come back as their last user left them.
template <class T>
class pool_no_reset : public elem_pool_reuserable<T> {
 public:
  pool_no_reset(const char* name, std::size_t first_size, std::size_t growth_size)
      : elem_pool_reuserable<T>(name, first_size, growth_size) {}
  void reset_elem(T*) override {}
};

// Reusable pool that rewinds every element it hands out (buffers: positions to the start,
// storage and readers kept).
template <class T>
class pool_with_reset : public elem_pool_reuserable<T> {
 public:
  pool_with_reset(const char* name, std::size_t first_size, std::size_t growth_size)
      : elem_pool_reuserable<T>(name, first_size, growth_size) {}
  void reset_elem(T* element) override { element->rewind(); }
};
