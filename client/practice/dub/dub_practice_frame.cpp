/*
 * Runs a dubbing exercise in one window with three pages: an introduction, a practice page for
 * recording sentence by sentence, and a completion page that plays the composed video. The page in
 * m_page decides how timers, the control bar and the end of media behave, while m_currentKey names
 * the selected sentence and m_currentVideo the file being played. Practice can start once
 * PlaySourceVideo has set m_videoReady; a recording then ends in a score reply that arrives as
 * WM_COPYDATA and refreshes the row and the panel. When each sentence has a score, ComposeVideo
 * builds the result, and Save submits it and asks the main window to open the result. Code often
 * presses buttons through Activate, so selection and playback take the same path through OnClick
 * as a user's click.
 */
#include "client/practice/dub/dub_practice_frame.h"

#include <cjson/cJSON.h>

#include <string>
#include <utility>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/forced_end.h"
#include "client/core/frame_state.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/md5.h"
#include "client/core/media_player.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/practice_helpers.h"
#include "client/core/product_texts.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/tbl_opr.h"
#include "client/practice/dub/dub_util.h"
#include "client/practice/dub/dub_video.h"
#include "client/practice/dub/dub_window.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "client/popups/video_control_wnd.h"
#include "client/ui/star_icon.h"
#include "platform/win/clock.h"
#include "platform/win/copydata.h"
#include "platform/win/file.h"

using namespace DuiLib;

namespace {

constexpr const char* kSentenceLayout = "Layout\\Dub\\DubSentenceLayout.xml";
constexpr const char* kSentenceButton = "sentence_btn";
constexpr const char* kNextText = "下一句";
constexpr const char* kPreviewText = "预览配音";

// Accepts null so that a lookup by name can be passed straight in: a control absent from the
// layout is skipped.
void SetVisible(CControlUI* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

bool IsShown(CControlUI* control) { return control != nullptr && control->IsVisible(); }

// The kind stays 0 for errors and refusals; OnClick passes 1 for its notices that recording or
// scoring is still running.
void Warn(const WindowOpeners& openers, HWND window, const char* text, int kind = 0) {
  openers.ShowWarning(window, kind, text, 3000, 0, 100);
}

// GetInterface returns an untyped pointer, so the static_cast is right only because the requested
// name matches the target type. A null control or one that is no container gives null.
CContainerUI* AsContainer(CControlUI* control) {
  return control != nullptr ? static_cast<CContainerUI*>(control->GetInterface("IContainer")) : nullptr;
}

// The JSON of the introduction page's setData: the dub's words and its knowledge points.
std::string IntroductionJson(const DubStruct& dub) {
  // The root owns whatever is added below it, so the single cJSON_Delete at the end frees the
  // array and each word object too.
  cJSON* root = cJSON_CreateObject();
  cJSON* words = cJSON_AddArrayToObject(root, "word");
  for (const DubWord& word : dub.words) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddStringToObject(item, "id", word.id.GetString());
    cJSON_AddStringToObject(item, "audio_url", word.audio_url.GetString());
    // The content and the translation are converted from the ANSI code page because JSON text has
    // to be UTF-8; the other fields are passed on as they are.
    cJSON_AddStringToObject(item, "content", CStringUtil::AnsiToUtf8String(word.content).GetString());
    cJSON_AddStringToObject(item, "image_url", word.image_url.GetString());
    cJSON_AddStringToObject(item, "phonics", word.phonics.GetString());
    cJSON_AddStringToObject(item, "translate", CStringUtil::AnsiToUtf8String(word.translate).GetString());
    cJSON_AddItemToArray(words, item);
  }
  cJSON_AddStringToObject(root, "knowledge_point", dub.knowledge_points.GetString());
  char* printed = cJSON_PrintUnformatted(root);
  // Printing returns null when it fails, and the page then gets an empty object. The printed
  // buffer does not belong to the tree, so it is copied here and freed on its own.
  std::string text = printed != nullptr ? printed : "{}";
  cJSON_free(printed);
  cJSON_Delete(root);
  return text;
}

}  // namespace

CDubPracticeFrame::CDubPracticeFrame(const CString& homeworkId, int module, const JobServices& services,
                                     DubData& dubs, const WindowOpeners& openers)
    : CImgCacheQueueInterface(services.requests.config, services.requests.network, services.requests.lookups),
      m_homeworkId(homeworkId),
      m_handler(services, dubs),
      m_module(module),
      m_openers(openers),
      m_alive(std::make_shared<bool>(true)) {
  m_handler.SetHomeworkId(homeworkId);
}

CDubPracticeFrame::~CDubPracticeFrame() {
  ClearRequests();
  // Dropping the token first makes the alive check in posted tasks fail, so none of them touches a
  // frame that is being torn down.
  m_alive.reset();
  // Work given to RunBehindLoading uses m_handler through this, so the pool is stopped while the
  // handler and the players still exist.
  m_jobs.Stop(win::WorkerPool::kForever);
  if (m_video) {
    m_video->Stop();
    m_video->Release();
  }
  if (m_audio) {
    m_audio->Stop();
    m_audio->Release();
  }
  m_handler.ClearTaskId();
}

void CDubPracticeFrame::RegisterMaker(FrameMakers& makers, const JobServices& services, DubData& dubs,
                                      const WindowOpeners& openers) {
  // The lambda keeps references to services, dubs and openers, so all three must live as long as
  // the registration. Argument 0 has to be the homework id as a CString and argument 1 the module
  // as an int.
  makers.Register("CDubPracticeFrame", [&services, &dubs, &openers](const FrameArgs& args) {
    auto* frame = new CDubPracticeFrame(args.Get<CString>(0), args.Get<int>(1), services, dubs, openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

void CDubPracticeFrame::Later(unsigned delayMs, std::function<void()> task) {
  // Tasks usually capture this, so the m_alive token goes along with them and must be the one that
  // the destructor resets.
  DubWindow::Later(m_hWnd, m_alive, delayMs, std::move(task));
}

// Runs work on the pool while show keeps the loading window up. The worker closes that window with
// 0 for success or -1 for failure, and callers treat any nonzero result from show as a failure.
int CDubPracticeFrame::RunBehindLoading(std::function<bool()> work, const std::function<int()>& show) {
  m_jobs.WaitIdle(win::WorkerPool::kForever);  // an earlier job that outlived its loading window
  // The openers are copied into the job, but work itself may still refer to the frame, which is
  // why the destructor stops the pool.
  m_jobs.Run([work = std::move(work), openers = m_openers] { openers.CloseLoading(work() ? 0 : -1); });
  const int result = show();
  return result;
}

// ---- creation ------------------------------------------------------------------------------------

void CDubPracticeFrame::InitWindow() {
  FrameState::SetCurrentWindow(m_hWnd);
  m_maxBtn = F("MaxBtn");
  m_restoreBtn = F("RestoreBtn");
  CControlUI* progress = F("SirProgress");
  m_progress = progress != nullptr ? static_cast<CProgressUI*>(progress->GetInterface("Progress")) : nullptr;
  m_player = F("player");
  if (CControlUI* gif = F("record_gif")) gif->SetAttribute("enableevent", "false");
  const DubStruct& dub = m_handler.Dub();
  if (CControlUI* name = F("dub_name")) name->SetText(dub.name.GetString());

  m_video = DubWindow::MakeVideoPlayer(m_hWnd, m_alive, m_player,
                                       [this](std::int64_t time, std::int64_t length) { OnPlayTime(time, length); });
  m_audio = std::make_unique<CMediaPlayer>();
  m_audio->SetEndCallback(&OnMediaPlayerEnded);
  m_audio->SetHwnd(m_hWnd);
  // The bar takes a reference to the player, so m_video has to be created before it.
  m_controlBar = DubWindow::CreateControlBar(m_hWnd, m_alive, *m_video, [this](int command) { OnVideoControl(command); });
  Later(300, [this] { PlaceControlBar(); });
  ::SetTimer(m_hWnd, kControlBarTimer, 500, nullptr);

  ShowIntroPage();

  // Time is counted only for a nonzero homework id. The visibility test keeps the start from being
  // marked again when the label is already showing.
  if (IsNonZeroText(m_homeworkId) && !IsShown(F("UseTime"))) {
    SetVisible(F("UseTime"), true);
    // The start must be marked before GetStartTime is formatted below and then again on each tick
    // of kUseTimeTimer.
    m_handler.MarkStart();
    if (CControlUI* use = F("UseTime")) use->SetText(ItemText::FormatMinSec(m_handler.GetStartTime()).GetString());
    ::SetTimer(m_hWnd, kUseTimeTimer, 1000, nullptr);
  }

  m_handler.SetOwnerWindow(m_hWnd, m_openers);
  // ShowCompletePage opens this file once GenerateVideo has succeeded.
  m_composedVideo = AppPaths::GetAppDirectory() + "\\ffmpeg\\video_final.mp4";
  m_handler.SetHomeworkId(m_homeworkId);

  // The list item is looked up for this module, so SetListItem comes before GetListItem. The
  // average stars appear only when the item has a score and its complete_rate is exactly 100.
  m_handler.SetListItem(m_module);
  if (std::shared_ptr<DubListItem> item = m_handler.GetListItem()) {
    if (item->score && item->score->complete_rate == 100) {
      SetVisible(F("LyScore"), true);
      SetStarIcon(F("LblStar"), item->score->avg_point, false);
    }
  }
}

// ---- the introduction page -----------------------------------------------------------------------

void CDubPracticeFrame::ShowPageLayout(int page) {
  // Set before anything else because PlaceControlBar, ShowCover, PlaySegment and OnMediaEnd branch
  // on it; callers switch the page first and then touch the players.
  m_page = page;
  SetVisible(F("left_preview"), page == kIntroPage);
  SetVisible(F("ctrl_preview"), page == kIntroPage);
  // The sentence list stays visible on the completion page, where its buttons select parts of the
  // composed video.
  SetVisible(F("left_practice"), page == kPracticePage || page == kCompletePage);
  SetVisible(F("ctrl_practice"), page == kPracticePage);
  SetVisible(F("ctrl_complete"), page == kCompletePage);
}

// Runs at creation and again when Close leaves practice, so each step has to bear repeating.
// Setting a timer again with the same id replaces it and does not add a second one.
void CDubPracticeFrame::ShowIntroPage() {
  ShowPageLayout(kIntroPage);
  FillIntroduction();
  EnsureSourceVideo();
  ::SetTimer(m_hWnd, kControlBarTimer, 500, nullptr);
}

void CDubPracticeFrame::FillIntroduction() {
  const DubStruct& dub = m_handler.Dub();
  if (CControlUI* name = F("dub_name_2")) name->SetText(dub.name.GetString());
  if (CControlUI* intro = F("intro")) intro->SetText(dub.introduction.GetString());
  if (CContainerUI* tags = AsContainer(F("tags"))) {
    // The page can be filled more than once, and without this the tags would pile up at each
    // return from practice.
    tags->RemoveAll();
    if (!dub.level.IsEmpty()) tags->Add(CDubHandler::CreateTagLabel(dub.level));
    for (const CString& theme : dub.themes) tags->Add(CDubHandler::CreateTagLabel(theme));
  }
  if (auto* cef = F("cef") != nullptr ? static_cast<CCefBrowserUI*>(F("cef")->GetInterface("CefBrowser")) : nullptr) {
    cef->LoadUrl(AppPaths::GetAppDirectory() + "\\skin\\html\\dub_preview.html");
    // The JSON is inserted as the literal argument of a script call, so a broken document would be
    // a script error and not just missing data.
    cef->ExecuteJavaScript(("setData(" + IntroductionJson(dub) + ")").c_str());
  }
}

// Plays the cached copy when it is acceptable, and otherwise shows the waiting cover and fetches
// the video in a background job. An empty cache name skips the cache and goes straight to the
// fetch.
void CDubPracticeFrame::EnsureSourceVideo() {
  const CString url = m_handler.Dub().video_url;
  const CString name = DubVideoCommand::CacheName(url);
  if (!name.IsEmpty()) {
    const CString cached = AppPaths::GetAppDirectory() + "\\ffmpeg\\temp\\" + name;
    if (::PathFileExists(cached.GetString())) {
      // A copy whose address names a digest is used only while its content has that digest.
      const CString title = AppPaths::GetFileTitleFromUrl(url);
      // The check applies only if the title from the address is a digest and equals the first 32
      // characters of the cache name. For a title such as "lesson1" that is no digest, named is
      // false and the cached file plays without comparison.
      const bool named = DubVideoCommand::IsDigest(title) && title.CompareNoCase(name.Left(32)) == 0;
      // The whole file is hashed here on the calling thread, even when the result is not needed by
      // the test below.
      const CString digest(CFileHash::FileMD5(win::ResolvePath(cached.GetString())).c_str());
      if (!named || digest.CompareNoCase(title) == 0) {
        PlaySourceVideo(cached);
        return;
      }
      VEK_LOG(LOG_WARNING, "[dub] cached video %s does not match its digest: fetched again", name.GetString());
      ::DeleteFile(cached.GetString());
    }
  }
  ShowCover(true);
  std::weak_ptr<bool> alive = m_alive;
  HWND self = m_hWnd;
  // The job keeps its own copy of the transfer inputs: it may run after the window is gone.
  DubUtil::RunJob("DubSourceVideo", [alive, self, url, this, transfer = m_handler.Transfer()] {
    ::Sleep(1000);
    // The job body uses only its captured copies. Members and controls are touched in the posted
    // task, after the alive check has passed.
    CString path;
    const bool ok = DubVideoCommand::EnsureVoiceFreeVideo(url, path, transfer);
    CMessageWindow::Post(self, [alive, ok, path, this] {
      if (!alive.lock()) return;
      if (ok) {
        PlaySourceVideo(path);
      } else {
        // On failure the waiting layer gives way to the second one; a click on redownload_btn runs
        // EnsureSourceVideo again.
        SetVisible(F("cover_layer"), false);
        SetVisible(F("cover_layer_2"), true);
      }
    });
  });
}

void CDubPracticeFrame::PlaySourceVideo(const CString& path) {
  // Kept apart from m_currentVideo so that ReturnToPractice can switch back after the completion
  // page has put the composed file there.
  m_sourceVideo = path;
  m_currentVideo = path;
  ShowPlayer();
  // Open reports success with 1, and playback starts only then.
  if (m_video->Open(m_currentVideo) == 1) m_video->Play(2);
  if (m_controlBar != nullptr) m_controlBar->SetPaused(0);
  // Lifts the check in StartPractice and stops OnClick from redrawing the waiting cover after a
  // maximise or restore.
  m_videoReady = true;
}

void CDubPracticeFrame::ShowPlayer() {
  SetVisible(F("cover_layout"), false);
  SetVisible(m_player, true);
}

// Swaps the player for the cover image. The waiting flag matters only on the introduction page; on
// other pages both layers stay hidden, so the caller must have set m_page already.
void CDubPracticeFrame::ShowCover(bool waiting) {
  SetVisible(m_player, false);
  SetVisible(F("cover_layout"), true);
  if (CControlUI* cover = F("cover")) LoadImage(cover, m_handler.Dub().cover, 0, 0);
  SetVisible(F("cover_layer"), false);
  SetVisible(F("cover_layer_2"), false);
  if (m_page != kIntroPage) return;
  // The layers lie inside the cover and take its size.
  Later(100, [this, waiting] {
    SetVisible(F("cover_layer"), waiting);
    SetVisible(F("cover_layer_2"), false);
  });
}

// ---- the practice page ---------------------------------------------------------------------------

void CDubPracticeFrame::StartPractice() {
  const DubStruct& dub = m_handler.Dub();
  // SelectNextSentence and the rows need at least one sentence, so an empty dub is refused before
  // the page changes.
  if (dub.sentences.empty()) {
    VEK_LOG(LOG_ERROR, "No subtitle in dub[%s]", dub.id.GetString());
    Warn(m_openers, m_hWnd, "数据异常, 请退出重试");
    return;
  }
  if (!m_videoReady) {
    Warn(m_openers, m_hWnd, "下载完成才能配音哦");
    return;
  }
  if (m_video->IsPlaying()) m_video->Stop();
  ShowPageLayout(kPracticePage);
  ShowPlayer();
  ::KillTimer(m_hWnd, kControlBarTimer);
  // The practice page has no control bar: its timer has just been stopped, and PlaceControlBar
  // also keeps the bar hidden there.
  if (m_controlBar != nullptr) m_controlBar->ShowWindow(false, false);
  CContainerUI* list = AsContainer(F("left_practice"));
  if (list == nullptr) return;
  SetThinVScrollBar(list);
  // Rows from an earlier practice run carry the same names, and lookups by material id could find
  // them instead of the new ones.
  list->RemoveAll();
  auto spacer = [] {
    auto* gap = new CControlUI;
    gap->SetFixedHeight(5);
    return gap;
  };
  list->Add(spacer());
  for (const DubSentence& sentence : dub.sentences) {
    CControlUI* item = BuildControlWithCallback(kSentenceLayout);
    if (item == nullptr) continue;
    // The row is named after the material id, which is how SelectSentence and ShowScoreInItem find
    // it again.
    item->SetName(sentence.material_id.GetString());
    // The row must be in the list before ShowScoreInItem runs below, because that method looks it
    // up from the window by name.
    list->Add(item);
    if (CControlUI* text = m_pm.FindSubControlByName(item, "sentence")) text->SetText(sentence.content.GetString());
    if (CControlUI* button = m_pm.FindSubControlByName(item, kSentenceButton)) {
      // The id is appended to make each button unique and to carry the key: material id "42" gives
      // "sentence_btn42", and OnClick cuts off the 12 characters of the prefix to get "42" back.
      button->SetName((CString(kSentenceButton) + sentence.material_id).GetString());
    }
    if (sentence.score->scored) ShowScoreInItem(sentence);
  }
  list->Add(spacer());
  // The buttons take the height of their rows after a delay, and the first selection waits for
  // that too. The sentences are read again from the handler, as the local reference is not
  // captured.
  Later(200, [this] {
    for (const DubSentence& sentence : m_handler.Dub().sentences) {
      CControlUI* item = F(sentence.material_id.GetString());
      CControlUI* button = F((CString(kSentenceButton) + sentence.material_id).GetString());
      if (item != nullptr && button != nullptr) button->SetFixedHeight(item->GetFixedHeight());
    }
    SelectNextSentence();
  });
}

// Picks the first sentence without a score, counted from the top and not from the current one.
// With 1 and 3 of 4 scored it selects 2; when all are scored it falls back to the first.
void CDubPracticeFrame::SelectNextSentence() {
  const DubStruct& dub = m_handler.Dub();
  if (dub.sentences.empty()) return;
  CString key = dub.sentences.front().material_id;
  for (const DubSentence& sentence : dub.sentences) {
    if (!sentence.score->scored) {
      key = sentence.material_id;
      break;
    }
  }
  // Activating the button goes through OnClick to SelectSentence, so nothing is selected while a
  // recording or scoring image is showing.
  if (CControlUI* button = F((CString(kSentenceButton) + key).GetString())) button->Activate();
}

// Returns a copy found by m_currentKey. Callers read its score pointer without a test, so each
// sentence must carry a score object even before it is recorded.
DubSentence CDubPracticeFrame::CurrentSentence() const {
  return DubSentence::FindByMaterialId(m_handler.Dub(), m_currentKey);
}

void CDubPracticeFrame::SelectSentence(const CString& key) {
  m_currentKey = key;
  // ReturnToPractice leaves the cover in front, and selecting a sentence is what brings the player
  // back.
  ShowPlayer();
  for (const DubSentence& sentence : m_handler.Dub().sentences) {
    CControlUI* item = F(sentence.material_id.GetString());
    if (item == nullptr) continue;
    if (sentence.material_id == key) {
      item->SetAttribute("bkcolor", "#FFE9FFEE");
      item->SetAttribute("bordersize", "1");
      item->SetAttribute("bordercolor", "#FF9FF0B2");
    } else {
      item->SetAttribute("bkcolor", "#FFF3F8FA");
      item->SetAttribute("bordersize", "0");
      item->SetBorderColor(0);
    }
  }
  FillPanel();
  // On the completion page the bar may still show a pause, while PlaySegment is about to start the
  // video.
  if (m_page == kCompletePage && m_controlBar != nullptr) m_controlBar->SetPaused(0);
  PlaySegment(true);
}

void CDubPracticeFrame::FillPanel() {
  const DubSentence sentence = CurrentSentence();
  if (CControlUI* content = F("content")) {
    if (sentence.score->scored) {
      content->SetText(DubUtil::ColouredWords(sentence.score->word_scores, 8, sentence.content).GetString());
      SetStarIcon(F("LblStarLayout_2"), sentence.score->score, false);
    } else {
      CString text;
      text.Format("{g 1}{c #6E6E6E}{f 8}%s{/f}{/c}{/g}", sentence.content.GetString());
      content->SetText(text.GetString());
      SetStarIcon(F("LblStarLayout_2"), 0, false);
    }
  }
  if (CControlUI* translate = F("translate")) translate->SetText(sentence.translate.GetString());
  CString text;
  text.Format("%d/%d", sentence.index, m_handler.GetSentenceCount());
  if (CControlUI* index = F("item_idx")) index->SetText(text.GetString());
  text.Format("%ds", sentence.duration_s);
  if (CControlUI* time = F("record_time")) time->SetText(text.GetString());
  int scored = 0;
  for (const DubSentence& s : m_handler.Dub().sentences) scored += s.score->scored ? 1 : 0;
  if (CControlUI* next = F("next_btn")) {
    // With five sentences, no score disables the button, three scores offer the next sentence and
    // five offer the preview. OnClick chooses its action by this text, so the label is part of the
    // logic.
    next->SetEnabled(scored > 0);
    next->SetText(scored > 0 && scored == m_handler.GetSentenceCount() ? kPreviewText : kNextText);
  }
  // A scored sentence leaves the progress bar as it is; only one without a score starts from zero.
  if (m_progress != nullptr && !sentence.score->scored) m_progress->SetValue(0);
}

void CDubPracticeFrame::ShowScoreInItem(const DubSentence& sentence) {
  CControlUI* item = F(sentence.material_id.GetString());
  if (item == nullptr) return;
  SetVisible(m_pm.FindSubControlByName(item, "LblNoScore"), false);
  CControlUI* stars = m_pm.FindSubControlByName(item, "LblStarLayout");
  SetVisible(stars, true);
  SetStarIcon(stars, sentence.score->score, false);
  if (CControlUI* text = m_pm.FindSubControlByName(item, "sentence")) {
    const CString coloured = DubUtil::ColouredWords(sentence.score->word_scores, 0, sentence.content);
    // Falls back to the plain sentence so that a score without coloured words does not blank the
    // row.
    text->SetText(coloured.IsEmpty() ? sentence.content.GetString() : coloured.GetString());
  }
}

// Plays the current sentence's part of m_currentVideo. The silent form accompanies a recording or
// its playback and leaves the button state to the caller.
void CDubPracticeFrame::PlaySegment(bool withSound) {
  if (withSound) SetActionState(kListening);
  const DubSentence sentence = CurrentSentence();
  // Stops any recording still playing, so a caller that wants one must open it after this call, as
  // PlayRecording does.
  m_audio->Stop();
  // A player that has reached the end is opened again before it can play and seek.
  if (m_video->IsEnded()) m_video->Open(m_currentVideo);
  if (withSound) {
    m_video->SetFullVolume();
  } else {
    m_video->SetSilent(true);
  }
  m_video->Play(2);
  // The seek and the stop time follow Play, so they apply to the playback that has just been
  // started.
  m_video->SetTime(sentence.begin_ms);
  m_video->SetStopTime(sentence.end_ms);
  // The timer watches for the end of the sentence on the practice page alone; on the completion
  // page no timer pauses the video.
  if (m_page == kPracticePage) ::SetTimer(m_hWnd, kSegmentTimer, 10, nullptr);
}

// Visibility is also state here: OnClick reads record_gif and loadingscore_gif to refuse clicks,
// so hiding them makes the window usable again.
void CDubPracticeFrame::RestoreIdleLook() {
  for (const char* name : {"play_btn", "record_btn", "listen_btn"}) SetVisible(F(name), true);
  for (const char* name : {"play_gif", "record_gif", "listen_gif", "loadingscore_gif"}) SetVisible(F(name), false);
}

void CDubPracticeFrame::SetActionState(int state) {
  // Starting from the idle look means at most one activity image is visible, whichever state came
  // before.
  RestoreIdleLook();
  switch (state) {
    case kListening:
      SetVisible(F("listen_btn"), false);
      SetVisible(F("listen_gif"), true);
      break;
    case kRecording:
      SetVisible(F("record_btn"), false);
      SetVisible(F("record_gif"), true);
      break;
    case kPlayingBack:
      SetVisible(F("play_btn"), false);
      SetVisible(F("play_gif"), true);
      break;
    // Gives the same look as RestoreIdleLook, as does kPlayEnded, so entering either one also
    // clears the other activity images.
    case kListenEnded:
      SetVisible(F("listen_btn"), true);
      SetVisible(F("listen_gif"), false);
      break;
    case kScoring:
      SetVisible(F("record_btn"), false);
      SetVisible(F("record_gif"), false);
      SetVisible(F("loadingscore_gif"), true);
      break;
    case kPlayEnded:
      SetVisible(F("play_btn"), true);
      SetVisible(F("play_gif"), false);
      break;
    default:
      break;
  }
}

void CDubPracticeFrame::PlayRecording() {
  const DubSentence sentence = CurrentSentence();
  if (!sentence.score->scored) {
    Warn(m_openers, m_hWnd, "请先录音");
    return;
  }
  SetActionState(kPlayingBack);
  m_video->Pause();
  // Runs the picture silently under the learner's voice. It has to come before the recording is
  // opened, because PlaySegment stops m_audio.
  PlaySegment(false);
  m_audio->Stop();
  m_audio->Open(m_handler.GetSentenceWavPath(m_currentKey));
  VEK_LOG(LOG_INFO, "m_pMediaAudio->GetVolumn_1()->%d->%d", m_audio->GetVolume(), m_video->GetVolume());
  m_audio->SetFullVolume();
  m_audio->Play(2);
  VEK_LOG(LOG_INFO, "m_pMediaAudio->GetVolumn_2()->%d->%d", m_audio->GetVolume(), m_video->GetVolume());
}

void CDubPracticeFrame::StartRecording() {
  // Without a resource id for this material no recording can be started, so this is tested before
  // any score on screen is cleared.
  if (CTblOpr::getPprResIdByMaterial(m_currentKey, m_handler.Version()).IsEmpty()) {
    VEK_LOG(LOG_ERROR, "No res in dub[%s], MaterialID[%s]", m_handler.Dub().id.GetString(), m_currentKey.GetString());
    Warn(m_openers, m_hWnd, "数据异常, 请退出重试");
    return;
  }
  const DubSentence sentence = CurrentSentence();
  CString grey;
  grey.Format("{g 1}{c #6E6E6E}{f 8}%s{/f}{/c}{/g}", sentence.content.GetString());
  // The old score is cleared from the panel and from the row, so neither shows stars that belong
  // to the previous attempt.
  if (CControlUI* content = F("content")) content->SetText(grey.GetString());
  SetStarIcon(F("LblStarLayout_2"), 0, false);
  if (CControlUI* item = F(m_currentKey.GetString())) {
    SetVisible(m_pm.FindSubControlByName(item, "LblNoScore"), false);
    CControlUI* stars = m_pm.FindSubControlByName(item, "LblStarLayout");
    SetVisible(stars, true);
    SetStarIcon(stars, 0, false);
    if (CControlUI* text = m_pm.FindSubControlByName(item, "sentence")) text->SetText(sentence.content.GetString());
  }
  if (m_video->IsPlaying()) m_video->Pause();
  PlaySegment(false);
  if (m_progress != nullptr) m_progress->SetValue(0);
  // The callbacks work on this copy, so the sentence being stopped is the one that was started,
  // whatever m_currentKey holds by then.
  const CString key = m_currentKey;
  m_handler.StartSentence(
      key,
      [this, key] {
        // Focus on this image reaches Notify, which also sets the scoring state; the next line
        // sets it directly, so it does not depend on the image being found.
        if (CControlUI* gif = F("record_gif")) gif->SetFocus();
        SetActionState(kScoring);
        m_handler.StopSentence(key);
      },
      [this](int percent) {
        if (m_progress != nullptr) m_progress->SetValue(percent);
      });
  // PlaySegment(false) does not touch the buttons, so the recording look is set here. From now on
  // OnClick refuses each click, closing included, until the look changes.
  SetActionState(kRecording);
}

// ---- scoring replies -----------------------------------------------------------------------------

LRESULT CDubPracticeFrame::OnScoreReply(const CString& text) {
  if (!m_handler.TakeScoreReply(text)) return 0;
  // The sender of WM_COPYDATA waits for the return value, so the refresh is handed to a task and
  // the answer goes back first. A reply that the handler does not take returns 0 and changes
  // nothing.
  Later(0, [this] { RefreshCurrentSentence(); });
  return 1;
}

void CDubPracticeFrame::RefreshCurrentSentence() {
  const DubSentence sentence = CurrentSentence();
  if (sentence.score->scored) ShowScoreInItem(sentence);
  FillPanel();
  // Must come before the activation below: while the scoring image is visible, OnClick would
  // reject the click and the recording would not be played back.
  RestoreIdleLook();
  if (CControlUI* play = F("play_btn")) play->Activate();
}

// ---- composition, completion and saving ------------------------------------------------------------

void CDubPracticeFrame::ComposeVideo() {
  m_audio->Stop();
  // Both players are quiet before the loading window opens, and the activity images are cleared in
  // case composition fails and the user stays on this page.
  m_video->Pause();
  RestoreIdleLook();
  const int result = RunBehindLoading([this] { return m_handler.GenerateVideo(); },
                                      [this] {
                                        return m_openers.ShowLoadingWithText(m_hWnd, 283, 155,
                                                                             "配音视频合成中, 请稍候...");
                                      });
  if (result != 0) {
    Warn(m_openers, m_hWnd, "预览失败，请检查网络后点击预览配音重试");
    return;
  }
  // The page changes only after success; on failure the practice page and its scores remain, and
  // the preview can be tried again.
  Later(500, [this] { ShowCompletePage(); });
}

void CDubPracticeFrame::ShowCompletePage() {
  ShowPageLayout(kCompletePage);
  CString count;
  count.Format("配音句数: %d句", m_handler.GetSentenceCount());
  if (CControlUI* label = F("complete_count")) label->SetText(count.GetString());
  SetStarIcon(F("LblStarLayout_3"), m_handler.GetDubScore(false), true);
  // Switched before the button is activated below, so the segment played for the first sentence
  // comes from the composed file.
  m_currentVideo = m_composedVideo;
  SetVisible(m_player, false);
  m_video->Stop();
  m_video->Open(m_currentVideo);
  SetVisible(m_player, true);
  m_currentKey = m_handler.GetFirstMaterialId();
  if (CControlUI* button = F((CString(kSentenceButton) + m_currentKey).GetString())) button->Activate();
  ::SetTimer(m_hWnd, kControlBarTimer, 500, nullptr);
}

void CDubPracticeFrame::ReturnToPractice() {
  ShowPageLayout(kPracticePage);
  m_currentVideo = m_sourceVideo;
  RestoreIdleLook();
  m_video->Stop();
  m_video->Open(m_currentVideo);
  // The page is already kPracticePage, so this shows the bare cover without a waiting layer. It
  // stays until a sentence is selected.
  ShowCover(false);
  ::KillTimer(m_hWnd, kControlBarTimer);
  if (m_controlBar != nullptr) m_controlBar->ShowWindow(false, false);
}

void CDubPracticeFrame::Save() {
  const int result = RunBehindLoading([this] { return m_handler.Submit(); },
                                      [this] { return m_openers.ShowLoading(m_hWnd, 0, 0); });
  if (result != 0) {
    VEK_LOG(LOG_ERROR, "[dub] save result fail");
    Warn(m_openers, m_hWnd, "保存失败，请检查网络后点击重试");
    return;
  }
  VEK_LOG(LOG_INFO, "[dub] save result success");
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = true;
  request->name = m_homeworkId;
  request->closeCurrent = true;
  // Ownership of the request moves into the message, so it must not be used after this call.
  msgpayload::Post<WM_OPEN_DUB_RESULT>(m_openers.MainWindow(), std::move(request));
}

void CDubPracticeFrame::OpenScore() {
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = true;
  request->name = m_homeworkId;
  request->closeCurrent = true;
  // Unlike the request in Save, this one also carries the module and sets option1, and nothing is
  // submitted first.
  request->number5 = m_module;
  request->option1 = true;
  msgpayload::Post<WM_OPEN_DUB_RESULT>(m_openers.MainWindow(), std::move(request));
}

void CDubPracticeFrame::Close() {
  RestoreIdleLook();
  m_video->Pause();
  m_audio->Pause();
  // On the introduction page there is no progress to lose, so the window is handed back without a
  // question.
  if (m_page == kIntroPage) {
    DubWindow::HandBack(m_homeworkId, m_openers);
    return;
  }
  const int answer = m_openers.ShowConfirm(
      m_hWnd, "{p 5}{g 1}确定退出配音练习吗? \n退出后将不保存练习进度哦{/g}{/p}", "退出", "再想想", 0, 0, 0);
  // Any answer but 1 keeps the page as it is, with playback left paused. Answer 1 clears the
  // scores and returns to the introduction page; it does not close the window.
  if (answer != 1) return;
  m_handler.ClearSentenceScores();
  ShowIntroPage();
}

// ---- notifications -------------------------------------------------------------------------------

void CDubPracticeFrame::Notify(TNotifyUI& msg) {
  // Focus serves as a stop signal for the activity images: OnTimer focuses listen_gif at the end
  // of a segment and the recording callback focuses record_gif. Focus changes of other controls
  // end here and do not reach the base class.
  if (msg.sType == DUI_MSGTYPE_SETFOCUS && msg.pSender != nullptr) {
    const std::string name = msg.pSender->GetName().c_str();
    if (name == "play_gif") {
      m_audio->Stop();
      SetActionState(kPlayEnded);
    } else if (name == "listen_gif") {
      m_video->Pause();
      SetActionState(kListenEnded);
    } else if (name == "record_gif") {
      SetActionState(kScoring);
    }
    return;
  }
  if (msg.sType == DUI_MSGTYPE_WINDOWINIT || msg.sType == DUI_MSGTYPE_LINK) return;
  FrameSkeleton::Notify(msg);
}

void CDubPracticeFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  // These two tests come first and hold for every button, including CloseBtn and the clicks that
  // code makes through Activate.
  if (IsShown(F("record_gif"))) {
    Warn(m_openers, m_hWnd, "录音中, 请稍候", 1);
    return;
  }
  if (IsShown(F("loadingscore_gif"))) {
    Warn(m_openers, m_hWnd, "评分中, 请稍候", 1);
    return;
  }
  const CString name = msg.pSender->GetName().c_str();
  if (name == "CloseBtn") {
    Close();
  } else if (name == "MaxBtn" || name == "RestoreBtn") {
    ::SendMessage(m_hWnd, WM_SYSCOMMAND, name == "MaxBtn" ? SC_MAXIMIZE : SC_RESTORE, 0);
    // The cover changes size with the window, so its layers are laid out again after a delay, as
    // long as no video has replaced it.
    if (m_page == kIntroPage && !m_videoReady) Later(100, [this] { ShowCover(true); });
  } else if (name == "action") {
    StartPractice();
  } else if (name == "play_btn") {
    PlayRecording();
  } else if (name == "listen_btn") {
    PlaySegment(true);
  } else if (name == "record_btn") {
    StartRecording();
  } else if (name.Find(kSentenceButton) == 0) {
    SelectSentence(name.Mid(static_cast<int>(std::char_traits<char>::length(kSentenceButton))));
  } else if (name == "next_btn") {
    if (msg.pSender->GetText() == kNextText) {
      SelectNextSentence();
    } else {
      ComposeVideo();
    }
  } else if (name == "save_btn") {
    Save();
  } else if (name == "return_btn") {
    ReturnToPractice();
  } else if (name == "redownload_btn") {
    EnsureSourceVideo();
  } else if (name == "BtnScore") {
    OpenScore();
  }
}

// ---- messages ------------------------------------------------------------------------------------

LRESULT CDubPracticeFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  switch (wParam) {
    case kSegmentTimer:
      // Stops up to 50 ms early to allow for the time between ticks: with a stop time of 4200, the
      // video is paused at the first tick that reads 4150 or more.
      if (m_video->GetTime() + 50 >= m_video->GetStopTime()) {
        if (m_page == kPracticePage) {
          m_video->Pause();
          // Only a segment played with sound shows listen_gif. In a silent one it is hidden, so
          // the recording or playback look stays untouched.
          if (CControlUI* gif = F("listen_gif"); IsShown(gif)) gif->SetFocus();
        }
        ::KillTimer(m_hWnd, kSegmentTimer);
      }
      break;
    case CDubHandler::kScoreTimer:
      ::KillTimer(m_hWnd, CDubHandler::kScoreTimer);
      // No score arrived in time, so the task is given up. The idle look must be restored as well,
      // or the scoring image would keep OnClick refusing clicks.
      m_handler.ClearTaskId();
      RestoreIdleLook();
      Warn(m_openers, m_hWnd, "评分开小差请重试");
      if (m_progress != nullptr) m_progress->SetValue(0);
      break;
    case kUseTimeTimer:
      if (CControlUI* use = F("UseTime")) use->SetText(ItemText::FormatMinSec(m_handler.GetStartTime()).GetString());
      break;
    case kControlBarTimer:
      PlaceControlBar();
      break;
    default:
      // Leaves timer ids that are not handled here open to further handling.
      bHandled = FALSE;
      break;
  }
  return 0;
}

void CDubPracticeFrame::PlaceControlBar() {
  // Guards against a delayed call, from InitWindow or OnSize, that runs after the page has changed
  // to practice.
  if (m_page == kPracticePage) {
    if (m_controlBar != nullptr) ::ShowWindow(m_controlBar->GetHWND(), SW_HIDE);
    return;
  }
  DubWindow::PlaceControlBar(m_hWnd, m_controlBar, m_player);
}

LRESULT CDubPracticeFrame::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // The handler also serves WM_DESTROY, and the cleanup belongs to that message alone. The players
  // are only stopped here; the destructor releases them.
  if (uMsg == WM_DESTROY) {
    for (UINT_PTR timer : {kControlBarTimer, kSegmentTimer, kUseTimeTimer, CDubHandler::kScoreTimer}) ::KillTimer(m_hWnd, timer);
    if (m_controlBar != nullptr && ::IsWindow(m_controlBar->GetHWND())) ::DestroyWindow(m_controlBar->GetHWND());
    // Cleared once the window is destroyed, because delayed placement and OnSize test this pointer
    // before using it.
    m_controlBar = nullptr;
    if (m_video) m_video->Stop();
    if (m_audio) m_audio->Stop();
  }
  return FrameSkeleton::OnClose(uMsg, wParam, lParam, bHandled);
}

LRESULT CDubPracticeFrame::OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  const LRESULT result = FrameSkeleton::OnSize(uMsg, wParam, lParam, bHandled);
  // The bar is a window of its own and does not follow the layout, so it is placed again a little
  // after the resize.
  if (m_controlBar != nullptr && ::IsWindowVisible(m_controlBar->GetHWND())) Later(100, [this] { PlaceControlBar(); });
  return result;
}

LRESULT CDubPracticeFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  // Windows uses the low four bits of wParam internally, so they are masked off: 0xF063 still
  // compares equal to SC_CLOSE, 0xF060.
  if ((wParam & 0xFFF0) == SC_CLOSE) ForcedEnd::ForceCloseProgram();
  const bool wasZoomed = ::IsZoomed(m_hWnd) != FALSE;
  const LRESULT result = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  const bool zoomed = ::IsZoomed(m_hWnd) != FALSE;
  // Comparing the state before and after the default handling swaps the buttons only on a real
  // change, whether it came from a button, the caption or the system menu.
  if (zoomed != wasZoomed) {
    SetVisible(m_maxBtn, !zoomed);
    SetVisible(m_restoreBtn, zoomed);
  }
  return result;
}

// Command 1 pauses and command 0 plays; any other value just brings the player to the front of the
// cover.
void CDubPracticeFrame::OnVideoControl(int command) {
  ShowPlayer();
  if (command == 1) {
    m_video->Pause();
    return;
  }
  if (command == 0) {
    // Play needs an opened file, so the current video is opened again when there is no player or
    // the last run reached its end.
    if (!m_video->HasPlayer() || m_video->IsEnded()) {
      VEK_LOG(LOG_INFO, "ForceCheckMedia hit replay");
      m_video->Open(m_currentVideo);
    }
    m_video->Play(2);
  }
}

void CDubPracticeFrame::OnPlayTime(std::int64_t timeMs, std::int64_t lengthMs) {
  DubWindow::PostPlayTime(m_controlBar, timeMs, lengthMs);
}

void CDubPracticeFrame::OnMediaEnd() {
  if (m_page == kPracticePage) {
    // The look is left alone while the window is disabled or a recording or scoring is in
    // progress; hiding those images would let clicks through in the middle of it.
    if (::IsWindowEnabled(m_hWnd) && !IsShown(F("record_gif")) && !IsShown(F("loadingscore_gif"))) RestoreIdleLook();
    return;
  }
  DubWindow::RewindAfterEnd(m_hWnd, m_alive, m_controlBar, *m_video, m_currentVideo, m_player);
}

LRESULT CDubPracticeFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_COPYDATA) {
    bHandled = TRUE;
    // The structure behind lParam is valid only while this message is being handled, so its text
    // is taken out before anything is deferred.
    return OnScoreReply(win::CopyDataText(reinterpret_cast<const COPYDATASTRUCT*>(lParam)).c_str());
  }
  if (uMsg == WM_MEDIA_END) {
    bHandled = TRUE;
    OnMediaEnd();
    return 1;
  }
  return FrameSkeleton::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}
