/*
 * Converts between wide strings and UTF-8, writing U+FFFD for anything that is not a Unicode
 * scalar value. Encoding takes each wchar_t as one code point, so where wchar_t is 16 bits each
 * surrogate half becomes a replacement. Decoding reads one sequence per lead byte; a malformed,
 * truncated, overlong, surrogate or out-of-range sequence yields one replacement and advances a
 * single byte, so decoding resumes at the very next byte. programArguments decodes each argv entry
 * this way.
 */
#include <platform/ext.h>
#include <platform/utf8.h>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Scalar values run up to 0x10FFFF and exclude the surrogates 0xD800 to 0xDFFF.
bool isScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

void append(std::string& out, char32_t c) {
  if (!isScalar(c)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string toUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) append(out, static_cast<char32_t>(c));
  return out;
}

std::wstring fromUtf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    // Continuation bytes the lead byte announces. For example, 0xE2 >> 4 is 0xE, giving 2. Bytes
    // 0x80 to 0xBF and 0xF8 and above give -1.
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    // The last continuation byte would lie at i + extra, past the end.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      out += static_cast<wchar_t>(kReplacement);  // stray continuation byte or truncated sequence
      ++i;
      continue;
    }
    // Keeps the lead byte's payload bits: mask 0x1F for one continuation byte, 0x0F for two, 0x07
    // for three.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      auto cont = static_cast<unsigned char>(text[i + k]);
      if ((cont & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      c = (c << 6) | (cont & 0x3F);
    }
    // Rejects overlong forms. For example, C0 80 decodes to 0, below 0x80.
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (!valid || c < kMinimum[extra] || !isScalar(c)) {
      out += static_cast<wchar_t>(kReplacement);
      ++i;
      continue;
    }
    out += static_cast<wchar_t>(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace platform

namespace platform::ext {

std::vector<std::wstring> programArguments(int argc, char** argv) {
  std::vector<std::wstring> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(fromUtf8(argv[i]));
  return arguments;
}

}  // namespace platform::ext
