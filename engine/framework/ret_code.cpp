/*
 * Keeps one map from result code to text behind a mutex; recording, lookup and clearing all take
 * that lock, while standard_text reads only k_code_table and needs none.
 */
#include "engine/framework/ret_code.h"

#include <map>

#include "platform/base/mutex.h"

namespace scom {
namespace {

struct code_table {
  vek::Mutex lock;
  std::map<std::int32_t, std::string> texts GUARDED_BY(lock);
};

// One table per module library: this file is linked statically into each of them.
code_table& table() {
  static code_table t;
  return t;
}

}  // namespace

std::int32_t ret_code(std::int32_t code, const char* text) {
  code_table& t = table();
  vek::MutexLock guard(t.lock);
  // Recording code 5 with "a" and then "b" keeps "a" until the table is cleared. A null text is
  // stored as an empty one, so recorded_text still finds the code.
  if (t.texts.find(code) == t.texts.end()) t.texts.emplace(code, text ? text : "");
  return code;
}

bool recorded_text(std::int32_t code, std::string* text) {
  code_table& t = table();
  vek::MutexLock guard(t.lock);
  auto it = t.texts.find(code);
  if (it == t.texts.end()) return false;
  if (text) *text = it->second;
  return true;
}

void clear_recorded_codes() {
  code_table& t = table();
  vek::MutexLock guard(t.lock);
  t.texts.clear();
}

const char* standard_text(std::int32_t code) {
  for (const result& r : k_code_table) {
    if (r.code == code) return r.text;
  }
  return nullptr;
}

}  // namespace scom
