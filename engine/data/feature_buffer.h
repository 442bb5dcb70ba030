#pragma once
// The feature buffer: a ring of float frames of dim x order values, stored as dim rows of order
// values (static value, then its derivatives). set_dims must be called before the first write.
#include "engine/data/data_buffer.h"

template <class T>
class feature_buffer;

template <>
class feature_buffer<float> : public data_buffer<float> {
 public:
  // Reader kind 3: one frame, moving one frame at a time.
  static constexpr int k_frame_reader = 3;
  static constexpr std::int16_t k_kind = 0x2B06;

  feature_buffer() = default;

  // A new empty buffer of this format with room for 6000 frames; null when memory runs out.
  feature_buffer* make_new() override;
  reader* reader_by_kind(int kind, const char* name) override;
  // Count: the values of the whole frames held (frames of the "default" reader); frame bytes:
  // one frame, a third of it when not full (the static-only form); kind 0x2B06. A "default"
  // reader of another shape gives count 0.
  frame_head* frame_info(frame_head* head, bool full) override;
  // Sets the values per stream (dim), the streams (order) and the size limit, dim x order x
  // frames x 4 bytes (also the first storage size), and returns that size (0 when it is not a
  // positive 32-bit size).
  virtual std::int32_t set_dims(int dim, int order, int frames);
  // Appends the file's values (behind a 12-byte head when with_head, byte-swapped when swap
  // too). False when the file cannot be opened or holds no data.
  virtual bool test_load_data(const char* path, bool with_head, bool swap);

 private:
  // One frame in bytes; 0 when the format gives none.
  std::uint32_t frame_size() const;
};
