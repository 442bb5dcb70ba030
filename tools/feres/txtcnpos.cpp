/*
 * Learns from tagged text how costly it is for one tag class to follow another. The class list is
 * read first, mapping tag letters to 14 classes and naming the boundary class; each text line is
 * then counted as a path from boundary to boundary. The output holds the boundary class, the code
 * and class pairs, and a 14 by 14 table of 16-bit costs, low byte first, with the preceding class
 * as the row.
 */
#include "tools/feres/txtcnpos.h"

#include <cmath>
#include <map>
#include <sstream>

#include "engine/text/txtfe/cn_pos.h"
#include "tools/feres/cnlex.h"

namespace feres {

// Only the first letter counts, so "vn" becomes 'v'; an empty tag or an unlisted letter becomes
// 'n'.
char txtcn_tag_letter(const std::string& tag) {
  static const std::string letters = "acdfmnpqstuvhkory";
  return !tag.empty() && letters.find(tag[0]) != std::string::npos ? tag[0] : 'n';
}

bool txtcn_pos_bytes(const std::string& tagged, const std::string& classes, std::vector<std::uint8_t>& out,
                     std::string& error) {
  constexpr int n_classes = 14;
  std::map<std::uint8_t, int> class_of;  // tag code -> class
  int boundary = -1;
  std::istringstream cl(classes);
  std::string line;
  while (std::getline(cl, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string name;
    int c = -1;
    if (!(f >> name >> c) || c < 0 || c >= n_classes) return error = "bad class line: " + line, false;
    if (name == "boundary") {
      boundary = c;
      continue;
    }
    const std::uint8_t code = txtfe::fe_cn_pos_code(static_cast<std::uint8_t>(name[0]));
    // Converting to a code and back must return the same letter, which rejects letters the code
    // table cannot represent.
    if (name.size() != 1 || txtfe::fe_cn_pos_letter(code) != static_cast<std::uint8_t>(name[0]))
      return error = "not a tag letter: " + name, false;
    class_of[code] = c;
  }
  if (boundary < 0) return error = "the classes name no boundary class", false;
  double counts[n_classes][n_classes] = {};
  auto cls = [&](char letter) {
    const auto it = class_of.find(txtfe::fe_cn_pos_code(static_cast<std::uint8_t>(letter)));
    // A letter that the class list leaves out is counted as a boundary.
    return it == class_of.end() ? boundary : it->second;
  };
  std::istringstream tl(tagged);
  while (std::getline(tl, line)) {
    std::istringstream items(line);
    std::string item;
    int previous = boundary;
    while (items >> item) {
      // The last slash divides word from tag, so the word may contain slashes itself.
      const std::size_t slash = item.rfind('/');
      if (slash == std::string::npos || slash == 0) continue;
      const std::string tag = item.substr(slash + 1);
      if (tag == "x") {
        // An "x" item closes the run as a line end does; several in a row add nothing more.
        if (previous != boundary) counts[previous][boundary] += 1;
        previous = boundary;
        continue;
      }
      const int c = cls(txtcn_tag_letter(tag));
      counts[previous][c] += 1;
      previous = c;
    }
    if (previous != boundary) counts[previous][boundary] += 1;
  }
  out.clear();
  out.push_back(static_cast<std::uint8_t>(boundary));
  out.push_back(static_cast<std::uint8_t>(class_of.size()));
  for (const auto& [code, c] : class_of) {
    out.push_back(code);
    out.push_back(static_cast<std::uint8_t>(c));
  }
  for (int row = 0; row < n_classes; ++row) {
    double total = 0;
    // Adding one to each count keeps the logarithm finite for pairs never seen. A row without any
    // counts gets 1/14 throughout, a cost of 264.
    for (int col = 0; col < n_classes; ++col) total += counts[row][col] + 1;
    for (int col = 0; col < n_classes; ++col) {
      const double cost = -100.0 * std::log((counts[row][col] + 1) / total);
      const auto v = static_cast<std::uint16_t>(std::lround(std::min(cost, 65534.0)));
      out.push_back(static_cast<std::uint8_t>(v & 0xff));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  }
  return true;
}

bool txtcn_pos_build(const std::filesystem::path& tagged, const std::filesystem::path& classes,
                     std::vector<std::uint8_t>& out, std::string& error) {
  auto read = [&](const std::filesystem::path& p, std::string& text) {
    // Any read failure is reported as a missing input, replacing the reader's own message.
    return cn_read_all(p, text, error) || (error = "missing input: " + p.string(), false);
  };
  std::string t, c;
  return read(tagged, t) && read(classes, c) && txtcn_pos_bytes(t, c, out, error);
}

}  // namespace feres
