#pragma once
// The valid-data filter of an instance's audio input: holds back the start of a recording until
// the signal shows activity. Appended audio collects in the filter's own buffer; the deviation
// of each 25 ms frame (400 samples, every 10 ms) from its mean is measured from the 12th frame
// on, and when the level rises above the running background, the audio from 13 steps before
// that point onwards goes to the target buffer. From then on every chunk goes straight through.
#include <cstdint>
#include <memory>

#include "engine/data/audio_buffer.h"

class valid_data_filter {
 public:
  static constexpr int k_max_frames = 12000;

  valid_data_filter() = default;
  ~valid_data_filter();
  valid_data_filter(const valid_data_filter&) = delete;
  valid_data_filter& operator=(const valid_data_filter&) = delete;

  // Feeds one chunk of 16-bit samples; returns the code of the write that took the chunk (6
  // "无效参数" for no target, no data or an empty chunk).
  int append(const void* data, std::uint32_t length, data_buffer<short>* target);
  // Moves everything collected into target and starts collecting afresh; 0 when nothing is
  // collected (always, once the filter is open). Returns the write's code.
  int flush(data_buffer<short>* target);
  bool has_data() const;
  bool is_open() const { return open_; }
  std::int32_t start_frame() const { return start_frame_; }
  // Back to collecting: the collected audio and the measurements are dropped.
  void reset();

 private:
  void process(data_buffer<short>* target);
  void measure(int frames);
  bool decide();
  int step(data_buffer<short>* target);
  void open_data_start_reader();
  // Writes the collected bytes from pos (the read position when null) to the write position.
  int pass_from(ring_reader<short>* from, data_buffer<short>* target);
  void release_buffer();

  bool open_ = false;
  bool first_call_ = true;
  std::unique_ptr<std::int32_t[]> deviations_;
  std::int32_t frames_measured_ = 0;
  std::int32_t running_mean_ = 0;
  std::int32_t start_frame_ = 0;
  audio_buffer buffer_;
  ring_reader<short>* check_ = nullptr;
  ring_reader<short>* reserve_ = nullptr;
  ring_reader<short>* data_start_ = nullptr;
};
