/*
 * Reads the wizard's texts and job settings from the INI files named in the shared WizardFiles,
 * shows a warning box when a text is missing or empty, and maps paper, orientation, resolution and
 * honorific codes to text numbers. It also shows the error and question boxes and the help topics.
 * Files() holds one set of paths that every getter reads on each call, so the paths must be filled
 * in before any text is asked for.
 */
#include "Wizard.h"

#include "../res/resource.h"

#include <win/profile.h>
#include <win/shell.h>
#include <win/text.h>

#include <string>

namespace {

constexpr wchar_t kMissingCaption[] = L"Warning, key not found in INI file";
constexpr UINT kWizardBoxStyle = 0xF0;  // all four icon bits: none of the standard icons
constexpr UINT kQuestionStyle = 0xF4;   // the same, with Yes and No
constexpr DWORD kTextBuffer = 260;

// A value of up to 259 characters. A longer path is refused as if missing,
// since a cut path would name another file; a longer text to show is cut.
enum class Overlong { Refuse, Cut };
// The buffer holds 260 characters plus a terminator; the null default leaves the buffer empty for
// a missing key.
CString ReadProfileText(const wchar_t* section, const wchar_t* key, const std::wstring& file, Overlong overlong) {
  wchar_t buffer[kTextBuffer + 1] = {};
  const DWORD read = GetPrivateProfileStringW(section, key, nullptr, buffer, kTextBuffer + 1, file.c_str());
  // When the value is too long, the call cuts it and returns 260, so only a return of 0-259 means
  // the whole value was read.
  if (read < kTextBuffer) return buffer;
  if (overlong == Overlong::Refuse) return {};
  // Cuts the text to 259 characters, the length of the longest whole value.
  buffer[kTextBuffer - 1] = 0;
  return buffer;
}

CString WarnWhenEmpty(CString value, const CString& shown) {
  // The shown key or number is the box text, so the user learns which entry is missing; the empty
  // value is still returned.
  if (value.IsEmpty()) MessageBoxW(nullptr, shown + L"\n\n\n\n", kMissingCaption, kWizardBoxStyle);
  return value;
}

}  // namespace

HMODULE g_hUxTheme = nullptr;

WizardFiles& Files() {
  static WizardFiles files;
  return files;
}

CString GetUIText(int number) {
  const std::wstring key = std::to_wstring(number);
  // Text 3005 is read as key "3005" of [STRING].
  return WarnWhenEmpty(ReadProfileText(L"STRING", key.c_str(), Files().m_strTextFile, Overlong::Cut), key.c_str());
}

CString GetJobString(const wchar_t* key) {
  return WarnWhenEmpty(ReadProfileText(L"JOB", key, Files().m_strTicketFile, Overlong::Refuse), key);
}

int GetLocalDebugSwitch() {
  return static_cast<int>(GetPrivateProfileIntW(L"Debug", L"Run_Local_Setting", 0, L"TNX_Faxdebug.ini"));
}

void ShowHelpTopic(const wchar_t* topic) {
  // The page address fits 256 characters or help is not opened.
  const std::wstring page = Files().m_strHelpFile + L"::/Orvfaxgr/" + topic;
  // A page of 256 or more characters opens nothing, so the limit is 255.
  if (page.size() >= 256) return;
  HtmlHelpW(nullptr, page.c_str(), HH_DISPLAY_TOPIC, 0);
}

int PaperSizeTextNumber(int paperSize) {
  switch (paperSize) {
    case 1:
    case 5:
    case 8:
    case 9:
    case 12:
      // Codes 1, 5, 8, 9 and 12 each have their own text (9 gives 3009). Every other code, such as
      // 2, falls back to 3001, the text of code 1.
      return 3000 + paperSize;
    default:
      return 3001;
  }
}

int OrientationTextNumber(int orientation) { return orientation == 2 ? IDS_LANDSCAPE : IDS_PORTRAIT; }

int FaxQualityTextNumber(int quality) {
  // Quality 0 to 2 adds its value to IDS_QUALITY_STANDARD; any other value uses
  // IDS_QUALITY_STANDARD itself.
  return quality >= 0 && quality <= 2 ? IDS_QUALITY_STANDARD + quality : IDS_QUALITY_STANDARD;
}

CString PaperText(int paperSize) {
  CString text = GetUIText(PaperSizeTextNumber(paperSize));
  text.Replace(L"\\042", L"\"");
  return text;
}

void ShowError(HWND owner, int textNumber) {
  MessageBoxW(owner, GetUIText(textNumber) + L"\n\n\n\n", GetUIText(IDS_ERROR_CAPTION), kWizardBoxStyle);
}

int AskQuestion(HWND owner, const CString& text) {
  return MessageBoxW(owner, text + L"\n\n\n\n", GetUIText(IDS_QUESTION_CAPTION), kQuestionStyle);
}

int HonorificTextNumber(int position) {
  static constexpr int kNumbers[] = {IDS_HONORIFIC_NONE, IDS_HONORIFIC_1, IDS_HONORIFIC_2, IDS_HONORIFIC_3};
  // A position outside 0-3, including a negative one, gives the "none" entry.
  return position >= 0 && position < 4 ? kNumbers[position] : IDS_HONORIFIC_NONE;
}
