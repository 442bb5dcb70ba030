#include "engine/text/txtfe/front_api.h"

#include "engine/text/txtfe/instance.h"

namespace txtfe {

namespace {

// The holder's reader answers 0 when every byte was read.
int api_read(void* user, void* destination, std::uint32_t offset, std::uint32_t length) {
  auto* reader = static_cast<pexa::tts_file_reader*>(user);
  return reader->read != nullptr && reader->read(reader, destination, offset, length) == 0 ? 1 : 0;
}

int api_init(pexa::tts_file_reader* reader, void* work_area, std::uint32_t work_size, void** handle) {
  if (reader == nullptr || handle == nullptr) return fe_err_argument;
  *handle = nullptr;
  fe_res_desc desc{};
  desc.user = reader;
  desc.read = api_read;
  fe_instance* instance = nullptr;
  const std::uint16_t r = fe_create(&instance, work_area, work_size, nullptr, &desc, 1);
  if (r == fe_ok) *handle = instance;
  return r;
}

int api_apply_language(void* handle) { return fe_set_codepage(2, static_cast<fe_instance*>(handle), 0x2003); }

int api_fini(void* handle) { return fe_destroy(static_cast<fe_instance*>(handle)); }

// Every text starts in English, the language the holder set: a tag of one paper ("[g1]") never
// changes the language of the next.
std::uint16_t api_start_text(void* instance, const void* input) {
  auto* i = static_cast<fe_instance*>(instance);
  const std::uint16_t language = fe_set_codepage(2, i, 0x2003);
  if (language != fe_ok) return language;
  return fe_put_text(static_cast<const pexa::fe_text_desc*>(input), i);
}

std::uint16_t api_next_unit(void* instance, void* unit) {
  return fe_get_unit(static_cast<fe_instance*>(instance), static_cast<pexa::fe_unit*>(unit));
}

const pexa::tts_front_end_api api_table = {api_init, api_apply_language, api_fini, api_start_text, api_next_unit};

}  // namespace

const pexa::tts_front_end_api* fe_front_end_api() { return &api_table; }

}  // namespace txtfe
