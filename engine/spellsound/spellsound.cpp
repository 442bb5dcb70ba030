/*
 * Keeps one model per accent for the whole process: init fills them, fini empties them, and get
 * builds a short-lived CLts on them for each call. Nothing here locks the models, so init and fini
 * must not overlap a get.
 */
#include "engine/spellsound/spellsound.h"

#include <cstdio>
#include <string>

#include "engine/spellsound/lts_convert.h"

namespace lts {

namespace {

model spellsound_models[2];

bool spellsound_load(const char* path, model& m) {
  std::string error;
  if (load_model_file(path, m, &error)) return true;
  std::fprintf(stderr, "spellsound: model not loaded: %s\n", error.c_str());
  return false;
}

}  // namespace

int init(const char* us_path, const char* uk_path) {
  if (spellsound_models[accent_us].loaded) return 0;
  bool ok = spellsound_load(us_path ? us_path : "", spellsound_models[accent_us]);
  if (uk_path) {
    // The load stands left of && so that the British model is read even when the American one
    // failed.
    ok = spellsound_load(uk_path, spellsound_models[accent_uk]) && ok;
  } else {
    spellsound_models[accent_uk] = model{};
  }
  return ok ? 0 : -1;
}

int fini() {
  spellsound_models[accent_us] = model{};
  spellsound_models[accent_uk] = model{};
  return 0;
}

char* get(const char* word, char* output, std::size_t capacity, const char* accent) {
  if (!output || capacity == 0) return output;
  output[0] = '\0';
  const int a = accent_index(accent);
  if (a < 0) return output;
  CLts converter(&spellsound_models[accent_us], &spellsound_models[accent_uk]);
  converter.convert(word, output, capacity, a);
  return output;
}

}  // namespace lts
