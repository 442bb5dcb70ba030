// Stand-in for the letter-to-sound library: lts_init records "init <us model> <uk model>" and
// answers FAKE_SPELLSOUND_INIT (0 unless set), lts_fini records "fini", lts_get writes
// "<word>/<accent>" into the caller's buffer (the callers give 1024 bytes). With
// FAKE_SPELLSOUND_ANSWERS set ("word=answer;word=answer"), lts_get answers a listed word with its
// answer and any other word with an empty text.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/export.h"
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

namespace {

// The scripted answer of word: true and the answer when FAKE_SPELLSOUND_ANSWERS is set (empty for
// an unlisted word).
bool scripted_answer(const std::string& word, std::string* answer) {
  const char* table = std::getenv("FAKE_SPELLSOUND_ANSWERS");
  if (!table) return false;
  answer->clear();
  const std::string t = table;
  std::size_t begin = 0;
  while (begin <= t.size()) {
    std::size_t end = t.find(';', begin);
    if (end == std::string::npos) end = t.size();
    const std::string entry = t.substr(begin, end - begin);
    const std::size_t eq = entry.find('=');
    if (eq != std::string::npos && entry.compare(0, eq, word) == 0 && eq == word.size()) {
      *answer = entry.substr(eq + 1);
      break;
    }
    begin = end + 1;
  }
  return true;
}

}  // namespace

VEK_EXTERN_C char* lts_get(const char* word, char* out, const char* accent) {
  if (!out) return out;
  std::string answer;
  if (scripted_answer(word ? word : "", &answer))
    std::snprintf(out, 1024, "%s", answer.c_str());
  else
    std::snprintf(out, 1024, "%s/%s", word ? word : "", accent ? accent : "");
  return out;
}
