#pragma once
// The single-word judgement benches' answers: the rows of a list file ("wav \t paper word \t kind \t
// group", the recording read from the file) and, with the real set asked for, each clean whole take
// of a one-word reference among the allowed prompts (its recording made in the real set's scratch
// folder; kind "right" for a correct reading, group "real:held" or "real:fit").
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/scorefit/real_set.h"

namespace judge_rows {

struct row {
  std::string wav, paper, kind, group;
  std::string bytes;  // the recording (a file's when empty)
};

inline std::vector<row> read(const std::string& list_path, bool real, const scorefit::pron_dict& dict) {
  std::vector<row> rows;
  if (!list_path.empty()) {
    std::ifstream in(list_path);
    for (std::string line; std::getline(in, line);) {
      std::istringstream f(line);
      row r;
      if (std::getline(f, r.wav, '\t') && std::getline(f, r.paper, '\t') && std::getline(f, r.kind, '\t') &&
          std::getline(f, r.group))
        rows.push_back(r);
    }
  }
  if (real) {
    const auto prompts = scorefit::read_real_set_prompts(scorefit::k_real_sounds, scorefit::k_real_listing, dict);
    const std::string scratch = scorefit::real_set_folder() + "/word_judge_bench";
    std::error_code made;
    std::filesystem::create_directories(scratch, made);
    for (const scorefit::real_answer& a : scorefit::real_answer_set(prompts, dict)) {
      if (a.set != "word" || a.take.effect != "clean" || a.take.half || a.reference.size() != 1) continue;
      row r;
      r.wav = prompts[a.prompt].name;
      r.bytes = scorefit::real_take_wav(scorefit::k_real_sounds, prompts[a.prompt], a.take, scratch);
      r.paper = a.reference.front();
      r.kind = a.kind == "correct" ? "right" : a.kind;
      r.group = a.held_out ? "real:held" : "real:fit";
      rows.push_back(r);
    }
  }
  return rows;
}

}  // namespace judge_rows
