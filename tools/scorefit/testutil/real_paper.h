#pragma once
// Tests and measuring programs only: the enciphered read-aloud paper of a real-speech answer's
// reference (tools/scorefit/real_set.h), as the paper compiler writes it with the staged
// dictionary's readings: a "[word]" paper for the word set, a sentence (first letter upper case,
// a full stop) for the others. Empty when a word has no reading.
#include <cctype>
#include <string>
#include <vector>

#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace scorefit_road {

inline std::string real_paper(const std::string& reference, const std::string& set) {
  std::vector<std::string> missing;
  const std::string vocabulary =
      paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(), paper_fixture::words_of(reference), &missing);
  if (!missing.empty() || reference.empty()) return {};
  if (set == "word") return paper_fixture::make_paper("[word]\n" + reference + "\n" + vocabulary);
  std::string sentence = reference + ".";
  sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
  return paper_fixture::make_paper("[content]\n" + sentence + "\n" + vocabulary);
}

}  // namespace scorefit_road
