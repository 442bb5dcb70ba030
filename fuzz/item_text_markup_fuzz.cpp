// Item texts of a paper package: the practice tree's node titles (markup, brackets and phonetic
// parts removed) and the markup-free form of any text.
#include "client/core/string_util.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  const CString plain = CRichTextUtil::StripMarkup(CString(text));
  // The cleaned text only ever loses characters of the wide form.
  if (plain.GetLength() > static_cast<int>(text.size())) __builtin_trap();
  (void)CRichTextUtil::RemovePhoneticNotation(CString(text));
  return 0;
}
