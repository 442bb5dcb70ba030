#pragma once
// Tests only: a text front end that answers from a script, set up in a front-end holder as the
// engine interface sets up the real one. Each scripted unit gives its status, its words (as the
// front end writes them, separated by blanks), its word count and the word numbers after which a
// phrase ends. The front end records every text it was started on.
#include <cstring>
#include <string>
#include <vector>

#include "engine/control/ifaces/speech_helpers_if.h"
#include "engine/text/paper/tts_fe_records.h"

namespace paper_test {

struct scripted_unit {
  std::uint16_t status = 0;
  std::string words;
  std::uint16_t word_count = 0;
  std::vector<int> boundaries;  // word numbers over the whole text
};

struct front_end_script {
  std::uint16_t start_status = 0;
  std::vector<scripted_unit> units;
  // Every text the front end was started on, and the units handed out so far.
  std::vector<std::string> texts;
  std::size_t next = 0;
  // Answers the units of the text from this function when set (text -> units).
  std::vector<scripted_unit> (*per_text)(const std::string& text) = nullptr;
};

inline front_end_script*& current_script() {
  static front_end_script* s = nullptr;
  return s;
}

inline std::uint16_t scripted_start(void*, const void* input) {
  front_end_script* s = current_script();
  const auto* desc = static_cast<const pexa::fe_text_desc*>(input);
  s->texts.emplace_back(desc->text, desc->length);
  s->next = 0;
  if (s->per_text) s->units = s->per_text(s->texts.back());
  return s->start_status;
}

inline std::uint16_t scripted_next(void*, void* record) {
  front_end_script* s = current_script();
  auto* unit = static_cast<pexa::fe_unit*>(record);
  std::memset(unit, 0, sizeof *unit);
  if (s->next >= s->units.size()) return pexa::k_fe_no_more_units;
  const scripted_unit& u = s->units[s->next++];
  std::strncpy(unit->output_text, u.words.c_str(), sizeof unit->output_text - 1);
  unit->word_count = u.word_count;
  for (int b : u.boundaries)
    if (b >= 0 && b < pexa::fe_unit::k_codes) unit->group_marks[b] = 1;
  return u.status;
}

// A holder whose front end is the script (no instance while the script is null).
class scripted_front_end final : public pexa::ctts_front_helper_imp {
 public:
  explicit scripted_front_end(front_end_script* script) {
    api_table_.start_text = scripted_start;
    api_table_.next_unit = scripted_next;
    api_ = &api_table_;
    handle_ = script ? this : nullptr;
    current_script() = script;
  }
  ~scripted_front_end() override { current_script() = nullptr; }
  int load(const char*) override { return 0; }
  int release() override { return 0; }

 private:
  pexa::tts_front_end_api api_table_;
};

}  // namespace paper_test
