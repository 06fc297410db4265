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
