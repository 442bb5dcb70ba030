// Writes the seed corpus of the engine host's task fuzz target (fuzz/evalhost_task_fuzz.cpp):
//   evalhost_fuzz_seeds CORPUS
// CORPUS gets the evalhost_task folder. Every seed is made by the host's own writers.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "evalhost/task_json.h"

namespace {

namespace fs = std::filesystem;

void put(const fs::path& dir, const std::string& name, const std::string& text) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

EvalHostTask request(const char* id, const char* name, const char* cancancel, const std::string& content) {
  EvalHostTask t;
  t.TaskID = id;
  t.TaskName = name;
  t.TaskSender = "VekMain";
  t.TaskReceiver = "RidiruVI";
  t.CanCancel = cancancel;
  t.Content = content;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: evalhost_fuzz_seeds CORPUS\n");
    return 2;
  }
  const fs::path dir = fs::path(argv[1]) / "evalhost_task";
  const std::string markText =
      R"({"pprfile":"C:\\paper\\1.ppr","wavefile":"C:\\rec\\1.wav","category":"read_sentence","region":""})";
  put(dir, "domark.json", PrintTask(request("1", "domark", "1", markText)));
  put(dir, "docancel.json", PrintTask(request("all", "docancel", "0", "{}")));
  put(dir, "doterminal.json", PrintTask(request("7", "doterminal", "0", "{}")));
  // A reply of the host read back as a request: its content has the result members.
  put(dir, "resultmark.json",
      PrintTask(request("3", "resultmark", "0",
                        ResultContent("<xml_result/>", "87.2500", "read_sentence", "", "0", ""))));
  // A payload as a sender puts it: the text, a NUL and zeros up to twice its length.
  std::string padded = PrintTask(request("2", "domark", "0", ImmediateContent("0", "x")));
  padded.append(padded.size() + 1, '\0');
  put(dir, "padded.bin", padded);
  return 0;
}
