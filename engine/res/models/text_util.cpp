/*
 * Cuts text lines into fields, places relative file names below the engine home and reads an open
 * file into lines; the functions share no state.
 */
#include "engine/res/models/text_util.h"

#include "engine/framework/path.h"
#include "engine/framework/srconf.h"
#include "engine/res/res_object.h"

namespace sres::models {

std::vector<std::string> split_blank(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    // Blanks at the end of the line leave j equal to i, so they add no empty field.
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// With ',' the line "a,,b," gives "a", "", "b" and "". An empty line still gives one empty field.
std::vector<std::string> split_keep(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = line.find(sep, start);
    std::string f = line.substr(start, at == std::string::npos ? std::string::npos : at - start);
    res_trim(f);
    out.push_back(f);
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

std::string home_path(const std::string& name) {
  // A colon as second character counts as a drive, so "C:nets" is returned unchanged.
  const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
  return absolute ? name : scom::path_join(cfg::srconf::instance().home(), name);
}

std::vector<std::string> read_lines(std::FILE* f) {
  std::vector<std::string> out;
  std::vector<char> buf(k_item_buffer);
  // fgets keeps one byte for the terminator, so a longer line comes out as several entries.
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), f)) {
    std::string line(buf.data());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    out.push_back(line);
  }
  return out;
}

}  // namespace sres::models
