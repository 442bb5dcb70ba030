#pragma once
// Text handed to a page's script. Outside text (answers, names, anything a page or a service
// gave) reaches a script only as a JSON string literal spliced into a constant format, so quotes,
// backslashes and line breaks in it can never end the string or add code.
#include <string>

#include "platform/mfc/cstring.h"

// The text (UTF-8) as a JSON string literal with its quotes, e.g. "a\"b".
std::string ScriptStringLiteral(const std::string& text);
std::string ScriptStringLiteral(const CString& text);

// The call "name(a, b)" of a pair text "[a,b]" (brackets anywhere dropped, the whole trimmed, split
// at its commas), each part a string literal; empty unless the text has exactly two parts. The
// caller checks the function name (the page's rule for it).
CString ScriptPairCall(const CString& functionName, const CString& pair);
