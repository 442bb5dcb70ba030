#pragma once
// FileScoreEngine: scores a finished recording with the online file-scoring service. The
// recording is compressed to Speex in Ogg (Wavesmith), uploaded to the object store, marked
// with "audio/mark", and the result is polled ("point?seq_id=...") every 500 ms for at most
// 120 s on the platform clock; the result becomes the usual "resultmark" reply. Every call
// blocks its (pool) thread and keeps no state. The request goes through the request services the
// caller's score services carry (JobServices::Scores::requests), the poll host follows their
// configuration's test switch and the request services' configuration's hosts.
#include <functional>

#include "client/core/job_services.h"
#include "client/core/run_service_hosts.h"
#include "client/scoring/task_resource.h"
#include "platform/mfc/cstring.h"
#include "platform/win/window.h"

struct AudioMarkRequest {
  CString resource_id;
  CString upload_file_id;
  CString set_id;
  CString entity_id;
  CString order;
  CString txt;
  int practice = 0;
  CString type;
  CString area;
  CString material_id;
};

class FileScoreEngine {
 public:
  // 0 result delivered; -1 upload failed or time-out; -2 no seq_id or service code 10008.
  static int ScoreFile(int practice, TaskResource task, HWND owner, const JobServices::Scores& scores);
  // As ScoreFile without item lookup, resource text, material id or the 10008 reply.
  static int ScoreFileByIds(int practice, TaskResource task, HWND owner, const JobServices::Scores& scores);
  // 0; -1 when the encoder refuses its settings; else the encoder's error.
  static int EncodeWavToSpeex(const CString& wavPath, const CString& outPath);
  // The seq_id (empty on failure); serviceCode receives the service's code (-1 without reply).
  // Sent with requests.Send and requests.Token().
  static CString RequestAudioMark(const JobServices::Requests& requests, const AudioMarkRequest& request,
                                  int& serviceCode);
  // The poll address of the test servers (testVersion) or of production, of the hosts given (the
  // run's, ProgramConfig::hosts, which the request services' configuration carries; defaults in
  // client/core/service_hosts.h).
  static CString MakePointUrl(const CString& seqId, const ServiceHosts& hosts, bool testVersion,
                              const CString& dataFolder);
  // "<aliyun_link_prefix>\<set>\<entity>_<order>\<entity>_<order>.txt".
  static CString MakeResourceTextPath(const ProgramConfigRecord* config, const CString& setId, const CString& entityId, const CString& order);
  // The resource text of the request, or empty: read only from inside the paper root given (the
  // run's, PaperRootRecord), for plain set, entity and order names.
  static CString ReadResourceText(const ProgramConfigRecord* config, const CString& paperRoot, const CString& setId, const CString& entityId,
                                  const CString& order);

 private:
  static int Score(int practice, TaskResource task, HWND owner, bool byIds, const JobServices::Scores& scores);
};

// Runs a scoring job detached from the caller (it owns copies of what it needs and reports only
// through window messages). Tests wait for the jobs with WaitScoringJobs.
void RunScoringJob(const char* what, std::function<void()> job);
bool WaitScoringJobs(int timeoutMs = 30000);
