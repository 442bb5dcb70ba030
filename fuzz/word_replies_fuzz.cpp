// The word routes' reply bodies: word structures, a unit's word list, a notebook page, notebook
// membership and the mastery rate. The first byte picks the reader.
#include <string>

#include "client/practice/Word/word_data.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int which = data[0] % 5;
  vekfuzz::Input in(data + 1, size - 1);
  const CString body(in.rest().c_str());
  switch (which) {
    case 0: {
      std::vector<WordExData> words(1);
      const int rc = WordUtil::ReadWordStructReply(body, words);
      if (rc != 1 && words.size() != 1) __builtin_trap();  // refused or no "data": untouched
      break;
    }
    case 1: {
      std::vector<WordListCatalog> catalogs;
      std::vector<SixFieldRow> rows;
      if (WordUtil::ReadWordListReply(body, catalogs, rows)) {
        size_t words = 0;
        for (const auto& c : catalogs) words += c.words.size();
        if (words > rows.size()) __builtin_trap();  // every kept word has its material row
      }
      break;
    }
    case 2: {
      WordNotebookData_Group page;
      page.count = -3;
      if (!WordUtil::ReadNotebookReply(body, 5, page) && page.count != -3) __builtin_trap();
      for (const auto& item : page.items) {
        if (!item || !item->ex) __builtin_trap();
        if (page.create.Compare(item->create) < 0) __builtin_trap();
      }
      break;
    }
    case 3: {
      std::map<int, int> isIn{{1, 1}};
      WordUtil::ReadInNotebookReply(body, isIn);
      break;
    }
    default: {
      int rate = 0;
      WordUtil::ReadMasterRateReply(body, rate);
      break;
    }
  }
  return 0;
}
