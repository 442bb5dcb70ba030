#pragma once
// Tests only: a letter-to-sound record whose lookup answers from a table (word -> answer; an
// unlisted word gets an empty answer) and records every word it was asked for and the accent.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/control/ifaces/speech_helpers_if.h"

namespace paper_test {

struct lts_script {
  std::map<std::string, std::string> answers;
  std::vector<std::string> asked;
  std::string accent;
};

inline lts_script& current_lts() {
  static lts_script s;
  return s;
}

inline char* scripted_lts_get(const char* word, char* out, const char* accent) {
  lts_script& s = current_lts();
  s.asked.emplace_back(word);
  s.accent = accent ? accent : "";
  auto it = s.answers.find(word);
  std::snprintf(out, 1024, "%s", it == s.answers.end() ? "" : it->second.c_str());
  return out;
}

}  // namespace paper_test
