#include "engine/text/normalise/fe_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/text/normalise/fe_xml.h"
#include "engine/text/normalise/instance.h"

namespace {

struct entry_state {
  void* work = nullptr;
  std::FILE* file = nullptr;
  tfe_instance* handle = nullptr;
  char* input = nullptr;
};
entry_state entry;

}  // namespace

int fe_read_resource(void* file, void* buffer, std::uint32_t offset, std::uint32_t size) {
  auto* f = static_cast<std::FILE*>(file);
  if (f == nullptr || buffer == nullptr) return 0;
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return 0;
  return std::fread(buffer, 1, size, f) == size ? -1 : 0;
}

int fe_open(const char* resource_path) {
  fe_close();
  entry.work = std::calloc(1, fe_work_size);
  if (entry.work == nullptr) return 0;
  entry.file = resource_path != nullptr ? std::fopen(resource_path, "rb") : nullptr;
  if (entry.file == nullptr) {
    std::printf("%s can not open!\n", resource_path != nullptr ? resource_path : "");
    std::fflush(stdout);
    fe_close();
    return 0;
  }
  entry.input = static_cast<char*>(std::calloc(1, fe_input_max));
  if (entry.input == nullptr || !fe_xml_open()) {
    fe_close();
    return 0;
  }
  resource_desc desc{};
  desc.user = entry.file;
  desc.read = fe_read_resource;
  std::uint32_t code = tfe_create(&entry.handle, entry.work, fe_work_size, nullptr, &desc, 1);
  if (code == tfe_ok) code = tfe_set_param(entry.handle, 257, 936);
  if (code == tfe_ok) code = tfe_set_param(entry.handle, 256, 0);
  if (code == tfe_ok) code = tfe_set_param(entry.handle, 1027, reinterpret_cast<fe_word>(&fe_on_unit));
  if (code == tfe_ok) code = tfe_set_param(entry.handle, 1026, 1);
  if (code == tfe_ok) code = tfe_set_param(entry.handle, 1296, 3);
  if (code != tfe_ok) {
    fe_close();
    return 0;
  }
  return 1;
}

const char* fe_analyse_text(const char* text) {
  if (entry.handle == nullptr || text == nullptr) return nullptr;
  const std::size_t length = std::strlen(text);
  // The text, the "." and the terminator must fit the input buffer.
  if (length + 2 > static_cast<std::size_t>(fe_input_max)) return nullptr;
  std::memcpy(entry.input, text, length);
  entry.input[length] = '.';
  entry.input[length + 1] = '\0';
  fe_xml_reset();
  fe_xml_begin();
  tfe_process_text(entry.handle, entry.input, -1);
  fe_xml_write_levels(5, 0, fe_xml_record_count() - 1);
  fe_xml_end();
  return fe_xml_document();
}

void fe_close() {
  if (entry.handle != nullptr) tfe_destroy(entry.handle);
  entry.handle = nullptr;
  std::free(entry.work);
  entry.work = nullptr;
  if (entry.file != nullptr) std::fclose(entry.file);
  entry.file = nullptr;
  std::free(entry.input);
  entry.input = nullptr;
  fe_xml_close();
}
