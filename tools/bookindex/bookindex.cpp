/*
 * Turns book passages into a binary search index by way of a temporary text form. build loads the
 * stop words and stems, has index_text lay out the normalised passages, writes that text beside
 * the output, loads it back through index_res and saves the binary. A failed load, write or save
 * ends it with a nonzero code and a reason in *error.
 */
#include "tools/bookindex/bookindex.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/index_res.h"

namespace bookindex {

std::string normalise(const std::string& text) {
  std::string out, word;
  // The empty check makes a run of separators yield one space and leaves none at either end.
  auto flush = [&] {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += word;
    word.clear();
  };
  for (const char ch : text) {
    // isalnum and tolower are undefined for negative char values, hence the conversion.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '\'') {
      word += static_cast<char>(std::tolower(c));
    } else {
      flush();
    }
  }
  flush();
  return out;
}

std::string index_text(const std::string& name, const std::vector<std::string>& passages) {
  std::string s = "Norvane Resource File\n[head]\nname = " + name + "\nres_type = 30\nversion = 1.0.0.0\n" +
                  "description = passages of the books the search finds, one a line\ndata_size = " +
                  std::to_string(passages.size()) + "\n\n[data]\n";
  // Line breaks inside a passage become spaces, and an empty passage still writes its line, so
  // data_size matches the number of lines.
  for (const std::string& p : passages) s += normalise(p) + "\n";
  return s;
}

namespace {

template <class R>
int load(R* r, const std::string& path, int mode) {
  sres::sr_res_cfg c;
  c.set_file(path.c_str());
  c.set_mode(mode);
  return r->load(&c);
}

}  // namespace

int build(const std::vector<std::string>& passages, const std::string& stopwords_file, const std::string& stems_file,
          const std::string& out_file, std::string* error) {
  sres::dict_res stops, stems;
  if (const int rc = load(&stops, stopwords_file, sres::res_mode_text)) {
    *error = "cannot load the stop words " + stopwords_file;
    return rc;
  }
  if (const int rc = load(&stems, stems_file, sres::res_mode_text)) {
    *error = "cannot load the stems " + stems_file;
    return rc;
  }
  const std::string text_file = out_file + ".txt";
  std::FILE* f = std::fopen(text_file.c_str(), "wb");
  // For an out_file "en/books.bin" the text goes to "en/books.bin.txt" and the index is named
  // "books".
  const std::string text = index_text(std::filesystem::path(out_file).stem().string(), passages);
  const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f) std::fclose(f);
  if (!written) {
    *error = "cannot write " + text_file;
    return 1;
  }
  sres::index_res index;
  int rc = load(&index, text_file, sres::res_mode_text);
  if (rc == 0) {
    // The index gets addresses of locals, which outlive it because they are declared first.
    index.set_stopwords(&stops);
    index.set_styma(&stems);
    rc = index.SaveToBinaryFile(out_file.c_str(), true, false);
  }
  std::remove(text_file.c_str());
  if (rc != 0) *error = "cannot build the index " + out_file;
  return rc;
}

}  // namespace bookindex
