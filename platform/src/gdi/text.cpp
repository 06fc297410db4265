// Fonts and text. Every face name maps to one of the DejaVu files of the
// fonts-dejavu-core package (sans, sans mono, serif; regular and bold; italic
// slanted by the layer), and every advance is the font's own design advance
// scaled and rounded per character, without hinting or kerning: so text
// metrics are the same on every machine, and what is measured is what draws.
#include "gdi_internal.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include <cairo-ft.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <map>

namespace platform::gdi {

// Holds one opened font file. loadFace fills it once per file and keeps it, and every Font
// resolved from that file points at it. All metric fields are in font units, with unitsPerEm units
// to the em; resolve and drawRun scale them to pixels by the Font's em size.
struct FontFace {
  FT_Face ft = nullptr;
  cairo_font_face_t* cairo = nullptr;
  int unitsPerEm = 2048;
  int ascent = 0, descent = 0;  // the Windows ascent and descent, in font units
  int averageWidth = 0, maxAdvance = 0;
  // underlinePosition is stored as a distance below the baseline: loadFace flips the sign of
  // FreeType's value, which is negative below the baseline.
  int underlinePosition = 0, underlineThickness = 0;
  bool fixedPitch = false;
};

namespace {

const char* const kFontDir = "/usr/share/fonts/truetype/dejavu/";

// Opens each file at most once. The FreeType library and the face map live for the whole process,
// and a returned pointer stays valid because std::map never moves its elements. A file that fails
// to open is not cached, so the next call for it tries again.
const FontFace* loadFace(const std::filesystem::path& file) {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  static std::map<std::filesystem::path, FontFace> faces;
  auto it = faces.find(file);
  if (it != faces.end()) return &it->second;
  FontFace face;
  if (!library || FT_New_Face(library, file.c_str(), 0, &face.ft) != 0) return nullptr;
  face.cairo = cairo_ft_font_face_create_for_ft_face(face.ft, 0);
  face.unitsPerEm = face.ft->units_per_EM;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face.ft, FT_SFNT_OS2));
  // The OS/2 table's Windows ascent and descent are used when the table exists. Otherwise
  // FreeType's ascender is used, with its descender negated so that descent is positive either
  // way.
  face.ascent = os2 ? os2->usWinAscent : face.ft->ascender;
  face.descent = os2 ? os2->usWinDescent : -face.ft->descender;
  // Without an OS/2 table, the average character width is taken as half an em.
  face.averageWidth = os2 ? os2->xAvgCharWidth : face.unitsPerEm / 2;
  face.maxAdvance = face.ft->max_advance_width;
  face.underlinePosition = -face.ft->underline_position;
  face.underlineThickness = face.ft->underline_thickness;
  face.fixedPitch = FT_IS_FIXED_WIDTH(face.ft);
  return &faces.emplace(file, face).first->second;
}

std::wstring lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

bool synthesisedItalic(const Font& f) { return f.log.lfItalic != 0; }

// The advance of one character in whole pixels.
int advance(const Font& f, wchar_t c) {
  // A Font whose file is missing measures every character as zero wide.
  if (!f.face) return 0;
  FT_UInt glyph = FT_Get_Char_Index(f.face->ft, static_cast<FT_ULong>(c));
  FT_Fixed units = 0;
  // FT_LOAD_NO_SCALE gives the design advance in font units. Each character is rounded on its own:
  // for example, 1300 units at an em of 11 px with 2048 units per em gives 6.98, so 7 px.
  FT_Get_Advance(f.face->ft, glyph, FT_LOAD_NO_SCALE, &units);
  return static_cast<int>(std::lround(units * f.em * f.xScale / f.face->unitsPerEm));
}

// The sum of per-character advances, with nothing added between pairs, so a run split in two
// measures exactly the same as the whole.
int runWidth(const Font& f, std::wstring_view text) {
  int w = 0;
  for (wchar_t c : text) w += advance(f, c);
  return w;
}

// Expects f.log to be set. Derives f.face, f.em, f.xScale and f.metrics from it, and is the only
// place those are computed.
void resolve(Font& f) {
  const LOGFONTW& lf = f.log;
  std::wstring face(lf.lfFaceName, wcsnlen(lf.lfFaceName, LF_FACESIZE));
  // An empty name asking for fixed pitch is given a name that fontFileFor matches to the mono
  // file.
  if (face.empty() && (lf.lfPitchAndFamily & 3) == FIXED_PITCH) face = L"Courier New";
  f.face = loadFace(fontFileFor(face, lf.lfWeight, lf.lfItalic));
  // Metrics are cleared before the face check, so a Font whose file is missing reports zero for
  // every metric.
  f.metrics = TEXTMETRICW{};
  if (!f.face) return;  // the font files are missing: text measures and draws as nothing
  const FontFace& ff = *f.face;
  // Positive heights are cell heights (ascent + descent), negative ones em
  // heights; zero asks for the default size.
  double cell = ff.ascent + ff.descent;
  // A positive height is scaled from the cell to the em. For example, with 2048 units per em and
  // ascent plus descent of 2400 units, lfHeight 16 gives an em of 13.65 px, while lfHeight -16
  // gives exactly 16.
  if (lf.lfHeight > 0)
    f.em = lf.lfHeight * ff.unitsPerEm / cell;
  else if (lf.lfHeight < 0)
    f.em = -lf.lfHeight;
  else
    f.em = 12;
  double naturalAverage = ff.averageWidth * f.em / ff.unitsPerEm;
  // A positive width stretches the font horizontally so that its average character is lfWidth
  // wide. For example, a natural average of 6.0 px with lfWidth 9 gives xScale 1.5. Zero or
  // negative widths keep the natural shape.
  f.xScale = lf.lfWidth > 0 && naturalAverage > 0 ? std::abs(lf.lfWidth) / naturalAverage : 1.0;

  TEXTMETRICW& tm = f.metrics;
  // Ascent and descent are rounded separately, so tmHeight can be one pixel off from a positive
  // lfHeight.
  tm.tmAscent = static_cast<LONG>(std::lround(ff.ascent * f.em / ff.unitsPerEm));
  tm.tmDescent = static_cast<LONG>(std::lround(ff.descent * f.em / ff.unitsPerEm));
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  // Internal leading is the part of the cell beyond the em, and is clamped so it is never
  // negative.
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(std::lround(f.em)));
  tm.tmAveCharWidth = lf.lfWidth > 0 ? lf.lfWidth : static_cast<LONG>(std::lround(naturalAverage));
  tm.tmMaxCharWidth = static_cast<LONG>(std::lround(ff.maxAdvance * f.em * f.xScale / ff.unitsPerEm));
  tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = lf.lfItalic ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  // TMPF_FIXED_PITCH is set only when the face is not fixed-pitch, which is the reverse of what
  // its name suggests.
  tm.tmPitchAndFamily = static_cast<BYTE>(TMPF_VECTOR | TMPF_TRUETYPE | (ff.fixedPitch ? 0 : TMPF_FIXED_PITCH) |
                                          (ff.fixedPitch ? FF_MODERN : FF_SWISS));
  tm.tmCharSet = lf.lfCharSet;
}

// The caller owns the returned Font. CreateFontIndirectW and stockFont register it with track.
Font* makeFont(const LOGFONTW& lf) {
  auto* f = new Font;
  f->log = lf;
  resolve(*f);
  return f;
}

// The zero-initialised struct keeps the last name slot zero, so the copied face name stays
// terminated.
LOGFONTW logFont(LONG height, LONG weight, const wchar_t* face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// Draws one line of text with its cell's top-left corner at device (x, y).
// Returns the width drawn. `underline` is the index of a character to
// underline (a prefixed accelerator), or -1.
int drawRun(DeviceContext* dc, int x, int y, std::wstring_view text, int underline = -1, const INT* dx = nullptr) {
  const Font& f = *dc->s.font;
  if (!f.face) return 0;
  // Glyph positions are in device pixels. offsets gets one extra entry at the end, so offsets[i +
  // 1] is where character i ends.
  std::vector<cairo_glyph_t> glyphs;
  std::vector<int> offsets;
  int pen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    offsets.push_back(pen);
    // Each glyph's origin is on the baseline, which is the cell top plus the ascent.
    glyphs.push_back({FT_Get_Char_Index(f.face->ft, static_cast<FT_ULong>(text[i])), double(x + pen),
                      double(y + f.metrics.tmAscent)});
    // When dx is given, it replaces each character's measured advance, so callers can place glyphs
    // themselves.
    pen += dx ? dx[i] : advance(f, text[i]);
  }
  offsets.push_back(pen);
  Canvas canvas(dc, true);
  cairo_t* cr = canvas.cr();
  // The opaque background covers the run's full advance and the cell height. It is filled before
  // the glyphs so it does not hide them.
  if (dc->s.bkMode == OPAQUE) {
    setSource(cr, dc->s.bkColor);
    cairo_rectangle(cr, x, y, pen, f.metrics.tmHeight);
    cairo_fill(cr);
  }
  setSource(cr, dc->s.textColor);
  cairo_set_font_face(cr, f.face->cairo);
  cairo_matrix_t m;
  // The font matrix scales glyphs to the em in pixels and stretches them by xScale. For italic, it
  // shears them by a fifth of an em so that the upright file leans.
  cairo_matrix_init(&m, f.em * f.xScale, 0, synthesisedItalic(f) ? -0.2 * f.em : 0, f.em, 0, 0);
  cairo_set_font_matrix(cr, &m);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  // Hinting is turned off so that the drawn glyphs match the unhinted advances that advance()
  // measures.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  // Lines under and through the text, whole pixels thick.
  int thickness = std::max(1, static_cast<int>(std::lround(f.face->underlineThickness * f.em / f.face->unitsPerEm)));
  int under = y + f.metrics.tmAscent +
              std::max(1, static_cast<int>(std::lround(f.face->underlinePosition * f.em / f.face->unitsPerEm)));
  auto line = [&](int from, int to, int top) {
    cairo_rectangle(cr, x + from, top, to - from, thickness);
    cairo_fill(cr);
  };
  if (f.log.lfUnderline) line(0, pen, under);
  // The strike-through line sits a third of the ascent above the baseline.
  if (f.log.lfStrikeOut) line(0, pen, y + f.metrics.tmAscent - f.metrics.tmAscent / 3);
  // The accelerator underline spans only that one character's advance, from offsets[i] to
  // offsets[i + 1].
  if (underline >= 0 && underline < static_cast<int>(text.size()))
    line(offsets[underline], offsets[underline + 1], under);
  return pen;
}

// Removes accelerator prefixes: "&x" shows x (underlined), "&&" shows "&".
std::wstring stripPrefixes(std::wstring_view text, int& underline) {
  // Only the first accelerator is recorded. For example, "Save && &Exit" becomes "Save & Exit"
  // with underline 7.
  std::wstring out;
  underline = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != L'&' && underline < 0) underline = static_cast<int>(out.size());
    } else if (text[i] == L'&') {
      continue;  // a lone trailing prefix shows nothing
    }
    out += text[i];
  }
  return out;
}

// One laid-out line: the text as shown with prefixes removed, the index of the character to
// underline in it (or -1), and its width in pixels.
struct Line {
  std::wstring text;
  int underline = -1;
  int width = 0;
};

// Splits text into lines: at line breaks unless single-line, and, with word
// breaking, between words where a line would pass `maxWidth`.
std::vector<Line> layout(const Font& f, std::wstring_view text, UINT format, int maxWidth) {
  std::vector<std::wstring> paragraphs;
  // A single-line format drops line-break characters, joining everything into one paragraph.
  if (format & DT_SINGLELINE) {
    std::wstring one;
    for (wchar_t c : text)
      if (c != L'\r' && c != L'\n') one += c;
    paragraphs.push_back(one);
  } else {
    std::wstring cur;
    // CR followed by LF counts as one break, while a lone CR or LF each makes a break. Text ending
    // in a break yields a trailing empty line.
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == L'\r' || text[i] == L'\n') {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        paragraphs.push_back(cur);
        cur.clear();
      } else {
        cur += text[i];
      }
    }
    paragraphs.push_back(cur);
  }
  bool prefixes = !(format & DT_NOPREFIX);
  std::vector<Line> lines;
  auto add = [&](const std::wstring& raw) {
    Line l;
    l.text = prefixes ? stripPrefixes(raw, l.underline) : raw;
    // DT_HIDEPREFIX still strips the prefixes but draws no underline.
    if (format & DT_HIDEPREFIX) l.underline = -1;
    l.width = runWidth(f, l.text);
    lines.push_back(std::move(l));
  };
  // Candidates are measured as shown, with prefixes removed, so "&&" counts as one ampersand's
  // width.
  auto width = [&](const std::wstring& raw) {
    int ignored;
    return runWidth(f, prefixes ? stripPrefixes(raw, ignored) : raw);
  };
  for (const std::wstring& p : paragraphs) {
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
      add(p);
      continue;
    }
    std::wstring line;
    size_t i = 0;
    while (i < p.size()) {
      // Words are split at single spaces. Consecutive spaces give empty words, which keep the
      // extra spaces inside a line.
      size_t end = p.find(L' ', i);
      if (end == std::wstring::npos) end = p.size();
      std::wstring word = p.substr(i, end - i);
      std::wstring candidate = line.empty() ? word : line + L" " + word;
      // A line is broken only when it already holds text. A single word wider than maxWidth
      // therefore stays whole on its own line and overflows. The space at a break is dropped.
      if (!line.empty() && width(candidate) > maxWidth) {
        add(line);
        line = word;
      } else {
        line = candidate;
      }
      i = end + 1;
    }
    add(line);
  }
  return lines;
}

// Drops characters from the end until the text plus three dots fits. If even the dots alone do not
// fit, the line becomes just "...".
void ellipsize(const Font& f, Line& line, int maxWidth) {
  if (line.width <= maxWidth) return;
  while (!line.text.empty() && runWidth(f, line.text + L"...") > maxWidth) line.text.pop_back();
  line.text += L"...";
  // The underline is cleared if its index now falls on or past the appended dots.
  if (line.underline >= static_cast<int>(line.text.size()) - 3) line.underline = -1;
  line.width = runWidth(f, line.text);
}

}  // namespace

// Each stock font is built once per index and reused for the rest of the process. An unknown index
// returns nullptr and is not cached.
Font* stockFont(int index) {
  static std::map<int, Font*> fonts;
  auto it = fonts.find(index);
  if (it != fonts.end()) return it->second;
  LOGFONTW lf;
  switch (index) {
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
      // Negative heights here are em heights in pixels. The System font below uses a positive
      // height, which is a cell height.
      lf = logFont(-13, FW_NORMAL, L"Courier New");
      break;
    case ANSI_VAR_FONT:
    case DEFAULT_GUI_FONT:
      lf = logFont(-11, FW_NORMAL, L"MS Shell Dlg");
      break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
      lf = logFont(16, FW_BOLD, L"System");
      break;
    default:
      return nullptr;
  }
  Font* f = makeFont(lf);
  f->stock = true;
  track(f);
  return fonts[index] = f;
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace platform {

// The italic flag is unused, because drawRun shears glyphs instead. Names are matched by lowercase
// substrings: "Times New Roman" picks serif through "roman", and a name containing "serif" but
// also "sans" stays sans. Empty or unknown names fall back to sans. A weight of 600 or more picks
// the bold file.
std::filesystem::path fontFileFor(const std::wstring& face, int weight, bool) {
  std::wstring name = lower(face);
  auto has = [&](const wchar_t* part) { return name.find(part) != std::wstring::npos; };
  std::string family = "DejaVuSans";
  if (has(L"courier") || has(L"mono") || has(L"consol") || has(L"fixedsys") || has(L"terminal"))
    family = "DejaVuSansMono";
  else if (has(L"times") || has(L"roman") || has(L"georgia") || (has(L"serif") && !has(L"sans")))
    family = "DejaVuSerif";
  return std::string(kFontDir) + family + (weight >= 600 ? "-Bold" : "") + ".ttf";
}

HFONT createDialogFont(const std::wstring& face, int pointSize, int weight, bool italic) {
  LOGFONTW lf{};
  // For example, 8 points gives (768 + 36) / 72 = 11 px, made negative so it is an em height.
  lf.lfHeight = -static_cast<LONG>((pointSize * 96 + 36) / 72);  // MulDiv(points, 96, 72), rounded
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  std::wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

SIZE dialogBaseUnits(HFONT font) {
  Guard g(lock());
  // If the handle is not a font, a temporary fallback font is used. It is not tracked and is freed
  // when the function returns.
  Font* f = find<Font>(font, Kind::Font);
  std::unique_ptr<Font> fallback;
  if (!f) {
    LOGFONTW lf = logFont(-11, FW_NORMAL, L"MS Shell Dlg");
    fallback.reset(makeFont(lf));
    f = fallback.get();
  }
  int width = runWidth(*f, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The 52-letter width divided by 26 is twice the average width; adding 1 and halving rounds it.
  // For example, 338 px gives 13, then 7.
  return SIZE{(width / 26 + 1) / 2, f->metrics.tmHeight};
}

RECT dialogUnitsToPixels(const RECT& units, SIZE base) {
  // Rounds half away from zero, using a 64-bit product to avoid overflow. For example, 5 units
  // with cy 13 gives 65 / 8 = 8.125, so 8; -5 gives -8.
  auto muldiv = [](LONG v, LONG mul, LONG div) {
    long long p = static_cast<long long>(v) * mul;
    return static_cast<LONG>(p >= 0 ? (p + div / 2) / div : -((-p + div / 2) / div));
  };
  // Horizontal dialog units are quarters of base.cx, and vertical ones are eighths of base.cy.
  return RECT{muldiv(units.left, base.cx, 4), muldiv(units.top, base.cy, 8), muldiv(units.right, base.cx, 4),
              muldiv(units.bottom, base.cy, 8)};
}

}  // namespace platform

// Returns the Font pointer itself as the handle, registered with track.
HFONT CreateFontIndirectW(const LOGFONTW* font) {
  Guard g(lock());
  if (!font) return nullptr;
  LOGFONTW lf = *font;
  // The last face-name slot of the copy is zeroed, so the name is always terminated even if the
  // caller's is not.
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  Font* f = makeFont(lf);
  track(f);
  return reinterpret_cast<HFONT>(f);
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName) {
  // Fields follow LOGFONTW's order. The flag arguments are normalised to 0 or 1, and the face name
  // stays empty unless faceName is given.
  LOGFONTW lf{height,
              width,
              escapement,
              orientation,
              weight,
              static_cast<BYTE>(italic ? 1 : 0),
              static_cast<BYTE>(underline ? 1 : 0),
              static_cast<BYTE>(strikeOut ? 1 : 0),
              static_cast<BYTE>(charSet),
              static_cast<BYTE>(outPrecision),
              static_cast<BYTE>(clipPrecision),
              static_cast<BYTE>(quality),
              static_cast<BYTE>(pitchAndFamily),
              {}};
  if (faceName) std::wcsncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc || !metrics) return FALSE;
  *metrics = dc->s.font->metrics;
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc || !size || count < 0 || (!text && count > 0)) return FALSE;
  // cy is the cell height whatever the text is. A count of 0 with null text gives a width of 0.
  size->cx = runWidth(*dc->s.font, std::wstring_view(text ? text : L"", static_cast<size_t>(count)));
  size->cy = dc->s.font->metrics.tmHeight;
  return TRUE;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc || (!text && count > 0)) return FALSE;
  std::wstring_view run(text ? text : L"", count);
  logCall(dc, "TextOutW %d,%d %s", x, y, quoted(run.data(), static_cast<int>(run.size())).c_str());
  const Font& f = *dc->s.font;
  UINT align = dc->s.textAlign;
  // With TA_UPDATECP, x and y are ignored and the text starts at the current position.
  if (align & TA_UPDATECP) {
    x = dc->s.position.x;
    y = dc->s.position.y;
  }
  int width = 0;
  // The width sums dx when it is given, matching how drawRun moves its pen.
  for (UINT i = 0; i < count; ++i) width += dx ? dx[i] : advance(f, run[i]);
  int left = x;
  // TA_CENTER includes TA_RIGHT's bit, so it is compared in full first. TA_BASELINE and TA_BOTTOM
  // below are tested the same way for the same reason.
  if ((align & TA_CENTER) == TA_CENTER)
    left = x - width / 2;
  else if (align & TA_RIGHT)
    left = x - width;
  int top = y;
  if ((align & TA_BASELINE) == TA_BASELINE)
    top = y - f.metrics.tmAscent;
  else if (align & TA_BOTTOM)
    top = y - f.metrics.tmHeight;
  // The clip is saved first so that narrowing it with ETO_CLIPPED lasts only for this call.
  auto savedClip = dc->s.clip;
  if (rect) {
    RECT r = deviceRect(dc, *rect);
    // Without a rect, neither ETO_OPAQUE nor ETO_CLIPPED has any effect.
    if (options & ETO_OPAQUE) fillDeviceRect(dc, r, dc->s.bkColor);
    if (options & ETO_CLIPPED) IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
  }
  POINT p = device(dc, left, top);
  drawRun(dc, p.x, p.y, run, -1, dx);
  dc->s.clip = savedClip;
  // Only x moves. Right-aligned text, and centred text since it shares the right bit, leaves the
  // position at the run's left edge; otherwise it moves to the right edge.
  if (align & TA_UPDATECP) dc->s.position.x = (align & TA_RIGHT) ? left : left + width;
  return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  // A negative count is rejected rather than read as null-terminated text.
  if (count < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc || !rect || (!text && count != 0)) return 0;
  // A negative count means the text is null-terminated.
  std::wstring_view all = text ? (count < 0 ? std::wstring_view(text) : std::wstring_view(text, count)) : L"";
  const Font& f = *dc->s.font;
  int boxWidth = rect->right - rect->left;
  auto lines = layout(f, all, format, boxWidth);
  // Ellipses are applied line by line, after wrapping.
  if (format & DT_END_ELLIPSIS)
    for (Line& l : lines) ellipsize(f, l, boxWidth);
  int lineHeight = f.metrics.tmHeight;
  int height = lineHeight * static_cast<int>(lines.size());
  int widest = 0;
  for (const Line& l : lines) widest = std::max(widest, l.width);
  // DT_CALCRECT only resizes rect to the widest line and the total height; nothing is drawn or
  // logged.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  logCall(dc, "DrawTextW %d,%d,%d,%d %s format=%X", rect->left, rect->top, rect->right, rect->bottom,
          quoted(all.data(), static_cast<int>(all.size())).c_str(), format);
  int top = rect->top;
  // Vertical alignment applies only to single-line text; multi-line text always starts at the top.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      top = rect->top + (rect->bottom - rect->top - height) / 2;
    else if (format & DT_BOTTOM)
      top = rect->bottom - height;
  }
  auto savedClip = dc->s.clip;
  if (!(format & DT_NOCLIP)) IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
  int y = top;
  for (const Line& l : lines) {
    int x = rect->left;
    // Each line is aligned by its own width. A line wider than the box gets a negative offset when
    // centred.
    if (format & DT_CENTER)
      x = rect->left + (boxWidth - l.width) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - l.width;
    POINT p = device(dc, x, y);
    drawRun(dc, p.x, p.y, l.text, l.underline);
    y += lineHeight;
  }
  // Restores the clip that IntersectClipRect narrowed for the drawing.
  dc->s.clip = savedClip;
  return (format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE) ? top - rect->top + height : height;
}
