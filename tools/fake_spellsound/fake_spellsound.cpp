// Stand-in for the letter-to-sound library: lts_init records "init <us model> <uk model>" and
// answers FAKE_SPELLSOUND_INIT (0 unless set), lts_fini records "fini", lts_get writes
// "<word>/<accent>" into the caller's buffer (the callers give 1024 bytes).
#include <cstdio>

#include "platform/export.h"
#include "tools/fakelog/fake_call_log.h"

VEK_EXTERN_C int lts_init(const char* us_model, const char* uk_model) {
  fake_log::append("FAKE_SPELLSOUND_LOG",
                   std::string("init ") + (us_model ? us_model : "(null)") + " " + (uk_model ? uk_model : "(null)"));
  return fake_log::setting("FAKE_SPELLSOUND_INIT", 0);
}

VEK_EXTERN_C int lts_fini() {
  fake_log::append("FAKE_SPELLSOUND_LOG", "fini");
  return 0;
}

VEK_EXTERN_C char* lts_get(const char* word, char* out, const char* accent) {
  if (!out) return out;
  std::snprintf(out, 1024, "%s/%s", word ? word : "", accent ? accent : "");
  return out;
}
