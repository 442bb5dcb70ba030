#pragma once
// Basic types of the browser layer: reference counting, the browser's UTF-16 text, geometry,
// event records and the small enumerations the handlers receive.
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/export.h"
#include "platform/win/types.h"

// ---- reference counting -------------------------------------------------------------------------
// Every object the browser layer hands out or receives is reference counted through this base.
// Interfaces derive from it virtually, so one object may implement several of them with one count.
class VEK_EXPORT CefBase {
 public:
  virtual void AddRef() const = 0;
  virtual bool Release() const = 0;  // true when this call deleted the object
  virtual bool HasOneRef() const = 0;

 protected:
  virtual ~CefBase() = default;
};
using CefBaseRefCounted = CefBase;

// An atomic reference count for implementations; see IMPLEMENT_REFCOUNTING.
class CefRefCount {
 public:
  void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
  bool Release() const { return count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  bool HasOneRef() const { return count_.load(std::memory_order_acquire) == 1; }

 private:
  mutable std::atomic<int> count_{0};
};

// Implements the three counting operations in a class that derives from CefBase interfaces.
#define IMPLEMENT_REFCOUNTING(ClassName)                 \
 public:                                                 \
  void AddRef() const override { ref_count_.AddRef(); } \
  bool Release() const override {                       \
    if (ref_count_.Release()) {                          \
      delete static_cast<const ClassName*>(this);        \
      return true;                                       \
    }                                                    \
    return false;                                        \
  }                                                      \
  bool HasOneRef() const override { return ref_count_.HasOneRef(); } \
                                                         \
 private:                                                \
  CefRefCount ref_count_

// Smart pointer holding one reference.
template <class T>
class CefRefPtr {
 public:
  CefRefPtr() = default;
  CefRefPtr(std::nullptr_t) {}
  CefRefPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  CefRefPtr(const CefRefPtr& o) : CefRefPtr(o.p_) {}
  template <class U>
  CefRefPtr(const CefRefPtr<U>& o) : CefRefPtr(o.get()) {}
  CefRefPtr(CefRefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~CefRefPtr() {
    if (p_) p_->Release();
  }
  CefRefPtr& operator=(const CefRefPtr& o) {
    CefRefPtr(o).swap(*this);
    return *this;
  }
  CefRefPtr& operator=(CefRefPtr&& o) noexcept {
    CefRefPtr(std::move(o)).swap(*this);
    return *this;
  }
  CefRefPtr& operator=(T* p) {
    CefRefPtr(p).swap(*this);
    return *this;
  }
  void swap(CefRefPtr& o) noexcept { std::swap(p_, o.p_); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  operator T*() const { return p_; }

 private:
  T* p_ = nullptr;
};

// ---- text ---------------------------------------------------------------------------------------
// The browser's text type: UTF-16 inside, UTF-8 at the narrow boundary. Invalid input sequences
// become U+FFFD.
class VEK_EXPORT CefString {
 public:
  CefString() = default;
  CefString(const char* utf8);
  CefString(const std::string& utf8);
  CefString(const char16_t* utf16);
  CefString(std::u16string utf16) : s_(std::move(utf16)) {}

  std::string ToString() const;  // UTF-8
  const std::u16string& ToString16() const { return s_; }
  bool empty() const { return s_.empty(); }
  size_t length() const { return s_.size(); }
  void clear() { s_.clear(); }

  friend bool operator==(const CefString& a, const CefString& b) { return a.s_ == b.s_; }
  friend bool operator<(const CefString& a, const CefString& b) { return a.s_ < b.s_; }

 private:
  std::u16string s_;
};

namespace cef {
VEK_EXPORT std::u16string Utf8ToUtf16(const std::string& utf8);
VEK_EXPORT std::string Utf16ToUtf8(const std::u16string& utf16);
}  // namespace cef

// ---- geometry -----------------------------------------------------------------------------------
struct CefRect {
  int x = 0, y = 0, width = 0, height = 0;
  CefRect() = default;
  CefRect(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h) {}
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const CefRect& a, const CefRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }
};
struct CefPoint {
  int x = 0, y = 0;
};
struct CefSize {
  int width = 0, height = 0;
};

// ---- processes, errors ------------------------------------------------------------------------
enum CefProcessId { PID_BROWSER = 0, PID_RENDERER = 1 };

enum cef_errorcode_t {
  ERR_NONE = 0,
  ERR_FAILED = -2,
  ERR_ABORTED = -3,
  ERR_INVALID_URL = -300,
  ERR_CONNECTION_REFUSED = -102,
  ERR_NAME_NOT_RESOLVED = -105,
  ERR_INTERNET_DISCONNECTED = -106,
  ERR_CONNECTION_TIMED_OUT = -118,
  ERR_FILE_NOT_FOUND = -6,
};
using ErrorCode = cef_errorcode_t;

// ---- input events -------------------------------------------------------------------------------
enum cef_event_flags_t : uint32_t {
  EVENTFLAG_NONE = 0,
  EVENTFLAG_CAPS_LOCK_ON = 1 << 0,
  EVENTFLAG_SHIFT_DOWN = 1 << 1,
  EVENTFLAG_CONTROL_DOWN = 1 << 2,
  EVENTFLAG_ALT_DOWN = 1 << 3,
  EVENTFLAG_LEFT_MOUSE_BUTTON = 1 << 4,
  EVENTFLAG_MIDDLE_MOUSE_BUTTON = 1 << 5,
  EVENTFLAG_RIGHT_MOUSE_BUTTON = 1 << 6,
  EVENTFLAG_COMMAND_DOWN = 1 << 7,
  EVENTFLAG_NUM_LOCK_ON = 1 << 8,
  EVENTFLAG_IS_KEY_PAD = 1 << 9,
  EVENTFLAG_IS_LEFT = 1 << 10,
  EVENTFLAG_IS_RIGHT = 1 << 11,
};

enum cef_key_event_type_t { KEYEVENT_RAWKEYDOWN = 0, KEYEVENT_KEYDOWN, KEYEVENT_KEYUP, KEYEVENT_CHAR };

struct CefKeyEvent {
  cef_key_event_type_t type = KEYEVENT_RAWKEYDOWN;
  uint32_t modifiers = 0;
  int windows_key_code = 0;
  int native_key_code = 0;
  int is_system_key = 0;
  char16_t character = 0;
  char16_t unmodified_character = 0;
  // Set by the browser: the page's focused element is an editable field.
  int focus_on_editable_field = 0;
};

struct CefMouseEvent {
  int x = 0;
  int y = 0;
  uint32_t modifiers = 0;
};

enum cef_mouse_button_type_t { MBT_LEFT = 0, MBT_MIDDLE, MBT_RIGHT };

// The native event behind a key event; none in this layer.
using CefEventHandle = void*;
using CefCursorHandle = void*;
using CefWindowHandle = HWND;

enum cef_paint_element_type_t { PET_VIEW = 0, PET_POPUP };

enum cef_drag_operations_mask_t : uint32_t {
  DRAG_OPERATION_NONE = 0,
  DRAG_OPERATION_COPY = 1,
  DRAG_OPERATION_LINK = 2,
  DRAG_OPERATION_GENERIC = 4,
  DRAG_OPERATION_PRIVATE = 8,
  DRAG_OPERATION_MOVE = 16,
  DRAG_OPERATION_DELETE = 32,
  DRAG_OPERATION_EVERY = 0xFFFFFFFF,
};

enum cef_window_open_disposition_t {
  WOD_UNKNOWN = 0,
  WOD_CURRENT_TAB,
  WOD_NEW_FOREGROUND_TAB,
  WOD_NEW_BACKGROUND_TAB,
  WOD_NEW_POPUP,
  WOD_NEW_WINDOW,
};

enum cef_log_severity_t {
  LOGSEVERITY_INFO = 1,
  LOGSEVERITY_WARNING,
  LOGSEVERITY_ERROR,
  LOGSEVERITY_FATAL,
  LOGSEVERITY_DISABLE = 99,  // no logging
};

// Calendar time as the browser reports it (cookies).
struct CefTime {
  int year = 0, month = 0, day_of_week = 0, day_of_month = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};
