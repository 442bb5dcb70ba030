#pragma once
// Tests only: the streaming aligner's label files below an engine home (one per worker thread's
// folder, written with the decoding module's is_output_result) and the paper words they hold.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace pexapi_test {

// The label files "on_1st_fa_fa_1st.mlf" anywhere below root.
inline std::vector<std::filesystem::path> label_files(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().filename() == "on_1st_fa_fa_1st.mlf") out.push_back(it->path());
  return out;
}

struct word_span {
  int sentence = 0, word = 0, first = 0, end = 0;
  bool operator==(const word_span&) const = default;
};

// The paper words of a label file (lines: first frame, end frame, name, second name, score,
// sentence, word), silences and fillers left out.
inline std::vector<word_span> words_of(const std::filesystem::path& path) {
  std::vector<word_span> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream t(line);
    int first = 0, end = 0, sentence = 0, word = 0;
    std::string name, second;
    double score = 0;
    if (!(t >> first >> end >> name >> second >> score >> sentence >> word)) continue;
    if (name == "sil" || name == "silv" || name == "fil" || name == "sp" || end <= first) continue;
    if (out.empty() || out.back().sentence != sentence || out.back().word != word)
      out.push_back({sentence, word, first, end});
    else
      out.back().end = end;
  }
  return out;
}

}  // namespace pexapi_test
