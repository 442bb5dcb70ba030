#pragma once
// The engine's growable ring buffers. One producer appends elements (16-bit samples for audio,
// 32-bit floats for features) while any number of consumers read them through named readers,
// frame by frame, as more arrives. Every operation runs under the buffer's own recursive lock,
// so a writer thread and reader threads may share a buffer.
//
// Byte counts and positions are kept in whole elements (rounded down to a multiple of the
// element size). The held bytes run from the read position to the write position, wrapping from
// the end of the storage to its start; a write never fills the storage completely, so a full
// buffer is never mistaken for an empty one. Storage grows by doubling, and by 20 % from
// 50,000,000 bytes on; growth moves the data to the start of the new storage and keeps every
// reader at its distance from the read position.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/base/mutex.h"

template <class T>
class data_buffer;

// The 12-byte head in front of dumped frames (the layout of an HTK parameter-file header);
// every field is stored big-endian.
struct frame_head {
  std::int32_t count;        // values (samples) in the whole frames held
  std::int32_t period;       // 100000: 10 ms in units of 100 ns
  std::int16_t frame_bytes;  // bytes of one frame
  std::int16_t kind;         // 0x2306 audio, 0x2B06 features
};
static_assert(sizeof(frame_head) == 12);

// Host-order values of a stored head.
std::int32_t frame_head_count(const frame_head& h);
std::int16_t frame_head_frame_bytes(const frame_head& h);
// Fills a head, storing each field big-endian.
void frame_head_set(frame_head* h, std::int32_t count, std::int16_t frame_bytes, std::int16_t kind);

// A named reader of a buffer: a frame of frame_samples rows of `channels` values, moving by
// `step` bytes. Made and owned by its buffer; every operation takes the buffer's lock.
template <class T>
class ring_reader {
 public:
  // Copies the frame at the reader's position into its scratch area (in two pieces across the
  // end of the storage) and makes it the current frame; the position does not move.
  // 0x80000000 with a null current frame when less than a frame is held from the position.
  int fetch();
  // The last fetched frame, or null.
  T* frame() const { return frame_; }
  // Moves the position by one step; 0x80000000 (nothing moves) when less than a frame, or less
  // than a step, is held from the position.
  int advance();
  // Whole frames held from the position; frames_in gives the same count for a byte count.
  std::uint32_t frames_available() const;
  std::uint32_t frames_in(std::uint32_t bytes) const;
  // Whether the write position lies before pos (the reader's position when pos is null); the
  // bytes from pos to the end of the storage (wrapped) or to the write position; the bytes from
  // the storage start to the write position when wrapped, else 0.
  bool is_wrapped(const char* pos = nullptr) const;
  std::uint32_t readable_bytes(const char* pos = nullptr) const;
  std::uint32_t wrapped_bytes(const char* pos = nullptr) const;
  // Bytes held from the reader's position (across the end of the storage).
  std::uint32_t held_bytes() const;

  char* position() const;
  void set_position(char* pos);
  data_buffer<T>* buffer() const { return owner_; }
  std::uint32_t frame_bytes() const { return frame_bytes_; }
  std::uint32_t step() const { return step_; }
  int frame_samples() const { return frame_samples_; }
  int channels() const { return channels_; }
  std::uint32_t frames_advanced() const { return frames_advanced_; }

  ring_reader(const ring_reader&) = delete;
  ring_reader& operator=(const ring_reader&) = delete;

 private:
  friend class data_buffer<T>;
  ring_reader(data_buffer<T>* owner, int channels, int frame_samples, std::uint32_t step);
  ~ring_reader();

  T* frame_ = nullptr;
  int channels_;
  int frame_samples_;
  T* scratch_ = nullptr;
  std::size_t pos_;  // byte offset into the owner's storage
  std::uint32_t frames_advanced_ = 0;
  std::uint32_t saved_offset_ = 0;
  data_buffer<T>* owner_;
  std::uint32_t step_;
  std::uint32_t frame_bytes_;
};

template <class T>
class data_buffer {
 public:
  using reader = ring_reader<T>;
  static constexpr std::uint32_t elem = sizeof(T);

  data_buffer();
  virtual ~data_buffer();
  data_buffer(const data_buffer&) = delete;
  data_buffer& operator=(const data_buffer&) = delete;

  // Virtual operations in slot order.
  // A new empty buffer of the same kind and format; null when memory runs out.
  virtual data_buffer* make_new() = 0;
  // The reader of a standard kind under name; null for an unknown kind.
  virtual reader* reader_by_kind(int kind, const char* name) = 0;
  // The reader called name, made with this frame size and step when absent. An existing reader
  // is returned only when its step and frame bytes are the ones given, else null. Null also for
  // a frame of no whole row or a step of no whole element.
  virtual reader* open_reader(std::uint32_t frame_bytes, std::uint32_t step, const char* name);
  // Deletes the reader *r points to and nulls *r; nothing when this buffer has no such reader.
  // Returns 0.
  virtual int close_reader(reader** r);
  // Writes the held values to a file: the head first when with_head (values then big-endian),
  // the values of whole frames only. Features not full (static-only form, order > 1) write the
  // first value of each row. False when the file cannot be opened or written.
  virtual bool save_binary(const char* path, bool with_head, bool full);
  // Writes every held value as "%.3f\t ", a line break after every values_per_line values (0:
  // one per line). False when the file cannot be opened or written.
  virtual bool save_text(const char* path, bool full, int values_per_line);
  // Copies every held byte to out, behind the head when with_head (the values of whole frames
  // then big-endian). *size holds out's capacity and must be at least the held bytes + 12 (also
  // without head); it becomes the bytes written. False (nothing written) when out is too small.
  virtual bool copy_out(void* out, std::uint32_t* size, bool with_head, bool full);
  // Describes the held frames.
  virtual frame_head* frame_info(frame_head* head, bool full) = 0;

  // Appends length bytes: 0 "OK"; 6 "无效参数" for null data, a zero length or a buffer that
  // has no storage size to start from; 0x208 "内存不足" when the storage cannot grow (the
  // buffer is then unchanged).
  int write(const void* data, std::uint32_t length);
  // Read, write and reader positions back to the start, released and written counts 0, the
  // ended flag cleared; storage and readers kept. Returns 0.
  int rewind();
  // Positions to the start, readers deleted, storage freed, capacity and written count 0. The
  // next write allocates the initial capacity again.
  void clear();
  // Readers deleted, the held data kept: a reader opened afterwards starts at the oldest held
  // byte. Returns 0.
  int drop_readers();
  // clear, then sets the ended flag. Returns 0.
  int release();
  int finish() { return release(); }

  std::uint32_t data_size() const;
  std::uint32_t free_space() const;
  std::uint32_t head_bytes() const;  // held bytes from the read position to the end of storage
  std::uint32_t tail_bytes() const;  // held bytes from the storage start (when wrapped)
  bool is_wrapped() const;
  std::uint32_t capacity() const;
  std::int32_t init_capacity() const;
  std::int32_t total() const;
  // The writes since the last rewind or clear: how many pieces the held data came in (a recording
  // handed over whole is one).
  std::int32_t writes() const;
  std::uint32_t released() const;
  bool ended() const;
  bool consume_mode() const;
  int dim() const { return dim_; }
  int order() const { return order_; }
  char* buffer_begin() const;
  char* buffer_end() const;
  char* read_position() const;
  char* write_position() const;
  // The reader called name, or null.
  reader* find_reader(const char* name) const;
  // The buffer's lock, for callers that read its storage directly.
  vek::RecursiveMutex& mutex() const { return lock_; }

 protected:
  // When set, advancing a reader releases what every reader has passed, and a write ending
  // exactly at the end of the storage moves the write position to the start.
  void set_consume_mode(bool on);
  // Copies the held bytes, in order, to out (data_size() bytes).
  void copy_held(char* out) const;

  int dim_ = 400;
  int order_ = 1;
  std::int32_t init_capacity_ = 0;

 private:
  friend class ring_reader<T>;
  // Grows the storage until more than length bytes are free.
  int grow_for(std::uint32_t length);
  std::uint32_t ring_size() const { return capacity_ / elem * elem; }
  std::uint32_t held_from(std::size_t pos) const;
  std::uint32_t distance_from_read(std::size_t pos) const;
  void release_consumed();

  char* storage_ = nullptr;
  std::uint32_t capacity_ = 0;
  std::size_t read_pos_ = 0;
  std::uint32_t released_ = 0;
  std::size_t write_pos_ = 0;
  std::map<std::string, reader*> readers_;
  std::int32_t total_ GUARDED_BY(lock_) = 0;
  std::int32_t writes_ GUARDED_BY(lock_) = 0;
  bool ended_ GUARDED_BY(lock_) = false;
  bool consume_ GUARDED_BY(lock_) = false;
  mutable vek::RecursiveMutex lock_;
};

extern template class ring_reader<short>;
extern template class ring_reader<float>;
extern template class data_buffer<short>;
extern template class data_buffer<float>;

// Positions a frame reader at frame `index` of its buffer (counted from the buffer's first frame,
// released frames included) and copies that frame: its values, or null when the frame has been
// released or has not arrived (or for a null reader). The reader's position and advanced count do
// not move. Readers shared by several users may be sought in any order.
const float* seek_frame(ring_reader<float>* reader, int index);
