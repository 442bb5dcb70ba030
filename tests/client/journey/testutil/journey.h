#pragma once
// Test-only: a student's journey through the real program. A private X server (-displayfd), the
// demo school served in this process (tools/fakeservice/demo_school.h, from the build's demo
// folder), a private copy of the staged installation pointed at it by its service settings file,
// and the staged Vek started on the GTK display. The test drives it only with real X input (XTest
// clicks at control rectangles found through the window kit's test query, VEK_KIT_QUERY, and
// typed keys) and writes a screenshot per step to build/screens/ (journey-<name>-<n>-<step>.png,
// beside the client's log). A step that does not reach its end within its bound fails with the
// step, the last screenshot and the client log's tail.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/gtk/testutil/window_manager.h"
#include "tests/platform/gtk/testutil/xvfb.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"
#include "tools/fakeservice/demo_engine.h"
#include "tools/fakeservice/demo_school.h"
#include "tools/fakeservice/faults.h"
#include "tools/fakeservice/stats_endpoint.h"

extern char** environ;

namespace journey {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Figures of one journey for the benchmark (scripts/journey_bench.sh): "name ms" lines appended
// to the file VEK_JOURNEY_TIMINGS names.
inline void Figure(const std::string& name, long long ms) {
  const char* file = std::getenv("VEK_JOURNEY_TIMINGS");
  if (file == nullptr || *file == '\0') return;
  std::ofstream(file, std::ios::app) << name << " " << ms << "\n";
}

// ---- the kit's report ---------------------------------------------------------------------------

struct Control {
  int depth = 0;
  std::string cls, name, flags, text;
  std::string image;  // its background picture
  RECT rc{};
  bool Disabled() const { return flags.find('d') != std::string::npos; }
  bool Selected() const { return flags.find('s') != std::string::npos; }
  bool Empty() const { return rc.right <= rc.left || rc.bottom <= rc.top; }
  POINT Centre() const { return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }
};

struct Frame {
  unsigned long long hwnd = 0;
  std::string cls, title;
  RECT rc{};
  std::vector<Control> controls;
  const Control* Find(const std::string& name) const {
    for (const Control& c : controls) {
      if (c.name == name) return &c;
    }
    return nullptr;
  }
  // The first control whose text is text (a button found by its caption).
  const Control* WithText(const std::string& text) const {
    for (const Control& c : controls) {
      if (c.text == text && !c.Empty()) return &c;
    }
    return nullptr;
  }
};

struct Report {
  std::vector<Frame> frames;
  const Frame* FrameOf(const std::string& cls) const {
    for (const Frame& f : frames) {
      if (f.cls == cls) return &f;
    }
    return nullptr;
  }
  // A control of the frame of that class (any frame when cls is empty).
  const Control* Find(const std::string& name, const std::string& cls = "") const {
    for (const Frame& f : frames) {
      if (!cls.empty() && f.cls != cls) continue;
      if (const Control* c = f.Find(name)) return c;
    }
    return nullptr;
  }
  bool Has(const std::string& cls) const { return FrameOf(cls) != nullptr; }
  // The n-th shown control of that name (0 the first) of the frame of that class, in the kit's
  // order (rows of a list in their order); nullptr when there are fewer.
  const Control* Nth(const std::string& name, const std::string& cls, int n) const {
    const Frame* f = FrameOf(cls);
    if (f == nullptr) return nullptr;
    for (const Control& c : f->controls) {
      if (c.name == name && !c.Empty() && n-- == 0) return &c;
    }
    return nullptr;
  }
  // Every text shown, for failure messages and text checks.
  std::string Texts() const {
    std::string out;
    for (const Frame& f : frames) {
      out += "[" + f.cls + "]";
      for (const Control& c : f.controls) {
        if (!c.text.empty()) out += " " + c.name + "=\"" + c.text + "\"";
      }
      out += "\n";
    }
    return out;
  }
  bool ShowsText(const std::string& needle) const {
    for (const Frame& f : frames) {
      for (const Control& c : f.controls) {
        if (c.text.find(needle) != std::string::npos) return true;
      }
    }
    return false;
  }
};

inline std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    const char n = field[++i];
    out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
  }
  return out;
}

inline Report ParseReport(const std::string& text) {
  Report report;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
      f.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    f.push_back(line.substr(start));
    auto rect = [&](size_t at) {
      auto n = [&](size_t i) { return static_cast<LONG>(std::atol(f[i].c_str())); };
      return RECT{n(at), n(at + 1), n(at + 2), n(at + 3)};
    };
    if (f[0] == "frame" && f.size() >= 8) {
      Frame frame;
      frame.hwnd = std::strtoull(f[1].c_str(), nullptr, 10);
      frame.cls = Unescape(f[2]);
      frame.title = Unescape(f[3]);
      frame.rc = rect(4);
      report.frames.push_back(frame);
    } else if (f[0] == "control" && f.size() >= 10 && !report.frames.empty()) {
      Control c;
      c.depth = std::atoi(f[1].c_str());
      c.cls = Unescape(f[2]);
      c.name = Unescape(f[3]);
      c.rc = rect(4);
      c.flags = f[8];
      c.text = Unescape(f[9]);
      if (f.size() >= 11) c.image = Unescape(f[10]);
      report.frames.back().controls.push_back(c);
    }
  }
  return report;
}

// ---- the desktop: input and screenshots --------------------------------------------------------

class Desktop {
 public:
  explicit Desktop(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
  ~Desktop() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;
  bool Ok() const { return display_ != nullptr; }

  void Move(POINT p) {
    XTestFakeMotionEvent(display_, -1, p.x, p.y, CurrentTime);
    XFlush(display_);
  }
  void Click(POINT p) {
    Move(p);
    Pause(80);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XFlush(display_);
    Pause(60);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
    Pause(80);
  }
  // Turns the mouse wheel over p: positive clicks scroll down, negative up.
  void Wheel(POINT p, int clicks) {
    Move(p);
    Pause(60);
    const unsigned button = clicks > 0 ? 5 : 4;
    for (int i = 0; i < std::abs(clicks); ++i) {
      XTestFakeButtonEvent(display_, button, True, CurrentTime);
      XTestFakeButtonEvent(display_, button, False, CurrentTime);
      XFlush(display_);
      Pause(30);
    }
    Pause(80);
  }
  void Key(KeySym sym, bool shift = false) {
    const KeyCode code = XKeysymToKeycode(display_, sym);
    const KeyCode shiftCode = XKeysymToKeycode(display_, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(display_, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(display_, shiftCode, False, CurrentTime);
    XFlush(display_);
    Pause(25);
  }
  // Types printable ASCII text as a keyboard would (shifted where the key map needs it).
  void Type(const std::string& text) {
    for (char ch : text) {
      const KeySym sym = static_cast<KeySym>(static_cast<unsigned char>(ch));
      const KeyCode code = XKeysymToKeycode(display_, sym);
      const bool shift = code != 0 && XkbKeycodeToKeysymShim(code, 0) != sym;
      Key(sym, shift);
    }
  }
  // The whole screen as a PNG.
  // Writes the screen to a PNG file; *blank tells whether nothing was drawn on it.
  bool SavePng(const std::string& path, bool* blank = nullptr) {
    const int screen = DefaultScreen(display_);
    const int w = DisplayWidth(display_, screen), h = DisplayHeight(display_, screen);
    XImage* image = XGetImage(display_, RootWindow(display_, screen), 0, 0, w, h, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
      for (int x = 0; x < w; ++x) row[x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    }
    if (blank != nullptr) {
      *blank = true;
      for (int y = 0; y < h && *blank; y += 4) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < w; x += 4) {
          if (row[x] != 0) {
            *blank = false;
            break;
          }
        }
      }
    }
    cairo_surface_mark_dirty(surface);
    XDestroyImage(image);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
  }
  static void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  // What a rectangle of the screen shows: its most common colour (0xRRGGBB) and the share of its
  // pixels of another colour (0 for a blank page, a few hundredths for a line of text on it).
  struct Look {
    uint32_t background = 0;
    double ink = 0;
    size_t colours = 0;  // distinct colours: a few for flat panels, many for drawn text
    std::map<uint32_t, long> counts;  // the pixels looked at (every second one each way) by colour
    // Something is drawn on it (text or pictures), not a blank or flat area.
    bool Drawn() const { return ink > 0.003 && colours >= 12; }
    // The pixels looked at within `tolerance` of a colour (0xRRGGBB) in each of its channels.
    long Near(uint32_t colour, int tolerance) const {
      long n = 0;
      for (const auto& [c, count] : counts) {
        bool near = true;
        for (int shift = 0; shift < 24; shift += 8) {
          const int d = static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF);
          near = near && d <= tolerance && d >= -tolerance;
        }
        if (near) n += count;
      }
      return n;
    }
  };
  Look LookAt(const RECT& rc) {
    Look look;
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0) return look;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), rc.left, rc.top, w, h, AllPlanes, ZPixmap);
    if (image == nullptr) return look;
    std::map<uint32_t, long> counts;
    long total = 0;
    for (int y = 0; y < h; y += 2) {
      for (int x = 0; x < w; x += 2) {
        ++counts[static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF];
        ++total;
      }
    }
    XDestroyImage(image);
    long most = 0;
    for (const auto& [colour, n] : counts) {
      if (n > most) {
        most = n;
        look.background = colour;
      }
    }
    look.ink = total > 0 ? static_cast<double>(total - most) / total : 0;
    look.colours = counts.size();
    look.counts = std::move(counts);
    return look;
  }

 private:
  KeySym XkbKeycodeToKeysymShim(KeyCode code, int index) {
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(display_, code, 1, &per);
    const KeySym sym = syms != nullptr && per > index ? syms[index] : NoSymbol;
    if (syms != nullptr) XFree(syms);
    return sym;
  }
  ::Display* display_;
};

// ---- the staged installation and the running client --------------------------------------------

// A copy of the staged installation (files hard-linked where they are only read; the database,
// the settings and every folder the program writes are its own).
inline bool MirrorStage(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  fs::create_directories(to, ec);
  for (auto it = fs::recursive_directory_iterator(from, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // Lexically: fs::relative resolves links, which would name a linked file's target outside the stage.
    const fs::path rel = it->path().lexically_relative(from);
    const std::string first = rel.begin()->string();
    const bool written = first == "config" || first == "localdata";
    const fs::path target = to / rel;
    if (it->is_directory()) {
      // Log folders are made empty: what earlier runs wrote there stays out.
      const std::string name = rel.filename().string();
      fs::create_directories(target, ec);
      if (name == "log" || name == "Log") it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink()) {
      // A staged link (the speech model's files point into the hub's cache) stays a link.
      fs::remove(target, ec);
      ec.clear();
      fs::copy_symlink(it->path(), target, ec);
    } else if (written) {
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
    } else {
      fs::create_hard_link(it->path(), target, ec);
      if (ec) {
        ec.clear();
        fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
      }
    }
    if (ec) {
      *error = "cannot copy " + it->path().string() + ": " + ec.message();
      return false;
    }
  }
  fs::create_directories(to / "Log/AppLog", ec);
  fs::create_directories(to / "Log/VERar", ec);
  return true;
}

// The sanitizers' settings of the client processes a journey starts (the staged programs of the
// sanitised build). The leak check is on; the suppression file beside the journeys names only the
// system libraries that keep blocks for the life of the process (fontconfig, GLib, D-Bus, the web
// engine's JavaScript core), so a leak of the suite's own code ends the process with the sanitizer's exit code
// and its report in the client's output.
inline std::string ClientSanitizerOptions() { return "abort_on_error=0:detect_stack_use_after_return=0"; }
inline std::string ClientLeakOptions() { return std::string("suppressions=") + VEK_CLIENT_LEAK_SUPPRESSIONS; }

// The model hub's cache of this machine, where the bootstrap fetched the pretrained models as a
// user's installation has them: $HF_HUB_CACHE, else $HF_HOME/hub, else ~/.cache/huggingface/hub
// of the user running the journey. The client runs with a home of its own, which hides the cache:
// its engine host then scores every answer without the speech network (a right reading of "I like
// apples and oranges." 2.76 of 5 instead of 4.33). A journey that scores on the network passes
// "HF_HUB_CACHE=" with it in ClientEnvironment() (StudentJourney::HubCache()).
inline std::string MachineHubCache() {
  if (const char* c = std::getenv("HF_HUB_CACHE"); c != nullptr && *c != '\0') return c;
  if (const char* h = std::getenv("HF_HOME"); h != nullptr && *h != '\0') return std::string(h) + "/hub";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.cache/huggingface/hub";
}

// The sanitizers' reports in a process's output (each from its "ERROR:" line to its "SUMMARY:"
// line), "" when there are none.
inline std::string SanitizerReports(const std::string& out) {
  std::string reports;
  for (const char* kind : {"ERROR: LeakSanitizer", "ERROR: AddressSanitizer"}) {
    for (size_t at = out.find(kind); at != std::string::npos; at = out.find(kind, at + 1)) {
      const size_t summary = out.find("SUMMARY:", at);
      const size_t end = summary == std::string::npos ? out.size() : out.find('\n', summary);
      reports += out.substr(at, (end == std::string::npos ? out.size() : end) - at) + "\n";
    }
  }
  return reports;
}

class Client {
 public:
  ~Client() { Stop(); }
  // The program with its arguments (none for the client) and its environment's changes.
  bool Start(const std::string& program, const std::vector<std::string>& env, const std::string& out,
             const std::vector<std::string>& args = {}) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> all;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string key = entry.substr(0, entry.find('='));
      bool replaced = false;
      for (const std::string& mine : env) replaced = replaced || mine.rfind(key + "=", 0) == 0;
      if (!replaced) all.push_back(entry);
    }
    all.insert(all.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : all) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Its own process group: the programs it starts (the engine host, a restart) end with it.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) pid_ = -1;
    group_ = pid_;
    return rc == 0;
  }
  pid_t Pid() const { return pid_; }
  // Ends the client and everything it started (its process group).
  void Stop() {
    if (group_ > 0) ::kill(-group_, SIGKILL);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = group_ = -1;
  }
  // Reaps the first client when it ended by itself (a restart started another).
  bool Ended() {
    if (pid_ <= 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      endedBySelf_ = true;
      status_ = status;
      return true;
    }
    return false;
  }
  // Whether the first client ended by itself (reaped by Ended), and how.
  bool EndedBySelf() const { return endedBySelf_; }
  bool ExitedCleanly() const { return endedBySelf_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }
  std::string HowItEnded() const {
    if (!endedBySelf_) return "still running or stopped by the journey";
    if (WIFEXITED(status_)) return "exit code " + std::to_string(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_)) return "signal " + std::to_string(WTERMSIG(status_));
    return "status " + std::to_string(status_);
  }

 private:
  pid_t pid_ = -1;
  pid_t group_ = -1;
  bool endedBySelf_ = false;
  int status_ = 0;
};

// ---- the journey -------------------------------------------------------------------------------

// The private runtime folder of the whole test program (cross-process windows): the test and
// every client it starts find each other's windows there and nobody else's.
inline const std::string& RuntimeFolder() {
  static testutil::ScratchDir* dir = new testutil::ScratchDir("/tmp/vek-journey-run-XXXXXX");
  static const bool set = [] {
    ::chmod(dir->path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", dir->path().c_str(), 1);
    return true;
  }();
  (void)set;
  return dir->path();
}

class Journey : public ::testing::Test {
 protected:
  // The journey's name prefixes its screenshots.
  virtual std::string Name() const = 0;
  // The reading list the demo microphone plays (a paper of the demo school).
  virtual std::string Microphone() const { return std::string(VEK_DEMO_DIR) + "/mic/5001.list"; }
  // A desktop with a window manager (dialogs placed and focused over their owners), or the bare
  // X server.
  virtual bool WindowManaged() const { return false; }
  // The X server's screen, width x height (a desktop's by default; a laptop's is 1366x768).
  virtual std::string ScreenSize() const { return "1920x1080"; }
  // The engine home the demo school scores its stream scoring with (below the journey's copy of
  // the staged installation), "" for a school that scores nothing.
  virtual std::string SchoolEngine() const { return ""; }
  // Variables of the client's environment beyond the journey's own (an entry replaces the
  // journey's entry of the same name).
  virtual std::vector<std::string> ClientEnvironment() const { return {}; }
  // Runs after each step's body, before its failure is reported (checks every step shares).
  virtual void AfterStep() {}

  void SetUp() override {
    RuntimeFolder();
    xvfb_ = std::make_unique<testutil::Xvfb>(ScreenSize() + "x24");
    ASSERT_FALSE(xvfb_->Display().empty()) << "Xvfb did not start (package xvfb)";
    if (WindowManaged()) {
      windowManager_ = std::make_unique<testutil::WindowManager>(xvfb_->Display());
      ASSERT_TRUE(windowManager_->Running()) << "the window manager did not start (package openbox)";
    }
    desktop_ = std::make_unique<Desktop>(xvfb_->Display());
    ASSERT_TRUE(desktop_->Ok());
    std::string error;
    ASSERT_TRUE(MirrorStage(VEK_STAGE_DIR, program_, &error)) << error;
    fake::DemoData data;
    ASSERT_TRUE(fake::LoadDemoData(VEK_DEMO_DIR, &data, &error)) << error;
    const std::string engine = SchoolEngine();
    if (!engine.empty()) data.engineHome = program_ + "/" + engine;
    ASSERT_TRUE(server_.Start(&error)) << error;
    server_.SetObserver([this](const fake::Request& r, const fake::Reply& reply) {
      std::lock_guard<std::mutex> lock(trafficLock_);
      traffic_.push_back(r.method + " " + r.path + " " + std::to_string(reply.status));
    });
    school_ = std::make_unique<fake::DemoSchool>(server_, std::move(data));
    // The school's engine loads on a thread of its own, which may change this process's
    // environment: the client starts once it is ready.
    if (!engine.empty()) {
      ASSERT_TRUE(school_->Engine()->WaitReady(180)) << "the school's engine does not score: " << school_->ScoringError();
    }
    stats_ = std::make_unique<fake::StatsEndpoint>(server_);
    // The installation's service settings name the school, as scripts/run.sh writes them, and the
    // telemetry relay's upload goes to the school's statistics endpoint.
    testutil::WriteText(program_ + "/config/apprt.cfg", school_->InstallationSettings());
    testutil::WriteText(program_ + "/config/tlm.ini", "[Upload]\nEndpoint=" + server_.BaseUrl() + "\n");
    for (const char* sub : {"home", "data", "hklm", "cache", "config"}) fs::create_directories(dir_ / sub);
    ::chmod((dir_ / "data").c_str(), 0700);
    // Beside the scenes of scripts/screens.sh, where reviewers look at the client's windows.
    shots_ = fs::path(VEK_SOURCE_DIR) / "build" / "screens";
    fs::create_directories(shots_);
    for (const auto& old : fs::directory_iterator(shots_)) {
      if (old.path().filename().string().rfind(Prefix(), 0) == 0) fs::remove(old.path());
    }
  }
  void TearDown() override {
    client_.Stop();
    // A process of the installation that ended by itself (a sign-out's restart, the exit) ran the
    // leak check on its way out: its report stands in the client's output. The ones the journey
    // stops here end without one.
    const std::string reports = SanitizerReports(testutil::ReadText(Path("client.out")));
    EXPECT_TRUE(reports.empty()) << "journey " << Name() << ": a process of the installation reported:\n" << reports;
    if (client_.EndedBySelf()) {
      EXPECT_TRUE(client_.ExitedCleanly()) << "journey " << Name() << ": the client ended with "
                                           << client_.HowItEnded() << "\n--- client output (tail) ---\n"
                                           << Tail(testutil::ReadText(Path("client.out")), 60);
    }
    // The client's whole log and output stay beside the screenshots.
    if (!shots_.empty()) {
      testutil::WriteText((shots_ / (Prefix() + "client.log")).string(), LogTail(1 << 30));
      std::error_code ec;
      fs::copy_file(dir_ / "client.out", shots_ / (Prefix() + "client.out"), fs::copy_options::overwrite_existing, ec);
    }
    for (pid_t pid : Others()) ::kill(pid, SIGKILL);
    stats_.reset();
    school_.reset();
    server_.Stop();
    desktop_.reset();
    windowManager_.reset();
    xvfb_.reset();
  }

  // What the journey's screenshots and logs are named with: "journey-<name>-".
  std::string Prefix() const { return "journey-" + Name() + "-"; }

  std::string Path(const char* sub) const { return (dir_ / sub).string(); }

  // Starts the staged client on the private display.
  void StartClient() {
    std::vector<std::string> env = {
        "DISPLAY=" + xvfb_->Display(), "VEK_DISPLAY=gtk", "GDK_BACKEND=x11", "HOME=" + Path("home"),
        "XDG_DATA_HOME=" + Path("data"), "XDG_CACHE_HOME=" + Path("cache"), "XDG_CONFIG_HOME=" + Path("config"),
        "XDG_RUNTIME_DIR=" + RuntimeFolder(), "VEK_HKLM_DIR=" + Path("hklm"), "VEK_KIT_QUERY=" + Path("controls.txt"),
        "VEK_DEMO_MIC=" + Microphone(),
        "ASAN_OPTIONS=" + ClientSanitizerOptions(), "LSAN_OPTIONS=" + ClientLeakOptions()};
    for (const std::string& extra : ClientEnvironment()) {
      const std::string key = extra.substr(0, extra.find('=') + 1);
      auto same = std::find_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(key, 0) == 0; });
      if (same != env.end()) {
        *same = extra;
      } else {
        env.push_back(extra);
      }
    }
    started_ = Clock::now();
    firstWindowTimed_ = false;
    ASSERT_TRUE(client_.Start(program_ + "/Vek", env, dir_ / "client.out"));
  }

  // The kit's report of every client window (whichever process of the journey shows them).
  Report Query() {
    std::vector<HWND> windows;
    ::EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
          reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    const UINT query = ::RegisterWindowMessage("VekKitQuery");
    const std::string file = dir_ / "controls.txt";
    Report all;
    std::vector<DWORD> asked;
    for (HWND h : windows) {
      DWORD pid = 0;
      ::GetWindowThreadProcessId(h, &pid);
      if (std::find(asked.begin(), asked.end(), pid) != asked.end()) continue;
      char cls[64] = {};
      ::GetClassName(h, cls, sizeof cls);
      if (std::string(cls) == "EvalHostDlg") continue;
      DWORD_PTR frames = 0;
      if (::SendMessageTimeout(h, query, 0, 0, 0, 3000, &frames) == 0 || frames == 0) continue;
      asked.push_back(pid);
      Report one = ParseReport(testutil::ReadText(file));
      all.frames.insert(all.frames.end(), one.frames.begin(), one.frames.end());
    }
    return all;
  }

  // Asks the kit until done holds (true) or the bound passes (false); the last report in *last.
  bool WaitFor(const std::function<bool(const Report&)>& done, int boundMs, Report* last = nullptr) {
    const auto start = Clock::now();
    for (;;) {
      Report r = Query();
      const bool ok = done(r);
      if (last != nullptr) *last = r;
      if (ok) return true;
      if (MsSince(start) > boundMs) return false;
      Desktop::Pause(150);
    }
  }

  // Runs one step of the journey: a screenshot after it, and on failure the step's name, the
  // last screenshot and the tails of the client's log and of the service's traffic.
  // A step is reported as failed by its own failures only: one failed check early in a journey
  // does not report every later step as failed too.
  void Step(const std::string& name, const std::function<void()>& body) {
    const auto start = Clock::now();
    step_ = name;
    const int before = FailuresSoFar();
    body();
    AfterStep();
    Shot(name);
    std::printf("[journey %s] %s: %lld ms\n", Name().c_str(), name.c_str(), MsSince(start));
    std::fflush(stdout);
    if (FailuresSoFar() > before) {
      ADD_FAILURE() << "journey " << Name() << " failed at step \"" << name << "\"; last screenshot " << lastShot_
                    << "\n--- client log (tail) ---\n" << LogTail(40) << "\n--- service (tail) ---\n" << TrafficTail(25)
                    << "\n--- windows ---\n" << Query().Texts();
      failed_ = true;
    }
  }
  bool Failed() const { return failed_; }
  // The failed checks of the running test so far.
  static int FailuresSoFar() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) return 0;
    int failed = 0;
    for (int i = 0; i < test->result()->total_part_count(); ++i) failed += test->result()->GetTestPartResult(i).failed();
    return failed;
  }

  void Shot(const std::string& name) {
    char index[8];
    std::snprintf(index, sizeof index, "%02d", ++shotCount_);
    const std::string path = (shots_ / (Prefix() + index + "-" + name + ".png")).string();
    // A window the kit reports may not be drawn yet: the shot waits a little for it.
    bool blank = true;
    for (int tries = 0; tries < 10; ++tries) {
      if (!desktop_->SavePng(path, &blank)) return;
      if (!blank) break;
      Desktop::Pause(300);
    }
    lastShot_ = path;
  }

  // Clicks a control (its centre) found by name in the current report; false when not shown.
  bool Click(const std::string& name, const std::string& frameClass = "", int boundMs = 20000) {
    Report r;
    const bool shown = WaitFor(
        [&](const Report& rep) {
          const Control* c = rep.Find(name, frameClass);
          return c != nullptr && !c->Empty() && !c->Disabled();
        },
        boundMs, &r);
    if (!shown) return false;
    desktop_->Click(r.Find(name, frameClass)->Centre());
    return true;
  }
  // Clicks a control until done holds, as a person clicks again when nothing happened: a dialog
  // the kit reports as laid out may not take input yet on a loaded machine (its first click then
  // goes nowhere). Clicks again every 3 s while the control is still shown; false when done does
  // not hold within the bound.
  bool ClickUntil(const std::string& name, const std::string& frameClass, const std::function<bool(const Report&)>& done,
                  int boundMs, Report* last = nullptr) {
    const auto start = Clock::now();
    Report r;
    while (MsSince(start) <= boundMs) {
      const Control* c = nullptr;
      if (WaitFor(
              [&](const Report& rep) {
                if (done(rep)) return true;
                c = rep.Find(name, frameClass);
                return c != nullptr && !c->Empty() && !c->Disabled();
              },
              boundMs - static_cast<int>(MsSince(start)), &r) &&
          done(r)) {
        if (last != nullptr) *last = r;
        return true;
      }
      if (c == nullptr) break;
      desktop_->Click(r.Find(name, frameClass)->Centre());
      if (WaitFor(done, 3000, &r)) {
        if (last != nullptr) *last = r;
        return true;
      }
    }
    if (last != nullptr) *last = r;
    return false;
  }
  // Clicks the n-th shown control of that name of a frame (a row's button of a list).
  bool ClickNth(const std::string& name, const std::string& frameClass, int n, int boundMs = 20000) {
    Report r;
    const bool shown = WaitFor(
        [&](const Report& rep) {
          const Control* c = rep.Nth(name, frameClass, n);
          return c != nullptr && !c->Disabled();
        },
        boundMs, &r);
    if (!shown) return false;
    desktop_->Click(r.Nth(name, frameClass, n)->Centre());
    return true;
  }
  bool ClickText(const std::string& text, const std::string& frameClass, int boundMs = 20000) {
    Report r;
    const bool shown = WaitFor(
        [&](const Report& rep) {
          const Frame* f = rep.FrameOf(frameClass);
          return f != nullptr && f->WithText(text) != nullptr;
        },
        boundMs, &r);
    if (!shown) return false;
    desktop_->Click(r.FrameOf(frameClass)->WithText(text)->Centre());
    return true;
  }
  // Turns the wheel over a scrolling body until the named control lies within it; false when it
  // does not come into view.
  bool ScrollTo(const std::string& name, const std::string& body, const std::string& frameClass) {
    for (int turn = 0; turn < 40; ++turn) {
      Report r = Query();
      const Control* c = r.Find(name, frameClass);
      const Control* b = r.Find(body, frameClass);
      if (c == nullptr || b == nullptr) return false;
      if (c->rc.top >= b->rc.top && c->rc.bottom <= b->rc.bottom) return true;
      desktop_->Wheel(b->Centre(), c->rc.bottom > b->rc.bottom ? 4 : -4);
    }
    return false;
  }
  // Waits until the named control's area shows a drawn page: more than a trace of pixels besides
  // its background, in many colours (a blank page, or one that never loaded, shows none; a flat
  // panel a few). The last look in *seen.
  bool ShowsAPage(const std::string& name, const std::string& frameClass, int boundMs, int nth = 0,
                  Desktop::Look* seen = nullptr) {
    Desktop::Look look;
    const bool shown = WaitFor(
        [&](const Report& rep) {
          const Control* c = rep.Nth(name, frameClass, nth);
          if (c == nullptr) return false;
          look = desktop_->LookAt(c->rc);
          return look.Drawn();
        },
        boundMs);
    if (seen != nullptr) *seen = look;
    return shown;
  }

  // Clicks into an edit and types.
  bool TypeInto(const std::string& name, const std::string& frameClass, const std::string& text) {
    if (!Click(name, frameClass)) return false;
    desktop_->Type(text);
    return true;
  }

  std::string LogTail(int lines) const {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(program_ + "/Log/AppLog", ec)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    std::string text;
    for (const auto& f : files) text += testutil::ReadText(f);
    return Tail(text, lines);
  }
  std::string TrafficTail(size_t lines) {
    std::lock_guard<std::mutex> lock(trafficLock_);
    std::string out;
    for (size_t i = traffic_.size() > lines ? traffic_.size() - lines : 0; i < traffic_.size(); ++i) {
      out += traffic_[i] + "\n";
    }
    return out;
  }
  static std::string Tail(const std::string& text, int lines) {
    size_t at = text.size();
    for (int n = 0; n <= lines && at != std::string::npos && at > 0; ++n) at = text.rfind('\n', at - 1);
    return at == std::string::npos || text.empty() ? text : text.substr(at + 1);
  }

  // One value of the client's database (its own copy), "" when there is none.
  std::string Sql(const std::string& query) const {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2((program_ + "/localdata/VEK.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 2000);
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* v = sqlite3_column_text(st, 0);
        out = v != nullptr ? reinterpret_cast<const char*>(v) : "";
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
  }
  int SqlInt(const std::string& query) const { return std::atoi(Sql(query).c_str()); }
  // Every row of a query, a line each with its values joined by '|' (for failure messages).
  std::string SqlRows(const std::string& query) const {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2((program_ + "/localdata/VEK.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 2000);
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
          for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const unsigned char* v = sqlite3_column_text(st, c);
            out += (c > 0 ? "|" : "") + std::string(v != nullptr ? reinterpret_cast<const char*>(v) : "");
          }
          out += "\n";
        }
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
  }

  // Processes of the journey other than the first client (the engine host, a restarted client).
  std::vector<pid_t> Others() const {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
      const pid_t pid = std::atoi(e.path().filename().c_str());
      if (pid <= 0 || pid == client_.Pid()) continue;
      const fs::path exe = fs::read_symlink(e.path() / "exe", ec);
      if (!ec && exe.string().rfind(program_ + "/", 0) == 0) out.push_back(pid);
      ec.clear();
    }
    return out;
  }

  // Waits for the login window, closing the school's announcement that comes before it.
  void PassTheAnnouncement(int boundMs) {
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has("NorvLoginWnd") || rep.ShowsText("我知道了"); }, boundMs,
                        &r))
        << "no login window; the client shows:\n" << r.Texts();
    // The first window the student sees: the school's announcement, or the login window without one.
    if (!firstWindowTimed_) Figure("start_to_first_window", MsSince(started_));
    firstWindowTimed_ = true;
    if (r.Has("NorvLoginWnd")) return;
    Shot("announcement");
    // A click the just-shown announcement did not take (a loaded machine) is made again, as a
    // person clicks again when nothing happened.
    const auto start = Clock::now();
    while (!r.Has("NorvLoginWnd") && MsSince(start) <= boundMs) {
      for (const Frame& f : r.frames) {
        if (const Control* ok = f.WithText("我知道了")) {
          desktop_->Click(ok->Centre());
          break;
        }
      }
      WaitFor([](const Report& rep) { return rep.Has("NorvLoginWnd") || !rep.ShowsText("我知道了"); }, 3000, &r);
      if (!r.ShowsText("我知道了")) break;
    }
  }

  // Signs the student in from the login window (after the school's announcement).
  void SignIn(const std::string& phone, const std::string& password) {
    ASSERT_NO_FATAL_FAILURE(PassTheAnnouncement(60000));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has("NorvLoginWnd"); }, 20000, &r)) << r.Texts();
    Shot("login-window");
    ASSERT_TRUE(TypeInto("phone", "NorvLoginWnd", phone));
    ASSERT_TRUE(TypeInto("password", "NorvLoginWnd", password));
    ASSERT_TRUE(Click("login", "NorvLoginWnd"));
    loginPressed_ = Clock::now();
  }

  testutil::ScratchDir dirHolder_{"/tmp/vek-journey-XXXXXX"};
  fs::path dir_{dirHolder_.path()};
  std::string program_ = (dir_ / "prog").string();
  fs::path shots_;
  std::unique_ptr<testutil::Xvfb> xvfb_;
  std::unique_ptr<testutil::WindowManager> windowManager_;
  std::unique_ptr<Desktop> desktop_;
  fake::HttpServer server_;
  std::unique_ptr<fake::DemoSchool> school_;
  std::unique_ptr<fake::StatsEndpoint> stats_;
  Client client_;
  Clock::time_point started_;
  Clock::time_point loginPressed_;  // the last sign-in's press
  bool firstWindowTimed_ = false;  // the client's first window of this start has been timed
  std::mutex trafficLock_;
  std::vector<std::string> traffic_;
  std::string step_, lastShot_;
  int shotCount_ = 0;
  bool failed_ = false;
};

}  // namespace journey
