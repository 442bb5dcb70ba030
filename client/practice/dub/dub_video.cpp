// The dubbing handler's composition, submission and upload.
//
// The composition runs ffmpeg three times in "<program>\ffmpeg" by argument vector: the
// background sound is taken out of the voice-free video (video_bg.aac), the sentence recordings
// are mixed over it at their start times (remix.aac), and the mix is muxed back into the video
// (video_final.mp4). Each run is waited for in 500 ms steps; once the composition's time (120 s)
// is used up the running ffmpeg is ended and the composition fails. The working folder is
// shared, so one composition runs at a time in the process.
#include <cjson/cJSON.h>

#include <atomic>
#include <functional>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/md5.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/core/thread_pool.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/db/dub_video_table.h"
#include "client/practice/dub/dub_handler.h"
#include "client/practice/dub/dub_video.h"
#include "client/server/ali_oss.h"
#include "client/server/download_file.h"
#include "client/score_sync/score_utils.h"
#include "platform/base/mutex.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "platform/win/process.h"
#include "platform/win/sync.h"

namespace {

vek::Mutex g_compositionLock;  // one composition at a time: the working folder is shared

// A pool job running one function (deleted after it ran).
class CDubPoolJob : public ThreadRequest {
 public:
  // The job owns itself once queued: it must come from new, and the poster must not touch it after
  // a successful PostRequest. If the pool refuses it, Execute never runs and the poster deletes
  // it, as UploadVideo does.
  explicit CDubPoolJob(std::function<void()> fn) : m_fn(std::move(fn)) {}
  int Execute() override {
    m_fn();
    delete this;
    return 0;
  }

 private:
  std::function<void()> m_fn;
};

CString DubAppDir() { return AppPaths::GetAppDirectory(); }
CString FfmpegFolder() { return DubAppDir() + "\\ffmpeg"; }
CString TempFolder() { return DubAppDir() + "\\ffmpeg\\temp"; }

bool DubFileExists(const CString& path) { return ::PathFileExists(path.GetString()) != FALSE; }

bool IsDigestText(const CString& text) { return DubVideoCommand::IsDigest(text); }

// A command-line word: quoted when it holds a blank (our arguments hold no quotes).
std::string QuotedWord(const std::string& word) {
  // An empty word is quoted too, otherwise it would vanish from the command line and shift the
  // arguments after it. The mix's filter graph holds blanks, so it depends on these quotes to
  // reach ffmpeg as one argument.
  return word.find_first_of(" \t") == std::string::npos && !word.empty() ? word : "\"" + word + "\"";
}

// The composer's own program wins, then the one in the ffmpeg folder when it exists there, and
// last the bare name "ffmpeg".
CString FfmpegProgram(const DubComposer& composer) {
  if (!composer.ffmpegProgram.IsEmpty()) return composer.ffmpegProgram;
  const CString installed = FfmpegFolder() + "\\ffmpeg";
  return DubFileExists(installed) ? CString(win::ResolvePath(installed.GetString()).c_str()) : CString("ffmpeg");
}

}  // namespace

// Builds one input and one delay filter per recording, then a single amix over them all. For
// {a.wav, 0} and {b.wav, 1500} the graph holds [1]adelay=0|0[1_], then [2]adelay=1500|1500[2_],
// and ends in [0][1_][2_]amix=3.
std::vector<std::string> DubVideoCommand::MixArguments(const std::vector<std::pair<CString, int>>& sentences) {
  std::vector<std::string> args = {"-y", "-i", "video_bg.aac"};
  CString filters, labels;
  // ffmpeg numbers its inputs from 0 in the order of the "-i" arguments. The background is input
  // 0, so recording i has to be labelled i + 1; another "-i" put in front would shift every label.
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    args.push_back("-i");
    args.push_back(sentences[i].first.GetString());
    CString piece;
    piece.Format(" [%d]adelay=%d|%d[%d_], ", static_cast<int>(i + 1), sentences[i].second, sentences[i].second,
                 static_cast<int>(i + 1));
    filters += piece;
    CString label;
    label.Format("[%d_]", static_cast<int>(i + 1));
    labels += label;
  }
  CString graph;
  // Each piece ends in a comma, so the amix part must follow directly. Its count is the recordings
  // plus the background, and equals the number of labels in front of it.
  graph.Format("%s [0]%samix=%d", filters.GetString(), labels.GetString(), static_cast<int>(sentences.size() + 1));
  args.push_back("-filter_complex");
  args.push_back(graph.GetString());
  args.insert(args.end(), {"-acodec", "aac", "remix.aac"});
  return args;
}

std::vector<std::string> DubVideoCommand::BackgroundArguments() {
  return {"-y", "-i", "video.mp4", "-vn", "-acodec", "aac", "video_bg.aac"};
}

// The explicit maps take the picture from input 0 and the sound from input 1, so a sound track in
// video.mp4 itself is not used. The picture is copied without re-encoding, which keeps this run
// short.
std::vector<std::string> DubVideoCommand::MuxArguments() {
  return {"-y", "-i", "video.mp4", "-i", "remix.aac", "-map", "0:v:0", "-map", "1:a:0",
          "-c:v", "copy", "-c:a", "aac", "video_final.mp4"};
}

// The deadline is an absolute tick count, not a duration, so several runs can share one time
// budget. It is looked at only after a 500 ms wait has expired: a run may overshoot by about that
// much, and one started after the deadline still gets its first wait.
int DubVideoCommand::Run(const CString& program, const std::vector<std::string>& args, const CString& folder,
                         std::uint64_t deadlineMs, CString& failure) {
  std::string commandLine = QuotedWord(program.GetString());
  for (const std::string& arg : args) commandLine += " " + QuotedWord(arg);
  const std::string workDir = win::ResolvePath(folder.GetString());
  PROCESS_INFORMATION pi{};
  STARTUPINFO si{};
  // CreateProcess may write to the command line, hence the mutable buffer from data(). The working
  // folder matters as much as the arguments, since the vectors name their files without a path.
  if (!::CreateProcess(program.GetString(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, workDir.c_str(),
                       &si, &pi)) {
    failure.Format("cannot start %s", program.GetString());
    return -1;
  }
  ::CloseHandle(pi.hThread);
  DWORD result = WAIT_TIMEOUT;
  while (result == WAIT_TIMEOUT) {
    result = ::WaitForSingleObject(pi.hProcess, 500);
    if (result == WAIT_TIMEOUT && GetTickCount64() >= deadlineMs) break;
  }
  // A failed wait ends up here as well as an expired one, because the loop goes on only for
  // WAIT_TIMEOUT. After the kill, the wait of up to 5 s gives the process time to let go of its
  // files before the next composition deletes them.
  if (result != WAIT_OBJECT_0) {
    // The time is used up: the child is ended, not left running over the shared folder.
    ::TerminateProcess(pi.hProcess, 1);
    ::WaitForSingleObject(pi.hProcess, 5000);
    ::CloseHandle(pi.hProcess);
    failure = "time-out, ffmpeg ended";
    return -2;
  }
  // Starts at 1 so that an exit code that cannot be read counts as a failure.
  DWORD code = 1;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hProcess);
  if (code != 0) failure.Format("ffmpeg exit code %u", static_cast<unsigned>(code));
  return static_cast<int>(code);
}

bool DubVideoCommand::IsDigest(const CString& text) {
  if (text.GetLength() != 32) return false;
  for (int i = 0; i < text.GetLength(); ++i) {
    // The cast keeps bytes above 127 from reaching isxdigit as negative values, for which its
    // behaviour is undefined.
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

CString DubVideoCommand::CacheName(const CString& url) {
  CString lower = url.Left(8);
  lower.MakeLower();
  if (lower.Find("http://") != 0 && lower.Find("https://") != 0) return CString();
  const CString title = AppPaths::GetFileTitleFromUrl(url);
  const int slash = url.ReverseFind('/');
  const CString name = slash >= 0 ? url.Mid(slash + 1) : url;
  // The whole last part of the address must be the digest and ".mp4", 36 characters. With a query
  // behind it, or with ".MP4", the name is made from the MD5 of the full address instead, so
  // different queries get different cache files.
  if (IsDigestText(title) && name == title + ".mp4") {
    CString lowered = title;
    return lowered.MakeLower() + ".mp4";
  }
  CString digest(Cmd5Util::MD5(url.GetString()).c_str());
  return digest.MakeLower() + ".mp4";
}

// Sets cachePath as soon as the address is accepted, so it may name a file that does not exist
// when the result is false. A failed download or a wrong digest removes the file, or the next call
// would take it for a finished copy.
bool DubVideoCommand::EnsureVoiceFreeVideo(const CString& url, CString& cachePath, const TransferInputs& transfer) {
  const CString name = CacheName(url);
  if (name.IsEmpty()) {
    VEK_LOG(LOG_ERROR, "[dub] voice-free video refused (not http or https): %s", url.GetString());
    return false;
  }
  cachePath = TempFolder() + "\\" + name;
  const CString title = name.Left(32);
  // A file already in the cache is used without hashing it again; the digest check further down is
  // for a fresh download.
  if (DubFileExists(cachePath)) return true;
  if (!CDownLoadFile::EnsureLocalCopy(url, cachePath, transfer) || !DubFileExists(cachePath)) {
    VEK_LOG(LOG_ERROR, "[dub] voice-free video not downloaded: %s", url.GetString());
    ::DeleteFile(cachePath.GetString());
    return false;
  }
  // A file named by its digest must have that digest; anything else is not kept.
  const CString urlName = url.Mid(url.ReverseFind('/') + 1);
  // 36 is 32 digits plus ".mp4". The names agree when CacheName took the digest from the address;
  // a name made by hashing the address says nothing about the content, so it is not compared with
  // it.
  if (urlName.GetLength() == 36 && name.CompareNoCase(urlName) == 0) {
    const CString digest(CFileHash::FileMD5(win::ResolvePath(cachePath.GetString())).c_str());
    if (digest.CompareNoCase(title) != 0) {
      VEK_LOG(LOG_ERROR, "[dub] voice-free video %s does not match its digest", urlName.GetString());
      ::DeleteFile(cachePath.GetString());
      return false;
    }
  }
  return true;
}

// Clears the working folder, gathers the recordings and the voice-free video in it, then runs
// ffmpeg three times. It blocks while another composition holds the lock. The video's md5 is set
// only at the very end, so after a failure it keeps its former value.
bool CDubHandler::GenerateVideo() EXCLUDES(g_compositionLock) {
  VEK_LOG(LOG_INFO, "[dub] gennerate video begin");
  vek::MutexLock composing(g_compositionLock);
  const CString folder = FfmpegFolder();
  win::CreateDirectories(win::ResolvePath(TempFolder().GetString()));
  // Leftovers must go first: an old video_final.mp4 would otherwise pass the existence check after
  // the runs. The temp folder below is left alone, as it holds the cached and the finished videos.
  for (const char* name : {"video.mp4", "video_final.mp4", "err.txt", "list.txt", "success.txt", "video_bg.aac",
                           "remix.aac"}) {
    ::DeleteFile((folder + "\\" + name).GetString());
  }
  // Earlier recordings: names of 5 characters or more ending in ".wav" (exact case).
  for (const CString& name : CPathUtil::ListFileNames(folder)) {
    if (name.GetLength() >= 5 && name.Right(4) == ".wav") ::DeleteFile((folder + "\\" + name).GetString());
  }
  std::vector<std::pair<CString, int>> inputs;
  for (const DubSentence& sentence : m_dub.sentences) {
    const DubScore& score = *sentence.score;
    // One sentence without a usable recording fails the whole dub, before anything is downloaded.
    // The name is joined to the working folder and later given to ffmpeg, so it has to pass as a
    // plain file name.
    if (score.record_file.IsEmpty() || !CAliOSS::IsPlainFileName(score.record_file) ||
        !DubFileExists(score.record_path)) {
      VEK_LOG(LOG_ERROR, "[dub] generate video fail - sentence %s has no recording", sentence.material_id.GetString());
      return false;
    }
    ::CopyFile(score.record_path.GetString(), (folder + "\\" + score.record_file).GetString(), FALSE);
    // The bare name is enough because Run starts ffmpeg in this folder. The order of inputs
    // decides the labels in the mix.
    inputs.emplace_back(score.record_file, sentence.begin_ms);
  }
  CString cache;
  if (!DubVideoCommand::EnsureVoiceFreeVideo(m_dub.erasure_video_url, cache, m_service.Transfer()) ||
      !::CopyFile(cache.GetString(), (folder + "\\video.mp4").GetString(), FALSE)) {
    VEK_LOG(LOG_ERROR, "[dub] generate video fail - no voice-free video");
    return false;
  }
  const DubComposer composer = m_dubs.Composer();
  const CString program = FfmpegProgram(composer);
  // One deadline covers all three runs: with 120 s in total, a first run of 10 s leaves 110 s for
  // the other two. It is set after the download, whose time therefore does not count.
  const std::uint64_t deadline = GetTickCount64() + composer.timeoutMs;
  // The order is fixed, since each run reads what the one before wrote: video_bg.aac goes into the
  // mix, and remix.aac into the final video.
  const std::vector<std::string> runs[] = {DubVideoCommand::BackgroundArguments(),
                                           DubVideoCommand::MixArguments(inputs), DubVideoCommand::MuxArguments()};
  for (const auto& args : runs) {
    CString failure;
    const int code = DubVideoCommand::Run(program, args, folder, deadline, failure);
    if (code == -2) {
      VEK_LOG(LOG_ERROR, "[dub] cannot find successfile, %s", failure.GetString());
      return false;
    }
    if (code != 0) {
      VEK_LOG(LOG_ERROR, "[dub] generate video fail - %s", failure.GetString());
      return false;
    }
  }
  const CString finalVideo = folder + "\\video_final.mp4";
  if (!DubFileExists(finalVideo)) {
    VEK_LOG(LOG_ERROR, "[dub][success file exists] final video not found");
    return false;
  }
  // The finished video is kept in the temp folder under its own MD5. UploadVideo rebuilds the same
  // path from the md5 that Submit stores, so both places must agree on the name, and the copy
  // outlasts the clearing of the next composition.
  const CString md5(CFileHash::FileMD5(win::ResolvePath(finalVideo.GetString())).c_str());
  if (md5.IsEmpty()) {
    VEK_LOG(LOG_ERROR, "[dub][success file exists] generate video file md5 fail");
    return false;
  }
  ::CopyFile(finalVideo.GetString(), (TempFolder() + "\\" + md5 + ".mp4").GetString(), FALSE);
  m_dub.video->md5 = md5;
  VEK_LOG(LOG_INFO, "[dub] gennerate video success [%s]", md5.GetString());
  return true;
}

// Whole seconds since 1970. Submit sends the difference as the practice time, so a start at 1000
// and an end at 1090 give 90; MarkStart must have run before it.
void CDubHandler::MarkStart() { m_startTime = static_cast<std::int64_t>(std::time(nullptr)); }
void CDubHandler::MarkEnd() { m_endTime = static_cast<std::int64_t>(std::time(nullptr)); }

// Reserves the upload slot, synchronises the scores with it and records the video for UploadVideo.
// It belongs after GenerateVideo, which sets the md5 stored here, and before UploadVideo, which
// reads the row back by homework and dub id.
bool CDubHandler::Submit() {
  CString slot;
  if (CAliOSS(m_service).PreUpload(slot) != 0 || slot.IsEmpty()) {
    VEK_LOG(LOG_ERROR, "[dub] no upload slot for dub %s", m_dub.id.GetString());
    return false;
  }
  m_dub.video->video_file_id = slot;
  MarkEnd();
  std::vector<DubSentenceRecord> sentences;
  for (const DubSentence& sentence : m_dub.sentences) {
    auto entry = std::make_shared<ScoreDetailEntry>();
    entry->real_score = sentence.score->score;
    entry->audio = sentence.score->wav_url;
    entry->detail_file = sentence.score->xml_url;
    sentences.push_back({sentence.material_id, entry});
  }
  int code = -1;
  try {
    // ScoreSync can report a failure by throwing an int, which is turned into an ordinary code so
    // that the row below is still written.
    code = CScoreUtils(m_service).ScoreSync(m_homeworkId, 0, 0, static_cast<int>(m_endTime - m_startTime), sentences,
                                            slot, static_cast<int>(m_startTime), m_dub.id, m_dubs, m_scores.StreamEngineOn());
  } catch (int thrown) {
    code = thrown;
  }
  if (code != 0) VEK_LOG(LOG_ERROR, "[dub] result of dub %s not synchronised, code=%d", m_dub.id.GetString(), code);
  const CString now = CTimeUtil::Now();
  // Written even when the synchronisation failed, so the slot and md5 are not lost. Status 0 means
  // not uploaded yet; UploadVideo sets it to 1.
  DubVideoTbl::Insert(m_homeworkId, m_dub.id, slot, m_dub.video->md5, 0, now);
  // The result window's finish time: the dubbing is done when its result is synchronised.
  if (code == 0) m_dub.video->update_time = now;
  return code == 0;
}

// Works from the stored row rather than from m_dub.video, so it can be called again after a failed
// upload. When the row is unusable or the pool refuses the job, done(1) runs at once on the
// calling thread; after a failed transfer it is posted to the window.
void CDubHandler::UploadVideo(std::function<void(int)> done, std::function<void(double)> progress) {
  CString fileId, md5;
  int status = 0;
  DubVideoTbl::Select(m_homeworkId, m_dub.id, fileId, md5, status);
  if (md5.IsEmpty() || !IsDigestText(md5)) {
    VEK_LOG(LOG_ERROR, "[dub] fail to find video info, homeworkid=%s", m_homeworkId.GetString());
    // Nothing can be uploaded: the window is told it failed, or it would show the upload as
    // running for good.
    if (done) done(1);
    return;
  }
  CMessageWindow::Instance();
  // The job may outlive the handler, so it captures these copies. Naming a member inside the
  // lambda would capture this instead and leave it dangling once the handler is gone.
  const CString homeworkId = m_homeworkId;
  const CString dubId = m_dub.id;
  const HWND owner = m_owner;
  const WindowOpeners openers = m_openers;
  std::weak_ptr<std::atomic<std::uint64_t>> alive = m_alive;
  const JobServices::Requests requests = m_service;
  auto* job = new CDubPoolJob([=] {
    const CString path = TempFolder() + "\\" + md5 + ".mp4";
    CString response;
    if (CAliOSS(requests).UploadFile(path, fileId, &response, progress)) {
      // A finished upload is recorded even when its window has closed meanwhile.
      DubVideoTbl::UpdateStatus(homeworkId, dubId, 1);
      return;
    }
    VEK_LOG(LOG_ERROR, "[dub] upload of %s failed", path.GetString());
    // The job runs on a pool thread, so the warning and done go through the message window.
    // Whether the handler still exists is tested when the posted call runs, because the window can
    // close in between.
    CMessageWindow::Post(owner, [owner, openers, alive, done] {
      if (alive.expired() || owner == nullptr || !::IsWindow(owner)) return;
      openers.ShowWarning(owner, 0, "上传失败, 请检查网络后点击重新上传", 3000, 0, 100);
      if (done) done(1);
    });
  });
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "[dub] upload job not queued");
    delete job;
    if (done) done(1);
  }
}

bool CDubHandler::HasScoreDetail() const { return m_dub.score_detail->present; }

// The list's results count only for a work opened outside any homework; with a non-zero homework
// id the getters below read m_dub, whatever m_useListResult says.
bool CDubHandler::ListMode() const { return !IsNonZeroText(m_homeworkId) && m_useListResult; }

// In list mode a missing item or score gives an empty text and does not fall back to m_dub.
CString CDubHandler::GetUpdateTime() const {
  if (!ListMode()) return m_dub.video->update_time;
  return m_listItem && m_listItem->score ? m_listItem->score->update_time : CString();
}

CString CDubHandler::GetVideoUrl() const {
  if (!ListMode()) return m_dub.video->video_url;
  return m_listItem && m_listItem->score ? m_listItem->score->video_url : CString();
}

CString CDubHandler::GetVideoMd5() const {
  CString md5;
  if (!ListMode()) {
    md5 = m_dub.video->md5;
  } else if (m_listItem && m_listItem->score) {
    // The list item's md5 is taken from the file title of its video address, which relies on
    // uploaded videos being named by their digest.
    md5 = AppPaths::GetFileTitleFromUrl(m_listItem->score->video_url);
  }
  // In both modes an empty md5 is looked up in the local table, which knows a video composed on
  // this machine even when the results carry none.
  if (md5.IsEmpty()) {
    CString fileId;
    int status = 0;
    DubVideoTbl::Select(m_homeworkId, m_dub.id, fileId, md5, status);
  }
  return md5;
}
