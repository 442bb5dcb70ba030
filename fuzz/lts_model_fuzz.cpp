// The letter-to-sound library's model files. Input: a whole model file. A file that loads is
// walked tree by tree for attribute vectors of one varied value and converts a few words for both
// accents; no read may leave the file, no walk may loop, and a reading stays within its bound.
#include <cstdint>
#include <cstring>

#include "engine/spellsound/lts_convert.h"
#include "engine/spellsound/lts_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lts::model m;
  if (!lts::load_model(data, size, m, nullptr)) return 0;
  for (int t = 0; t < lts::tree_count; ++t) {
    for (int k = 0; k < 64; ++k) {
      std::uint8_t values[lts::stress_attributes] = {};
      values[k % lts::stress_attributes] = static_cast<std::uint8_t>(k * 7);
      const lts::walk_result r = lts::walk_tree(m, t, values, lts::stress_attributes);
      if (r.cls < 0 || r.cls > 31 || (r.fault && r.cls != 0)) __builtin_trap();
    }
  }
  lts::CLts converter(&m, &m);
  char out[lts::max_output + 1];
  for (const char* word : {"cat", "glimbering", "bb", "eeeeeeeeeeeeeeee", "qxz", "Strength"}) {
    for (int accent : {lts::accent_us, lts::accent_uk}) {
      out[lts::max_output] = 'X';
      converter.convert(word, out, lts::max_output, accent);
      if (out[lts::max_output] != 'X' || std::strlen(out) >= lts::max_output) __builtin_trap();
    }
  }
  return 0;
}
