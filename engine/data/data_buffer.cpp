#include "engine/data/data_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "engine/framework/ret_code.h"
#include "platform/win/file.h"

namespace {

constexpr int k_fail = static_cast<int>(0x80000000u);
constexpr std::uint32_t k_slow_growth_from = 50000000;
constexpr std::size_t k_scratch_align = 16;

std::uint32_t swap32(std::uint32_t v) { return __builtin_bswap32(v); }
std::uint16_t swap16(std::uint16_t v) { return __builtin_bswap16(v); }

// Reverses the bytes of each of the first count elements of size elem at p.
void swap_values(char* p, std::size_t count, std::size_t elem) {
  for (std::size_t i = 0; i < count; ++i, p += elem) std::reverse(p, p + elem);
}

// The capacity that follows cap; 0 when it would not fit 32 bits.
std::uint32_t next_capacity(std::uint32_t cap) {
  double next = cap < k_slow_growth_from ? 2.0 * cap : static_cast<double>(cap) * 2 * 0.6;
  if (next > std::numeric_limits<std::uint32_t>::max()) return 0;
  return static_cast<std::uint32_t>(next);
}

FILE* open_file(const char* path, const char* mode) {
  if (!path || !*path) return nullptr;
  return std::fopen(win::ResolvePath(path).c_str(), mode);
}

}  // namespace

std::int32_t frame_head_count(const frame_head& h) {
  return static_cast<std::int32_t>(swap32(static_cast<std::uint32_t>(h.count)));
}

std::int16_t frame_head_frame_bytes(const frame_head& h) {
  return static_cast<std::int16_t>(swap16(static_cast<std::uint16_t>(h.frame_bytes)));
}

void frame_head_set(frame_head* h, std::int32_t count, std::int16_t frame_bytes, std::int16_t kind) {
  h->count = static_cast<std::int32_t>(swap32(static_cast<std::uint32_t>(count)));
  h->period = static_cast<std::int32_t>(swap32(100000u));
  h->frame_bytes = static_cast<std::int16_t>(swap16(static_cast<std::uint16_t>(frame_bytes)));
  h->kind = static_cast<std::int16_t>(swap16(static_cast<std::uint16_t>(kind)));
}

// ---------------------------------------------------------------------------------------------
// ring_reader

template <class T>
ring_reader<T>::ring_reader(data_buffer<T>* owner, int channels, int frame_samples, std::uint32_t step)
    : channels_(channels),
      frame_samples_(frame_samples),
      pos_(owner->read_pos_),
      owner_(owner),
      step_(step),
      frame_bytes_(static_cast<std::uint32_t>(channels) * frame_samples * sizeof(T)) {
  // The 39-value frame (13 x 3 features) is padded to 40 zeroed values.
  const bool pad = static_cast<long long>(channels) * frame_samples == 39;
  std::size_t bytes = pad ? 40 * sizeof(T) : frame_bytes_;
  bytes = (bytes + k_scratch_align - 1) / k_scratch_align * k_scratch_align;
  scratch_ = static_cast<T*>(::operator new[](bytes, std::align_val_t(k_scratch_align), std::nothrow));
  if (scratch_ && pad) std::memset(scratch_, 0, bytes);
}

template <class T>
ring_reader<T>::~ring_reader() {
  if (scratch_) ::operator delete[](scratch_, std::align_val_t(k_scratch_align));
}

template <class T>
std::uint32_t ring_reader<T>::held_bytes() const {
  vek::RecursiveMutexLock g(owner_->lock_);
  return owner_->held_from(pos_);
}

template <class T>
bool ring_reader<T>::is_wrapped(const char* pos) const {
  vek::RecursiveMutexLock g(owner_->lock_);
  std::size_t p = pos ? static_cast<std::size_t>(pos - owner_->storage_) : pos_;
  return owner_->write_pos_ < p;
}

template <class T>
std::uint32_t ring_reader<T>::readable_bytes(const char* pos) const {
  vek::RecursiveMutexLock g(owner_->lock_);
  std::size_t p = pos ? static_cast<std::size_t>(pos - owner_->storage_) : pos_;
  if (owner_->write_pos_ < p) return static_cast<std::uint32_t>(owner_->ring_size() - p);
  return static_cast<std::uint32_t>(owner_->write_pos_ - p);
}

template <class T>
std::uint32_t ring_reader<T>::wrapped_bytes(const char* pos) const {
  vek::RecursiveMutexLock g(owner_->lock_);
  std::size_t p = pos ? static_cast<std::size_t>(pos - owner_->storage_) : pos_;
  return owner_->write_pos_ < p ? static_cast<std::uint32_t>(owner_->write_pos_) : 0;
}

template <class T>
std::uint32_t ring_reader<T>::frames_in(std::uint32_t bytes) const {
  if (bytes < frame_bytes_) return 0;
  return (bytes - frame_bytes_) / step_ + 1;
}

template <class T>
std::uint32_t ring_reader<T>::frames_available() const {
  vek::RecursiveMutexLock g(owner_->lock_);
  return frames_in(owner_->held_from(pos_));
}

template <class T>
int ring_reader<T>::fetch() {
  vek::RecursiveMutexLock g(owner_->lock_);
  if (owner_->held_from(pos_) < frame_bytes_) {
    frame_ = nullptr;
    return k_fail;
  }
  std::uint32_t first = std::min(frame_bytes_, readable_bytes());
  char* out = reinterpret_cast<char*>(scratch_);
  std::memcpy(out, owner_->storage_ + pos_, first);
  std::memcpy(out + first, owner_->storage_, frame_bytes_ - first);
  frame_ = scratch_;
  return 0;
}

template <class T>
int ring_reader<T>::advance() {
  vek::RecursiveMutexLock g(owner_->lock_);
  std::uint32_t held = owner_->held_from(pos_);
  // A reader never passes the write position.
  if (held < frame_bytes_ || held < step_) return k_fail;
  std::uint32_t to_end = readable_bytes();
  bool wrapped = owner_->write_pos_ < pos_;
  if (to_end < step_) {
    pos_ = step_ - to_end;
  } else if (to_end > step_ || !wrapped) {
    pos_ += step_;
  } else {
    pos_ = 0;
  }
  if (owner_->consume_) owner_->release_consumed();
  ++frames_advanced_;
  return 0;
}

template <class T>
char* ring_reader<T>::position() const {
  vek::RecursiveMutexLock g(owner_->lock_);
  return owner_->storage_ + pos_;
}

template <class T>
void ring_reader<T>::set_position(char* pos) {
  vek::RecursiveMutexLock g(owner_->lock_);
  if (pos < owner_->storage_ || pos > owner_->storage_ + owner_->ring_size()) return;
  pos_ = static_cast<std::size_t>(pos - owner_->storage_) / sizeof(T) * sizeof(T);
}

// ---------------------------------------------------------------------------------------------
// data_buffer

template <class T>
data_buffer<T>::data_buffer() = default;

template <class T>
data_buffer<T>::~data_buffer() {
  clear();
}

template <class T>
std::uint32_t data_buffer<T>::held_from(std::size_t pos) const {
  if (write_pos_ >= pos) return static_cast<std::uint32_t>(write_pos_ - pos);
  return static_cast<std::uint32_t>(ring_size() - pos + write_pos_);
}

template <class T>
std::uint32_t data_buffer<T>::distance_from_read(std::size_t pos) const {
  if (pos >= read_pos_) return static_cast<std::uint32_t>(pos - read_pos_);
  return static_cast<std::uint32_t>(ring_size() - (read_pos_ - pos));
}

template <class T>
std::uint32_t data_buffer<T>::data_size() const {
  vek::RecursiveMutexLock g(lock_);
  return held_from(read_pos_);
}

template <class T>
std::uint32_t data_buffer<T>::free_space() const {
  vek::RecursiveMutexLock g(lock_);
  // Counted in the usable ring (whole elements), so the strict room rule of write holds there.
  return ring_size() - held_from(read_pos_);
}

template <class T>
std::uint32_t data_buffer<T>::head_bytes() const {
  vek::RecursiveMutexLock g(lock_);
  return is_wrapped() ? static_cast<std::uint32_t>(ring_size() - read_pos_)
                      : static_cast<std::uint32_t>(write_pos_ - read_pos_);
}

template <class T>
std::uint32_t data_buffer<T>::tail_bytes() const {
  vek::RecursiveMutexLock g(lock_);
  return is_wrapped() ? static_cast<std::uint32_t>(write_pos_) : 0;
}

template <class T>
bool data_buffer<T>::is_wrapped() const {
  vek::RecursiveMutexLock g(lock_);
  return write_pos_ < read_pos_;
}

#define VEK_LOCKED_GETTER(type, name, expr)                  \
  template <class T>                                         \
  type data_buffer<T>::name() const {                        \
    vek::RecursiveMutexLock g(lock_);          \
    return expr;                                             \
  }
VEK_LOCKED_GETTER(std::uint32_t, capacity, capacity_)
VEK_LOCKED_GETTER(std::int32_t, init_capacity, init_capacity_)
VEK_LOCKED_GETTER(std::int32_t, total, total_)
VEK_LOCKED_GETTER(std::int32_t, writes, writes_)
VEK_LOCKED_GETTER(std::uint32_t, released, released_)
VEK_LOCKED_GETTER(bool, ended, ended_)
VEK_LOCKED_GETTER(bool, consume_mode, consume_)
VEK_LOCKED_GETTER(char*, buffer_begin, storage_)
VEK_LOCKED_GETTER(char*, buffer_end, storage_ + ring_size())
VEK_LOCKED_GETTER(char*, read_position, storage_ + read_pos_)
VEK_LOCKED_GETTER(char*, write_position, storage_ + write_pos_)
#undef VEK_LOCKED_GETTER

template <class T>
void data_buffer<T>::set_consume_mode(bool on) {
  vek::RecursiveMutexLock g(lock_);
  consume_ = on;
}

template <class T>
typename data_buffer<T>::reader* data_buffer<T>::find_reader(const char* name) const {
  if (!name) return nullptr;
  vek::RecursiveMutexLock g(lock_);
  auto it = readers_.find(name);
  return it == readers_.end() ? nullptr : it->second;
}

template <class T>
void data_buffer<T>::copy_held(char* out) const {
  if (write_pos_ >= read_pos_) {
    std::memcpy(out, storage_ + read_pos_, write_pos_ - read_pos_);
  } else {
    std::size_t head = ring_size() - read_pos_;
    std::memcpy(out, storage_ + read_pos_, head);
    std::memcpy(out + head, storage_, write_pos_);
  }
}

template <class T>
int data_buffer<T>::write(const void* data, std::uint32_t length) {
  if (!data || length == 0) return scom::ret_code(scom::ec::invalid_arg);
  vek::RecursiveMutexLock g(lock_);
  if (capacity_ == 0) {
    // Never configured: there is no size to start from, and growth cannot start from 0.
    if (init_capacity_ <= 0) return scom::ret_code(scom::ec::invalid_arg);
    std::uint32_t cap = static_cast<std::uint32_t>(init_capacity_);
    char* p = new (std::nothrow) char[cap / elem * elem];
    if (!p) return scom::ret_code(scom::ec::out_of_memory);
    delete[] storage_;
    storage_ = p;
    capacity_ = cap;
    rewind();
  }
  if (free_space() <= length) {
    int rc = grow_for(length);
    if (rc != 0) return rc;
  }
  const std::size_t end = ring_size();
  const std::size_t n = length / elem * elem;
  const char* src = static_cast<const char*>(data);
  // The bytes of a partial element are dropped: the write position moves by whole elements,
  // and the next write would overwrite them.
  if (write_pos_ + n <= end) {
    std::memcpy(storage_ + write_pos_, src, n);
    write_pos_ += n;
    if (consume_ && write_pos_ == end) write_pos_ = 0;
  } else {
    std::size_t first = end - write_pos_;
    std::memcpy(storage_ + write_pos_, src, first);
    std::memcpy(storage_, src + first, n - first);
    write_pos_ = n - first;
  }
  total_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(total_) + length);
  if (writes_ < INT32_MAX) ++writes_;
  return 0;
}

template <class T>
int data_buffer<T>::grow_for(std::uint32_t length) {
  // The capacity that repeated growth would reach, allocated once.
  const std::uint32_t held = held_from(read_pos_);
  std::uint32_t cap = capacity_;
  while (cap / elem * elem - held <= length) {
    cap = next_capacity(cap);
    if (cap == 0) return scom::ret_code(scom::ec::out_of_memory);
  }
  char* p = new (std::nothrow) char[cap / elem * elem];
  if (!p) return scom::ret_code(scom::ec::out_of_memory);
  for (auto& [name, r] : readers_) r->saved_offset_ = distance_from_read(r->pos_);
  copy_held(p);
  delete[] storage_;
  storage_ = p;
  capacity_ = cap;
  read_pos_ = 0;
  write_pos_ = held;
  for (auto& [name, r] : readers_) r->pos_ = r->saved_offset_ / elem * elem;
  return 0;
}

template <class T>
void data_buffer<T>::release_consumed() {
  if (readers_.empty() || ring_size() == 0) return;
  std::uint32_t behind = std::numeric_limits<std::uint32_t>::max();
  for (auto& [name, r] : readers_) behind = std::min(behind, distance_from_read(r->pos_));
  read_pos_ = (read_pos_ + behind) % ring_size();
  released_ += behind;
}

template <class T>
int data_buffer<T>::rewind() {
  vek::RecursiveMutexLock g(lock_);
  read_pos_ = write_pos_ = 0;
  for (auto& [name, r] : readers_) r->pos_ = 0;
  released_ = 0;
  total_ = 0;
  writes_ = 0;
  ended_ = false;
  return 0;
}

template <class T>
void data_buffer<T>::clear() {
  vek::RecursiveMutexLock g(lock_);
  read_pos_ = write_pos_ = 0;
  capacity_ = 0;
  for (auto& [name, r] : readers_) delete r;
  readers_.clear();
  delete[] storage_;
  storage_ = nullptr;
  total_ = 0;
  writes_ = 0;
}

template <class T>
int data_buffer<T>::drop_readers() {
  vek::RecursiveMutexLock g(lock_);
  for (auto& [name, r] : readers_) delete r;
  readers_.clear();
  return 0;
}

template <class T>
int data_buffer<T>::release() {
  vek::RecursiveMutexLock g(lock_);
  clear();
  ended_ = true;
  return 0;
}

template <class T>
typename data_buffer<T>::reader* data_buffer<T>::open_reader(std::uint32_t frame_bytes, std::uint32_t step,
                                                             const char* name) {
  if (!name) return nullptr;
  vek::RecursiveMutexLock g(lock_);
  auto it = readers_.find(name);
  if (it != readers_.end()) {
    reader* r = it->second;
    return r->step_ == step && r->frame_bytes_ == frame_bytes ? r : nullptr;
  }
  if (order_ <= 0) return nullptr;
  const std::uint32_t row = static_cast<std::uint32_t>(order_) * elem;
  const std::uint32_t samples = frame_bytes / row;
  const std::uint32_t whole_step = step / elem * elem;
  if (samples == 0 || whole_step == 0 || samples > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
    return nullptr;
  reader* r = new (std::nothrow) reader(this, order_, static_cast<int>(samples), whole_step);
  if (!r) return nullptr;
  if (!r->scratch_) {
    delete r;
    return nullptr;
  }
  readers_.emplace(name, r);
  return r;
}

template <class T>
int data_buffer<T>::close_reader(reader** r) {
  if (!r || !*r) return 0;
  vek::RecursiveMutexLock g(lock_);
  for (auto it = readers_.begin(); it != readers_.end(); ++it) {
    if (it->second == *r) {
      delete it->second;
      readers_.erase(it);
      *r = nullptr;
      break;
    }
  }
  return 0;
}

template <class T>
bool data_buffer<T>::save_binary(const char* path, bool with_head, bool full) {
  vek::RecursiveMutexLock g(lock_);
  FILE* f = open_file(path, "wb");
  if (!f) return false;
  frame_head head;
  frame_info(&head, full);
  bool ok = !with_head || std::fwrite(&head, sizeof head, 1, f) == 1;
  std::vector<char> held(data_size());
  copy_held(held.data());
  std::size_t count = static_cast<std::size_t>(std::max(0, frame_head_count(head)));
  count = std::min<std::size_t>(count, held.size() / elem);
  if (with_head) swap_values(held.data(), count, elem);
  if (full || order_ == 1 || dim_ == 400) {
    ok = ok && std::fwrite(held.data(), elem, count, f) == count;
  } else {
    // The static-only form: the first value of every row.
    for (std::size_t i = 0; ok && i < count; i += 3) ok = std::fwrite(held.data() + i * elem, elem, 1, f) == 1;
  }
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

template <class T>
bool data_buffer<T>::save_text(const char* path, bool full, int values_per_line) {
  vek::RecursiveMutexLock g(lock_);
  FILE* f = open_file(path, "wt");
  if (!f) return false;
  std::vector<T> held(data_size() / elem);
  copy_held(reinterpret_cast<char*>(held.data()));
  const std::size_t per_line = values_per_line > 0 ? static_cast<std::size_t>(values_per_line) : 1;
  bool ok = true;
  for (std::size_t i = 0; ok && i < held.size(); ++i) {
    ok = std::fprintf(f, "%.3f\t ", static_cast<double>(held[i])) > 0;
    if (ok && (i + 1) % per_line == 0) ok = std::fputs("\n", f) >= 0;
  }
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

template <class T>
bool data_buffer<T>::copy_out(void* out, std::uint32_t* size, bool with_head, bool full) {
  if (!out || !size) return false;
  vek::RecursiveMutexLock g(lock_);
  const std::uint32_t held = data_size();
  if (static_cast<std::uint64_t>(*size) < static_cast<std::uint64_t>(held) + sizeof(frame_head)) return false;
  frame_head head;
  frame_info(&head, full);
  char* p = static_cast<char*>(out);
  std::uint32_t written = 0;
  if (with_head) {
    std::memcpy(p, &head, sizeof head);
    p += sizeof head;
    written = sizeof head;
  }
  copy_held(p);
  written += held;
  if (with_head) {
    std::size_t count = static_cast<std::size_t>(std::max(0, frame_head_count(head)));
    swap_values(p, std::min<std::size_t>(count, held / elem), elem);
  }
  *size = written;
  return true;
}

template class ring_reader<short>;
template class ring_reader<float>;
template class data_buffer<short>;
template class data_buffer<float>;

const float* seek_frame(ring_reader<float>* reader, int index) {
  if (!reader || index < 0) return nullptr;
  data_buffer<float>* b = reader->buffer();
  vek::RecursiveMutexLock hold(b->mutex());
  const std::uint64_t step = reader->step();
  const std::uint64_t ring = b->capacity() / sizeof(float) * sizeof(float);
  if (step == 0 || ring == 0) return nullptr;
  // Frames before the held data have been released; frames past it have not arrived.
  const std::uint64_t first = b->released() / step;
  if (static_cast<std::uint64_t>(index) < first) return nullptr;
  const std::uint64_t ahead = (static_cast<std::uint64_t>(index) - first) * step;
  if (ahead + reader->frame_bytes() > b->data_size()) return nullptr;
  const std::uint64_t at = (static_cast<std::uint64_t>(b->read_position() - b->buffer_begin()) + ahead) % ring;
  // The frame is copied from its place and the reader stays where it was: other users of a
  // shared reader count its rows from its position and the frames it has advanced over.
  char* const kept = reader->position();
  reader->set_position(b->buffer_begin() + at);
  const int rc = reader->fetch();
  reader->set_position(kept);
  return rc == 0 ? reader->frame() : nullptr;
}
