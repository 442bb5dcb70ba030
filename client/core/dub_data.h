#pragma once
// The dubbing works the client knows: the dub that is open (its structure with the timed
// sentences), the material ids of every dub structure read in this run, the dub lists of the
// list pages, one per module (the exam list of module 4), and the works asked to open in this run.
//
// The run's DubData is the application context's (AppContext::dubs), handed to the dubbing
// windows, the dub lists' pages and their handlers, the homework pages and jobs that read it;
// tests make their own. Every member is read and written under its one lock and handed out as a
// copy, so a page on the UI thread and a request on a pool
// thread never see a half-written dub. Copies of the records share their score and video
// records (shared_ptr): a copy of a sentence still points at the same DubScore, which is how the
// dubbing handler's results reach every copy of its dub.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"
#include "platform/win/types.h"

// A list work's last result ("score" of an "m/dub/list" work).
struct DubScore_2 {
  int complete_rate = 0;  // percent
  int avg_point = 0;
  int pass = 0;
  int use_time = 0;
  int star_count = 0;
  int video_size = 0;
  CString video_url;
  CString update_time;
  int score_id = 0;
};

// One work of a dub list.
struct DubListItem {
  int id = 0;
  CString name;  // UTF-8 as the service sent it
  int experience = 0;
  CString cover;     // picture address
  int duration = 0;  // milliseconds
  int reserved = 0;
  // Empty when the work came without a score record (never dubbed).
  std::shared_ptr<DubScore_2> score;
};

// One module's dub list: the total count of works and the works of the fetched page.
struct DubGroup {
  int total_count = 0;
  std::vector<std::shared_ptr<DubListItem>> items;
};

// The student's result for one sentence.
struct DubScore {
  bool scored = false;
  double score = 0;  // 0 to 100
  CString word_scores;  // the per-word scores of the reply
  CString wav_file_id;
  CString xml_file_id;
  CString wav_url;
  CString xml_url;
  CString record_file;  // bare file name of the sentence's recording
  CString record_path;  // its full path
};

struct DubStruct;

// One timed sentence of a dub. Times are "hh:mm:ss,mmm" (12 characters).
struct DubSentence {
  CString material_id;  // the sentence's key (scoring, recordings, resources)
  CString time_begin;
  CString time_end;
  CString content;
  CString translate;
  CString mark_type;    // the scoring category
  CString engine_area;  // the scoring region
  CString engine_type;
  CString audio_url;
  int index = 0;  // position in the dub, from 1
  int duration_s = 0;
  int duration_ms = 0;
  int begin_ms = 0;
  int end_ms = 0;
  std::shared_ptr<DubScore> score = std::make_shared<DubScore>();

  // A copy of the last sentence of the dub whose material id is the key; an empty sentence
  // (with a new, unscored score of its own) when none has it.
  static DubSentence FindByMaterialId(const DubStruct& dub, const CString& materialId);
};

struct DubWord {
  CString id;
  CString content;
  CString phonics;
  CString translate;
  CString audio_url;
  CString image_url;
};

// The dub's overall result as the service returned it.
struct DubScoreDetail {
  int score = 0;
  double real_score = 0;
  CString score_id;
  CString dub_id;
  bool present = false;
};

// The dub's composed video.
struct DubVideo {
  CString dub_id;
  int video_size = 0;
  CString video_url;
  CString video_file_id;
  CString update_time;
  CString md5;  // file title of the composed video: its MD5 in lower-case hexadecimal
};

// One dubbing work.
struct DubStruct {
  CString id;
  CString name;
  CString level;
  CString level_order;
  int level_id = 0;
  CString cover;
  CString video_url;
  int video_size = 0;
  CString erasure_video_url;  // the video with the voices removed
  int erasure_video_size = 0;
  CString audio_url;
  int audio_size = 0;
  CString mp3_audio_url;
  int mp3_audio_size = 0;
  CString erasure_audio_url;
  int erasure_audio_size = 0;
  CString knowledge_points;
  int status = 0;
  CString introduction;
  int duration = 0;
  int experience = 0;
  std::vector<CString> themes;
  std::vector<DubWord> words;
  std::vector<DubSentence> sentences;  // in the service's order
  std::shared_ptr<DubScoreDetail> score_detail = std::make_shared<DubScoreDetail>();
  std::shared_ptr<DubVideo> video = std::make_shared<DubVideo>();
};

// A work asked to open in the dubbing practice (DubUtil::OpenDub): the window the loading runs
// over, the caller's page name, the work's id and its module.
struct DubOpenCall {
  HWND window = nullptr;
  CString caller;
  CString dubId;
  int module = 0;
};

// How the dubbing handlers compose a dubbed video.
struct DubComposer {
  // The ffmpeg program; empty: the "ffmpeg" program of the program folder's "ffmpeg" folder, else
  // the one on the system path.
  CString ffmpegProgram;
  // How long a composition's ffmpeg runs may take before they are ended.
  unsigned timeoutMs = 120000;
};

class DubData {
 public:
  DubData() = default;
  DubData(const DubData&) = delete;
  DubData& operator=(const DubData&) = delete;

  // Every loaded dub entry whose id is the integer value of dubId gets the completion rate and
  // the average point rounded half up (UpdateDubScore); score is not used. The result handler,
  // when one is set, is told too.
  void SetDubResult(const CString& dubId, int completeRate, double avgPoint, double score);

  using ResultHandler = std::function<void(int dubId, int completeRate, int roundedScore)>;
  void SetResultHandler(ResultHandler handler);

  // ---- the open dub -------------------------------------------------------------------------
  // A copy of the current dub (its score and video records shared).
  DubStruct GetCurrentDub() const;
  // Replaces the current dub.
  void SetCurrentDub(const DubStruct& dub);
  // Appends the material id of every sentence of the current dub to the material ids.
  void CollectMaterialRows();
  // Every material id collected in this run, oldest first (never emptied).
  std::vector<CString> GetMaterialIds() const;

  // ---- the works opened ----------------------------------------------------------------------
  // Notes a work asked to open (DubUtil::OpenDub notes each before its job starts).
  void NoteOpenCall(const DubOpenCall& call);
  // Every work asked to open in this run, oldest first (never emptied).
  std::vector<DubOpenCall> OpenCalls() const;

  // ---- the composition ----------------------------------------------------------------------
  // The run's composer (the built-in one until a test hands its own).
  DubComposer Composer() const;
  void SetComposer(const DubComposer& composer);

  // ---- dub lists ----------------------------------------------------------------------------
  // The module's list; with create, an empty list is stored first when the module has none.
  // Empty otherwise. A list handed out is never changed afterwards: every change stores a new one.
  std::shared_ptr<const DubGroup> GetDubGroup(int module, bool create);
  // Replaces the module's list in one step.
  void SetDubGroup(int module, std::shared_ptr<const DubGroup> group);
  // A module that has a list gets an empty one (total 0).
  void ResetGroup(int module);
  // In the module's list, the work with the item's id is replaced, else the item is appended;
  // nothing for a module without a list.
  void PutListItem(int module, std::shared_ptr<DubListItem> item);
  // The module's work of that id, or empty.
  std::shared_ptr<DubListItem> FindListItem(int module, int dubId) const;
  // In every module's list the first work whose id is the integer value of dubId gets
  // avg_point = avgPoint rounded half up and complete_rate; a work without a score record gets one.
  void UpdateDubScore(const CString& dubId, int completeRate, double avgPoint);
  // Forgets every module's list (tests).
  void ClearGroups();
  // Forgets the current dub and the material ids (tests).
  void ClearDubForTest();

 private:
  mutable vek::Mutex m_lock;
  DubStruct m_current GUARDED_BY(m_lock);
  std::vector<CString> m_materialIds GUARDED_BY(m_lock);
  std::vector<DubOpenCall> m_openCalls GUARDED_BY(m_lock);
  std::map<int, std::shared_ptr<const DubGroup>> m_groups;
  ResultHandler m_resultHandler GUARDED_BY(m_lock);
  DubComposer m_composer GUARDED_BY(m_lock);
};
