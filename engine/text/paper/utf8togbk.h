#pragma once
// Conversion of a paper's UTF-8 text to the engine's GBK text.
#include <cstddef>
#include <string>

// Converts length bytes of UTF-8 input to GBK into out: 0, or -1 when the converter cannot be
// opened or the input holds an invalid or incomplete sequence or a character without a GBK form
// (out unchanged). The two failures print "utf8togbk iconv_open UTF8->GBK failed!" and
// "utf8togbk iconv UTF8->GBK failed!" on standard output. out ends at the first zero byte of the
// converted text.
int utf8togbk(const char* input, std::size_t length, std::string* out);
