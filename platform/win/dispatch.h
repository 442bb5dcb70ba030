#pragma once
// The small COM shape of an automation object (IUnknown, IDispatch, VARIANT, BSTR) through
// which pages call the client's external object. Wide texts are UTF-16.
#include <cstdint>

#include "platform/win/types.h"

using HRESULT = std::int32_t;
using DISPID = LONG;
using LCID = DWORD;
using VARTYPE = std::uint16_t;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using BSTR = OLECHAR*;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);

constexpr WORD DISPATCH_METHOD = 0x1;

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using IID = GUID;
using REFIID = const IID&;
VEK_EXPORT bool IsEqualGUID(const GUID& a, const GUID& b);
VEK_EXPORT extern const IID IID_NULL;
VEK_EXPORT extern const IID IID_IUnknown;
VEK_EXPORT extern const IID IID_IDispatch;

enum VARENUM : VARTYPE { VT_EMPTY = 0, VT_NULL = 1, VT_I4 = 3, VT_BSTR = 8, VT_BOOL = 11 };

struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  union {
    LONG lVal;
    BSTR bstrVal;
    std::int16_t boolVal;
  };
  VARIANT() : lVal(0) {}
};

struct DISPPARAMS {
  VARIANT* rgvarg = nullptr;  // arguments in reverse order
  DISPID* rgdispidNamedArgs = nullptr;
  UINT cArgs = 0;
  UINT cNamedArgs = 0;
};

struct EXCEPINFO;
struct ITypeInfo;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excepInfo, UINT* argErr) = 0;
};

// BSTR texts: a length-prefixed, zero-terminated UTF-16 buffer.
VEK_EXPORT BSTR SysAllocString(const OLECHAR* text);
VEK_EXPORT void SysFreeString(BSTR text);
VEK_EXPORT UINT SysStringLen(BSTR text);
