#pragma once
// Script values and contexts of the page side. The application binds native functions on the
// global object of each new context; a page that calls one runs the function's handler.
#include <map>
#include <vector>

#include "platform/cef/cef_browser.h"
#include "platform/base/mutex.h"

class CefV8Value;
class CefV8Handler;
using CefV8ValueList = std::vector<CefRefPtr<CefV8Value>>;

enum cef_v8_propertyattribute_t {
  V8_PROPERTY_ATTRIBUTE_NONE = 0,
  V8_PROPERTY_ATTRIBUTE_READONLY = 1,
  V8_PROPERTY_ATTRIBUTE_DONTENUM = 2,
  V8_PROPERTY_ATTRIBUTE_DONTDELETE = 4,
};

class VEK_EXPORT CefV8Handler : public virtual CefBase {
 public:
  // Runs a native function. Return true when handled; set retval for a result (undefined when
  // left empty) or exception to throw in the page.
  virtual bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                       CefRefPtr<CefV8Value>& retval, CefString& exception) = 0;
};

// One script value. Numbers are script numbers: IsInt() is true for a whole number that fits
// 32 bits, IsDouble() for every number. Reading a value as a kind it is not gives that kind's
// empty value (false, 0, empty text).
class VEK_EXPORT CefV8Value : public virtual CefBase {
 public:
  static CefRefPtr<CefV8Value> CreateUndefined();
  static CefRefPtr<CefV8Value> CreateNull();
  static CefRefPtr<CefV8Value> CreateBool(bool value);
  static CefRefPtr<CefV8Value> CreateInt(int32_t value);
  static CefRefPtr<CefV8Value> CreateDouble(double value);
  static CefRefPtr<CefV8Value> CreateString(const CefString& value);
  static CefRefPtr<CefV8Value> CreateObject();
  static CefRefPtr<CefV8Value> CreateArray(int length);
  static CefRefPtr<CefV8Value> CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler);

  bool IsValid() const { return true; }
  bool IsUndefined() const { return kind_ == Kind::Undefined; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool IsBool() const { return kind_ == Kind::Bool; }
  bool IsInt() const;
  bool IsDouble() const { return kind_ == Kind::Number; }
  bool IsString() const { return kind_ == Kind::String; }
  bool IsObject() const { return kind_ == Kind::Object || kind_ == Kind::Array || kind_ == Kind::Function; }
  bool IsArray() const { return kind_ == Kind::Array; }
  bool IsFunction() const { return kind_ == Kind::Function; }

  bool GetBoolValue() const { return kind_ == Kind::Bool && number_ != 0; }
  int32_t GetIntValue() const;
  double GetDoubleValue() const { return kind_ == Kind::Number ? number_ : 0.0; }
  CefString GetStringValue() const { return kind_ == Kind::String ? text_ : CefString(); }

  // Object properties (objects, arrays and functions).
  bool HasValue(const CefString& key) const;
  CefRefPtr<CefV8Value> GetValue(const CefString& key) const;  // none when absent
  bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value, cef_v8_propertyattribute_t attribute);
  std::vector<CefString> GetKeys() const;
  int GetArrayLength() const { return kind_ == Kind::Array ? length_ : 0; }

  CefString GetFunctionName() const { return kind_ == Kind::Function ? text_ : CefString(); }
  CefRefPtr<CefV8Handler> GetFunctionHandler() const { return handler_; }

 private:
  enum class Kind { Undefined, Null, Bool, Number, String, Object, Array, Function };
  explicit CefV8Value(Kind kind) : kind_(kind) {}
  ~CefV8Value();

  Kind kind_;
  double number_ = 0;
  CefString text_;
  int length_ = 0;
  CefRefPtr<CefV8Handler> handler_;
  mutable vek::Mutex mu_;
  std::map<CefString, std::pair<CefRefPtr<CefV8Value>, cef_v8_propertyattribute_t>> props_ GUARDED_BY(mu_);
  IMPLEMENT_REFCOUNTING(CefV8Value);
};

// The script context of one document of one frame.
class VEK_EXPORT CefV8Context : public virtual CefBase {
 public:
  // The context whose script is running on this thread (a native function runs inside it).
  static CefRefPtr<CefV8Context> GetCurrentContext();
  static CefRefPtr<CefV8Context> GetEnteredContext() { return GetCurrentContext(); }
  static bool InContext() { return GetCurrentContext() != nullptr; }

  // False once the document is gone.
  bool IsValid() const;
  CefRefPtr<CefBrowser> GetBrowser() const { return browser_; }
  CefRefPtr<CefFrame> GetFrame() const { return frame_; }
  CefRefPtr<CefV8Value> GetGlobal() const { return global_; }
  bool IsSame(CefRefPtr<CefV8Context> that) const { return that.get() == this; }
  bool Enter();
  bool Exit();

 private:
  friend class CefV8ContextAccess;
  CefV8Context(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  CefRefPtr<CefV8Value> global_;
  std::atomic<bool> valid_{true};
  IMPLEMENT_REFCOUNTING(CefV8Context);
};
