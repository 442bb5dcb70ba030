#pragma once
// The staged resource file (TXTFE_RESOURCE of the road test) set up as the engine interface's
// holder does: its reader over the file and the holder's 60000-byte work area.
#include <cstdio>
#include <vector>

#include "engine/text/txtfe/front_api.h"
#include "engine/text/txtfe/instance.h"

namespace txtfe_testutil {

struct staged_front {
  pexa::tts_file_reader reader{};
  std::vector<std::uint64_t> work = std::vector<std::uint64_t>(60000 / 8);
  void* handle = nullptr;
  txtfe::fe_instance* instance = nullptr;
  static int read(pexa::tts_file_reader* self, void* buffer, std::uint32_t offset, std::uint32_t count) {
    if (std::fseek(self->file, offset, SEEK_SET) != 0) return -1;
    return std::fread(buffer, 1, count, self->file) == count ? 0 : -1;
  }
  explicit staged_front(const char* path) {
    reader.file = std::fopen(path, "rb");
    reader.read = read;
    if (reader.file == nullptr || txtfe::fe_front_end_api()->init(&reader, work.data(), 60000, &handle) != 0) return;
    instance = static_cast<txtfe::fe_instance*>(handle);
  }
  ~staged_front() {
    if (handle != nullptr) txtfe::fe_front_end_api()->fini(handle);
    if (reader.file != nullptr) std::fclose(reader.file);
  }
  staged_front(const staged_front&) = delete;
  staged_front& operator=(const staged_front&) = delete;
};

}  // namespace txtfe_testutil
