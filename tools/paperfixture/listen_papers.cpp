#include "tools/paperfixture/listen_papers.h"

#include "platform/win/file.h"

namespace paperfix {

namespace {

// The items: publish id, steps.
struct ListenItemSteps {
  const char* id;
  const char* steps;
};

const ListenItemSteps kListenItems[] = {
    {"C_1",
     R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},)j"
     R"j({"type":"script","filename":"viewpng('#ffffff')","playtime":0},)j"
     R"j({"type":"changetext","filename":"setTitle","fileparams":"[one,two]","playtime":0},)j"
     R"j({"type":"file.audio","filename":"listen.wav","playhint":"请听录音","playtime":0},)j"
     R"j({"type":"wait","playhint":"请作答","playtime":5}]})j"},
    {"C_2", R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},{"type":"wait","playtime":5}]})j"},
    {"C_3", R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},{"type":"wait","playtime":5}]})j"},
    {"C_4", R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},{"type":"wait","playtime":5}]})j"},
    {"R_1",
     R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},)j"
     R"j({"type":"file.audio","filename":"read.wav","playhint":"请听录音","playtime":0},)j"
     R"j({"type":"pause","fileparams":"record","playhint":"点击开始录音","playtime":0},)j"
     R"j({"type":"action.record","filename":"R_1","playhint":"请朗读","playtime":3}]})j"},
    {"R_2",
     R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},)j"
     R"j({"type":"action.record","filename":"R_2","playhint":"请朗读","playtime":3}]})j"},
    {"T_1",
     R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},)j"
     R"j({"type":"pause","fileparams":"play","playhint":"点击开始","playtime":0},)j"
     R"j({"type":"file.audio","filename":"topic.wav","playhint":"请听问题","playtime":0},)j"
     R"j({"type":"wait","playhint":"准备","playtime":2},)j"
     R"j({"type":"action.record","filename":"T_1","playhint":"请回答","playtime":3}]})j"},
    {"T_2", R"j({"set":[{"type":"action.record","filename":"T_2","playhint":"请回答","playtime":3}]})j"},
    {"T_3", R"j({"set":[{"type":"action.record","filename":"T_3","playhint":"请回答","playtime":3}]})j"},
};

std::string ListenPage(const std::string& title) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head><body><h1>" + title + "</h1></body></html>\n";
}

}  // namespace

Package ListenPaperV1(const std::string& publishNo) {
  Package p;
  p.publishNo = publishNo;
  p.sections = {{"听力选择", "choose", {{"subitem", "1", "C_1"}, {"subitem", "1", "C_2"}, {"subitem", "1", "C_3"},
                                      {"subitem", "1", "C_4"}}},
                {"朗读句子", "read_sentence", {{"subitem", "5", "R_1"}, {"subitem", "5", "R_2"}}},
                {"话题简述", "topic", {{"subitem", "5", "T_1"}, {"subitem", "5", "T_2"}, {"subitem", "5", "T_3"}}}};
  std::string set;
  for (const ListenItemSteps& item : kListenItems) {
    if (!set.empty()) set += ",";
    set += std::string(R"j({"type":"vari.item","filename":")j") + item.id + "\"}";
    p.packageFiles.emplace_back(std::string(item.id) + "/" + item.id + ".ctrl", item.steps);
  }
  p.ctrl = "{\"id\":\"" + publishNo + "\",\"set\":[" + set + "]}";
  // The choice items' answers, in the data folder.
  for (const char* id : {"C_1", "C_2", "C_3", "C_4"}) {
    p.dataFiles.emplace_back(publishNo + "/" + id + "/" + id + ".txt",
                             std::string(R"j({"answerlist":[{"xth":")j") + id + R"j(","answer":"A","fs":"1"}]})j");
  }
  return p;
}

std::vector<std::pair<std::string, std::string>> ListenPaperFiles(const std::string& speechWav) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const ListenItemSteps& item : kListenItems) {
    files.emplace_back(std::string(item.id) + "/view/view.html", ListenPage(item.id));
  }
  for (int section = 1; section <= 3; ++section) {
    files.emplace_back("Answer/Answer/answer_" + std::to_string(section) + ".html",
                       ListenPage("answer " + std::to_string(section)));
  }
  for (const char* name : {"listen.wav", "read.wav", "topic.wav"}) files.emplace_back(std::string("material/") + name, speechWav);
  return files;
}

bool WriteListenPaperFiles(const std::string& folder, const std::string& speechWav) {
  bool ok = true;
  for (const auto& [name, bytes] : ListenPaperFiles(speechWav)) {
    const std::string path = folder + "/" + name;
    win::CreateDirectories(path.substr(0, path.rfind('/')));
    ok = win::WriteFileBytes(path, bytes) && ok;
  }
  return ok;
}

}  // namespace paperfix
