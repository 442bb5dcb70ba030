/*
 * Holds back the start of a recording until its level rises, then hands the collected audio to the
 * target and lets later chunks bypass the filter. append fills the filter's own buffer, process
 * measures it frame by frame, decide judges the levels and pass_from moves the audio. When the
 * target refuses the audio, open_ stays false and the audio stays collected.
 */
#include "engine/data/valid_data_filter.h"

#include <cmath>
#include <new>
#include <vector>

#include "engine/framework/ret_code.h"
#include "platform/base/mutex.h"

namespace {

// 3680 bytes are 1840 samples, which hold ten frames: (1840 - 400) / 160 + 1.
constexpr std::uint32_t k_collect_below = 3680;  // bytes
constexpr int k_frame_reader = 1;               // 400-sample frames every 160 samples
constexpr int k_frame_samples = 400;
constexpr int k_quiet_frames = 11;   // measured without statistics
constexpr int k_reserve_steps = 13;  // the reserve reader stays this many steps behind
constexpr int k_settle_frames = 22;

}  // namespace

valid_data_filter::~valid_data_filter() { reset(); }

bool valid_data_filter::has_data() const { return buffer_.data_size() > 0; }

// The readers go with the buffer, so their pointers must be cleared too: measure makes a reader
// only where the pointer is null.
void valid_data_filter::release_buffer() {
  buffer_.release();  // deletes its readers
  check_ = reserve_ = data_start_ = nullptr;
}

void valid_data_filter::reset() {
  release_buffer();
  deviations_.reset();
  frames_measured_ = 0;
  running_mean_ = 0;
  start_frame_ = 0;
  open_ = false;
  first_call_ = true;
}

void valid_data_filter::open_data_start_reader() {
  if (!data_start_) data_start_ = buffer_.reader_by_kind(k_frame_reader, "for_magnitude_data_beg");
}

int valid_data_filter::append(const void* data, std::uint32_t length, data_buffer<short>* target) {
  if (!target || !data || length == 0) return scom::ret_code(scom::ec::invalid_arg);
  if (open_) return target->write(data, length);
  if (buffer_.data_size() < k_collect_below && length < k_collect_below) {
    open_data_start_reader();
    return buffer_.write(data, length);
  }
  int rc = buffer_.write(data, length);
  if (rc != 0) return rc;
  process(target);
  if (open_) release_buffer();
  return rc;
}

void valid_data_filter::process(data_buffer<short>* target) {
  if (first_call_) {
    open_data_start_reader();
    measure(k_quiet_frames);
    first_call_ = false;
  }
  while (!open_ && check_ && check_->frames_available() >= 2) {
    const std::int32_t before = frames_measured_;
    step(target);
    if (frames_measured_ == before) break;  // nothing measured (no memory for the statistics)
  }
}

void valid_data_filter::measure(int frames) {
  if (!check_) check_ = buffer_.reader_by_kind(k_frame_reader, "for_magnitude_check");
  if (!reserve_) reserve_ = buffer_.reader_by_kind(k_frame_reader, "for_magnitude_reserve");
  if (!deviations_) deviations_.reset(new (std::nothrow) std::int32_t[k_max_frames]());
  if (!check_ || !reserve_ || !deviations_) return;
  for (int i = 0; i < frames && frames_measured_ < k_max_frames; ++i) {
    if (check_->fetch() != 0) break;
    const short* s = check_->frame();
    std::int32_t& deviation = deviations_[frames_measured_];
    deviation = 0;
    // Frames 0 to 10 keep deviation 0 and stay out of the mean. Frame 11 sets running_mean_ to its
    // own deviation, frame 12 averages two values, and so on, in whole numbers.
    if (frames_measured_ > 10) {
      std::int32_t sum = 0;
      for (int k = 0; k < k_frame_samples; ++k) sum += s[k];
      const float mean = static_cast<float>(sum) / k_frame_samples;
      std::int32_t spread = 0;
      for (int k = 0; k < k_frame_samples; ++k) spread += static_cast<std::int32_t>(std::fabs(s[k] - mean));
      deviation = spread / k_frame_samples;
      running_mean_ = (deviation + running_mean_ * (frames_measured_ - 11)) / (frames_measured_ - 10);
    }
    check_->advance();
    ++frames_measured_;
    // After 22 measured frames the reserve reader has taken 9 steps, 13 fewer than the check
    // reader.
    if (frames_measured_ > k_reserve_steps) reserve_->advance();
  }
}

bool valid_data_filter::decide() {
  // A mean above 500 decides at any frame count. The lower limits wait for 22 frames, so the last
  // ten deviations below are all measured ones.
  if (running_mean_ > 500) return true;
  if (frames_measured_ < k_settle_frames) return false;
  if (running_mean_ > 250) return true;
  if (deviations_) {
    std::int32_t sum = 0;
    for (int i = frames_measured_ - 10; i < frames_measured_; ++i) sum += deviations_[i];
    // With a running mean of 60 the last ten frames must average at least 151, because 60 * 2.5 is
    // 150.
    if (running_mean_ * 2.5 < sum / 10 && running_mean_ > 50) {
      deviations_.reset();
      return true;
    }
  }
  if (frames_measured_ == k_max_frames - 1) {
    deviations_.reset();
    return true;
  }
  return false;
}

int valid_data_filter::pass_from(ring_reader<short>* from, data_buffer<short>* target) {
  vek::RecursiveMutexLock g(buffer_.mutex());
  const char* begin = from ? from->position() : buffer_.read_position();
  std::uint32_t bytes = from ? from->held_bytes() : buffer_.data_size();
  if (bytes == 0) return 0;
  std::uint32_t first = from ? from->readable_bytes() : buffer_.head_bytes();
  // Of 1000 bytes with 600 before the storage's end, 600 come from begin and 400 from
  // buffer_begin.
  if (first >= bytes) return target->write(begin, bytes);
  // Collected audio that runs round the end of the storage goes over as one chunk.
  std::vector<char> joined(begin, begin + first);
  joined.insert(joined.end(), buffer_.buffer_begin(), buffer_.buffer_begin() + (bytes - first));
  return target->write(joined.data(), bytes);
}

int valid_data_filter::step(data_buffer<short>* target) {
  measure(1);
  if (!decide()) return 0;
  int rc;
  // An early decision hands over everything collected, and start_frame_ stays 0.
  if (frames_measured_ < k_settle_frames) {
    rc = pass_from(nullptr, target);
  } else {
    rc = pass_from(reserve_, target);
    start_frame_ = frames_measured_ - 14;
  }
  // Audio the target could not take stays collected; the next frame decides again.
  if (rc == 0) open_ = true;
  return rc;
}

int valid_data_filter::flush(data_buffer<short>* target) {
  if (!target) return scom::ret_code(scom::ec::invalid_arg);
  if (!has_data()) return 0;
  int rc = pass_from(nullptr, target);
  if (rc == 0) reset();
  return rc;
}
