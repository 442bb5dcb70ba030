#pragma once
// The forced alignment's label file as the staged host's engine leaves it: "<name>_fa_1st.mlf" in
// a per-instance subfolder ("fa_0x<thread>") of the engine's log folder, one line per path record:
// first frame, end frame (one past the last), name, second name, score, sentence, word.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/evalhost/testutil/staged_host.h"

namespace evalhost_test {

struct label_record {
  int first = 0, end = 0;
  std::string name;
  double score = 0;
  int sentence = 0, word = 0;
};

// A run of records of one paper word (silences and fillers between words left out).
struct aligned_word {
  int sentence = 0, word = 0, first = 0, end = 0;
};

// The label file of the sub-module name below the staged home's and program's folders; empty
// when there is none.
inline std::string label_file(const staged_host& staged, const std::string& name = "on_1st_fa") {
  namespace fs = std::filesystem;
  const std::string file = name + "_fa_1st.mlf";
  for (const fs::path& top : {staged.home.root, fs::path(staged.program)}) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file() && it->path().filename() == file) return it->path().string();
  }
  return {};
}

inline std::vector<label_record> read_label_file(const std::string& path) {
  std::vector<label_record> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream t(line);
    label_record r;
    std::string second;
    if (t >> r.first >> r.end >> r.name >> second >> r.score >> r.sentence >> r.word) out.push_back(r);
  }
  return out;
}

inline bool is_silence(const std::string& name) { return name == "sil" || name == "fil" || name == "sp"; }

inline std::vector<aligned_word> words_of_label_file(const std::string& path) {
  std::vector<aligned_word> out;
  for (const label_record& r : read_label_file(path)) {
    if (is_silence(r.name) || r.end <= r.first) continue;
    if (out.empty() || out.back().sentence != r.sentence || out.back().word != r.word)
      out.push_back({r.sentence, r.word, r.first, r.end});
    else
      out.back().end = r.end;
  }
  return out;
}

}  // namespace evalhost_test
