// The step-playing item windows' shared part: sections and steps, the page, the status line,
// material paths and the media player.
#include "client/exam/step_item_frame.h"

#include <memory>

#include "client/core/media_player.h"
#include "client/core/script_literal.h"
#include "client/core/string_util.h"
#include "client/db/tbl_opr.h"
#include "client/exam/step_scripts.h"
#include "client/exam/volume_ctrl_wnd.h"
#include "client/paper/paper_v2_reader.h"
#include "client/ui/cef_browser_ui.h"

PracticeItemInfo* CStepItemFrameWnd::Section(int number) const {
  if (number < 1 || number > static_cast<int>(m_items.size())) return nullptr;
  return m_items[static_cast<size_t>(number - 1)];
}

ItemCursor* CStepItemFrameWnd::Steps(int number) {
  if (number < 1 || number > static_cast<int>(m_steps.size())) return nullptr;
  return &m_steps[static_cast<size_t>(number - 1)];
}

ItemCtrlInfo CStepItemFrameWnd::CurrentStep() const {
  if (m_index < 1 || m_index > static_cast<int>(m_steps.size())) return ItemCtrlInfo();
  const ItemCursor& steps = m_steps[static_cast<size_t>(m_index - 1)];
  return steps.IsEmpty() ? ItemCtrlInfo() : steps.GetCurrent();
}

int CStepItemFrameWnd::StepIndex() const {
  if (m_index < 1 || m_index > static_cast<int>(m_steps.size())) return -1;
  return m_steps[static_cast<size_t>(m_index - 1)].Index();
}

CString CStepItemFrameWnd::StatusText() {
  return m_statusTxt != nullptr ? CString(m_statusTxt->GetText().c_str()) : CString();
}

void CStepItemFrameWnd::SetStatus(const CString& text) {
  if (m_statusTxt != nullptr) m_statusTxt->SetText(text.GetString());
}

void CStepItemFrameWnd::LoadPage(const CString& url) {
  m_pageReady = false;
  if (auto* page = dynamic_cast<CCefBrowserUI*>(m_cefContent)) {
    std::weak_ptr<bool> alive = m_alive;
    page->LoadUrl(url, [this, alive] {
      if (!alive.expired() && *alive.lock()) m_pageReady = true;
    });
  }
}

void CStepItemFrameWnd::RunPageScript(const CString& script) {
  if (script.IsEmpty()) return;
  if (auto* page = dynamic_cast<CCefBrowserUI*>(m_cefContent)) page->ExecuteJavaScript(script.GetString());
}

CString CStepItemFrameWnd::MediaPathOf(const ItemCtrlInfo& step) {
  if (m_paperReader) {
    // A version-2 paper names the file of an audio or video step in the step itself.
    CString serial, path;
    serial.Format("%d", step.Serial);
    if ((step.PlayType == "file.audio" || step.PlayType == "file.video") && m_paperReader->GetStepFile(serial, path)) {
      return path;
    }
    CString page, data, materials;
    m_paperReader->GetItemView(step.Serial, page, data, materials);
    return materials;
  }
  return StepPaths(m_paperRoot, m_pubNo, m_userDataDir).GetMaterialPath(step.FileName);
}

CString CStepItemFrameWnd::SectionMaterial(const PracticeItemInfo& section) {
  CString pubNo;
  CTblOpr::getPubNoBySec(section.SecID, pubNo);
  if (pubNo.IsEmpty()) return "";
  if (m_paperReader) {
    CString path;
    return m_paperReader->GetMediaFile(pubNo, path) ? path : CString();
  }
  return FindMaterialMedia(m_pubNo, pubNo);
}

void CStepItemFrameWnd::StopPlayer() {
  if (m_player && (m_player->IsPlaying() || m_player->IsPaused())) {
    m_player->Stop();
    m_player->Release();
  }
}

void CStepItemFrameWnd::RestoreWordAudioImage() {
  if (!m_wordAudioPlaying) return;
  RunPageScript(CString(("changeImgsrc(" + ScriptStringLiteral(m_player->GetMediaPath()) + ")").c_str()));
  m_wordAudioPlaying = false;
}

int CStepItemFrameWnd::VoiceSpeed() const { return m_volumeWnd != nullptr ? m_volumeWnd->GetVoiceSpeed() : 2; }

DuiLib::CControlUI* CStepItemFrameWnd::FindIn(DuiLib::CControlUI* root, const char* name) {
  if (root == nullptr) return nullptr;
  struct Finder {
    static DuiLib::CControlUI* ByName(DuiLib::CControlUI* c, LPVOID data) {
      return c->GetName() == static_cast<const char*>(data) ? c : nullptr;
    }
  };
  return root->FindControl(Finder::ByName, const_cast<char*>(name), DuiLib::UIFIND_ALL);
}

CString CStepItemFrameWnd::ScoreText(double value) {
  CString text;
  text.Format("%.2lf", value + 0.00001);
  return CStringUtil::TrimTrailingZeros(text);
}
