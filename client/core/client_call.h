#pragma once
// The external object of the pages (window.external): each call posts one message with a heap
// copy of its text to the window that acts on it, found by its title.
#include <atomic>

#include "platform/win/dispatch.h"

class ItemWindowKindRecord;

class CClientCall final : public IDispatch {
 public:
  // The run's item-window kind, which chooses the module window of the word and answer calls.
  explicit CClientCall(const ItemWindowKindRecord& itemWindowKind) : itemWindowKind_(itemWindowKind) {}
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  // Posts the call's message. A call without a text argument posts nothing and answers
  // DISP_E_BADPARAMCOUNT or DISP_E_TYPEMISMATCH.
  HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override;

 private:
  const ItemWindowKindRecord& itemWindowKind_;
  std::atomic<LONG> refs_{1};
};
