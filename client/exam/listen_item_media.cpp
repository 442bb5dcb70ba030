// The listening item window's playback: the item's material (listen), the student's recording
// (replay), what the page asks to play (1137), the answer sounds, and the focus on the animations
// that stops what they show. One media player serves all of them: each start stops what plays.
#include <vector>

#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/record_files.h"
#include "client/db/parse_paper.h"
#include "client/db/tbl_opr.h"
#include "client/exam/listen_item_frame.h"
#include "client/paper/paper_v2_reader.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

void MediaShow(CControlUI* c, bool on) {
  if (c != nullptr) c->SetVisible(on);
}

bool MediaVisible(const CControlUI* c) { return c != nullptr && c->IsVisible(); }

}  // namespace

void CListenItemFrameWnd::StopForStart() {
  if (m_media.player && m_media.player->IsPlaying()) {
    RestoreWordAudioImage();
    m_media.player->Stop();
    m_media.player->Release();
  }
}

void CListenItemFrameWnd::PlayMaterial(bool start) {
  if (!start) {
    if (MediaVisible(m_slots.listenDescBtn)) {
      MediaShow(m_listenGif, false);
      MediaShow(m_slots.listenBtn, true);
      StopPlayer();
    }
    SetMediaMode(0);
    return;
  }
  StopForStart();
  if (MediaVisible(m_slots.replayDescBtn)) PlayRecording(0);
  if (m_sel.current == nullptr || !m_media.player) return;
  const CString path = ListenItemStrategy::IsOralItem(m_sel.current->Category) ? OralMaterialPath() : StepMediaFile(CurrentStep());
  if (path.IsEmpty() || !LocalFiles::FileExists(path)) {
    m_openers.ShowWarning(m_hWnd, 0, "音频播放失败", 2000, 300, 102);
    return;
  }
  MediaShow(m_listenGif, true);
  MediaShow(m_slots.listenBtn, false);
  if (m_media.player->Open(path) != 0) m_media.player->Play(VoiceSpeed());
  m_mediaFlagB = true;
  SetMediaMode(1);
}

void CListenItemFrameWnd::PlayRecording(int start) {
  if (start == 0) {
    if (MediaVisible(m_slots.replayDescBtn)) {
      MediaShow(m_replayGif, false);
      MediaShow(m_slots.replayBtn, true);
      StopPlayer();
    }
    SetMediaMode(0);
    return;
  }
  StopForStart();
  if (MediaVisible(m_slots.listenDescBtn)) PlayMaterial(false);
  if (m_sel.current == nullptr || !m_media.player) return;
  std::vector<CString> downloads;
  CTblOpr::getDownloadRecordFiles(m_sel.current->SecID, downloads, m_services.tables.HomeworkTables());
  if (!FetchServerFiles(downloads)) return;  // the window has gone
  CString file;
  if (IsReadItem(m_sel.current->Category)) {
    CString level;
    CTblOpr::getRecordFiles(m_open.pubNo, m_sel.current->ItemPubID, file, level, m_services.tables.HomeworkTables());
  } else {
    CTblOpr::getRecordFileBySec(m_sel.current->SecID, file, m_services.tables.HomeworkTables());
  }
  // A stored name that is not plain never becomes a path; the check below tells the student.
  const CString path = CParsePaper::IsPlainName(file) ? GetRecordPath(file) : CString();
  if (!RecordFiles::IsRecordExpired(m_openers, path, m_hWnd)) return;
  if (m_media.player->Open(path) != 0) m_media.player->Play(VoiceSpeed());
  MediaShow(m_replayGif, true);
  MediaShow(m_slots.replayBtn, false);
  m_mediaFlagB = true;
  SetMediaMode(2);
}

int CListenItemFrameWnd::OnRecordCommand(WPARAM wParam, LPARAM lParam) {
  const std::optional<PageAudio> request = TakePageAudio(wParam, lParam, "PlayRecord");
  if (!request) return 1;
  if (m_media.player && m_media.player->IsPlaying()) {
    m_media.player->Stop();
    m_media.player->Release();
    PlayMaterial(false);
    PlayRecording(0);
  }
  // A material the page names: its file name ("-" read as ".") in the current item's material
  // folder, else the paper's material of the item publish id.
  auto ownMaterial = [this](const PageAudio& r) -> CString {
    CString name = r.media;
    name.Replace("-", ".");
    if (!m_paperReader || m_sel.current == nullptr || !CParsePaper::IsPlainName(name)) return CString();
    CString folder;
    if (IsReadItem(m_sel.current->Category)) {
      m_paperReader->GetMaterialDir(m_sel.index, folder);
    } else {
      CString stepFile;
      if (m_paperReader->GetStepFile(CurrentStep().Serial, stepFile)) {
        const int cut = stepFile.ReverseFind('\\');
        folder = cut >= 0 ? stepFile.Left(cut + 1) : CString();
      }
    }
    const CString path = folder.IsEmpty() ? CString() : folder + name;
    return !path.IsEmpty() && LocalFiles::FileExists(path) ? path : CString();
  };
  PlayPageAudio(request->setId, *request, false, ownMaterial);
  return 1;
}

void CListenItemFrameWnd::PlayAnswerSound(bool right) {
  if (!m_media.player) return;
  CString path;
  path.Format("%s\\common\\material\\%s", m_paths.appDir.GetString(), right ? "correct.wav" : "error.wav");
  m_media.player->Stop();
  m_media.player->Release();
  m_mediaFlagB = true;
  if (m_media.player->Open(path) != 0) m_media.player->Play(VoiceSpeed());
}

void CListenItemFrameWnd::OnSetFocus(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  // The three pictures are this window's own: the shared handling would act on each a second
  // time (a recording submitted twice, the step after it skipped).
  if (msg.pSender != m_listenGif && msg.pSender != m_replayGif && msg.pSender != m_controls.recordStopGif) {
    CStepItemFrameWnd::OnSetFocus(msg);
    return;
  }
  if (msg.pSender == m_listenGif) {
    PlayMaterial(false);
  } else if (msg.pSender == m_replayGif) {
    PlayRecording(0);
  } else if (msg.pSender == m_controls.recordStopGif) {
    m_media.recorder.StopRecord();
    StopPlayer();
    StopPlayback();
    NextStep();
  }
}
