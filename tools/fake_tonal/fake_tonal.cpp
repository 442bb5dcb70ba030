// A scripted stand-in of the audio-quality library libTonal.so for the speech module's binding
// tests: the ten exports the binding takes (engine/quality/tonal_api.h), answering as a script
// says and logging every call. The product never links or ships it.
//
// Both files lie beside the library as it was loaded (its symbolic link in a test's bin folder):
//   fake_tonal_script.txt  lines "key=value":
//     init=<code>             TonalInitialize answers code (0 by default)
//     create=<code>           TonalCreateInstance answers code and makes no instance
//     write_fail=<k>:<code>   the write k (from 0, counted over the library's life) answers code
//     result=<code>           TonalGetResult answers code (its items still handed out)
//     item=<index>:<code>:<value>:<extra>   one result item (repeatable, in order)
//   fake_tonal_calls.txt   one line a call: "TonalInitialize <count> <bytes of each resource>",
//     "TonalAudioWrite <length> <status>", and the bare name of every other call.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/quality/tonal_api.h"

struct TonalEngineRec {
  int tag;
};
struct TonalInstanceRec {
  int tag;
};

namespace {

struct script {
  int init = 0;
  int create = 0;
  int write_fail_at = -1;
  int write_fail_code = 0;
  int result = 0;
  std::vector<TonalResultItem> items;
};

std::mutex g_lock;
int g_writes = 0;
TonalResult g_result{};
std::vector<TonalResultItem*> g_item_ptrs;
script g_script;

std::string folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&folder), &info) == 0 || !info.dli_fname) return ".";
  std::string path = info.dli_fname;
  const std::size_t cut = path.rfind('/');
  return cut == std::string::npos ? "." : path.substr(0, cut);
}

void log_line(const std::string& line) {
  std::ofstream out(folder() + "/fake_tonal_calls.txt", std::ios::app);
  out << line << "\n";
}

void load_script() {
  g_script = script{};
  std::ifstream in(folder() + "/fake_tonal_script.txt");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "init") g_script.init = std::atoi(value.c_str());
    if (key == "create") g_script.create = std::atoi(value.c_str());
    if (key == "result") g_script.result = std::atoi(value.c_str());
    if (key == "write_fail") std::sscanf(value.c_str(), "%d:%d", &g_script.write_fail_at, &g_script.write_fail_code);
    if (key == "item") {
      TonalResultItem item{};
      std::sscanf(value.c_str(), "%d:%d:%d:%d", &item.index, &item.code, &item.value, &item.extra);
      item.present = -1;
      g_script.items.push_back(item);
    }
  }
}

}  // namespace

extern "C" {

VEK_EXPORT int32_t TonalInitialize(TonalEngine* engine, TonalPoolDesc*, void** resources, int32_t count,
                                   const char*) {
  std::lock_guard<std::mutex> g(g_lock);
  load_script();
  std::ostringstream line;
  line << "TonalInitialize " << count;
  for (int i = 0; resources && i < count; ++i) {
    std::uint32_t n = 0;
    if (resources[i]) std::memcpy(&n, resources[i], 4);
    line << " " << n;
  }
  log_line(line.str());
  if (g_script.init != 0) return g_script.init;
  *engine = new TonalEngineRec{1};
  return 0;
}
VEK_EXPORT int32_t TonalUninitialize(TonalEngine engine) {
  log_line("TonalUninitialize");
  delete engine;
  return 0;
}
VEK_EXPORT int32_t TonalCreateInstance(TonalEngine, TonalInstance* instance) {
  log_line("TonalCreateInstance");
  if (g_script.create != 0) return g_script.create;
  *instance = new TonalInstanceRec{2};
  return 0;
}
VEK_EXPORT int32_t TonalDestoryInstance(TonalEngine, TonalInstance instance) {
  log_line("TonalDestoryInstance");
  delete instance;
  return 0;
}
VEK_EXPORT int32_t TonalResetInstance(TonalInstance) { return 0; }
VEK_EXPORT int32_t TonalSetParam(TonalInstance, const char*, const char*) { return 0; }
VEK_EXPORT int32_t TonalStart(TonalInstance) {
  log_line("TonalStart");
  return 0;
}
VEK_EXPORT int32_t TonalAudioWrite(TonalInstance, TonalAudioRecord* record) {
  std::lock_guard<std::mutex> g(g_lock);
  log_line("TonalAudioWrite " + std::to_string(record->length) + " " + std::to_string(record->status));
  const int k = g_writes++;
  return k == g_script.write_fail_at ? g_script.write_fail_code : 0;
}
VEK_EXPORT int32_t TonalGetResult(TonalInstance, TonalResult** result) {
  std::lock_guard<std::mutex> g(g_lock);
  log_line("TonalGetResult");
  g_item_ptrs.clear();
  for (TonalResultItem& item : g_script.items) g_item_ptrs.push_back(&item);
  g_result.count = static_cast<int32_t>(g_item_ptrs.size());
  g_result.items = g_item_ptrs.data();
  *result = &g_result;
  return g_script.result;
}
VEK_EXPORT int32_t TonalStop(TonalInstance) {
  log_line("TonalStop");
  return 0;
}

}  // extern "C"
