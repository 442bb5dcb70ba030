#pragma once
// The practice modules' type codes and names.
#include "platform/mfc/cstring.h"

namespace ModuleNames {

CString GetModuleNameByType(const CString& type);

CString GetModuleTypeByName(const CString& name);

// "109" or "110": the dubbing module types.
bool IsDubType(const CString& type);

}  // namespace ModuleNames
