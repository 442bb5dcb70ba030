#pragma once
// Texts of the login window's layout that take an outside value: the layout holds a template
// with one "%s", and the value goes in by plain substitution (never as a printf format, so a
// value holding "%" shows as it is).
#include "platform/mfc/cstring.h"

// The template with its first "%s" replaced by the value; a template without one is returned
// unchanged.
inline CString FillTextTemplate(const CString& textTemplate, const CString& value) {
  const int at = textTemplate.Find("%s");
  if (at < 0) return textTemplate;
  return textTemplate.Left(at) + value + textTemplate.Mid(at + 2);
}
