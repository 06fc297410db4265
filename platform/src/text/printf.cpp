// The printf engine behind CString::Format, swprintf_s, sprintf_s and
// wsprintfW: one template over the character type of the format.
#include "text_internal.h"

#include <platform/format.h>
#include <platform/text.h>
#include <win/printf.h>
#include <win/text.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace platform {
namespace {

using Kind = FormatArg::Kind;

// Length modifiers folded into the operand widths the conversions use; I, j, z and t all map to
// Wide64.
enum class Length { Default, Char, Short, Long, Wide64, LongDouble, WideText };

// One parsed conversion: its flags, a width of 0 when none was given, the length modifier and the
// conversion character, kept as printable ASCII.
struct Spec {
  bool left = false, plus = false, space = false, alternate = false, zero = false;
  int width = 0;
  int precision = -1;  // -1: none given
  Length length = Length::Default;
  char conversion = 0;
};

// Walks the format once, copying literal characters to out_ and handing each % directive to
// parseSpec and convert; arguments are consumed in order through nextArg_. A bad directive or a
// missing or mismatched argument ends the whole run with nullopt instead of partial output. run
// moves out_ out, so each Formatter serves one run, as formatIntoImpl uses it.
template <class Ch>
class Formatter {
 public:
  Formatter(std::basic_string_view<Ch> format, std::span<const FormatArg> args) : format_(format), args_(args) {}

  std::optional<std::basic_string<Ch>> run() {
    while (pos_ < format_.size()) {
      Ch c = format_[pos_++];
      if (c != Ch('%')) {
        out_ += c;
        continue;
      }
      auto spec = parseSpec();
      if (!spec || !convert(*spec)) return std::nullopt;
    }
    return std::move(out_);
  }

 private:
  std::basic_string_view<Ch> format_;
  std::span<const FormatArg> args_;
  std::size_t pos_ = 0;
  std::size_t nextArg_ = 0;
  std::basic_string<Ch> out_;

  // Consumes text only when all of it matches at pos_, so a failed test such as "I64" against
  // "I32" leaves the cursor for the next test.
  bool take(std::string_view text) {
    if (format_.size() - pos_ < text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (format_[pos_ + i] != Ch(text[i])) return false;
    }
    pos_ += text.size();
    return true;
  }

  // Returns null once the arguments run out, which every caller treats as failure.
  const FormatArg* nextArg() { return nextArg_ < args_.size() ? &args_[nextArg_++] : nullptr; }

  // Pointers count as integers, so %p and a '*' width or precision may take them.
  static bool isInteger(const FormatArg& arg) {
    return arg.kind == Kind::Signed || arg.kind == Kind::Unsigned || arg.kind == Kind::Pointer;
  }

  // A width or precision from the format, or from an argument for '*'.
  std::optional<long long> number() {
    if (take("*")) {
      const FormatArg* arg = nextArg();
      if (!arg || !isInteger(*arg)) return std::nullopt;
      // Only the low 32 bits are read, as a signed int, so a negative '*' value reaches parseSpec
      // as negative.
      return static_cast<long long>(static_cast<std::int32_t>(arg->bits));
    }
    long long value = 0;
    while (pos_ < format_.size() && format_[pos_] >= Ch('0') && format_[pos_] <= Ch('9')) {
      value = value * 10 + (format_[pos_++] - Ch('0'));
      // Checked after each digit, so a long digit string stops early.
      if (value > kMaxFieldWidth) return std::nullopt;
    }
    return value;
  }

  std::optional<Spec> parseSpec() {
    Spec spec;
    for (;;) {
      if (take("-"))
        spec.left = true;
      else if (take("+"))
        spec.plus = true;
      else if (take(" "))
        spec.space = true;
      else if (take("#"))
        spec.alternate = true;
      else if (take("0"))
        spec.zero = true;
      else
        break;
    }
    auto width = number();
    if (!width) return std::nullopt;
    // A negative '*' width means left justification with its magnitude.
    if (*width < 0) {
      spec.left = true;
      *width = -*width;
    }
    if (take(".")) {
      auto precision = number();
      if (!precision) return std::nullopt;
      // A negative '*' precision counts as none given.
      spec.precision = *precision < 0 ? -1 : static_cast<int>(*precision);
    }
    // Rechecked here because '*' values bypass the per-digit check in number.
    if (*width > kMaxFieldWidth || spec.precision > kMaxFieldWidth) return std::nullopt;
    spec.width = static_cast<int>(*width);

    // Longer modifiers are tried before their prefixes: hh before h, ll and I64 before l, and I32
    // and I64 before the bare I.
    if (take("hh"))
      spec.length = Length::Char;
    else if (take("h"))
      spec.length = Length::Short;
    else if (take("ll") || take("I64"))
      spec.length = Length::Wide64;
    else if (take("I32") || take("l"))
      spec.length = Length::Long;
    else if (take("I") || take("j") || take("z") || take("t"))
      spec.length = Length::Wide64;
    else if (take("L"))
      spec.length = Length::LongDouble;
    else if (take("w"))
      spec.length = Length::WideText;
    if (pos_ >= format_.size()) return std::nullopt;
    Ch conversion = format_[pos_++];
    // Only printable ASCII is accepted, so the narrowing cast below keeps the character and
    // convert can switch on a char.
    if (conversion < Ch(0x21) || conversion > Ch(0x7E)) return std::nullopt;
    spec.conversion = static_cast<char>(conversion);
    return spec;
  }

  bool convert(const Spec& spec) {
    switch (spec.conversion) {
      case '%':
        out_ += Ch('%');
        return true;
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        return integer(spec);
      case 'p': {
        Spec pointer = spec;
        pointer.conversion = 'X';
        pointer.length = Length::Wide64;
        // %p prints the pointer as uppercase hex with a digit for each nibble: 16 digits where
        // pointers are 8 bytes.
        pointer.precision = 2 * sizeof(void*);
        return integer(pointer);
      }
      case 'c':
      case 'C':
        return character(spec);
      case 's':
      case 'S':
        return text(spec);
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
        return floating(spec);
      default:
        return false;  // %n among them: never written through
    }
  }

  // Pads `body` (after its prefix of sign or "0x") to the width.
  void emit(std::basic_string_view<Ch> prefix, std::basic_string_view<Ch> body, const Spec& spec, bool zeroPad) {
    std::size_t size = prefix.size() + body.size();
    // Example: %05d of -42 has prefix "-" and body "42", so pad is 2 and zero padding gives
    // "-0042"; without the 0 flag it gives "  -42".
    std::size_t pad = spec.width > 0 && static_cast<std::size_t>(spec.width) > size ? spec.width - size : 0;
    if (spec.left) {
      out_.append(prefix).append(body).append(pad, Ch(' '));
    } else if (zeroPad) {
      out_.append(prefix).append(pad, Ch('0')).append(body);
    } else {
      out_.append(pad, Ch(' ')).append(prefix).append(body);
    }
  }

  static std::basic_string<Ch> widen(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }
  static void toUpper(std::string& ascii) {
    std::transform(ascii.begin(), ascii.end(), ascii.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
  }

  bool integer(const Spec& spec) {
    const FormatArg* arg = nextArg();
    if (!arg || !isInteger(*arg)) return false;
    // The argument's bits are cut to the width the length modifier names, 32 by default.
    int bits = spec.length == Length::Char     ? 8
               : spec.length == Length::Short  ? 16
               : spec.length == Length::Wide64 ? 64
                                               : 32;
    std::uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
    std::uint64_t value = arg->bits & mask;
    bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
    // A signed conversion reads the top kept bit as the sign and negates in two's complement: %hhd
    // of 0xFF keeps 255, sees bit 7 set, and prints "-1".
    bool negative = isSigned && ((value >> (bits - 1)) & 1);
    if (negative) value = (~value + 1) & mask;

    int base = spec.conversion == 'o' ? 8 : (spec.conversion == 'x' || spec.conversion == 'X') ? 16 : 10;
    char digits[64];
    auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
    std::string body(digits, end);
    if (spec.conversion == 'X') toUpper(body);
    // A zero value with precision 0 prints no digits, and the precision pads the digits, not the
    // width, with zeros.
    if (spec.precision == 0 && value == 0) body.clear();
    if (spec.precision > static_cast<int>(body.size())) body.insert(0, spec.precision - body.size(), '0');
    // '#' with octal ensures one leading zero, without doubling one the precision already added.
    if (spec.alternate && base == 8 && (body.empty() || body[0] != '0')) body.insert(0, 1, '0');

    std::string prefix;
    if (negative)
      prefix = "-";
    else if (isSigned && spec.plus)
      prefix = "+";
    else if (isSigned && spec.space)
      prefix = " ";
    // '#' adds 0x or 0X only for a nonzero hex value; hex is unsigned here, so this never replaces
    // a sign.
    if (spec.alternate && base == 16 && value != 0) prefix = spec.conversion == 'x' ? "0x" : "0X";
    // The 0 flag is ignored whenever a precision is given.
    emit(widen(prefix), widen(body), spec, spec.zero && spec.precision < 0);
    return true;
  }

  // Whether %c names a wide character (its argument is only a number): h
  // names a narrow one, l and w a wide one, and %C the other width than the
  // format's own.
  static bool wantsWide(const Spec& spec) {
    bool capital = spec.conversion == 'C';
    if (spec.length == Length::Short) return false;
    if (spec.length == Length::Long || spec.length == Length::WideText) return true;
    // With no modifier, %c takes the format's own width and %C the other: in a wchar_t format %c
    // is wide and %C narrow.
    return std::is_same_v<Ch, wchar_t> != capital;
  }

  bool character(const Spec& spec) {
    const FormatArg* arg = nextArg();
    if (!arg || !isInteger(*arg)) return false;
    std::basic_string<Ch> body;
    if (wantsWide(spec)) {
      body = encode(std::wstring(1, static_cast<wchar_t>(arg->bits)));
    } else {
      // A narrow character keeps only its low byte and is converted to the output's character type
      // by encode.
      body = encode(std::string(1, static_cast<char>(arg->bits & 0xFF)));
    }
    emit({}, body, spec, spec.zero);
    return true;
  }

  static std::basic_string<Ch> encode(std::string_view narrow) {
    if constexpr (std::is_same_v<Ch, char>)
      return std::string(narrow);
    else
      return fromAnsi(narrow);
  }
  static std::basic_string<Ch> encode(std::wstring_view wide) {
    if constexpr (std::is_same_v<Ch, wchar_t>)
      return std::wstring(wide);
    else
      return toAnsi(wide);
  }

  bool text(const Spec& spec) {
    const FormatArg* arg = nextArg();
    if (!arg || (arg->kind != Kind::Narrow && arg->kind != Kind::Wide)) return false;
    // The precision limits the characters taken from the source before conversion, and it
    // truncates the "(null)" text too: %.3s of a null string gives "(nu".
    std::size_t limit = spec.precision < 0 ? std::string_view::npos : static_cast<std::size_t>(spec.precision);
    std::basic_string<Ch> body;
    if (arg->nullText)
      body = encode(std::string_view("(null)").substr(0, limit));
    else if (arg->kind == Kind::Narrow)
      body = encode(arg->narrow.substr(0, limit));
    else
      body = encode(arg->wide.substr(0, limit));
    emit({}, body, spec, spec.zero);
    return true;
  }

  bool floating(const Spec& spec) {
    const FormatArg* arg = nextArg();
    if (!arg) return false;
    double value = 0;
    if (arg->kind == Kind::Floating)
      value = arg->floating;
    else if (arg->kind == Kind::Signed)
      value = static_cast<double>(static_cast<std::int64_t>(arg->bits));
    else if (arg->kind == Kind::Unsigned)
      value = static_cast<double>(arg->bits);
    else
      return false;

    char conversion = spec.conversion;
    bool upper = conversion == 'F' || conversion == 'E' || conversion == 'G';
    // signbit gives -0.0 and a negative NaN a "-" too; plus and space apply only to the other
    // values.
    std::string prefix = std::signbit(value) ? "-" : spec.plus ? "+" : spec.space ? " " : "";
    std::string body;
    bool finite = std::isfinite(value);
    if (!finite) {
      body = std::isnan(value) ? "nan" : "inf";
    } else {
      body = digits(std::fabs(value), static_cast<char>(std::tolower(conversion)), spec);
    }
    if (upper) toUpper(body);
    // Infinity and NaN are padded with spaces even when the 0 flag is set.
    emit(widen(prefix), widen(body), spec, spec.zero && finite);
    return true;
  }

  static std::string toChars(double value, std::chars_format format, int precision) {
    // The largest double has 309 integer digits in fixed form, so 400 spare characters beyond the
    // precision leave room for any value.
    std::string buffer(static_cast<std::size_t>(precision) + 400, '\0');
    auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision).ptr;
    buffer.resize(static_cast<std::size_t>(end - buffer.data()));
    return buffer;
  }

  // The digits of a non-negative finite value for %f, %e or %g.
  static std::string digits(double value, char conversion, const Spec& spec) {
    int precision = spec.precision < 0 ? 6 : spec.precision;
    std::string body;
    bool trimZeros = false;
    if (conversion == 'f') {
      body = toChars(value, std::chars_format::fixed, precision);
    } else if (conversion == 'e') {
      body = toChars(value, std::chars_format::scientific, precision);
    } else {
      // %g keeps P significant digits (a precision of 0 counts as 1) and reads the exponent X from
      // the scientific form; if -4 <= X < P it prints fixed with P - 1 - X decimals. With P = 6,
      // 123456 has X = 5 and prints "123456", while 1234567 has X = 6 and stays "1.23457e+06".
      int significant = precision == 0 ? 1 : precision;
      std::string scientific = toChars(value, std::chars_format::scientific, significant - 1);
      int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
      body = exponent >= -4 && exponent < significant
                 ? toChars(value, std::chars_format::fixed, significant - 1 - exponent)
                 : scientific;
      trimZeros = !spec.alternate;
    }
    std::size_t mantissaEnd = std::min(body.find('e'), body.size());
    // Without '#', %g drops trailing fractional zeros and a bare point: "0.500000" becomes "0.5"
    // and "1.00000e+06" becomes "1e+06".
    if (trimZeros && body.find('.') < mantissaEnd) {
      std::size_t last = body.find_last_not_of('0', mantissaEnd - 1);
      if (body[last] == '.') --last;
      body.erase(last + 1, mantissaEnd - last - 1);
    } else if (spec.alternate && body.find('.') == std::string::npos) {
      // '#' keeps a point even with no fraction: %#.0f of 3 gives "3.".
      body.insert(mantissaEnd, 1, '.');
    }
    return body;
  }
};

template <class Ch>
bool formatIntoImpl(std::basic_string<Ch>& out, std::basic_string_view<Ch> format, std::span<const FormatArg> args) {
  auto text = Formatter<Ch>(format, args).run();
  // out is appended to only on success, so a failed format leaves it unchanged.
  if (!text) return false;
  out += *text;
  return true;
}

template <class Ch>
int printToBufferImpl(Ch* buffer, std::size_t capacity, const Ch* format, std::span<const FormatArg> args,
                      detail::Overflow overflow) {
  // With no buffer or no room at all nothing is written and -1 is returned.
  if (!buffer || capacity == 0) return -1;
  std::basic_string<Ch> text;
  bool ok = format && formatIntoImpl<Ch>(text, format, args);
  // A bad format, or overflow in Fail mode, leaves an empty string in the buffer and returns -1.
  if (!ok || (text.size() >= capacity && overflow == detail::Overflow::Fail)) {
    buffer[0] = Ch();
    return -1;
  }
  // Otherwise the text is truncated to capacity - 1 characters and terminated; the return value is
  // the length written, not the full length.
  std::size_t length = std::min(text.size(), capacity - 1);
  std::copy_n(text.begin(), length, buffer);
  buffer[length] = Ch();
  return static_cast<int>(length);
}

}  // namespace

bool formatInto(std::wstring& out, std::wstring_view format, std::span<const FormatArg> args) {
  return formatIntoImpl(out, format, args);
}
bool formatInto(std::string& out, std::string_view format, std::span<const FormatArg> args) {
  return formatIntoImpl(out, format, args);
}

namespace detail {
int printToBuffer(wchar_t* buffer, std::size_t capacity, const wchar_t* format, std::span<const FormatArg> args,
                  Overflow overflow) {
  return printToBufferImpl(buffer, capacity, format, args, overflow);
}
int printToBuffer(char* buffer, std::size_t capacity, const char* format, std::span<const FormatArg> args,
                  Overflow overflow) {
  return printToBufferImpl(buffer, capacity, format, args, overflow);
}
}  // namespace detail

}  // namespace platform
