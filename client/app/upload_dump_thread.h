#pragma once
// The upload of crash dumps at the start after a crash: every "*.dmp" of the crash folder goes to
// the object store's "dump" folder with the store's form post, is reported to the service as
// feedback ("m/feedback/submit") and is moved to the backup folder (deleted when the move fails).
// A dump whose upload failed stays for the next start.
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/machine_facts.h"
#include "client/core/thread_pool.h"
#include "client/server/log_collect_util.h"
#include "platform/mfc/cstring.h"

class UploadDumpThread : public ThreadRequest {
 public:
  // The machine's facts and the program's version its feedback records carry (the system name,
  // the client version), and the object store's configuration address the dumps' policy comes from
  // (ProgramConfig::ossName); the feedback records go through the request services (copied).
  UploadDumpThread(const MachineFacts& facts, const std::string& version, const CString& ossName,
                   const JobServices::Requests& requests)
      : facts_(facts), version_(version), ossName_(ossName), requests_(requests) {}
  // Posts the process-wide job to the pool once per start (the job never deletes itself); the job
  // is made at the first start, with the facts and the configuration the start-up has by then.
  static bool Start(const MachineFacts& facts, const std::string& version, const CString& ossName,
                    const JobServices::Requests& requests);
  int Execute() override;
  // Uploads one dump and files its feedback; false (the reason logged at ERROR) on any failure.
  bool UploadOne(const CString& path);
  // The store's form post: true only for HTTP 200, the whole reply in reply.
  bool PostForm(const std::vector<CurlFormField>& fields, const CString& filePath, const CString& url,
                CString& reply);
  bool SubmitFeedback(const CString& content);

 private:
  const MachineFacts facts_;
  const std::string version_;
  const CString ossName_;
  const JobServices::Requests requests_;
};

// Names of the folder's entries whose extension (from the last dot) equals extension exactly,
// letter case included, in the order the system lists them. False when the folder cannot be
// listed.
bool ListFilesByExtension(const CString& folder, const CString& extension, std::vector<CString>& names);
// The text after the last backslash (the whole text without one).
CString GetFileNameOfPath(const CString& path);
