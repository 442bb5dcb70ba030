/*
 * Lets the script of a page call the client through IDispatch. A name is first turned into an id
 * from kMethods; Invoke then finds the row of that id, checks the argument, chooses a window by id
 * and item-window kind, and posts the row's message with the text. The object counts its
 * references, starting with the one its creator holds, and deletes itself when the last is
 * released.
 */
#include "client/core/client_call.h"

#include <cstring>
#include <string>

#include "client/core/item_window_kind_record.h"
#include "client/core/log.h"
#include "client/core/message_payload.h"
#include "client/core/module_window.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "platform/win/window.h"

namespace {

// One callable name with the message it posts; lParam tells apart the calls that share a message.
struct Method {
  const char* name;
  DISPID id;
  UINT message;
  LPARAM lParam;
};

const Method kMethods[] = {
    {"PlayRecord", 100, WM_RECORD_COMMAND, 1}, {"PauseRecord", 101, WM_RECORD_COMMAND, 2},
    {"StopRecord", 102, WM_RECORD_COMMAND, 3}, {"PlayWord", 103, WM_WORD_SOUND, 1},
    {"StopWord", 104, WM_WORD_SOUND, 2},       {"PauseWord", 105, WM_WORD_SOUND, 2},
    {"ReturnChoose", 106, WM_CHOICE_ANSWER, 0},
};

// The window that acts on the call, or null: the main window for the record commands, the
// module window (of that item-window kind) for the word sounds, the answer window for the choice.
HWND FindAddressee(DISPID id, const std::string& kind) {
  // Relies on the numbering in kMethods: 100 to 102 are the record commands. A new record command
  // needs an id in that range or a change here.
  if (id <= 102) return FindOwnFrameBySuffix("");
  return FindCurrentModuleWindow(kind, id == 106);
}

}  // namespace

HRESULT CClientCall::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDispatch)) {
    *object = static_cast<IDispatch*>(this);
    // The caller gets a reference of its own and must release it.
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CClientCall::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG CClientCall::Release() {
  // The count is kept in a local because the object may be gone by the return.
  LONG count = --refs_;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT CClientCall::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT CClientCall::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT CClientCall::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (names == nullptr || count == 0 || names[0] == nullptr || ids == nullptr) return S_OK;
  // Only the first name is looked up, and its case must match; names of arguments are not
  // resolved.
  const CString name = CStringUtil::WideToAnsiString(names[0]);
  for (const Method& m : kMethods) {
    if (std::strcmp(name.GetString(), m.name) == 0) {
      ids[0] = m.id;
      break;
    }
  }
  return S_OK;
}

HRESULT CClientCall::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  const Method* method = nullptr;
  for (const Method& m : kMethods) {
    if (m.id == member) method = &m;
  }
  // An id outside the table is ignored and reported as success to the script.
  if (method == nullptr) return S_OK;
  if (params == nullptr || params->cArgs == 0 || params->rgvarg == nullptr) {
    VEK_LOG(LOG_WARNING, "Client call %s without an argument", method->name);
    return DISP_E_BADPARAMCOUNT;
  }
  // IDispatch passes arguments in reverse order, so with several arguments this is the last one
  // written in the script.
  const VARIANT& arg = params->rgvarg[0];
  if (arg.vt != VT_BSTR) {
    VEK_LOG(LOG_WARNING, "Client call %s with a non-text argument", method->name);
    return DISP_E_TYPEMISMATCH;
  }
  const std::string text = CStringUtil::WideToAnsiString(arg.bstrVal).str();

  // Read at each call, because the kind can differ from one call to the next.
  std::string kind = itemWindowKind_.Kind();
  if (member == 106) VEK_LOG(LOG_DEBUG, "Client call dispidmember=106, fun=ReturnChoose, papertype=%s", kind.c_str());
  msgpayload::PostText(FindAddressee(member, kind), method->message, text, method->lParam);
  return S_OK;
}
