// Fuzz target: relocating a serialized acoustic model, then building a dictionary and a lexicon
// tree over whatever it maps (the builders check every table position they follow).
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/engine/trellis/fuzz/fuzz_fixture.h"
#include "engine/trellis/lex_net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  trvd::AcModel ac{};
  trvd::AcPhoneTable phones{};
  if (trellisres::load_ac_mode(data, static_cast<int32_t>(size), &ac, &phones) != 0) return 0;
  trellisres::LmDict dict(&phones);
  if (!dict.ready()) return 0;
  // Words over the first and last phone names that can stand in a dictionary line.
  auto name = [&](int32_t i) { return std::string(phones.names[i], strnlen(phones.names[i], trvd::PHONE_NAME_BYTES)); };
  const std::string first = name(0), last = name(phones.phone_count - 1);
  for (const std::string& n : {first, last}) {
    if (n.empty() || n.find_first_of(" \t\r\n") != std::string::npos || n[0] == '<') return 0;
  }
  if (trellis_fuzz::load_dict_text(dict, "w " + first + "\nv " + first + " " + last + " " + first + "\n") != 0) return 0;
  trellisres::LexNet tree;
  tree.Build(&ac, &phones, &dict);
  return 0;
}
