#pragma once
// The objects the engine interface publishes on the module "main" for the processing modules:
//  - "LTS_helper": the binding of the letter-to-sound library (two flag bytes, the library's
//    handle and its three entry points, in that order). A module takes the record from the ring
//    and calls get; a record whose get is null has no library behind it and must not be called.
//  - "tts_helper": one object per process whose lock serialises every use of a text
//    normalisation front end in the process.
//  - "tts_front_helper": the text front end of the engine interface: its lock, the handle of
//    the front-end instance (null while none is set up) and the table of front-end functions it
//    was set up with.
// The records are plain layouts shared by libraries built from this header; the locks are
// process-wide objects of the publishing library, used through the inline members below.
#include <cstdint>
#include <cstdio>

#include "platform/base/mutex.h"
#include "platform/win/types.h"

namespace pexa {

// ---- letter-to-sound ------------------------------------------------------------------------------

// lts_init (path of the American model, path of the British model) -> 0 on success.
using lts_init_fn = int (*)(const char* us_model, const char* uk_model);
using lts_fini_fn = int (*)();
// lts_get (word, output buffer, accent "EN-US" or "EN-UK") -> the output buffer.
using lts_get_fn = char* (*)(const char* word, char* out, const char* accent);

struct lts_helper_rec {
  static const char* if_name() { return "LTS_helper"; }
  std::uint8_t started = 0;
  std::uint8_t finished = 0;
  HMODULE module = nullptr;
  lts_init_fn init = nullptr;
  lts_fini_fn fini = nullptr;
  lts_get_fn get = nullptr;
};

// ---- front-end lock -----------------------------------------------------------------------------

class ctts_helper {
 public:
  static const char* if_name() { return "tts_helper"; }
  virtual ~ctts_helper() = default;          // 0
  virtual int load(const char* home) = 0;    // 1: 0, nothing to load
  virtual int release() = 0;                 // 2: 0, nothing to release
};

class ctts_helper_imp final : public ctts_helper {
 public:
  int load(const char*) override { return 0; }
  int release() override { return 0; }
  // One front end at a time in the process. Taken and given back in separate calls (a holder's
  // start and end), which the analysis cannot pair.
  void enter() NO_THREAD_SAFETY_ANALYSIS { lock_.lock(); }
  void leave() NO_THREAD_SAFETY_ANALYSIS { lock_.unlock(); }

 private:
  vek::RecursiveMutex lock_;
};

// ---- text front end -------------------------------------------------------------------------------

// Reader of the front end's resource file: reads count bytes at offset into buffer; 0 when the
// whole count was read, -1 otherwise.
struct tts_file_reader {
  std::FILE* file = nullptr;
  int (*read)(tts_file_reader* self, void* buffer, std::uint32_t offset, std::uint32_t count) = nullptr;
};

// The functions of the text front end, bound by the library that carries it. The two text
// operations take the front end's own input and unit records.
struct tts_front_end_api {
  // Sets up a front end over the resource reader in the work area: 0 and the handle, or a code.
  int (*init)(tts_file_reader* reader, void* work_area, std::uint32_t work_size, void** handle) = nullptr;
  // Applies the language settings of a handle.
  int (*apply_language)(void* handle) = nullptr;
  // Finishes a handle: the front end's result.
  int (*fini)(void* handle) = nullptr;
  // Starts a text and fetches its next unit: 16-bit statuses.
  std::uint16_t (*start_text)(void* instance, const void* input) = nullptr;
  std::uint16_t (*next_unit)(void* instance, void* unit) = nullptr;
};

class ctts_front_helper {
 public:
  static const char* if_name() { return "tts_front_helper"; }
  virtual ~ctts_front_helper() = default;    // 0
  // Opens the resource below the engine home and sets up the front end: 0 or a code.
  virtual int load(const char* home) = 0;    // 1
  // Finishes a front end that is set up: its result, else 0.
  virtual int release() = 0;                 // 2
};

class ctts_front_helper_imp : public ctts_front_helper {
 public:
  static constexpr std::uint32_t k_work_size = 60000;

  // Taken and given back in separate calls, as above.
  void enter() NO_THREAD_SAFETY_ANALYSIS { lock_.lock(); }
  void leave() NO_THREAD_SAFETY_ANALYSIS { lock_.unlock(); }
  // The front-end instance (null while none is set up) and the functions that serve it; read
  // under the lock.
  void* handle() const { return handle_; }
  const tts_front_end_api* api() const { return api_; }

 protected:
  vek::RecursiveMutex lock_;
  void* handle_ = nullptr;
  unsigned char* work_ = nullptr;
  tts_file_reader reader_;
  const tts_front_end_api* api_ = nullptr;
};

}  // namespace pexa
