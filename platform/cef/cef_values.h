#pragma once
// Typed argument lists and the process messages that carry them between the page side and the
// browser side.
#include <variant>
#include <vector>

#include "platform/cef/cef_types.h"
#include "platform/base/mutex.h"

enum cef_value_type_t { VTYPE_INVALID = 0, VTYPE_NULL, VTYPE_BOOL, VTYPE_INT, VTYPE_DOUBLE, VTYPE_STRING };
using CefValueType = cef_value_type_t;

// A list of typed values. Reading an entry as another type than it holds gives that type's empty
// value (false, 0, 0.0, empty text), as does reading past the end of the list.
class VEK_EXPORT CefListValue : public virtual CefBase {
 public:
  static CefRefPtr<CefListValue> Create();

  bool IsValid() const { return true; }
  size_t GetSize() const;
  bool SetSize(size_t size);  // new entries are null
  bool Clear();
  bool Remove(size_t index);
  CefValueType GetType(size_t index) const;

  bool GetBool(size_t index) const;
  int GetInt(size_t index) const;
  double GetDouble(size_t index) const;
  CefString GetString(size_t index) const;

  // Setting past the end grows the list.
  bool SetNull(size_t index);
  bool SetBool(size_t index, bool value);
  bool SetInt(size_t index, int value);
  bool SetDouble(size_t index, double value);
  bool SetString(size_t index, const CefString& value);

  CefRefPtr<CefListValue> Copy() const;

 private:
  struct Null {};
  using Entry = std::variant<Null, bool, int, double, CefString>;
  CefListValue() = default;
  Entry At(size_t index) const;
  bool Put(size_t index, Entry e);

  mutable vek::Mutex mu_;
  std::vector<Entry> items_ GUARDED_BY(mu_);
  IMPLEMENT_REFCOUNTING(CefListValue);
};

// A named message with an argument list, sent between the browser side and the page side.
class VEK_EXPORT CefProcessMessage : public virtual CefBase {
 public:
  static CefRefPtr<CefProcessMessage> Create(const CefString& name);

  bool IsValid() const { return true; }
  CefString GetName() const { return name_; }
  CefRefPtr<CefListValue> GetArgumentList() const { return args_; }
  // A deep copy: the copy's list is independent of this one.
  CefRefPtr<CefProcessMessage> Copy() const;

 private:
  explicit CefProcessMessage(const CefString& name);
  CefString name_;
  CefRefPtr<CefListValue> args_;
  IMPLEMENT_REFCOUNTING(CefProcessMessage);
};
