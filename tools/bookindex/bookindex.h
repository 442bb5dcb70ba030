#pragma once
// The book index of package "en": the passages of data/engine/data/en/books, one text each,
// normalised to the words the recogniser writes (lower case; letters, digits and apostrophes kept,
// every other character a word break) and saved as a binary text index (resource type 30, the
// search sub-module's "index_res_name") over the package's stop words and stems.
#include <string>
#include <vector>

namespace bookindex {

// The passage as one line of lower-case words separated by single spaces.
std::string normalise(const std::string& text);

// The text form of the index over the passages (in order): head (name, res_type 30) and one
// line per passage.
std::string index_text(const std::string& name, const std::vector<std::string>& passages);

// Builds and saves the index: 0, or the first failing step's code with the reason in *error.
int build(const std::vector<std::string>& passages, const std::string& stopwords_file, const std::string& stems_file,
          const std::string& out_file, std::string* error);

}  // namespace bookindex
