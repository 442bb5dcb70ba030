#pragma once
// The frames the window factory opens, by frame class name ("CLoginFrame"). A feature registers
// the maker of its frame class in the registry it is handed (the run's is AppContext::frameMakers,
// which the run's window factory makes its frames from); a maker receives what the opener hands
// over, in order, builds the frame (constructor and setters) and returns it with its paint
// manager, before its window exists. The factory then creates, places and shows the window.
// Classes whose features have not landed are registered with a shell (CShellFrame) by the
// start-up.
#include <any>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/mfc/cstring.h"

namespace DuiLib {
class CWindowWnd;
class CPaintManagerUI;
}  // namespace DuiLib

// What an opener hands a frame, in order. Character texts are kept as CString.
class FrameArgs {
 public:
  FrameArgs() = default;
  template <class... T>
  static FrameArgs Of(T&&... values) {
    FrameArgs args;
    (args.Add(std::forward<T>(values)), ...);
    return args;
  }
  template <class T>
  void Add(T&& value) {
    using V = std::decay_t<T>;
    if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*> || std::is_same_v<V, std::string>) {
      values_.emplace_back(CString(value));
    } else {
      values_.emplace_back(std::forward<T>(value));
    }
  }
  std::size_t size() const { return values_.size(); }
  // The value at index when it is there and of that type, else the fallback.
  template <class T>
  T Get(std::size_t index, T fallback = T()) const {
    if (index >= values_.size()) return fallback;
    const T* value = std::any_cast<T>(&values_[index]);
    return value != nullptr ? *value : fallback;
  }

 private:
  std::vector<std::any> values_;
};

struct MadeFrame {
  DuiLib::CWindowWnd* window = nullptr;
  DuiLib::CPaintManagerUI* paintManager = nullptr;
};

using FrameMaker = std::function<MadeFrame(const FrameArgs& args)>;

// A registry of frame makers by frame class. Its holder outlives every window made from it; the
// makers may be registered and asked from any thread.
class FrameMakers {
 public:
  FrameMakers() = default;
  FrameMakers(const FrameMakers&) = delete;
  FrameMakers& operator=(const FrameMakers&) = delete;

  // Registers (or replaces) the maker of a frame class.
  void Register(const std::string& frameClass, FrameMaker maker);
  bool IsRegistered(const std::string& frameClass) const;
  // A new frame of the class; an empty MadeFrame when no maker is registered or it made none.
  // The maker runs outside the registry's lock (it may register or ask for others).
  MadeFrame Make(const std::string& frameClass, const FrameArgs& args) const;

 private:
  mutable vek::Mutex lock_;
  std::map<std::string, FrameMaker> makers_ GUARDED_BY(lock_);
};
