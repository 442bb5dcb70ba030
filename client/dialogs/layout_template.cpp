/*
 * Expands a template by cutting it into single directives and giving each to snprintf, after the
 * kind of its value has been checked. The first directive that does not fit ends the work and
 * returns the format itself, so no half-filled text comes out. Values left over are ignored.
 */
#include "client/dialogs/layout_template.h"

#include <cstdio>
#include <cstring>

std::string FormatLayoutTemplate(const std::string& format, const std::vector<TemplateValue>& values) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // For "%05.1f" the scan passes the flag 0, the width 5 and ".1"; end stops on the f, and the
    // directive is the 6 characters from i.
    std::size_t end = i + 1;
    while (end < format.size() && std::strchr("-+ #0", format[end]) != nullptr) ++end;
    while (end < format.size() && format[end] >= '0' && format[end] <= '9') ++end;
    if (end < format.size() && format[end] == '.') {
      ++end;
      while (end < format.size() && format[end] >= '0' && format[end] <= '9') ++end;
    }
    // "l" before a floating-point conversion changes nothing ("%.0lf" is a double's).
    const bool lengthL = end < format.size() && format[end] == 'l';
    if (lengthL) ++end;
    if (end >= format.size() || next >= values.size() || end - i > 16) return format;
    const char conversion = format[end];
    if (lengthL && std::strchr("fFeEgG", conversion) == nullptr) return format;
    const std::string directive = format.substr(i, end - i + 1);
    const TemplateValue& value = values[next++];
    // Bounds each filled directive to 511 characters, however large its width or long its text.
    char piece[512];
    if (std::strchr("di", conversion) != nullptr && std::holds_alternative<int>(value)) {
      std::snprintf(piece, sizeof piece, directive.c_str(), std::get<int>(value));
    } else if (std::strchr("fFeEgG", conversion) != nullptr && std::holds_alternative<double>(value)) {
      std::snprintf(piece, sizeof piece, directive.c_str(), std::get<double>(value));
    } else if (conversion == 's' && std::holds_alternative<std::string>(value)) {
      std::snprintf(piece, sizeof piece, directive.c_str(), std::get<std::string>(value).c_str());
    } else {
      return format;
    }
    out += piece;
    i = end + 1;
  }
  return out;
}
