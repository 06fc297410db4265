#include <platform/resources.h>
#include <win/afxwin.h>
#include <win/resources.h>

// CString's string-table loading lives with the framework, which knows the
// resource module of the calling code.

__attribute__((noinline)) BOOL CString::LoadStringW(UINT id) {
  HMODULE caller = platform::res::moduleOf(__builtin_return_address(0));
  return LoadStringW(platform::afx::resourceHandleOf(caller), id);
}

BOOL CString::LoadStringW(HINSTANCE module, UINT id) {
  LPCWSTR text = nullptr;
  const int length = ::LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return FALSE;
  *this = CString(text, length);
  return TRUE;
}
