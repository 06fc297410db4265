/*
 * Moves text between device block fields and the pages: joining a text split over two fields,
 * trimming, converting to the ANSI code page, writing a zero-padded fixed field, filling a text
 * option's buffer before marking it, and checking e-mail addresses.
 */
#include "PageText.h"

#include <win/text.h>

#include <algorithm>
#include <cstring>

CString JoinedBlockText(BlockBytes first, int firstFrom, int firstTo, BlockBytes second, int secondFrom, int secondTo) {
  CString text = BlockText(first, firstFrom, firstTo);
  const auto field = first.subspan(firstFrom, firstTo - firstFrom + 1);
  // The inclusive range holds firstTo - firstFrom + 1 bytes; the second field is appended only
  // when none of them is zero.
  if (std::find(field.begin(), field.end(), 0) == field.end()) text += BlockText(second, secondFrom, secondTo);
  return text;
}

CString WithoutLeadingSpace(const CString& text) {
  CString trimmed = text;
  trimmed.TrimLeft();
  return trimmed;
}

std::string AnsiText(const CString& text) {
  if (text.IsEmpty()) return {};
  const int length = text.GetLength();
  // The call without an output buffer measures the bytes needed, and the second call fills a
  // string of exactly that size.
  const int size = WideCharToMultiByte(CP_ACP, 0, text.GetString(), length, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.GetString(), length, ansi.data(), size, nullptr, nullptr);
  return ansi;
}

void PutBlockText(BYTE* block, int from, int width, std::string_view text) {
  // Zeroing the whole field first pads a shorter text; a longer one is cut, so "ABCDEF" in width 4
  // stores "ABCD" and no zero.
  std::memset(block + from, 0, static_cast<std::size_t>(width));
  std::memcpy(block + from, text.data(), std::min(text.size(), static_cast<std::size_t>(width)));
}

void SetTextOption(CPJLSetOptions& options, GroupSetter setter, std::int32_t itemId, const std::string& ansi) {
  SetOptionText(itemId, ansi.c_str());
  (options.*setter)(itemId, itemId);
}

namespace {

// The first '.' of a part may stand neither first nor last.
bool FirstPointAtAnEnd(const CString& part) {
  const int point = part.Find(L'.');
  return point >= 0 && (point == 0 || point == part.GetLength() - 1);
}

}  // namespace

bool IsMailAddressMalformed(const CString& address) {
  if (address.IsEmpty()) return false;
  const int at = address.Find(L'@');
  if (at < 0 || at == 0 || at == address.GetLength() - 1) return true;
  const CString local = address.Left(at);
  const CString domain = address.Mid(at + 1);
  if (domain.Find(L'@') >= 0) return true;
  if (FirstPointAtAnEnd(local) || FirstPointAtAnEnd(domain)) return true;
  return address.Find(L"..") >= 0;
}
