#pragma once
// Fetching the frame of a given index through a reader of a ring buffer (feature frames of a
// data_buffer<float>, or audio), without moving the reader.
#include <cstdint>

#include "engine/data/data_buffer.h"
#include "platform/base/mutex.h"

// Makes frame n the reader's current frame and returns the reader; the current frame is null when
// frame n is not held. Without consume mode frame n starts n steps after the buffer's read
// position; in consume mode frames are numbered by the reader's advances, and only the frames
// still held behind the reader and those available ahead of it can be fetched. The reader's
// position and counts do not move. Runs under the buffer's lock.
template <class T>
ring_reader<T>* fetch_at(ring_reader<T>* reader, std::int64_t n) {
  if (!reader) return nullptr;
  data_buffer<T>* buffer = reader->buffer();
  vek::RecursiveMutexLock g(buffer->mutex());
  char* const saved = reader->position();
  char* const begin = buffer->buffer_begin();
  const std::int64_t ring = buffer->buffer_end() - begin;
  const std::int64_t step = reader->step();
  // Fetching at the write position leaves no frame: how a missing frame is reported.
  char* target = buffer->write_position();
  if (!buffer->consume_mode()) {
    // n x step within the bytes held (compared by division, so no index overflows)
    if (n >= 0 && step > 0 && n <= static_cast<std::int64_t>(buffer->data_size()) / step) {
      std::int64_t offset = (buffer->read_position() - begin) + n * step;
      if (ring > 0 && offset >= ring) offset -= ring;
      target = begin + offset;
    }
  } else {
    const std::int64_t first = reader->frames_advanced();
    std::int64_t distance = saved - buffer->read_position();
    if (distance < 0) distance += ring;
    const std::int64_t behind = step > 0 ? distance / step : 0;
    const std::int64_t ahead = reader->frames_available();
    if (!(first - behind > n || n > first + ahead - 1)) {
      std::int64_t offset = (saved - begin) + (n - first) * step;
      if (offset < 0) offset += ring;
      if (offset >= ring) offset -= ring;
      target = begin + offset;
    }
  }
  reader->set_position(target);
  reader->fetch();
  reader->set_position(saved);
  return reader;
}
