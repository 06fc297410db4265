// CString: the framework's wide text class, with the members the programs use
// and the framework's rules at the edges: positions and counts out of range are
// clipped (Mid past the end gives an empty text, Left with a count over the
// length gives the whole text), searches that find nothing give -1, and GetAt,
// SetAt and operator[] outside the text throw std::out_of_range (the framework
// throws too). Narrow text converts through the ANSI code page (win/text.h).
// A string-table number in place of text is the UI layer's business.
#pragma once

#include <platform/format.h>
#include <win/base.h>
#include <win/printf.h>

#include <compare>
#include <string>
#include <string_view>
#include <utility>

#define LoadString LoadStringW

class CString {
 public:
  CString() = default;
  CString(const wchar_t* text);              // null gives an empty text
  CString(const wchar_t* text, int length);  // exactly `length` characters, NULs included
  CString(const char* ansi);
  CString(const char* ansi, int length);  // exactly `length` bytes
  CString(wchar_t c, int repeat = 1);
  CString(std::wstring_view text);
  CString(const std::wstring& text);

  CString& operator=(const wchar_t* text);
  CString& operator=(const char* ansi);
  CString& operator=(wchar_t c);

  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }
  wchar_t GetAt(int index) const;
  void SetAt(int index, wchar_t c);
  wchar_t operator[](int index) const { return GetAt(index); }
  operator LPCWSTR() const { return text_.c_str(); }
  LPCWSTR GetString() const { return text_.c_str(); }

  CString& operator+=(const CString& text);
  CString& operator+=(const wchar_t* text);
  CString& operator+=(wchar_t c);
  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, const wchar_t* b);
  friend CString operator+(const wchar_t* a, const CString& b);
  friend CString operator+(const CString& a, wchar_t b);
  friend CString operator+(wchar_t a, const CString& b);

  // Ordinal comparisons; CompareNoCase folds A-Z only, as the "C" locale does.
  int Compare(const wchar_t* other) const;
  int CompareNoCase(const wchar_t* other) const;
  friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
  friend bool operator==(const CString& a, const wchar_t* b) { return a.Compare(b) == 0; }
  friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.Compare(b) <=> 0; }
  friend std::strong_ordering operator<=>(const CString& a, const wchar_t* b) { return a.Compare(b) <=> 0; }

  // printf formatting (win/printf.h). A bad format gives an empty text from
  // Format and leaves the text as it was with AppendFormat.
  template <class... A>
  void Format(const wchar_t* format, const A&... args) {
    std::wstring text;  // the arguments may be this very text
    if (format) platform::formatInto(text, format, platform::makeFormatArgs(args...));
    text_ = std::move(text);
  }
  template <class... A>
  void AppendFormat(const wchar_t* format, const A&... args) {
    if (format) platform::formatInto(text_, format, platform::makeFormatArgs(args...));
  }

  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(const wchar_t* set) const;
  CString SpanExcluding(const wchar_t* set) const;
  // The next token after `start`, skipping leading delimiters; `start` moves
  // past the token's delimiter. At the end: an empty text and start = -1.
  CString Tokenize(const wchar_t* delimiters, int& start) const;

  int Find(wchar_t c, int start = 0) const;
  int Find(const wchar_t* sub, int start = 0) const;
  int ReverseFind(wchar_t c) const;
  int FindOneOf(const wchar_t* set) const;

  // Editing; each returns what the framework's does (a count or the new length).
  int Replace(wchar_t oldChar, wchar_t newChar);
  int Replace(const wchar_t* oldText, const wchar_t* newText);
  int Remove(wchar_t c);
  int Insert(int index, wchar_t c);
  int Insert(int index, const wchar_t* text);
  int Delete(int index, int count = 1);
  CString& Trim();
  CString& Trim(wchar_t c);
  CString& Trim(const wchar_t* set);
  CString& TrimLeft();
  CString& TrimLeft(wchar_t c);
  CString& TrimLeft(const wchar_t* set);
  CString& TrimRight();
  CString& TrimRight(wchar_t c);
  CString& TrimRight(const wchar_t* set);
  CString& MakeUpper();  // A-Z only, as the "C" locale does
  CString& MakeLower();
  CString& MakeReverse();

  // Direct access: the buffer holds at least minLength characters and a NUL.
  // ReleaseBuffer(-1) takes the text up to the first NUL; a given length is
  // clipped to the buffer.
  LPWSTR GetBuffer();
  LPWSTR GetBuffer(int minLength);
  LPWSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  // Takes string `id` of the string table of the calling code's own module
  // (a library's strings are its own; the program's otherwise), or of
  // `module`. FALSE, leaving the text as it was, when there is no such string.
  // (LoadString is the wide name's macro, as everywhere in the API.)
  BOOL LoadStringW(UINT id);
  BOOL LoadStringW(HINSTANCE module, UINT id);

 private:
  std::wstring text_;
};
