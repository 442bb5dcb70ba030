#pragma once
// Sends the client's logs to customer service: packs the logs of chosen days (the client's and
// the updater's) into one zip, uploads it to the object store's dump folder with a form post,
// and files a feedback record naming the upload.
#include <cstddef>
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/machine_facts.h"
#include "platform/mfc/cstring.h"

// One text part of a form post, sent in list order.
struct CurlFormField {
  CString name;
  CString value;
};

// The longest reply of the form post: a longer one ends the transfer and fails the post.
constexpr std::size_t kFormReplyLimit = 64 * 1024;

// The object store's form post: the fields in order, then the file (when a path is given) as
// "file" and "submit" = "Submit", with the header "Expect:" emptied. True only for status 200,
// with the whole reply (up to kFormReplyLimit bytes) in reply.
bool PostMultipartForm(const std::vector<CurlFormField>& fields, const CString& filePath, const CString& url,
                       std::string& reply);

class CLogCollectUtil {
 public:
  // Writes "<program folder>\log_<account>_<YYYYmmdd_HHMMSS>.zip" (the account name given, its
  // characters unsafe in a file name replaced) (its path in zipPath; "_1", "_2"
  // ... before ".zip" when a file of that name exists, which is never overwritten) with, for
  // each day ("YYYYmmdd") in order, every "log_<day>.log" below "Log\" (named by its path below
  // that folder) and every file below "Temp\update\log\" whose name contains the day (named
  // "\UpdateLog\" + its path below that folder). After a failed add the rest of that day is
  // skipped. False when any add failed or the zip could not be written; true for no files.
  static bool CollectLogs(const std::vector<CString>& days, CString& zipPath, const std::string& account);
  // Uploads the zip with the object store's dump policy and files the feedback; false (the
  // reason logged) when any step fails. The feedback carries the machine's system name and the
  // program's version given and is sent through the request services.
  static bool UploadLogZip(const JobServices::Requests& requests, const CString& zipPath, const CString& feedback,
                           const CString& contact, const MachineFacts& facts, const std::string& version);
  // Posts the fields, then the file (when a path is given) and "submit" to the URL. True only
  // for status 200; a JSON object reply gains "feedback" and "contact" and is written to
  // content (content is left alone when the reply is not a JSON object).
  static bool PostLogForm(const std::vector<CurlFormField>& fields, const CString& filePath, const CString& url,
                          const CString& feedback, const CString& contact, CString& content);
  // "m/feedback/submit" through the request services, with their session's token and account
  // name, the feedback content and the machine's system name and device id; true when the reply
  // code is 0.
  static bool SubmitFeedback(const JobServices::Requests& requests, const CString& content, const MachineFacts& facts,
                             const std::string& version);
  // The text after the last "\" (the whole path when there is none).
  static CString GetFileName(const CString& path);
};
