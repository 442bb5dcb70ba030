#pragma once
// Whether a text is exactly one of a few names (controls, modules, page kinds).
#include <initializer_list>

#include "platform/mfc/cstring.h"

namespace mainframe {

inline bool OneOf(const CString& text, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (text == name) return true;
  }
  return false;
}

}  // namespace mainframe
