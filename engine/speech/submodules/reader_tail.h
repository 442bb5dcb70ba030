#pragma once
// The bytes a reader holds from its position (its last partial frame), copied in order across
// the end of the ring's storage, under the buffer's lock.
#include <algorithm>
#include <vector>

#include "engine/data/data_buffer.h"
#include "platform/base/mutex.h"

namespace speechproc {

template <class T>
std::vector<char> held_from_position(ring_reader<T>* reader) {
  std::vector<char> out;
  if (!reader || !reader->buffer()) return out;
  data_buffer<T>* buffer = reader->buffer();
  vek::RecursiveMutexLock g(buffer->mutex());
  const std::uint32_t held = reader->held_bytes();
  if (held == 0) return out;
  char* pos = reader->position();
  const std::uint32_t first = std::min(held, reader->readable_bytes(pos));
  out.assign(pos, pos + first);
  if (held > first) out.insert(out.end(), buffer->buffer_begin(), buffer->buffer_begin() + (held - first));
  return out;
}

}  // namespace speechproc
