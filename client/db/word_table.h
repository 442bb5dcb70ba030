#pragma once
// The Word table: the words and sentences of an item (texts, phonetic transcriptions, audio and
// the sentence's place in the item's audio). Content is stored UTF-8 and read in the client's
// code page.
#include <vector>

#include "platform/mfc/cstring.h"

struct WordScorePart {
  double Score = 0;
  double EngineScore = 0;
  double MaxScore = 0;
  double Integrity = 0;
  double Fluency = 0;
  double Accuracy = 0;
  double StandardScore = 0;
  double SyllAccentScore = 0;
  CString WordList;
  CString RecordFile;
  CString RecordTime;
  CString RecordFileUrl;
};

struct WordRow {
  int ItemID = 0;
  CString Publishid;
  CString PaperPublishNo;  // not stored: filled by the reader that selects by it
  int PaperID = 0;
  int SecID = 0;
  double Score_max = 0;
  CString Content;
  CString Content_bz;
  CString Translate;
  CString Analyze;
  CString Symbol_norv;
  CString Symbol_std;
  CString Symbol_split;
  CString AudioFilename;
  double BeginTime = 0;
  double EndTime = 0;
  CString Role;
  WordScorePart ScorePart;
};

class CWordTable {
 public:
  static int insertWord(const WordRow* row);
  // The last result; 0 for an empty list.
  static int insertWords(const std::vector<WordRow>& rows);
  // Plain quotes, apostrophes and hyphens for their typographic forms, "</p><p>" for line feeds,
  // in the Content of the paper's rows. The result of the last statement.
  static int normalizeContent(int paperId);
  static int getWordsByPubNo(const CString& paperPublishNo, std::vector<WordRow>& out);
  // The words with their scores from the history table in use (homeworkTables: the homework's).
  static int getWordsWithScores(int paperId, std::vector<WordRow>& out, bool homeworkTables);
};
