#pragma once
// Test helpers for the engine interface library as a host loads it: a private engine home (the
// interface, the real resource manager, small-resource loader, control module, data manager and
// control modules of the chain, the voice-activity library with its configuration, the stand-ins
// of the other engine libraries, the staged
// configuration and data), the library opened from its bin folder with typed exports, the call
// records of the stand-ins, and a way to run each case in a fresh copy of the test program (the
// engine keeps process-wide state: the neural library is loaded once, the module ring lives as
// long as the process).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/pexapi.h"
#include "engine/framework/module.h"
#include "tests/platform/win/testutil/scratch.h"

namespace pexapi_test {

namespace fs = std::filesystem;

// Writes the failures of a fresh copy of the program to its error output (which the case that
// started it shows) and gives its exit code.
inline int child_exit_code() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const ::testing::TestResult* result = info ? info->result() : nullptr;
  bool failed = false;
  for (int i = 0; result && i < result->total_part_count(); ++i) {
    const ::testing::TestPartResult& r = result->GetTestPartResult(i);
    if (!r.failed()) continue;
    failed = true;
    std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "", r.line_number(), r.message());
  }
  return failed || ::testing::Test::HasFailure() ? 1 : 0;
}

// Runs statement in a fresh copy of this program (started anew rather than forked: the engine
// starts threads); a failed expectation there fails the case.
#define PEXAPI_ISOLATED(statement)                                                      \
  do {                                                                                  \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                                     \
    EXPECT_EXIT(                                                                        \
        {                                                                               \
          statement;                                                                    \
          std::exit(::pexapi_test::child_exit_code());                                  \
        },                                                                              \
        ::testing::ExitedWithCode(0), "");                                              \
  } while (false)

// Runs body for each case (a table of records with a name "what") in a fresh copy of the program.
template <class Case, std::size_t N, class Body>
void each_case_isolated(const Case (&cases)[N], Body body) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PEXAPI_ISOLATED(body(c));
  }
}

// The libraries of an engine home's bin folder.
enum home_library : unsigned {
  lib_pexactl = 1u << 0,
  lib_textproc = 1u << 1,
  lib_spellsound = 1u << 2,  // the letter-to-sound stand-in (tools/fake_spellsound), scripted by tests
  lib_seqnet = 1u << 3,
  // The decoder's resources (libdecdictres.so and the library it binds, libTrellisres.so), which
  // make the entries "trvd_dict", "trvd_lexnet" and the general models of package "en".
  lib_trvd_dict = 1u << 4,
  lib_all = 0xFFu,
  // The text-processing stand-in in place of the module (tests that script it).
  lib_fake_textproc = 1u << 8,
  // The letter-to-sound library itself (engine/spellsound) in place of the stand-in.
  lib_real_spellsound = 1u << 9,
};

struct engine_home {
  testutil::ScratchDir dir{"/tmp/vek-pexapi-XXXXXX"};
  fs::path root = dir.path();

  // A home with the given libraries; the interface goes into bin (or into interface_folder, a
  // folder name below the home). The engine log is written at every level.
  explicit engine_home(unsigned libraries = lib_all, const char* interface_folder = "bin") {
    fs::create_directories(root / "bin");
    fs::create_directories(root / "log");
    fs::copy(fs::path(VEK_ENGINE_HOME) / "cfg", root / "cfg", fs::copy_options::recursive);
    fs::copy(fs::path(VEK_ENGINE_HOME) / "data", root / "data", fs::copy_options::recursive);
    set_log_level("all");
    fs::create_directories(root / interface_folder);
    fs::copy_file(PEXAPI_PATH, root / interface_folder / "libPexapi.so");
    add(RESMANAGE_PATH);
    add(SMALLRES_PATH);
    add(ACOUSTICRES_PATH);
    for (const char* chain : {DATATREES_PATH, PROCMANAGE_PATH, STEPPER_PATH, SPEECHPROC_PATH, DECINVOKE_PATH,
                              FEATEXTRACT_PATH, DETECTCALC_PATH, EXCEPTCHECK_PATH, SCORECALC_PATH, EMPTY_PATH, OUTPUTCTL_PATH})
      add(chain);
    // The voice-activity library of the online chain, with its configuration (bin/cfg/module).
    add(VOXGATE_PATH);
    fs::create_directories(root / "bin" / "cfg" / "module");
    fs::copy_file(VOXGATE_CFG_PATH, root / "bin" / "cfg" / "module" / "vad_com.cfg");
    // The audio-quality library the shipped categories' speech chains call (its four models are
    // the home's data/common).
    add(TONAL_PATH);
    if (libraries & lib_pexactl) add(PEXACTL_PATH);
    if (libraries & lib_fake_textproc)
      add(FAKE_TEXTPROC_PATH);
    else if (libraries & lib_textproc)
      add(TEXTPROC_PATH);
    if (libraries & lib_real_spellsound)
      add(SPELLSOUND_PATH);
    else if (libraries & lib_spellsound)
      add(FAKE_SPELLSOUND_PATH);
    if (libraries & lib_seqnet) {
      add(SEQNET_PATH);
      add(SEQNET_AVX2_PATH);
    }
    if (libraries & lib_trvd_dict) stage_trvd_dict();
    ::setenv("FAKE_SPELLSOUND_LOG", (root / "log" / "spellsound.calls").c_str(), 1);
    ::setenv("FAKE_TEXTPROC_LOG", (root / "log" / "textproc.calls").c_str(), 1);
    ::unsetenv("ORVO_HOME");
  }

  void add(const char* library) { fs::copy_file(library, root / "bin" / fs::path(library).filename()); }

  // The decoder's resources: the loader the shipped unit names ("decdictres") and Trellisres.
  void stage_trvd_dict() {
    add(DECDICTRES_PATH);
    add(TRELLISRES_PATH);
  }

  // Rewrites the level of the engine log's settings ("[logger]" of cfg/pexa.cfu).
  void set_log_level(const std::string& level) {
    const fs::path unit = root / "cfg" / "pexa.cfu";
    std::string text = testutil::ReadText(unit);
    const std::string head = "[logger]\nfile = ..\\log\\pexa.log\noutput = 1\nlevel = ";
    const std::size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = text.find('\n', at + head.size());
    ASSERT_NE(end, std::string::npos);
    text.replace(at + head.size(), end - at - head.size(), level);
    testutil::WriteText(unit.string(), text);
  }

  std::string log() const { return testutil::ReadText((root / "log" / "pexa.log").string()); }
  // Every log file of the home, for a failure's message.
  std::string all_logs() const {
    std::string out;
    for (const auto& f : fs::recursive_directory_iterator(root / "log"))
      if (f.is_regular_file()) out += "== " + f.path().string() + "\n" + testutil::ReadText(f.path().string());
    return out;
  }
  // The call record of a stand-in ("spellsound", "textproc"), one entry a line.
  std::vector<std::string> calls(const std::string& what) const {
    std::vector<std::string> lines;
    const std::string text = testutil::ReadText((root / "log" / (what + ".calls")).string());
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
};

// The items whose evaluation ended (status callbacks of kind 2), counted for the whole program:
// pass on_status to pxeInputBegin, then wait for the count to pass the one before the item.
struct finished {
  static int on_status(HPXEINST, int kind, int, void*, void*) {
    if (kind == 2) ++count();
    return 0;
  }
  static std::atomic<int>& count() {
    static std::atomic<int> n{0};
    return n;
  }
  // Waits (at most 120 s) for n ended items.
  static bool wait_for(int n) {
    for (int i = 0; i < 2400 && count() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return count() >= n;
  }
};

// A library of the process, when loaded (without loading it).
inline bool is_loaded(const fs::path& library) {
  void* h = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) ::dlclose(h);
  return h != nullptr;
}

// The interface library opened from a path, with its exports by name.
struct pexapi_lib {
  // Opened first: the exports below are looked up from it.
  void* handle;
  explicit pexapi_lib(const fs::path& path) : handle(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(handle, nullptr) << ::dlerror();
  }
  template <class F>
  F* fn(const char* name) const {
    return reinterpret_cast<F*>(handle ? ::dlsym(handle, name) : nullptr);
  }
#define PEXAPI_EXPORT(name) \
  decltype(&::name) name = fn<std::remove_pointer_t<decltype(&::name)>>(#name)
  PEXAPI_EXPORT(pxeInitialize);
  PEXAPI_EXPORT(pxeUninitialize);
  PEXAPI_EXPORT(pxeCreateInstance);
  PEXAPI_EXPORT(pxeDestroyInstance);
  PEXAPI_EXPORT(pxeResetInstance);
  PEXAPI_EXPORT(pxeSetParam);
  PEXAPI_EXPORT(pxeGetParam);
  PEXAPI_EXPORT(pxeInputBegin);
  PEXAPI_EXPORT(pxeInputAppend);
  PEXAPI_EXPORT(pxeInputFinish);
  PEXAPI_EXPORT(pxeFinalProcess);
  PEXAPI_EXPORT(pxeOfflineProcess);
  PEXAPI_EXPORT(pxeCancel);
  PEXAPI_EXPORT(pxeGetStatus);
  PEXAPI_EXPORT(pxeGetResult);
  PEXAPI_EXPORT(pxeGetResultEx);
  PEXAPI_EXPORT(pxeGetResultXMLSize);
  PEXAPI_EXPORT(pxeGetResultXML);
  PEXAPI_EXPORT(pxeGetResultBinSize);
  PEXAPI_EXPORT(pxeGetResultBin);
  PEXAPI_EXPORT(pxeLoadUserModel);
  PEXAPI_EXPORT(pxeUnloadUserModel);
  PEXAPI_EXPORT(pxeBindUserModel);
  PEXAPI_EXPORT(pxeSaveUserModel);
  PEXAPI_EXPORT(pxeUpdateScore);
  PEXAPI_EXPORT(pxeParsePaper);
  PEXAPI_EXPORT(pxeAbout);
  PEXAPI_EXPORT(pxeGetSerializeSize);
  PEXAPI_EXPORT(pxeSerializeInstance);
  PEXAPI_EXPORT(pxeUnSerializeInstance);
  PEXAPI_EXPORT(pxeStdAudioPreProcess);
  PEXAPI_EXPORT(pxeDecryptResource);
#undef PEXAPI_EXPORT
};

// The process's module ring, as the engine's modules see it: the module the registry variable
// names (the engine interface's main module), or null.
inline scom::i_shdll_mod* ring() {
  const char* v = std::getenv(scom::registry_var_name("sr").c_str());
  if (!v) return nullptr;
  const std::uintptr_t address = std::strtoull(v, nullptr, 16);
  return scom::is_live_module(address) ? reinterpret_cast<scom::i_shdll_mod*>(address) : nullptr;
}

// An interface of the ring by name (null when none).
inline void* ring_interface(const char* name) {
  scom::i_shdll_mod* start = ring();
  return start ? scom::acquire_if_by_name(name, nullptr, start, nullptr) : nullptr;
}

// Lines of a text that contain needle.
inline int count_of(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// Appends a recording to an instance whose input has begun: in one piece, or chunked in 100 ms
// pieces (the header with the first) 20 ms apart, so the worker runs the chain on what arrived,
// as while a pupil speaks.
inline void append_recording(const pexapi_lib& pxe, HPXEINST h, const std::string& wav, bool chunked) {
  const std::size_t step = chunked ? 3200 : wav.size();
  for (std::size_t at = 0; at < wav.size();) {
    const std::size_t n = std::min(at == 0 && chunked ? 44 + step : step, wav.size() - at);
    EXPECT_EQ(pxe.pxeInputAppend(h, wav.data() + at, static_cast<int>(n)), 0) << at;
    at += n;
    if (chunked) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The lines of text holding what.
inline std::string lines_with(const std::string& text, const std::string& what) {
  std::string out;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    const std::size_t begin = text.rfind('\n', at) + 1, end = text.find('\n', at);
    out += text.substr(begin, end - begin) + "\n";
  }
  return out;
}

}  // namespace pexapi_test
