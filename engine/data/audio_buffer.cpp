#include "engine/data/audio_buffer.h"

#include <new>

#include "platform/base/mutex.h"

audio_buffer::audio_buffer() {
  dim_ = 400;
  order_ = 1;
  init_capacity_ = k_initial_capacity;
}

audio_buffer* audio_buffer::make_new() { return new (std::nothrow) audio_buffer; }

data_buffer<short>::reader* audio_buffer::reader_by_kind(int kind, const char* name) {
  switch (kind) {
    case 0:
      return open_reader(2, 2, name);
    case 1:
      return open_reader(800, 320, name);
    case 2:
      return open_reader(320, 320, name);
    default:
      return nullptr;
  }
}

frame_head* audio_buffer::frame_info(frame_head* head, bool) {
  vek::RecursiveMutexLock g(mutex());
  reader* r = reader_by_kind(0, "default");
  std::int32_t count = r ? static_cast<std::int32_t>(r->frames_in(data_size())) : 0;
  frame_head_set(head, count, 2, k_kind);
  return head;
}
