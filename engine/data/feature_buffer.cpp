/*
 * Turns a format of dim x order floats per frame into byte sizes for the underlying data buffer,
 * opens readers that step by whole frames and loads values from raw files. set_dims or make_new
 * fixes the format, frame_size derives the frame length from it, and frame_info counts through the
 * frame reader. A format without a positive 32-bit frame size gives 0, and then no frame reader is
 * opened.
 */
#include "engine/data/feature_buffer.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <vector>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"

namespace {

// A positive 32-bit byte count, or 0.
std::int32_t positive_size(long long v) {
  return v > 0 && v <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(v) : 0;
}

}  // namespace

std::uint32_t feature_buffer<float>::frame_size() const {
  // With dim 13 and order 3 a frame has 13 x 3 x 4 = 156 bytes. The product is formed in 64 bits
  // so that positive_size can turn one too large for 32 bits into 0.
  return static_cast<std::uint32_t>(positive_size(static_cast<long long>(dim_) * order_ * 4));
}

feature_buffer<float>* feature_buffer<float>::make_new() {
  auto* b = new (std::nothrow) feature_buffer<float>;
  if (!b) return nullptr;
  b->dim_ = dim_;
  b->order_ = order_;
  // 24000 is 6000 frames times 4 bytes per value.
  b->init_capacity_ = positive_size(static_cast<long long>(dim_) * order_ * 24000);
  return b;
}

std::int32_t feature_buffer<float>::set_dims(int dim, int order, int frames) {
  vek::RecursiveMutexLock g(mutex());
  dim_ = dim;
  order_ = order;
  init_capacity_ = positive_size(static_cast<long long>(dim) * order * frames * 4);
  // Two negative arguments would multiply to a positive size, so each one is checked by itself.
  if (dim <= 0 || order <= 0 || frames <= 0) init_capacity_ = 0;
  return init_capacity_;
}

data_buffer<float>::reader* feature_buffer<float>::reader_by_kind(int kind, const char* name) {
  if (kind != k_frame_reader) return nullptr;
  std::uint32_t frame = frame_size();
  if (frame == 0) return nullptr;
  return open_reader(frame, frame, name);
}

frame_head* feature_buffer<float>::frame_info(frame_head* head, bool full) {
  vek::RecursiveMutexLock g(mutex());
  reader* r = reader_by_kind(k_frame_reader, "default");
  std::uint32_t frame = r ? r->frame_bytes() : frame_size();
  std::int32_t bytes = static_cast<std::int32_t>(frame);
  // With order 3 this leaves the static values: 156 bytes become 52.
  if (!full) bytes /= 3;
  long long count = 0;
  // Counts values, not frames: 10 frames of 13 x 3 give 390. Without a reader the count stays 0.
  if (r) count = static_cast<long long>(r->frames_in(data_size())) * order_ * dim_;
  frame_head_set(head, static_cast<std::int32_t>(std::min<long long>(count, std::numeric_limits<std::int32_t>::max())),
                 static_cast<std::int16_t>(bytes), k_kind);
  return head;
}

bool feature_buffer<float>::test_load_data(const char* path, bool with_head, bool swap) {
  if (!path || !*path) return false;
  FILE* f = std::fopen(win::ResolvePath(path).c_str(), "rb");
  if (!f) return false;
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  const long skip = with_head ? 12 : 0;
  // A file too short for its head holds no data either.
  if (length < 1 || length - skip < 0) {
    std::fclose(f);
    log_error("feature_buffer<_Type>::test_load_data read file \"%s\" is empty.", path);
    scom::ret_code(scom::ec::fail);
    return false;
  }
  // write takes a 32-bit byte count, so a longer file is refused before memory is taken for it.
  if (length - skip > std::numeric_limits<std::int32_t>::max() || std::fseek(f, skip, SEEK_SET) != 0) {
    std::fclose(f);
    return false;
  }
  std::vector<char> data(static_cast<std::size_t>(length - skip));
  std::size_t got = std::fread(data.data(), 1, data.size(), f);
  std::fclose(f);
  if (with_head && swap) {
    // Reverses each whole 4-byte value; a tail of one to three bytes stays as read. Without a
    // head, swap has no effect.
    for (std::size_t i = 0; i + 4 <= got; i += 4) std::reverse(data.begin() + i, data.begin() + i + 4);
  }
  write(data.data(), static_cast<std::uint32_t>(got));
  return true;
}
