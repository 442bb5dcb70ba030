#pragma once
// Filling a text that a layout gives as a printf-style template. The template comes from a file
// outside the program, so it is checked first: each conversion must take the next value's kind
// (d/i an int, s a text, f/F/e/E/g/G a double; flags, width and precision allowed, no '*' and
// no length modifier but the "l" of a double's, as in "%.0lf") and the template must use no more
// values than given. A template that does not fit is handed back unchanged.
#include <string>
#include <variant>
#include <vector>

using TemplateValue = std::variant<int, std::string, double>;

std::string FormatLayoutTemplate(const std::string& format, const std::vector<TemplateValue>& values);
