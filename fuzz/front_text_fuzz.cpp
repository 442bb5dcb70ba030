// The text front end's reading of text and rules: the input gives a code page, a language, a rule
// section (used for both languages) and the text; an instance over a resource file with those
// rules and the shipped code tables decodes the text, fills the token window and runs the rules.
// Input: u8 code page index, u8 language (id 256), u16 rule section length, the section, the text.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/text/normalise/components.h"
#include "engine/text/normalise/instance.h"
#include "tools/feres/codetables.h"
#include "tools/feres/feres.h"

namespace {

struct input {
  std::vector<std::uint8_t> bytes;
};

int read_input(void* user, void* destination, std::uint32_t offset, std::uint32_t size) {
  auto* in = static_cast<input*>(user);
  if (offset > in->bytes.size() || size > in->bytes.size() - offset) return 0;
  std::memcpy(destination, in->bytes.data() + offset, size);
  return 1;
}

feres::section data(const char* id, std::vector<std::uint8_t> bytes) {
  feres::section s;
  feres::id_bytes(id, s.id);
  s.data = std::move(bytes);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data_in, std::size_t size) {
  if (size < 4) return 0;
  static const std::vector<std::uint8_t> hanzi = feres::code_table_bytes("hanzi");
  static const std::vector<std::uint8_t> general = feres::code_table_bytes("general");
  const int code_page = fe_codepages[data_in[0] % fe_codepage_count];
  const int language = data_in[1] % 3;
  std::size_t rules_size = data_in[2] | (data_in[3] << 8);
  if (rules_size > size - 4) rules_size = size - 4;
  std::vector<std::uint8_t> rules(data_in + 4, data_in + 4 + rules_size);
  const char* text = reinterpret_cast<const char*>(data_in + 4 + rules_size);
  const int text_size = static_cast<int>(size - 4 - rules_size);

  input in;
  in.bytes = feres::container({data("{81221afa-a316-40f4-826c-f2aec87fe800}", rules),
                               data("{adb4b0ca-ebdc-4872-974d-80e12bc2c068}", rules),
                               data("{7f6d6595-f281-43b0-9ee5-6dd89a420548}", hanzi),
                               data("{c8b3a238-7601-4c05-96e1-028e0e5297bb}", general)});
  resource_desc desc{};
  desc.user = &in;
  desc.read = read_input;
  std::vector<std::uint64_t> work(400000 / 8);
  tfe_instance* handle = nullptr;
  if (tfe_create(&handle, work.data(), work.size() * 8, nullptr, &desc, 1) != tfe_ok) return 0;
  tfe_set_param(handle, 257, code_page);
  tfe_set_param(handle, 256, language);
  tfe_set_param(handle, 261, data_in[1] >> 7);
  if (text_size > 0 && text_size < 4095) tfe_process_text(handle, text, text_size);
  tfe_destroy(handle);
  return 0;
}
