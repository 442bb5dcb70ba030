#pragma once
// Test helpers of the engine host's peers: a top-level window recording the WM_COPYDATA messages
// it receives (with their JSON members read), and the requests a client sends.
#include <cjson/cJSON.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win/copydata.h"
#include "tests/platform/win/testutil/fn_window.h"

namespace evalhost_test {

// A message as a window received it, with the members of its JSON text (all strings) and those
// of its content object.
struct Received {
  std::string text;
  std::string bytes;  // all cbData bytes
  DWORD size = 0;
  std::map<std::string, std::string> member;
  std::map<std::string, std::string> content;
  const std::string& operator[](const std::string& name) const {
    static const std::string none = "(missing)";
    auto it = member.find(name);
    return it == member.end() ? none : it->second;
  }
  std::string c(const std::string& name) const {
    auto it = content.find(name);
    return it == content.end() ? "(missing)" : it->second;
  }
};

inline void ReadMembers(const cJSON* object, std::map<std::string, std::string>* out) {
  for (const cJSON* m = object ? object->child : nullptr; m; m = m->next)
    if (cJSON_IsString(m)) (*out)[m->string] = m->valuestring;
}

inline Received ParseReceived(const COPYDATASTRUCT* cds) {
  Received r;
  r.size = cds->cbData;
  r.bytes.assign(static_cast<const char*>(cds->lpData), cds->cbData);
  r.text = win::CopyDataText(cds);
  cJSON* root = cJSON_Parse(r.text.c_str());
  ReadMembers(root, &r.member);
  ReadMembers(cJSON_GetObjectItemCaseSensitive(root, "content"), &r.content);
  cJSON_Delete(root);
  return r;
}

// A top-level window of the test with a title, recording the WM_COPYDATA it receives.
class Peer {
 public:
  explicit Peer(const std::string& title) {
    fn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_COPYDATA) {
        received.push_back(ParseReceived(reinterpret_cast<const COPYDATASTRUCT*>(l)));
        return 1;
      }
      return DefWindowProc(h, m, w, l);
    };
    hwnd_ = wintest::MakeWindow(&fn_, title.c_str(), nullptr, WS_OVERLAPPED);
  }
  ~Peer() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }
  // The messages of one task name ("taskparse", "callback", "resultmark").
  std::vector<Received> of(const std::string& task) const {
    std::vector<Received> out;
    for (const Received& r : received)
      if (r["task"] == task) out.push_back(r);
    return out;
  }
  std::vector<Received> received;

 private:
  wintest::Handler fn_;
  HWND hwnd_ = nullptr;
};

// A request's JSON text; the content is given as JSON text.
inline std::string Request(const std::string& id, const std::string& task, const std::string& content = "{}",
                           const std::string& cancancel = "1", const std::string& sender = "VekMain") {
  return "{\"id\":\"" + id + "\",\"task\":\"" + task + "\",\"sender\":\"" + sender +
         "\",\"receiver\":\"RidiruVI\",\"cancancel\":\"" + cancancel + "\",\"content\":" + content + "}";
}

// The content of a "domark".
inline std::string MarkContent(const std::string& ppr, const std::string& wav,
                               const std::string& category = "read_sentence", const std::string& region = "") {
  return "{\"pprfile\":\"" + ppr + "\",\"wavefile\":\"" + wav + "\",\"category\":\"" + category +
         "\",\"region\":\"" + region + "\"}";
}

}  // namespace evalhost_test
