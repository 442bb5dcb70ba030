#pragma once
// Request parameter, JSON member and window lookup helpers.
//
// A parameter item of the signed service request is the name, 0x01 and the value, and for typed
// values 0x01 and the type (16 text, 8 number, 32 JSON array text, 64 JSON text).
#include <string>
#include <type_traits>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

struct cJSON;

enum RequestParamKind { kParamJson = 64 };

namespace request_param {
// The value text of an item: a text as it is, an integer in decimal, a floating-point number
// with "%.4lf"; whether the item carries the number type 8.
CString ValueText(const CString& value);
CString ValueText(const char* value);
CString ValueText(const std::string& value);
CString ValueText(long long value);
CString ValueText(double value);
template <typename T>
constexpr bool kIsNumber = std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>;
}  // namespace request_param

// Appends one item: texts untyped, integers and floating-point numbers with the type 8.
template <typename T>
void AddRequestParam(std::vector<CString>& params, const CString& name, const T& value) {
  if constexpr (std::is_integral_v<T> && request_param::kIsNumber<T>) {
    params.push_back(name + "\x01" + request_param::ValueText(static_cast<long long>(value)) + "\x01" "8");
  } else if constexpr (std::is_floating_point_v<T>) {
    params.push_back(name + "\x01" + request_param::ValueText(static_cast<double>(value)) + "\x01" "8");
  } else {
    params.push_back(name + "\x01" + request_param::ValueText(value));
  }
}

// Appends one item with its type: the type 64 (JSON text) whatever the value's kind; any other
// type gives the item of the value's kind as above.
template <typename T>
void AddRequestParam(std::vector<CString>& params, const CString& name, const T& value, int type) {
  if (type != kParamJson) {
    AddRequestParam(params, name, value);
    return;
  }
  CString text;
  if constexpr (std::is_integral_v<T> && request_param::kIsNumber<T>) {
    text = request_param::ValueText(static_cast<long long>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    text = request_param::ValueText(static_cast<double>(value));
  } else {
    text = request_param::ValueText(value);
  }
  params.push_back(name + "\x01" + text + "\x01" "64");
}

// The member of a JSON object found by name ignoring case, as text (a number as its integer in
// "%d", a string as it is) or as an integer (a number's value, a string's decimal value); "" or
// 0 when missing or of another kind.
CString JsonGetString(const cJSON* object, const char* name);
int JsonGetInt(const cJSON* object, const char* name);

// The top-level window of that class (any when null) and title; null when there is none.
HWND FindWndByTitle(const char* className, const char* title);
