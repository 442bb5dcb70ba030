#pragma once
// Play steps of items and papers (ItemCtrl, PaperCtrl) and the upload queue RecDataForUpload:
// every scored answer that must reach the service waits there as one row with three done flags
// (recording, result XML, score record). Rows are marked, never deleted, when done.
#include <vector>

#include "client/db/cpp_sqlite3.h"
#include "platform/mfc/cstring.h"

class CHomeworkTime;

struct ItemCtrlRow {
  int Serial = 0;
  int PaperID = 0;
  int Playtime = 0;
  CString PublishID;
  CString Playtype;
  CString Filename;
  CString Fileparams;
  CString Playparams;
  CString Playhint;
  CString Synchro;
  CString Title;
  CString Titledesc;
  CString extendedfield1;
  CString extendedfield2;
};

struct PaperCtrlRow {
  int PaperID = 0;
  int Serial = 0;
  CString Playtype;
  CString Filename;
  CString Fileparams;
  int Playtime = 0;
  CString Playparams;
  CString Playhint;
  CString Synchro;
  CString Title;
  CString Titledesc;
};

// One queue row, as the score recorder builds it and the upload loops read it back.
struct UploadRecRow {
  int RecID = 0;
  CString UserID;
  int IsUploadData = 0;
  int IsUploadXml = 0;
  int IsUploadRec = 0;
  int IsMissed = 0;  // written by insert; not read back
  CString XmlPath;
  CString FilePath;
  CString PaperID;  // the paper's publish number
  CString Entity_Id;
  CString Entity_OrderId;
  CString PaperItemType;
  double Score = 0;
  CString ScoreJson;
  CString C_Time;
  CString Upload_File_Id;
  CString Detail_file_id;
  CString HomeworkID = "0";
  CString MistakeID = "0";
  int UseTime = 0;
  int Correct = 0;
  CString WavUrl;
  CString XMLUrl;
  CString Resource_id;
  CString SeqID;
  CString Serial_id;  // written by insert; not read back
};
using UploadQueueRow = UploadRecRow;

class CItemCtrlTable {
 public:
  static int insertItemCtrl(const ItemCtrlRow* row);
  // The result of the last insert; 0 for an empty list.
  static int insertItemCtrls(const std::vector<ItemCtrlRow>& rows);
};

class CPaperCtrlTable {
 public:
  static int insertPaperCtrl(PaperCtrlRow row);
};

class CRecDataForUpload {
 public:
  // Queues one answer: flags other than 1 become 0; a homework row's UseTime becomes the time
  // the keeper counts spent on the homework so far; PaperItemType is stored as UTF-8; an empty
  // C_Time becomes the current local time. RecID and Retry are left to the database.
  static int insert(UploadRecRow row, CHomeworkTime& keeper);

  // The next row whose score is not submitted: homework rows first, then practice rows, each
  // group oldest first; none (0) while the client is closing. 1 and the record filled.
  static int getNextToSubmit(UploadRecRow* out);
  // The next submitted row with a file still to upload, in the same order.
  static int getNextWithFilesPending(UploadRecRow* out);
  // The same among one account's rows (UserID), passing over the rows whose RecID is listed
  // (rows with updates still pending): what another student queued on this computer waits for
  // their own sign-in and never goes up under someone else's token.
  static int getNextToSubmit(UploadRecRow* out, const CString& userId, const std::vector<int>& skipRecIds);
  static int getNextWithFilesPending(UploadRecRow* out, const CString& userId, const std::vector<int>& skipRecIds);
  // 1 when the homework still has rows of the user whose score is not submitted (missed rows
  // counted only with includeMissed); 0 without a query for an empty or "0" homework id.
  static int countPending(const CString& userId, const CString& homeworkId, bool includeMissed);
  // The user's rows answering the wrongbook mistake whose score is not submitted yet (the
  // submission reports the correction to the service); 0 for an empty or "0" mistake id.
  static int countPendingOfMistake(const CString& userId, const CString& mistakeId);
  // The user's homework rows whose recording is not uploaded (never below 0).
  static int countPendingData(const CString& userId);
  static int countUnsubmittedOfHomework(const CString& homeworkId);
  // Appends the trimmed, non-empty XmlPath of rows whose XML is pending; returns the rows read.
  static int getPendingXmlPaths(std::vector<CString>& out);

  static int setAllUploaded(int recId);
  static int setMissed(int recId);
  static int setUploadFileId(int recId, const CString& id);
  static int setDetailFileId(int recId, const CString& id);
  static int setDataUploaded(int recId);
  static int setXmlUploaded(int recId);
  static int setRecUploaded(int recId);
  static int incrementRetry(int recId);
  static int markMissed(const CString& homeworkId);
  static int markOthersMissed(const CString& homeworkId);
  static int deletePendingOfPaper(const CString& paperPublishNo);
  // 0 without a statement for an empty id.
  static int deleteMissedOfHomework(const CString& homeworkId);
  // Marks missed the submitted rows whose file uploads failed more than 100 times and that
  // were queued more than three days ago, logging each; the update's change result.
  static int removeAbandoned();
  // Deletes the rows that are done (all three flags set) or missed; rows still waiting stay.
  static int clearFinished();

  static UploadRecRow& readRow(CppSQLite3Query& q, UploadRecRow& out);
};
