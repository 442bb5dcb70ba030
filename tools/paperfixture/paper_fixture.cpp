/*
 * Turns a Package into the text and files of a paper folder. SetItemSteps fills in the steps,
 * ResText renders the structure as XML, and Write puts everything on disk through WriteUnder.
 */
#include "tools/paperfixture/paper_fixture.h"

#include "platform/win/file.h"

namespace paperfix {

namespace {

// Works character by character, so an ampersand it adds is not escaped again: a<b becomes a&lt;b.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The relative path may contain folders: C_1/C_1.ctrl first creates C_1 under root.
bool WriteUnder(const std::string& root, const std::string& relative, const std::string& text) {
  std::string path = root + "/" + relative;
  std::string folder = path.substr(0, path.rfind('/'));
  win::CreateDirectories(folder);
  return win::WriteFileBytes(path, text);
}

}  // namespace

// The section elements sit inside one outer element that is also called section.
std::string ResText(const Package& package) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<paper><id>" + Escape(package.publishNo) +
                    "</id><section>";
  for (const Section& s : package.sections) {
    xml += "<section caption=\"" + Escape(s.caption) + "\" category=\"" + Escape(s.category) + "\">";
    for (const Item& i : s.items) {
      xml += "<item caption=\"" + Escape(i.caption) + "\" MaxScore=\"" + Escape(i.maxScore) + "\">";
      if (!i.id.empty()) xml += "<id>" + Escape(i.id) + "</id>";
      xml += "</item>";
    }
    xml += "</section>";
  }
  return xml + "</section></paper>\n";
}

bool Write(const Package& package, const std::string& folder, const std::string& dataFolder) {
  bool ok = WriteUnder(folder, "paper.res", ResText(package));
  // Each write stands before && ok, so one failure does not stop the later files.
  if (!package.content.empty()) ok = WriteUnder(folder, "paper.Jason", package.content) && ok;
  if (!package.ctrl.empty()) ok = WriteUnder(folder, "paper.ctrl", package.ctrl) && ok;
  for (const auto& [name, text] : package.packageFiles) ok = WriteUnder(folder, name, text) && ok;
  for (const auto& [name, text] : package.dataFiles) ok = WriteUnder(dataFolder, name, text) && ok;
  return ok;
}

// Set publishNo first, as it is copied here. A second call replaces ctrl but appends to
// packageFiles again.
void SetItemSteps(Package& package, const std::vector<std::pair<std::string, std::string>>& itemSteps) {
  std::string set;
  for (const auto& [id, steps] : itemSteps) {
    if (!set.empty()) set += ",";
    set += R"j({"type":"vari.item","filename":")j" + id + "\"}";
    package.packageFiles.emplace_back(id + "/" + id + ".ctrl", steps);
  }
  package.ctrl = "{\"id\":\"" + package.publishNo + "\",\"set\":[" + set + "]}";
}

}  // namespace paperfix
