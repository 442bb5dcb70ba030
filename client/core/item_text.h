#pragma once
// Item texts and answers: the word-score markup, package addresses in JSON, digits, widths and the
// elapsed time a page shows.
#include <cstdint>

#include "platform/mfc/cstring.h"

// True when the text is neither empty nor "0" (homework ids, mistake ids: "0" means none).
bool IsNonZeroText(const CString& text);

namespace ItemText {

int EstimateTextWidth(const CString& text);

CString GetTextAfterDash(const CString& text);

// The word-score markup of an item text: one record per word, word 0x01 score 0x02, where
// the score is the word's record of the score list (records of lower-case words; a word that
// occurs again takes its next record), "4" for a word the list lacks and "-1" for a role
// label; "<br><tab>" stands between paragraphs. paragraphs counts the words that carried a
// paragraph break.
CString ConvertRoleText(const CString& scoreList, const CString& itemText, int& paragraphs);

// "zip_url" of the first element of a JSON array; empty when there is none.
CString GetFirstZipUrl(const CString& json);

// False only for a text of digits and white space (at least one character).
bool ContainsNonDigit(const CString& text);

// Minutes and seconds ("62:05") since the start (seconds since the epoch; the homework windows
// give their keeper's start, CHomeworkTime::GetStartTime); empty for a start of 0 or less.
CString FormatMinSec(std::int64_t start);

}  // namespace ItemText
