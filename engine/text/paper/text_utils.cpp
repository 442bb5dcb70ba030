/*
 * Cuts and trims plain text, drives the text front end unit by unit to rebuild a text with phrase
 * marks, and looks up the letter-to-sound record. tts_normalise_text takes the holder's lock and
 * checks the instance, then tts_normalise_units does the work.
 */
#include "engine/text/paper/text_utils.h"

#include <cstring>
#include <memory>

#include "engine/framework/codes.h"
#include "engine/framework/module.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/text/paper/tts_fe_records.h"

namespace pxe_text {

int split_lines(const std::string& text, std::vector<std::string>* lines) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t lf = text.find('\n', begin);
    const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
    std::string line = text.substr(begin, end - begin);
    // Line feed leads the set so that it goes before the carriage return it covers: "a\r\n"
    // becomes "a".
    trim_by_set("\n\r \t", &line, false);
    if (!line.empty()) lines->push_back(std::move(line));
    begin = end;
  }
  return scom::ret_code(scom::ec::ok);
}

void trim_by_set(const char* set, std::string* text, bool gbk) {
  if (!set) set = " ";
  for (const char* c = set; *c; ++c) scom::trim_gbk(*text, *c, gbk);
}

}  // namespace pxe_text

// The caller must hold the lock and have checked the helper, its handle and both front-end
// functions, since none of them is tested here.
int tts_normalise_units(pexa::ctts_front_helper_imp* helper, const char* text, int length, std::string* out) {
  const pexa::tts_front_end_api* api = helper->api();
  if (length > pxe_text::k_max_front_end_text) return scom::ret_code(scom::ec::ex_paper_content);
  if (!out || length < 0 || (!text && length > 0)) return scom::ret_code(scom::ec::invalid_arg);
  out->clear();
  pexa::fe_text_desc desc;
  desc.text = text;
  // The length check above must come first: 65536 would wrap to 0 in this 16-bit field.
  desc.length = static_cast<std::uint16_t>(length);
  if (api->start_text(helper->handle(), &desc) != 0) return scom::ret_code(scom::ec::create_instance_failed);
  int result = scom::ret_code(scom::ec::ok);
  int position = 0;
  auto unit = std::make_unique<pexa::fe_unit>();
  for (;;) {
    // The unit is reused, so it is cleared to keep text and marks of the previous one out.
    std::memset(unit.get(), 0, sizeof(pexa::fe_unit));
    const std::uint16_t status = api->next_unit(helper->handle(), unit.get());
    // The end marker is tested before the masks so that it is not taken for a failure. A nonzero
    // low byte stops the loop; a status with only higher bits set is remembered in result and the
    // loop goes on.
    if (status == pexa::k_fe_no_more_units) return result;
    if (status & 0xFF) return scom::ret_code(scom::ec::invalid_arg);
    if (status) result = scom::ret_code(scom::ec::ex_paper_content);
    if (unit->word_count == 0) continue;
    const std::string words(unit->output_text, strnlen(unit->output_text, sizeof unit->output_text));
    std::vector<std::string> pieces;
    scom::split_str(":, \n", words.c_str(), &pieces, true, true);
    std::string unit_text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      unit_text += pieces[i];
      unit_text += ' ';
      // Words past the table's end have no boundary entry.
      const std::size_t word_number = static_cast<std::size_t>(position) + i + 1;
      // Marks are indexed by word number from 1 over the whole text: after a unit of 3 words, the
      // next unit's first piece reads entry 4.
      if (word_number < static_cast<std::size_t>(pexa::fe_unit::k_codes) && unit->group_marks[word_number] != 0)
        unit_text += "/ ";
    }
    *out += unit_text;
    position += unit->word_count;
  }
}

int tts_normalise_text(pexa::ctts_front_helper_imp* helper, const char* text, int length, std::string* out) {
  if (!helper) return scom::ret_code(scom::ec::not_initialised);
  // The destructor releases the lock on every return path below.
  struct holder_lock {
    pexa::ctts_front_helper_imp* h;
    explicit holder_lock(pexa::ctts_front_helper_imp* helper) : h(helper) { h->enter(); }
    ~holder_lock() { h->leave(); }
  } guard(helper);
  const pexa::tts_front_end_api* api = helper->api();
  if (!helper->handle() || !api || !api->start_text || !api->next_unit)
    return scom::ret_code(scom::ec::not_initialised);
  return tts_normalise_units(helper, text, length, out);
}

const pexa::lts_helper_rec& lts_helper() {
  static void* holder = nullptr;
  static const pexa::lts_helper_rec none{};
  // While holder is null the lookup is repeated on each call, so a record published later can
  // still be found.
  if (!holder && scom::this_module())
    scom::acquire_if_by_name(pexa::lts_helper_rec::if_name(), &holder, scom::this_module(), "main");
  return holder ? *static_cast<const pexa::lts_helper_rec*>(holder) : none;
}
