// What the homework windows read from outside: a wrong-question homework's question sets (its
// Structs array text, or its one Struct object) and the point service's rank reply. The first
// byte chooses the reader; every set read has a plain id and an empty or http(s) zip address.
#include "client/db/parse_paper.h"
#include "client/practice/homework/homework_replies.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte() % 3;
  const CString text = in.rest().c_str();
  if (choice == 2) {
    HomeworkReplies::ReadFeedbackRank(text);
    return 0;
  }
  const std::vector<WrongSetEntry> sets =
      choice == 0 ? HomeworkReplies::ReadWrongSets(text, "") : HomeworkReplies::ReadWrongSets("", text);
  for (const WrongSetEntry& set : sets) {
    if (set.setId.IsEmpty() || !CParsePaper::IsPlainName(set.setId)) __builtin_trap();
    CString zip = set.zipUrl;
    zip.MakeLower();
    if (!zip.IsEmpty() && zip.Find("http://") != 0 && zip.Find("https://") != 0) __builtin_trap();
    if (set.structText.IsEmpty()) __builtin_trap();
  }
  return 0;
}
