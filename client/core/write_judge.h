#pragma once
// WriteJudge: the read-write answers judged locally, below the service requests (the paper
// submission builds empty answers with it) and the read-write windows.
//
// The page returns an item's answer as the JSON text of an array of objects with a text member
// "value", one per blank or choice; the client judges it against the item's correct answer and
// keyword as 0 wrong, 1 half right, 2 right, before and without the service. Pure text functions
// in the "ANSI" code page (callers convert stored UTF-8 first); the full-width punctuation is
// matched in that code page's encoding, character by character.
#include "platform/mfc/cstring.h"

class WriteJudge {
 public:
  // The "value" texts of the answer array joined by ";" (useSemicolon) or one blank; an element
  // without "value" adds nothing. Input that is not such an array comes back unchanged.
  static CString JoinAnswerValues(const CString& input, bool useSemicolon);
  // An empty answer: one {"value":""} per piece of the text split at single blanks (perWord;
  // empty pieces count, an empty last one does not), else one. Compact JSON text.
  static CString MakeEmptyAnswer(const CString& text, bool perWord);
  // The sixteen punctuation characters (ASCII and full-width) each become one blank.
  static CString NormalisePunctuation(const CString& text);
  // A blank appended and line breaks removed, then the time marks " a.m. ", " A.M. ", " AM "
  // become " am " and " p.m. ", " P.M. ", " PM " become " pm ".
  static CString NormaliseAmPm(const CString& text);
  // The user's text is one of the correct answer's "/"-separated alternatives ("//" in the
  // answer stands for the alternative "/"); trimmed, case-sensitive.
  static bool MatchAnswer(const CString& correct, const CString& user);
  // Some word (or ";"-part when the answer has parts) sits in the same place as in one of the
  // answer's alternatives.
  static bool MatchPartially(const CString& correct, const CString& user);
  // The answer holds one of the keyword's "/"-alternatives as whole words (every ";"-part of it),
  // case and punctuation set aside.
  static bool MatchKeywords(const CString& user, const CString& keyword);
  // Keyword groups ("/"), their ";"-parts with "|"-synonyms, searched in the joined answer
  // (case-sensitive): 2 when every part of a group is found, 1 when some part of a group is, else 0.
  static int MatchKeywordGroups(const CString& keyword, const CString& input, bool useSemicolon);
  // The judgement of an item by its question's and its own type: 0 wrong, 1 half right, 2 right.
  static int JudgeAnswer(int questionType, int itemType, const CString& correct, const CString& input,
                         const CString& keyword);
};
