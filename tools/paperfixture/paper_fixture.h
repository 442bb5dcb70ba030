#pragma once
// Builds an older-style paper package folder for tests: "paper.res" (structure), optional
// "paper.Jason" (words) and "paper.ctrl" (steps), item step files beside them, and the answer
// files of choice items under a data folder ("<data>/<publish number>/<id>/<id>.txt").
#include <string>
#include <utility>
#include <vector>

namespace paperfix {

struct Item {
  std::string caption = "subitem";
  std::string maxScore = "1";
  std::string id;  // PublishID; empty: no id element
};

struct Section {
  std::string caption;
  std::string category;
  std::vector<Item> items;
};

struct Package {
  std::string publishNo;  // text of the id element
  std::vector<Section> sections;
  std::string content;  // "paper.Jason" text; empty: no file
  std::string ctrl;     // "paper.ctrl" text; empty: no file
  // Files relative to the package folder (item step files) and to the data folder (answers).
  std::vector<std::pair<std::string, std::string>> packageFiles;
  std::vector<std::pair<std::string, std::string>> dataFiles;
};

// Sets the package's "paper.ctrl" to name each item (publish id, in order) and adds each item's
// step file ("<id>/<id>.ctrl" holding its steps).
void SetItemSteps(Package& package, const std::vector<std::pair<std::string, std::string>>& itemSteps);

// The "paper.res" text of the package.
std::string ResText(const Package& package);
// Writes the package into folder and its answer files into dataFolder; false on a write error.
bool Write(const Package& package, const std::string& folder, const std::string& dataFolder);

}  // namespace paperfix
