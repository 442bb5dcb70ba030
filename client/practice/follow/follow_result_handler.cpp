/*
 * Fills the sentence list with rows built from a layout and turns clicks on their two players into
 * callbacks. Attach must come first: it stores the callbacks and registers for notifications, and
 * AddRow does nothing without a paint manager and a list. The row number travels as user data on
 * the player's children, so Notify needs no lookup in the row map, which serves the accessors.
 * Notify does not flip the player itself; it hands the callback a setter for that.
 */
#include "client/practice/follow/follow_result_handler.h"

#include <cstdlib>

#include "client/ui/dialog_builder_callback.h"

using namespace DuiLib;

namespace follow_result_handler {
namespace {

CContainerUI* AsContainer(CControlUI* control) {
  return control != nullptr ? static_cast<CContainerUI*>(control->GetInterface("Container")) : nullptr;
}

}  // namespace
}  // namespace follow_result_handler

using namespace follow_result_handler;

// The paint manager holds a bare pointer to this notifier, so it has to be withdrawn before the
// object goes.
CFollowResultHandler::~CFollowResultHandler() {
  if (m_pm != nullptr) m_pm->RemoveNotifier(this);
}

void CFollowResultHandler::Attach(CPaintManagerUI* pm, CContainerUI* list, PlayCallback listen, PlayCallback playback) {
  m_pm = pm;
  m_list = list;
  m_listen = std::move(listen);
  m_playback = std::move(playback);
  if (m_pm != nullptr) m_pm->AddNotifier(this);
}

void CFollowResultHandler::AddRow(int row, const CString& scoreText, const CString& contentText) {
  if (m_pm == nullptr || m_list == nullptr) return;
  CDialogBuilder builder;
  CDialogBuilderCallbackEx callback;
  CControlUI* item = builder.Create("Layout\\Follow\\FollowResultContentItem.xml", nullptr, &callback, m_pm, nullptr);
  if (item == nullptr) return;
  m_list->Add(item);
  // The count is read after the add, so the first, third and fifth controls get the shade.
  if (m_list->GetCount() % 2 == 1) item->SetAttribute("bkcolor", "#fff5f8fa");
  auto entry = std::make_shared<Row>();
  entry->index = row;
  entry->item = item;
  entry->score = m_pm->FindSubControlByName(item, "TxtFollowItemScore");
  entry->content = m_pm->FindSubControlByName(item, "TxtFollowItemContent");
  if (entry->score != nullptr) entry->score->SetText(("{f 4}" + scoreText.str() + "{/f}").c_str());
  if (entry->content != nullptr) entry->content->SetText(("{f 4}" + contentText.str() + "{/f}").c_str());
  CString data;
  data.Format("%d", row);
  for (const char* name : {"BtnListen", "BtnPlayback"}) {
    // Every child of the player (idle and playing buttons, picture) carries the row.
    CControlUI* button = m_pm->FindSubControlByName(item, name);
    CContainerUI* player = button != nullptr ? AsContainer(button->GetParent()) : nullptr;
    if (player == nullptr) continue;
    for (int i = 0; i < player->GetCount(); ++i) player->GetItemAt(i)->SetUserData(data.GetString());
  }
  m_rows[row] = entry;
}

void CFollowResultHandler::Notify(TNotifyUI& msg) {
  if (msg.sType != "click" || msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  const bool listen = name == "BtnListen";
  if (!listen && name != "BtnPlayback") return;
  CContainerUI* player = AsContainer(msg.pSender->GetParent());
  // The setter below indexes children 0 to 2, so a container of another size is turned away.
  if (player == nullptr || player->GetCount() != 3) return;
  // The state at the moment of the click: a hidden idle button means the user clicked a playing
  // row.
  const bool playing = !player->GetItemAt(0)->IsVisible();
  const int row = std::atoi(msg.pSender->GetUserData().c_str());
  // Holds a bare pointer to the player, so it may be called only while the row's controls exist.
  StateSetter setter = [player](bool on) {
    player->GetItemAt(0)->SetVisible(!on);
    player->GetItemAt(1)->SetVisible(on);
    player->GetItemAt(2)->SetVisible(on);
  };
  const PlayCallback& callback = listen ? m_listen : m_playback;
  if (callback) callback(row, playing, std::move(setter));
}

CControlUI* CFollowResultHandler::ScoreLabel(int row) const {
  const auto it = m_rows.find(row);
  return it != m_rows.end() ? it->second->score : nullptr;
}

CControlUI* CFollowResultHandler::ContentLabel(int row) const {
  const auto it = m_rows.find(row);
  return it != m_rows.end() ? it->second->content : nullptr;
}

CControlUI* CFollowResultHandler::RowControl(int row) const {
  const auto it = m_rows.find(row);
  return it != m_rows.end() ? it->second->item : nullptr;
}
