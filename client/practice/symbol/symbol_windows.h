#pragma once
// What the phonetic-symbol tab's windows share: the requests they post to the main window, the
// caption's client classes and the star rating of a finished paper on the map page.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/win/window.h"

namespace DuiLib {
class CControlUI;
class CPaintManagerUI;
}  // namespace DuiLib
struct MainWndMsgParam;
struct ResourceDetailRow;

namespace SymbolWindows {

// "lbTitle" of the paper: its picture "Symbol\CommonFrame_Icon\Icon_Paper_<publish number>.png",
// 96 x 32, no text.
void SetPaperTitle(DuiLib::CPaintManagerUI& pm, const CString& publishNo);
// Loads the address into the control when it is a browser; ready is set once the load has ended.
void LoadPage(DuiLib::CControlUI* browser, const CString& url, const std::shared_ptr<std::atomic<bool>>& ready);
// Runs the script in the control when it is a browser.
void RunScript(DuiLib::CControlUI* browser, const CString& script);
// The control classes inside the caption band that stay client area.
const std::vector<std::string>& CaptionClientClasses();
// A paper is complete on the map from this completion rate on.
constexpr double kMapComplete = 99.9999;
// The map page's star list of the rows whose completion rate is at least kMapComplete:
// [{"id": publish number, "num": star count}] without spaces ("[]" for none).
CString StarList(const std::vector<const ResourceDetailRow*>& rows);

}  // namespace SymbolWindows
