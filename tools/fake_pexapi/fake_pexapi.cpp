// The engine interface of the host tests: a libPexapi.so with the twelve exports the engine host
// calls, each answering from a script and recording its call.
//
// Script and records are process-wide and reached through the C exports below:
//   fake_pxe_reset()                          forget records and script
//   fake_pxe_set_code(name, code)             the export of that name returns code
//   fake_pxe_set_throw(name)                  the export of that name throws a language exception
//   fake_pxe_set_hold(name, ms)               the export of that name returns only after ms (real
//                                             time), its call recorded at once
//   fake_pxe_set_finish(delay_ms, status)     after pxeInputFinish, the status callback is called
//                                             with kind 2 and status after delay_ms (real time)
//                                             on a thread of the engine; delay -1: never
//   fake_pxe_set_result(score, exception)     what pxeGetResult reports for the whole paper
//   fake_pxe_set_xml(text)                    the result XML
//   fake_pxe_set_about(text)                  pxeAbout("speech_model") answers text (null: the
//                                             key is unknown, 3); not recorded as a call
//   fake_pxe_set_about_of(key, text)          the same for another key
//   fake_pxe_call_count()                     calls so far
//   fake_pxe_call_at(i, out, cap)             call i as one line of text, e.g.
//                                             "pxeSetParam 1 category read_sentence 13"
//   fake_pxe_live_instances()                 instances created and not destroyed
//   fake_pxe_wait_calls(n, timeout_ms)        waits (real time) until n calls were made
// Built twice: the "partial" build has no pxeInitialize export.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/pexapi.h"

#define FAKE_API extern "C" __attribute__((visibility("default")))

namespace {

struct instance {
  PXE_STATUS_CALLBACK callback = nullptr;
  void* user = nullptr;
  bool finishing = false;  // a callback is pending
  bool stopped = false;    // cancelled or destroyed: no pending callback runs
  bool calling = false;    // the callback runs now
};

struct script_state {
  std::mutex lock;
  std::condition_variable changed;
  std::map<std::string, int> codes;
  std::set<std::string> throwing;
  std::map<std::string, int> holds;
  int finish_delay_ms = 0;
  int finish_status = 2;
  float score = 0;
  int exception = 0;
  std::string xml = "<?xml version=\"1.0\"?><xml_result/>";
  std::map<std::string, std::string> about;  // pxeAbout's known keys
  std::vector<std::string> calls;
  std::map<HPXEINST, instance> instances;
  HPXEINST next = 1;
  std::vector<std::thread> engine_threads;
};

script_state g_state;

// Joins the engine threads (outside the lock: they take it).
void join_engine_threads() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> g(g_state.lock);
    threads.swap(g_state.engine_threads);
  }
  for (std::thread& t : threads) t.join();
}

struct unloader {
  ~unloader() {
    {
      std::lock_guard<std::mutex> g(g_state.lock);
      for (auto& [h, inst] : g_state.instances) inst.stopped = true;
      g_state.changed.notify_all();
    }
    join_engine_threads();
  }
} g_unloader;

// Records the call and returns the scripted code of the export (throws when scripted to).
int enter(const char* name, const std::string& line) {
  int hold = 0;
  int code = 0;
  {
    std::lock_guard<std::mutex> g(g_state.lock);
    g_state.calls.push_back(line);
    g_state.changed.notify_all();
    if (g_state.throwing.count(name)) throw std::runtime_error(std::string(name) + " scripted to throw");
    auto it = g_state.codes.find(name);
    code = it == g_state.codes.end() ? 0 : it->second;
    auto held = g_state.holds.find(name);
    hold = held == g_state.holds.end() ? 0 : held->second;
  }
  if (hold > 0) std::this_thread::sleep_for(std::chrono::milliseconds(hold));
  return code;
}

std::string text(const char* s) { return s ? s : "(null)"; }
std::string number(long long v) { return std::to_string(v); }

void run_finish(HPXEINST h, int delay_ms, int status) {
  std::unique_lock<std::mutex> g(g_state.lock);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms);
  g_state.changed.wait_until(g, until, [&] { return g_state.instances[h].stopped; });
  instance& inst = g_state.instances[h];
  if (inst.stopped || !inst.callback) return;
  inst.finishing = false;
  inst.calling = true;
  const PXE_STATUS_CALLBACK cb = inst.callback;
  void* user = inst.user;
  g.unlock();
  cb(h, 2, status, nullptr, user);
  g.lock();
  g_state.instances[h].calling = false;
  g_state.changed.notify_all();
}

}  // namespace

// ---- script -------------------------------------------------------------------------------------

FAKE_API void fake_pxe_reset() {
  {
    std::lock_guard<std::mutex> g(g_state.lock);
    for (auto& [h, inst] : g_state.instances) inst.stopped = true;
    g_state.changed.notify_all();
  }
  join_engine_threads();
  std::lock_guard<std::mutex> g(g_state.lock);
  g_state.codes.clear();
  g_state.throwing.clear();
  g_state.holds.clear();
  g_state.about.clear();
  g_state.finish_delay_ms = 0;
  g_state.finish_status = 2;
  g_state.score = 0;
  g_state.exception = 0;
  g_state.xml = "<?xml version=\"1.0\"?><xml_result/>";
  g_state.calls.clear();
  g_state.instances.clear();
  g_state.next = 1;
}

FAKE_API void fake_pxe_set_code(const char* name, int code) {
  std::lock_guard<std::mutex> g(g_state.lock);
  g_state.codes[name] = code;
}

FAKE_API void fake_pxe_set_throw(const char* name) {
  std::lock_guard<std::mutex> g(g_state.lock);
  g_state.throwing.insert(name);
}

FAKE_API void fake_pxe_set_hold(const char* name, int ms) {
  std::lock_guard<std::mutex> g(g_state.lock);
  g_state.holds[name] = ms;
}

FAKE_API void fake_pxe_set_finish(int delay_ms, int status) {
  std::lock_guard<std::mutex> g(g_state.lock);
  g_state.finish_delay_ms = delay_ms;
  g_state.finish_status = status;
}

FAKE_API void fake_pxe_set_result(float score, int exception) {
  std::lock_guard<std::mutex> g(g_state.lock);
  g_state.score = score;
  g_state.exception = exception;
}

FAKE_API void fake_pxe_set_about_of(const char* key, const char* text) {
  std::lock_guard<std::mutex> g(g_state.lock);
  if (text) g_state.about[key] = text;
  else g_state.about.erase(key);
}

FAKE_API void fake_pxe_set_about(const char* text) { fake_pxe_set_about_of("speech_model", text); }

FAKE_API void fake_pxe_set_xml(const char* xml) {
  std::lock_guard<std::mutex> g(g_state.lock);
  g_state.xml = xml ? xml : "";
}

FAKE_API int fake_pxe_call_count() {
  std::lock_guard<std::mutex> g(g_state.lock);
  return static_cast<int>(g_state.calls.size());
}

FAKE_API int fake_pxe_call_at(int i, char* out, int cap) {
  std::lock_guard<std::mutex> g(g_state.lock);
  if (i < 0 || i >= static_cast<int>(g_state.calls.size()) || !out || cap <= 0) return -1;
  const std::string& line = g_state.calls[static_cast<std::size_t>(i)];
  const std::size_t n = line.size() < static_cast<std::size_t>(cap - 1) ? line.size() : static_cast<std::size_t>(cap - 1);
  std::memcpy(out, line.data(), n);
  out[n] = '\0';
  return static_cast<int>(line.size());
}

FAKE_API int fake_pxe_live_instances() {
  std::lock_guard<std::mutex> g(g_state.lock);
  int n = 0;
  for (const auto& [h, inst] : g_state.instances) n += inst.stopped ? 0 : 1;
  return n;
}

FAKE_API int fake_pxe_wait_calls(int n, int timeout_ms) {
  std::unique_lock<std::mutex> g(g_state.lock);
  return g_state.changed.wait_for(g, std::chrono::milliseconds(timeout_ms),
                                  [&] { return static_cast<int>(g_state.calls.size()) >= n; })
             ? 1
             : 0;
}

// ---- the engine's exports ----------------------------------------------------------------------------

#ifndef FAKE_PEXAPI_PARTIAL
PXE_API int pxeInitialize(void* reserved) { return enter("pxeInitialize", "pxeInitialize " + number(reserved != nullptr)); }
#endif

PXE_API int pxeUninitialize(void) {
  const int rc = enter("pxeUninitialize", "pxeUninitialize");
  {
    std::lock_guard<std::mutex> g(g_state.lock);
    for (auto& [h, inst] : g_state.instances) inst.stopped = true;
    g_state.changed.notify_all();
  }
  join_engine_threads();
  return rc;
}

PXE_API int pxeCreateInstance(HPXEINST* cell, void* address, void* reserved) {
  const int rc = enter("pxeCreateInstance", "pxeCreateInstance " + number(address != nullptr) + " " +
                                                number(reserved != nullptr));
  if (rc != 0 || !cell) return rc;
  std::lock_guard<std::mutex> g(g_state.lock);
  *cell = g_state.next++;
  g_state.instances[*cell] = instance();
  return 0;
}

PXE_API int pxeDestroyInstance(HPXEINST* cell) {
  const HPXEINST h = cell ? *cell : 0;
  const int rc = enter("pxeDestroyInstance", "pxeDestroyInstance " + number(h));
  // Like the engine, a destroyed instance calls no more: a callback under way ends first.
  std::unique_lock<std::mutex> g(g_state.lock);
  auto it = g_state.instances.find(h);
  if (it != g_state.instances.end()) {
    it->second.stopped = true;
    g_state.changed.notify_all();
    g_state.changed.wait(g, [&] { return !g_state.instances[h].calling; });
  }
  return rc;
}

PXE_API int pxeSetParam(HPXEINST h, const char* name, const char* value, int length) {
  return enter("pxeSetParam", "pxeSetParam " + number(h) + " " + text(name) + " " + text(value) + " " + number(length));
}

PXE_API int pxeInputBegin(HPXEINST h, const char* paper, int length, PXE_STATUS_CALLBACK callback, void* user) {
  const int rc = enter("pxeInputBegin", "pxeInputBegin " + number(h) + " " + number(length) + " " +
                                            text(static_cast<const char*>(user)) + " " +
                                            number(paper ? static_cast<unsigned char>(paper[0]) : -1));
  if (rc != 0) return rc;
  std::lock_guard<std::mutex> g(g_state.lock);
  instance& inst = g_state.instances[h];
  inst.callback = callback;
  inst.user = user;
  return 0;
}

PXE_API int pxeInputAppend(HPXEINST h, const void* data, int length) {
  return enter("pxeInputAppend", "pxeInputAppend " + number(h) + " " + number(length) + " " +
                                     number(data ? static_cast<const unsigned char*>(data)[0] : -1));
}

PXE_API int pxeInputFinish(HPXEINST h, void* reserved) {
  const int rc = enter("pxeInputFinish", "pxeInputFinish " + number(h) + " " + number(reserved != nullptr));
  if (rc != 0) return rc;
  std::lock_guard<std::mutex> g(g_state.lock);
  instance& inst = g_state.instances[h];
  if (g_state.finish_delay_ms < 0) return 0;
  inst.finishing = true;
  g_state.engine_threads.emplace_back(run_finish, h, g_state.finish_delay_ms, g_state.finish_status);
  return 0;
}

PXE_API int pxeCancel(HPXEINST h, void* reserved) {
  const int rc = enter("pxeCancel", "pxeCancel " + number(h) + " " + number(reserved != nullptr));
  PXE_STATUS_CALLBACK cb = nullptr;
  void* user = nullptr;
  {
    std::lock_guard<std::mutex> g(g_state.lock);
    auto it = g_state.instances.find(h);
    if (it == g_state.instances.end()) return rc;
    it->second.stopped = true;
    cb = it->second.callback;
    user = it->second.user;
    g_state.changed.notify_all();
  }
  if (cb) {
    cb(h, 2, 4, nullptr, user);
    cb(h, 2, 5, nullptr, user);
  }
  return rc;
}

PXE_API int pxeGetResult(HPXEINST h, const PXE_SUB_LEVEL* level, float* score, int* pron_error, int* exception,
                         char* unit_name, int* begin, int* end) {
  const std::string where = level ? number(level->item) + "," + number(level->sent) + "," + number(level->word) + "," +
                                        number(level->syllable) + "," + number(level->phone)
                                  : "(null)";
  const int rc = enter("pxeGetResult", "pxeGetResult " + number(h) + " " + where);
  if (rc != 0) return rc;
  std::lock_guard<std::mutex> g(g_state.lock);
  if (score) *score = g_state.score;
  if (exception) *exception = g_state.exception;
  if (pron_error) *pron_error = 0;
  if (unit_name) std::strcpy(unit_name, "paper");
  if (begin) *begin = 0;
  if (end) *end = 100;
  return 0;
}

PXE_API int pxeAbout(const char* key, char* value, int* length) {
  std::lock_guard<std::mutex> g(g_state.lock);
  const auto it = key ? g_state.about.find(key) : g_state.about.end();
  if (!value || !length || it == g_state.about.end()) return 3;
  const std::string& text = it->second;
  if (*length <= static_cast<int>(text.size())) return 0x20A;
  std::memcpy(value, text.c_str(), text.size() + 1);
  *length = static_cast<int>(text.size());
  return 0;
}

PXE_API int pxeGetResultXMLSize(HPXEINST h, int* size) {
  const int rc = enter("pxeGetResultXMLSize", "pxeGetResultXMLSize " + number(h));
  if (rc != 0) return rc;
  std::lock_guard<std::mutex> g(g_state.lock);
  if (size) *size = static_cast<int>(g_state.xml.size());
  return 0;
}

PXE_API int pxeGetResultXML(HPXEINST h, char* xml, int length, void* reserved) {
  const int rc = enter("pxeGetResultXML", "pxeGetResultXML " + number(h) + " " + number(length) + " " +
                                              number(reserved != nullptr));
  if (rc != 0) return rc;
  std::lock_guard<std::mutex> g(g_state.lock);
  if (!xml || length < static_cast<int>(g_state.xml.size())) return 36;
  std::memcpy(xml, g_state.xml.data(), g_state.xml.size());
  return 0;
}
