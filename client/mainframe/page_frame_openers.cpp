#include "client/mainframe/page_frame_openers.h"

#include <map>
#include <mutex>

#include "client/core/frame_util.h"
#include "client/mainframe/wnd_controller.h"

namespace {

using Table = std::map<UINT, PageFrameOpener>;

DuiLib::CWindowWnd* PlacedAtMainWindow(DuiLib::CWindowWnd* frame) {
  if (frame != nullptr) CWndController::PlaceAtMainWindow(frame->GetHWND());
  return frame;
}

Table ShippedTable() {
  using R = const MainWndMsgParam&;
  using E = const MainWndMsgExtra*;
  Table t;
  t[1173] = [](R r, E, LPARAM) { return FrameUtil::OpenListenItem(r); };
  t[1187] = [](R r, E, LPARAM l) { return FrameUtil::OpenSymbolItem(r.id, r.name, l != 0); };
  t[1188] = [](R r, E, LPARAM) { return FrameUtil::OpenSymbolLearn(r.id, r.name); };
  // The essay question: essay, flag, homework, exam, module.
  // 1177 carries the homework id in name and the essay id in text2.
  t[1196] = [](R r, E, LPARAM l) { return FrameUtil::OpenEssayPage(r.text2, l != 0, r.name, r.text3, r.sourceTitle); };
  t[1202] = [](R r, E, LPARAM) { return FrameUtil::OpenFollowStudy(r); };
  t[1203] = [](R r, E, LPARAM) { return FrameUtil::OpenFollowList(r.id, r.name); };
  t[1207] = [](R r, E e, LPARAM) {
    return FrameUtil::OpenFollowResult(r, e != nullptr ? e->text : CString(), e != nullptr && e->kind != 0,
                                       e != nullptr && e->flag != 0);
  };
  t[1208] = [](R r, E, LPARAM) { return FrameUtil::OpenFollowItem(r); };
  t[1211] = [](R r, E, LPARAM) { return FrameUtil::OpenListenList(r.id, r.name); };
  t[1223] = [](R, E, LPARAM) { return FrameUtil::OpenWriteItem(0); };
  t[1224] = [](R, E, LPARAM) { return FrameUtil::OpenWriteItem(1); };
  t[1225] = [](R, E, LPARAM) { return FrameUtil::OpenWriteNavi(0); };
  t[1226] = [](R, E, LPARAM) { return FrameUtil::OpenWriteNavi(1); };
  t[1227] = [](R, E, LPARAM) { return FrameUtil::OpenWriteHomePage(); };
  t[1252] = [](R r, E, LPARAM) { return FrameUtil::OpenWriteSelect(r); };
  // Writing an essay: the flag is the lParam's low byte.
  t[1253] = [](R r, E, LPARAM l) {
    return FrameUtil::OpenEssayPage(r.subId, static_cast<unsigned char>(l) != 0, r.text2, r.text3, CString());
  };
  t[1257] = [](R r, E, LPARAM l) { return FrameUtil::OpenSymbolNavi(r, l != 0 ? 1 : 0); };
  t[1261] = [](R r, E, LPARAM) { return FrameUtil::OpenPracticeItem(r); };
  t[1262] = [](R r, E, LPARAM) { return FrameUtil::OpenPracticeList(r.id); };
  t[1263] = [](R r, E, LPARAM) { return FrameUtil::OpenSpecialItem(r.id, r.name); };
  t[1264] = [](R r, E e, LPARAM) {
    return FrameUtil::OpenVoiceTest(e != nullptr ? e->text : CString(), r.id, r.subId, r.name);
  };
  t[1265] = [](R r, E e, LPARAM) {
    return FrameUtil::OpenExamineItem(r, e != nullptr ? e->kind : 0, e != nullptr && e->text == "yes");
  };
  t[1271] = [](R r, E, LPARAM) { return FrameUtil::OpenClassroom(r.id); };
  t[1295] = [](R r, E, LPARAM) { return FrameUtil::OpenDubPractice(r); };
  t[1296] = [](R r, E, LPARAM) { return FrameUtil::OpenDubResult(r); };
  t[1297] = [](R r, E, LPARAM) { return FrameUtil::OpenWordPrac(0, r); };
  t[1298] = [](R r, E, LPARAM) { return FrameUtil::OpenWordResult(0, r); };
  t[1299] = [](R r, E, LPARAM) { return FrameUtil::OpenWordList(0, r); };
  t[1300] = [](R r, E, LPARAM) { return FrameUtil::OpenWordDetail(0, r); };
  t[1301] = [](R r, E, LPARAM) { return FrameUtil::OpenTextList(r.id); };
  t[1303] = [](R, E, LPARAM) { return PlacedAtMainWindow(FrameUtil::OpenStudyPlan()); };
  t[1306] = [](R r, E, LPARAM) { return PlacedAtMainWindow(FrameUtil::OpenCcPaper(r.id)); };
  t[1308] = [](R r, E, LPARAM) { return FrameUtil::OpenCcPaperPrac(r.setId); };
  t[1309] = [](R r, E, LPARAM) { return FrameUtil::OpenFollowStudy(r); };
  // 1311, the practice-detail frame (CZxxlDetailFrame), has no opener until its feature lands.
  t[1311] = [](R, E, LPARAM) -> DuiLib::CWindowWnd* { return nullptr; };
  t[1312] = [](R, E, LPARAM) { return FrameUtil::OpenDubList(); };
  return t;
}

std::mutex& TableMutex() {
  static std::mutex mutex;
  return mutex;
}

Table& CurrentTable() {
  static Table table = ShippedTable();
  return table;
}

}  // namespace

PageFrameOpener PageFrameOpeners::Find(UINT message) {
  std::lock_guard<std::mutex> lock(TableMutex());
  auto it = CurrentTable().find(message);
  return it != CurrentTable().end() ? it->second : PageFrameOpener();
}

void PageFrameOpeners::Set(UINT message, PageFrameOpener opener) {
  std::lock_guard<std::mutex> lock(TableMutex());
  if (opener) {
    CurrentTable()[message] = std::move(opener);
  } else {
    CurrentTable().erase(message);
  }
}

void PageFrameOpeners::Reset() {
  std::lock_guard<std::mutex> lock(TableMutex());
  CurrentTable() = ShippedTable();
}

bool PageFrameOpeners::CarriesExtra(UINT message) { return message == 1207 || message == 1264 || message == 1265; }
