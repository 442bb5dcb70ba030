/*
 * Sets up the bound text front end over an opened resource file and a zeroed work area, and tears
 * it down again. load reads the bound table once and keeps it in api_, so release finishes a
 * handle with the functions that created it even after a rebinding. Both run under lock_.
 */
#include "engine/api/tts_front.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "engine/framework/codes.h"
#include "engine/framework/ret_code.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"

namespace pxe {
namespace {

std::atomic<const pexa::tts_front_end_api*>& bound_api() {
  static std::atomic<const pexa::tts_front_end_api*> api{nullptr};
  return api;
}

// Answers 0 only when all count bytes arrive; a short read at the end of the file is -1. A null
// buffer passes only with count 0.
int read_at(pexa::tts_file_reader* self, void* buffer, std::uint32_t offset, std::uint32_t count) {
  if (!self || !self->file || (!buffer && count)) return -1;
  if (std::fseek(self->file, static_cast<long>(offset), SEEK_SET) != 0) return -1;
  return std::fread(buffer, 1, count, self->file) == count ? 0 : -1;
}

}  // namespace

void bind_front_end(const pexa::tts_front_end_api* api) { bound_api().store(api); }

tts_front_helper& tts_front_helper::instance() {
  static tts_front_helper helper;
  return helper;
}

tts_front_helper::~tts_front_helper() { release(); }

// Does not call fini, so a live handle must be finished first. Every pointer is reset, so a
// repeated call finds nothing to free.
void tts_front_helper::drop() {
  handle_ = nullptr;
  delete[] work_;
  work_ = nullptr;
  if (reader_.file) std::fclose(reader_.file);
  reader_ = pexa::tts_file_reader{};
  api_ = nullptr;
}

int tts_front_helper::load(const char* home) {
  vek::RecursiveMutexLock guard(lock_);
  // Locks lock_ a second time, which a recursive mutex permits.
  release();
  char path[4096];
  // home is joined without a separator, so it must end in one.
  std::snprintf(path, sizeof path, "%sdata/tts/kvOdrin_TxtFE_EE.irf", home ? home : "");
  const std::string file = win::ResolvePath(path);
  reader_.file = win::IsRegularFile(file) ? std::fopen(file.c_str(), "rb") : nullptr;
  reader_.read = &read_at;
  const pexa::tts_front_end_api* api = bound_api().load();
  work_ = new unsigned char[k_work_size]();
  void* handle = nullptr;
  if (!reader_.file || !api || !api->init || api->init(&reader_, work_, k_work_size, &handle) != 0 || !handle) {
    drop();
    return scom::ret_code(scom::ec::invalid_arg);
  }
  handle_ = handle;
  api_ = api;
  if (api->apply_language) api->apply_language(handle_);
  return 0;
}

int tts_front_helper::release() {
  vek::RecursiveMutexLock guard(lock_);
  int result = 0;
  // fini comes before drop, which frees the work area and closes the file that init was given.
  if (handle_ && api_ && api_->fini) result = api_->fini(handle_);
  drop();
  return result;
}

pexa::ctts_helper_imp& tts_helper() {
  static pexa::ctts_helper_imp helper;
  return helper;
}

}  // namespace pxe
