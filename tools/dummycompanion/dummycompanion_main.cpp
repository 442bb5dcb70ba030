// Stand-in for a companion program of the client (engine host, telemetry relay, updater).
//
// It takes its role from the name it runs under: "EvalHost" registers the engine host's window
// "RidiruVI"; any other name registers a window titled with that name. It records its
// arguments, one a line, in "<record dir>/<name>.<pid>.args" (the record dir is
// $DUMMY_RECORD_DIR, else the program's folder) and then writes "<name>.<pid>.ready".
//
// Environment options (read at start):
//   DUMMY_REFUSE_CLOSE=1   WM_CLOSE is answered but the window stays
//   DUMMY_WINDOWS=n        n windows with the same title (1 to 8); when one closes, the next is
//                          re-titled so it becomes the one other processes find
//   DUMMY_TITLE=text       the title instead of the one taken from the name
//   DUMMY_LIFETIME_MS=n    ends by itself after n ms (default 120000), so no dummy outlives a test
//   DUMMY_SCRIPT=file      after "ready", runs the file's lines in order, fields separated by tabs:
//                            copydata <title> <text>             the text by WM_COPYDATA (sent)
//                            post <title> <msg> <wParam> <lParam> a posted message
//                            wait <ms>
//                          the window of the title is looked for up to 5 s; then writes
//                          "<name>.<pid>.script-done"
//   DUMMY_REPLY=file       for every WM_COPYDATA received, once its handler has returned, sends
//                          each line "<title>\t<text>" of the file by WM_COPYDATA, "{logid}" in the
//                          text replaced by the number after "logid" in what was received
//   DUMMY_MARKS=file       the scripted engine host: every "domark" received (not a health check)
//                          is answered with the file's next line "<msgcode>\t<resultfs>[\t<category>
//                          [\t<resultxml>]]" as a "resultmark" reply carrying the task's id, sent
//                          by WM_COPYDATA to the window titled as the task's "sender" once the
//                          handler has returned; when the lines run out, nothing is answered
// Every WM_COPYDATA it receives is kept as "<name>.<pid>.copydata.<n>" (n from 1), the payload's
// bytes exactly as sent (cbData bytes), written before the message is answered.
// The program ends when its last window is gone.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/clock.h"
#include "platform/win/copydata.h"
#include "platform/win/window.h"

namespace {

std::vector<HWND> g_windows;
std::string g_stem;
int g_copies = 0;
bool g_refuseClose = false;
std::string g_title;
std::vector<std::string> g_replyLines;
std::vector<std::string> g_pendingReplies;  // sent once the WM_COPYDATA handler has returned
constexpr UINT kSendReplies = WM_USER + 1;
std::vector<std::string> g_markLines;
size_t g_nextMark = 0;

std::vector<std::string> SplitTabs(const std::string& line);

// The string value of a member in a received JSON text ("" when none); escapes \" and \\ undone.
std::string MemberOf(const std::string& text, const std::string& name) {
  size_t at = text.find("\"" + name + "\"");
  if (at == std::string::npos) return "";
  at = text.find(':', at + name.size() + 2);
  if (at == std::string::npos) return "";
  at = text.find('"', at);
  if (at == std::string::npos) return "";
  std::string value;
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      value += text[++i];
    } else if (text[i] == '"') {
      return value;
    } else {
      value += text[i];
    }
  }
  return "";
}

// A text as a JSON string literal's inside.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

// The scripted answer to one "domark" ("" when none is due): "<sender title>\t<reply>".
std::string ScriptedMark(const std::string& received) {
  if (MemberOf(received, "task") != "domark" || received.find("health_check") != std::string::npos) return "";
  if (g_nextMark >= g_markLines.size()) return "";
  std::vector<std::string> f = SplitTabs(g_markLines[g_nextMark++]);
  f.resize(4);
  const std::string category = f[2].empty() ? MemberOf(received, "category") : f[2];
  const std::string reply = "{\"id\":\"" + Escaped(MemberOf(received, "id")) + "\",\"sender\":\"" + Escaped(g_title) +
                            "\",\"task\":\"resultmark\",\"receiver\":\"\",\"content\":{\"msgcode\":\"" +
                            Escaped(f[0]) + "\",\"msgstr\":\"\",\"category\":\"" + Escaped(category) +
                            "\",\"resultxml\":\"" + Escaped(f[3]) + "\",\"resultfs\":\"" + Escaped(f[1]) +
                            "\",\"wav_url\":\"\",\"xml_url\":\"\"}}";
  return MemberOf(received, "sender") + "\t" + reply;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

std::vector<std::string> ReadLines(const char* path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The number after "logid" in a received text ("" when none).
std::string LogIdOf(const std::string& text) {
  size_t at = text.find("\"logid\"");
  if (at == std::string::npos) return "";
  at = text.find_first_of("-0123456789", at + 7);
  if (at == std::string::npos) return "";
  size_t end = text.find_first_not_of("-0123456789", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

HWND FindTarget(const std::string& title) {
  for (int i = 0; i < 500; ++i) {
    if (HWND h = FindWindow(nullptr, title.c_str())) return h;
    Sleep(10);
  }
  return nullptr;
}

void SendReplyText(const std::string& line) {
  std::vector<std::string> f = SplitTabs(line);
  if (f.size() < 2) return;
  if (HWND to = FindTarget(f[0])) win::SendCopyDataText(to, f[1]);
}

void RunScript(const char* path) {
  for (const std::string& line : ReadLines(path)) {
    std::vector<std::string> f = SplitTabs(line);
    if (f.size() >= 3 && f[0] == "copydata") {
      if (HWND to = FindTarget(f[1])) win::SendCopyDataText(to, f[2]);
    } else if (f.size() >= 5 && f[0] == "post") {
      if (HWND to = FindTarget(f[1])) {
        PostMessage(to, static_cast<UINT>(std::atoi(f[2].c_str())), static_cast<WPARAM>(std::atoll(f[3].c_str())),
                    static_cast<LPARAM>(std::atoll(f[4].c_str())));
      }
    } else if (f.size() >= 2 && f[0] == "wait") {
      Sleep(static_cast<DWORD>(std::atoi(f[1].c_str())));
    }
  }
}

LRESULT DummyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    if (g_refuseClose) return 0;
    DestroyWindow(hwnd);
    if (!g_windows.empty()) {
      // Taking the title again publishes the next window under it.
      SetWindowText(g_windows.front(), "");
      SetWindowText(g_windows.front(), g_title.c_str());
    }
    return 0;
  }
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data == nullptr) return 0;
    std::ofstream out(g_stem + ".copydata." + std::to_string(++g_copies), std::ios::binary);
    if (data->lpData != nullptr) out.write(static_cast<const char*>(data->lpData), data->cbData);
    if (!g_markLines.empty()) {
      const std::string mark = ScriptedMark(win::CopyDataText(data));
      if (!mark.empty()) {
        g_pendingReplies.push_back(mark);
        PostMessage(hwnd, kSendReplies, 0, 0);
      }
    }
    if (!g_replyLines.empty()) {
      const std::string id = LogIdOf(win::CopyDataText(data));
      for (std::string reply : g_replyLines) {
        for (size_t at = reply.find("{logid}"); at != std::string::npos; at = reply.find("{logid}")) {
          reply.replace(at, 7, id);
        }
        g_pendingReplies.push_back(reply);
      }
      PostMessage(hwnd, kSendReplies, 0, 0);
    }
    return 1;
  }
  if (msg == kSendReplies) {
    std::vector<std::string> replies;
    replies.swap(g_pendingReplies);
    for (const std::string& reply : replies) SendReplyText(reply);
    return 0;
  }
  if (msg == WM_DESTROY) {
    for (auto it = g_windows.begin(); it != g_windows.end(); ++it) {
      if (*it == hwnd) {
        g_windows.erase(it);
        break;
      }
    }
    if (g_windows.empty()) PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string SelfPath(const char* argv0) {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return argv0;
  buf[n] = 0;
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  std::string self = SelfPath(argv[0]);
  std::string name = BaseName(self);
  const char* recordDir = std::getenv("DUMMY_RECORD_DIR");
  std::string folder = recordDir && *recordDir ? recordDir : FolderOf(self);
  std::string stem = folder + "/" + name + "." + std::to_string(::getpid());
  g_stem = stem;
  {
    std::ofstream out(stem + ".args", std::ios::binary);
    for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
  }

  const char* refuse = std::getenv("DUMMY_REFUSE_CLOSE");
  g_refuseClose = refuse && std::string(refuse) == "1";
  const char* title = std::getenv("DUMMY_TITLE");
  g_title = title && *title ? title : (name == "EvalHost" ? "RidiruVI" : name);
  int count = 1;
  if (const char* n = std::getenv("DUMMY_WINDOWS")) count = std::atoi(n);
  if (count < 1) count = 1;
  if (count > 8) count = 8;
  long lifetime = 120000;
  if (const char* l = std::getenv("DUMMY_LIFETIME_MS")) lifetime = std::atol(l);

  WNDCLASS wc{};
  wc.lpfnWndProc = DummyProc;
  wc.lpszClassName = "DummyCompanion";
  RegisterClass(&wc);
  for (int i = 0; i < count; ++i) {
    HWND hwnd = CreateWindowEx(0, "DummyCompanion", g_title.c_str(), WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    if (!hwnd) return 2;
    g_windows.push_back(hwnd);
  }
  if (const char* replies = std::getenv("DUMMY_REPLY")) g_replyLines = ReadLines(replies);
  if (const char* marks = std::getenv("DUMMY_MARKS")) g_markLines = ReadLines(marks);
  std::ofstream(stem + ".ready") << "ready\n";
  if (const char* script = std::getenv("DUMMY_SCRIPT")) {
    RunScript(script);
    std::ofstream(stem + ".script-done") << "done\n";
  }

  DWORD start = GetTickCount();
  MSG msg;
  for (;;) {
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return 0;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    if (static_cast<long>(GetTickCount() - start) > lifetime) return 3;
    WaitMessageTimeout(100);
  }
}
