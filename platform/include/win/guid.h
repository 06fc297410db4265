// Globally unique identifiers, as interface classes name them.
#pragma once

#include <win/base.h>

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
  friend bool operator==(const GUID&, const GUID&) = default;
};
using LPGUID = GUID*;
using LPCGUID = const GUID*;

constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);

// The GUID that "{6bdd1fc6-810f-11d0-bec7-08002be2092f}" (digits in either
// case) names; E_INVALIDARG for any other text, leaving *iid alone.
HRESULT IIDFromString(LPCWSTR text, LPGUID iid);
