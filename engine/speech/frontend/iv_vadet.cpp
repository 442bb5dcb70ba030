#include "engine/speech/frontend/iv_vadet.h"

#include <cstring>
#include <new>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/speech/bindings/voxgate_iv_lib.h"

namespace vad_ns {

namespace {
constexpr std::int32_t k_piece_goes_on = 3;
}  // namespace

iv_vadet::iv_vadet() : iv_vadet(&voxgate_iv_lib::instance()) {}

iv_vadet::iv_vadet(voxgate_iv_lib* lib) : lib_(lib) {}

iv_vadet::~iv_vadet() {
  read_buffer_.reset();
  speech_.clear();
  segments_.clear();
  if (instance_ && lib_) {
    if (lib_->stop_fn()) lib_->stop_fn()(instance_);
    if (lib_->destroy_fn()) lib_->destroy_fn()(lib_->engine(), instance_);
  }
  instance_ = nullptr;
}

bool iv_vadet::library_ready(const char* op) const {
  if (lib_ && lib_->loaded() && lib_->create_fn() && lib_->destroy_fn() && lib_->start_fn() && lib_->write_fn() &&
      lib_->read_fn() && lib_->frame_state_fn() && lib_->stop_fn())
    return true;
  log_error("iv_vadet::%s loading voxgate_iv is failed!", op);
  return false;
}

int iv_vadet::init(const char* params) {
  if (!library_ready("init")) return scom::ret_code(scom::ec::load_module_failed);
  const char* text = params ? params : lib_->cfg_text();
  if (const int rc = lib_->create_fn()(lib_->engine(), &instance_, text)) {
    log_error("iv_vadet::init create iv_vad Instance failed!");
    instance_ = nullptr;
    return rc;
  }
  const int rc = lib_->start_fn()(instance_);
  segments_.clear();
  read_buffer_.reset(new (std::nothrow) std::uint8_t[k_read_bytes]);
  if (!read_buffer_) return scom::ret_code(scom::ec::alloc_failed);
  return rc;
}

void iv_vadet::close_open_segment() {
  open_end_ = next_frame_ - 1;
  segments_.emplace_back(open_begin_, open_end_);
}

int iv_vadet::process(const void* data, std::uint32_t bytes, bool last) {
  if (bytes == 0) {
    log_error("iv_vadet::process input audio_size < 1");
    return scom::ret_code(scom::ec::fail);
  }
  if (!library_ready("process")) return scom::ret_code(scom::ec::load_module_failed);
  if (!read_buffer_) return scom::ret_code(scom::ec::not_initialised);
  block_.data = const_cast<void*>(data);
  block_.bytes = bytes;
  block_.unread = 0;
  block_.status = last ? 2 : next_status_;
  const int written = lib_->write_fn()(instance_, &block_, &write_status_);
  if (written == 0) {
    int g = 0;
    while ((g = lib_->frame_state_fn()(instance_, next_frame_, &state_)) == 0) {
      if (state_ != previous_state_) {
        if (state_ == 1) {
          open_begin_ = next_frame_;
          last_silent_frame_ = 0;
        } else {
          close_open_segment();
        }
      }
      if (state_ == 0) last_silent_frame_ = next_frame_;
      ++next_frame_;
      previous_state_ = state_;
    }
    if (g == SCVOX_END) {
      // Every frame of the stream was delivered: speech still on ends at the last frame.
      if (state_ == 1) {
        close_open_segment();
        last_silent_frame_ = 0;
      } else {
        last_silent_frame_ = next_frame_;
      }
      ++next_frame_;
    }
  }
  // The stores are drained whatever the write answered.
  speech_read_.data = read_buffer_.get();
  nonspeech_read_.data = read_buffer_.get();
  int result = 0;
  bool more = true;
  while (more) {
    more = false;
    if (lib_->read_fn()(instance_, &speech_read_, k_read_bytes, 1) == 0 && speech_read_.copied > 0) {
      piece p;
      p.length = speech_read_.copied;
      p.bytes.reset(new std::uint8_t[p.length]);
      std::memcpy(p.bytes.get(), read_buffer_.get(), p.length);
      p.position = speech_read_.untouched;
      p.status = speech_read_.status;
      speech_bytes_ += p.length;
      more = p.status == k_piece_goes_on;
      speech_.push_back(std::move(p));
    }
    result = lib_->read_fn()(instance_, &nonspeech_read_, k_read_bytes, 0);
    if (result != 0) break;
  }
  next_status_ = last ? 2 : 1;
  return result;
}

int iv_vadet::first_speech_begin() {
  if (!segments_.empty()) return segments_.front().first;
  return open_begin_ != 0 ? open_begin_ : -1;
}

int iv_vadet::trailing_silence() {
  if (segments_.empty()) return last_silent_frame_;
  const int end = segments_.back().second;
  if (last_silent_frame_ > end && last_silent_frame_ > open_begin_) return last_silent_frame_ - end;
  return 0;
}

int iv_vadet::last_speech_end() { return segments_.empty() ? -1 : segments_.back().second; }

int iv_vadet::last_speech_begin() { return segments_.empty() ? -1 : segments_.back().first; }

int iv_vadet::copy_endpoints(std::vector<std::pair<int, int>>* out) {
  if (out && !segments_.empty()) *out = segments_;
  return 0;
}

int iv_vadet::speech_frames() { return static_cast<int>(speech_bytes_ / k_frame_bytes); }

std::vector<energy_piece> iv_vadet::speech_pieces() const {
  std::vector<energy_piece> pieces;
  pieces.reserve(speech_.size());
  for (const piece& p : speech_) pieces.push_back({reinterpret_cast<const std::int16_t*>(p.bytes.get()), p.length});
  return pieces;
}

double iv_vadet::speech_energy(bool variance, std::uint32_t byte_offset, bool db) {
  return speech_energy_of(&levels_, &last_energy_, speech_pieces(), speech_bytes_, variance, byte_offset, db);
}

int iv_vadet::last_piece_status() { return speech_.empty() ? -1 : speech_.back().status; }

int iv_vadet::open_segment(int* begin, int* end) {
  int b = 0, e = 0;
  if (previous_state_ == 1) {
    b = open_begin_;
    e = next_frame_ - 1;
    if (!segments_.empty() && segments_.back().first == b) b = e = 0;
  }
  if (begin) *begin = b;
  if (end) *end = e;
  return 0;
}

}  // namespace vad_ns
