/*
 * Implements the text, number and set helpers declared in utils.h. A UTF-8 layer (encode, decode,
 * validate) sits under everything that counts characters: case mapping, comparison and the 1-based
 * substring functions all walk text through NextCodePoint, with ASCII fast paths that skip
 * decoding. Case mappings are built from generated run tables on first use, one two-stage lookup
 * table per direction. Number parsing checks its own grammar before passing digits to
 * std::from_chars, and formatting uses std::to_chars, so neither reads the locale. The word and
 * field splitters work on a string_view, and their std::string wrappers cut the string down
 * through Consume.
 */
#include "foundation/utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"

namespace zolm {

// ---------------------------------------------------------------------------
// UTF-8

void AppendUtf8(std::string& Out, char32_t C) {
  if (C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) C = 0xFFFD;
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    // Two-byte form carries 11 bits. For U+00E9: 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 &
    // 0x3F) = 0xA9.
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (C >> 18));
    Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

std::string Utf8Of(char32_t C) {
  std::string Out;
  AppendUtf8(Out, C);
  return Out;
}

// The caller must ensure Pos < S.size(), because S[Pos] is read unchecked.
int DecodeUtf8At(std::string_view S, std::size_t Pos, char32_t& C) noexcept {
  const auto B0 = static_cast<unsigned char>(S[Pos]);
  if (B0 < 0x80) {
    C = B0;
    return 1;
  }
  int Len;
  char32_t Min;
  // The lower bound of 0xC2 rejects 0xC0 and 0xC1 outright, since they can only start overlong
  // two-byte forms.
  if (B0 >= 0xC2 && B0 <= 0xDF) {
    Len = 2;
    C = B0 & 0x1F;
    Min = 0x80;
  } else if (B0 >= 0xE0 && B0 <= 0xEF) {
    Len = 3;
    C = B0 & 0x0F;
    Min = 0x800;
  } else if (B0 >= 0xF0 && B0 <= 0xF4) {
    Len = 4;
    C = B0 & 0x07;
    Min = 0x10000;
  } else {
    return 0;
  }
  // Truncated sequences at the end of S fail here, before any continuation byte is read past the
  // end.
  if (S.size() - Pos < static_cast<std::size_t>(Len)) return 0;
  for (int k = 1; k < Len; ++k) {
    const auto B = static_cast<unsigned char>(S[Pos + static_cast<std::size_t>(k)]);
    if ((B & 0xC0) != 0x80) return 0;
    // For C3 A9: C starts at 0x03, and (0x03 << 6) | 0x29 = 0xE9.
    C = (C << 6) | (B & 0x3F);
  }
  // Min rejects overlong forms, for example E0 80 80 decodes to 0, which is below 0x800. The other
  // tests reject values above the Unicode range and UTF-16 surrogates.
  if (C < Min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return 0;
  return Len;
}

char32_t NextCodePoint(std::string_view S, std::size_t& Pos) {
  char32_t C = 0;
  const int Len = DecodeUtf8At(S, Pos, C);
  if (Len == 0) {
    // A bad byte is skipped alone, so decoding resynchronizes on the next byte and never jumps
    // over a valid sequence.
    ++Pos;
    return 0xFFFD;
  }
  Pos += static_cast<std::size_t>(Len);
  return C;
}

std::size_t CodePointCount(std::string_view S) {
  std::size_t N = 0;
  // Each malformed byte counts as one code point, because NextCodePoint advances one byte on
  // failure.
  for (std::size_t Pos = 0; Pos < S.size(); ++N) NextCodePoint(S, Pos);
  return N;
}

bool IsValidUtf8(std::string_view S) {
  std::size_t Pos = 0;
  const std::size_t N = S.size();
  while (Pos < N) {
    // Runs of ASCII are checked eight bytes at a time.
    while (Pos + 8 <= N) {
      std::uint64_t Word;
      // memcpy reads the eight bytes without an unaligned pointer access. The mask tests the high
      // bit of every byte at once.
      std::memcpy(&Word, S.data() + Pos, 8);
      if (Word & 0x8080808080808080ULL) break;
      Pos += 8;
    }
    if (Pos >= N) break;
    if (static_cast<unsigned char>(S[Pos]) < 0x80) {
      ++Pos;
      continue;
    }
    char32_t C;
    const int Len = DecodeUtf8At(S, Pos, C);
    if (Len == 0) return false;
    Pos += static_cast<std::size_t>(Len);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Letter case and letters. The data come from the Unicode character database
// through tools/gen_unicode_tables.py: case mappings as runs of code points
// with a common delta, letters and digits as ranges.

namespace {

struct TCaseRun {
  char32_t First, Last;
  int Step;
  std::int32_t Delta;
};

struct TCodeRange {
  char32_t First, Last;
};

#include "foundation/unicode_tables.inc"

// A two-stage table of one case mapping over all code points up to the
// highest one mapped: Index[C >> 8] selects a block of 256 deltas, block 0
// being all zero (no mapping). Deltas are kept modulo 2^16 because every
// mapping stays within its plane; both tables take some 25 KB, against
// megabytes for a flat one, and a lookup is two loads.
class TCaseTable {
 public:
  // Blocks starts with one all-zero block 0, which every unmapped Index entry points to. The first
  // block allocated for a mapping is therefore number 1. Code points are visited every Step-th
  // from First to Last.
  template <std::size_t N>
  explicit TCaseTable(const TCaseRun (&Runs)[N]) : Blocks(kBlockSize, 0) {
    for (const TCaseRun& R : Runs) {
      for (char32_t C = R.First; C <= R.Last; C += static_cast<char32_t>(R.Step)) {
        const std::size_t Hi = C >> kBlockBits;
        if (Index.size() <= Hi) Index.resize(Hi + 1, 0);
        if (Index[Hi] == 0) {
          Index[Hi] = static_cast<std::uint16_t>(Blocks.size() / kBlockSize);
          Blocks.resize(Blocks.size() + kBlockSize, 0);
        }
        // The delta is stored modulo 2^16. A delta of -32 becomes 0xFFE0.
        Blocks[Index[Hi] * kBlockSize + (C & (kBlockSize - 1))] =
            static_cast<std::uint16_t>(static_cast<std::uint32_t>(R.Delta) & 0xFFFF);
      }
    }
  }

  char32_t Map(char32_t C) const {
    const std::size_t Hi = C >> kBlockBits;
    // Code points above the highest mapped block map to themselves without touching Blocks.
    if (Hi >= Index.size()) return C;
    const std::uint16_t D = Blocks[Index[Hi] * kBlockSize + (C & (kBlockSize - 1))];
    // The addition wraps within the low 16 bits and keeps the plane bits. For C = 0x03B1 and D =
    // 0xFFE0: (0x03B1 + 0xFFE0) & 0xFFFF = 0x0391.
    return D == 0 ? C : (C & ~char32_t{0xFFFF}) | ((C + D) & 0xFFFF);
  }

 private:
  static constexpr int kBlockBits = 8;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
  std::vector<std::uint16_t> Index;
  std::vector<std::uint16_t> Blocks;
};

const TCaseTable& LowerTable() {
  // Built once, on first call; C++ makes this static's initialization thread-safe.
  static const TCaseTable T(kLowerRuns);
  return T;
}

const TCaseTable& UpperTable() {
  static const TCaseTable T(kUpperRuns);
  return T;
}

}  // namespace

char32_t LowerChar(char32_t C) {
  // ASCII is handled inline, so the table is only consulted above 0x7F.
  if (C < 0x80) return (C >= 'A' && C <= 'Z') ? C + 32 : C;
  return LowerTable().Map(C);
}

char32_t UpperChar(char32_t C) {
  if (C < 0x80) return (C >= 'a' && C <= 'z') ? C - 32 : C;
  return UpperTable().Map(C);
}

bool IsLetterOrDigit(char32_t C) {
  if (C < 0x80) {
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
  }
  // The first range that ends at or after C holds C unless it starts after it.
  const TCodeRange* R =
      std::lower_bound(std::begin(kLetterOrDigitRanges), std::end(kLetterOrDigitRanges), C,
                       [](const TCodeRange& Range, char32_t Code) { return Range.Last < Code; });
  // lower_bound needs kLetterOrDigitRanges sorted by Last with no overlaps.
  return R != std::end(kLetterOrDigitRanges) && R->First <= C;
}

namespace {

template <char32_t (*Map)(char32_t)>
std::string MapCase(std::string_view S) {
  std::string Out;
  Out.reserve(S.size());
  for (std::size_t Pos = 0; Pos < S.size();) {
    const auto B = static_cast<unsigned char>(S[Pos]);
    if (B < 0x80) {
      // Map of an ASCII byte is ASCII again, so the cast back to char loses nothing.
      Out += static_cast<char>(Map(B));
      ++Pos;
      continue;
    }
    const std::size_t Start = Pos;
    const char32_t C = NextCodePoint(S, Pos);
    const char32_t M = Map(C);
    // An unchanged code point is copied as its original bytes, not re-encoded.
    if (M == C)
      Out.append(S.substr(Start, Pos - Start));  // also keeps malformed bytes as they are
    else
      AppendUtf8(Out, M);
  }
  return Out;
}

}  // namespace

std::string LowerCase(std::string_view S) { return MapCase<LowerChar>(S); }
std::string UpperCase(std::string_view S) { return MapCase<UpperChar>(S); }

int CompareText(std::string_view S1, std::string_view S2) {
  std::size_t P1 = 0;
  std::size_t P2 = 0;
  while (P1 < S1.size() && P2 < S2.size()) {
    const auto B1 = static_cast<unsigned char>(S1[P1]);
    const auto B2 = static_cast<unsigned char>(S2[P2]);
    char32_t C1;
    char32_t C2;
    // Both ASCII: compare directly. Otherwise both sides are decoded, which also handles one ASCII
    // side. "abc" vs "ABD" returns -1 because 'c' < 'd' after lowering.
    if (B1 < 0x80 && B2 < 0x80) {
      C1 = LowerChar(B1);
      C2 = LowerChar(B2);
      ++P1;
      ++P2;
    } else {
      C1 = LowerChar(NextCodePoint(S1, P1));
      C2 = LowerChar(NextCodePoint(S2, P2));
    }
    // The order is by lowered code point, not by byte, so it matches code point order for valid
    // UTF-8.
    if (C1 != C2) return C1 < C2 ? -1 : 1;
  }
  // One text ran out first. "ab" vs "abc" leaves P2 < 3, so the result is -1.
  if (P1 < S1.size()) return 1;
  if (P2 < S2.size()) return -1;
  return 0;
}

bool SameText(std::string_view S1, std::string_view S2) { return CompareText(S1, S2) == 0; }

// ---------------------------------------------------------------------------
// Platform conversions

bool TryStrToInt(std::string_view S, int& Value) {
  std::size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  bool Negative = false;
  // Only leading blanks are skipped. Trailing blanks fail the digit test below.
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) Negative = S[i++] == '-';
  // An empty text, all blanks, or a lone sign is not a number.
  if (i >= S.size()) return false;
  long long Acc = 0;
  for (; i < S.size(); ++i) {
    if (S[i] < '0' || S[i] > '9') return false;
    Acc = Acc * 10 + (S[i] - '0');
    // The limit is 2^31, so "-2147483648" is still accepted. Capping at each step keeps Acc far
    // inside long long.
    if (Acc > 2147483648LL) return false;
  }
  if (Negative) Acc = -Acc;
  // A positive 2147483648 passes the loop but is rejected here.
  if (Acc > 2147483647LL) return false;
  Value = static_cast<int>(Acc);
  return true;
}

int StrToInt(std::string_view S) {
  int Value = 0;
  if (!TryStrToInt(S, Value)) throw EConvertError(Format(msg::kInvalidInteger, S));
  return Value;
}

std::string IntToStr(long long Value) {
  char Buf[24];
  // 24 bytes hold the longest long long, "-9223372036854775808", which is 20 characters.
  auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, Value);
  return std::string(Buf, End);
}

bool TryStrToFloat(std::string_view S, double& Value) {
  std::size_t b = 0;
  std::size_t e = S.size();
  while (b < e && S[b] == ' ') ++b;
  while (e > b && S[e - 1] == ' ') --e;
  std::string_view T = S.substr(b, e - b);
  // Check the grammar first: from_chars would also take "inf", "nan" and
  // hexadecimal forms, which are not numbers here.
  std::size_t i = 0;
  bool Negative = false;
  if (i < T.size() && (T[i] == '+' || T[i] == '-')) Negative = T[i++] == '-';
  // from_chars does not accept '+', so the digits are parsed without the sign and the sign is
  // applied afterwards.
  const std::size_t Start = i;
  // Magnitude: the decimal exponent of the leading significant digit, so an
  // out-of-range result can be told apart as overflow or underflow.
  int Digits = 0;
  long long Magnitude = 0;
  bool Significant = false;
  while (i < T.size() && T[i] >= '0' && T[i] <= '9') {
    Significant = Significant || T[i] != '0';
    if (Significant) ++Magnitude;
    ++i, ++Digits;
  }
  if (i < T.size() && T[i] == '.') {
    ++i;
    while (i < T.size() && T[i] >= '0' && T[i] <= '9') {
      if (!Significant && T[i] == '0') --Magnitude;
      Significant = Significant || T[i] != '0';
      ++i, ++Digits;
    }
  }
  // Rejects texts without any digit, such as "." or "e5".
  if (Digits == 0) return false;
  if (i < T.size() && (T[i] == 'e' || T[i] == 'E')) {
    ++i;
    bool ExpNegative = false;
    if (i < T.size() && (T[i] == '+' || T[i] == '-')) ExpNegative = T[i++] == '-';
    int ExpDigits = 0;
    long long ExpValue = 0;
    while (i < T.size() && T[i] >= '0' && T[i] <= '9') {
      // Capping the exponent at 1000000 keeps ExpValue and Magnitude from overflowing on absurdly
      // long exponents.
      ExpValue = std::min(ExpValue * 10 + (T[i] - '0'), 1000000LL);
      ++i, ++ExpDigits;
    }
    if (ExpDigits == 0) return false;
    // "1e400" gives Magnitude 1 + 400 = 401, which means overflow. "1e-400" gives 1 - 400 = -399,
    // which means underflow.
    Magnitude += ExpNegative ? -ExpValue : ExpValue;
  }
  if (i != T.size()) return false;
  double X = 0;
  auto [Ptr, Ec] = std::from_chars(T.data() + Start, T.data() + T.size(), X);
  if (Ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is not a value.
    if (Magnitude > 0) return false;
    X = 0;
  } else if (Ec != std::errc() || Ptr != T.data() + T.size()) {
    return false;
  }
  // Rejects any infinite value that came through from_chars.
  if (std::isinf(X)) return false;
  // "-0" yields negative zero.
  Value = Negative ? -X : X;
  return true;
}

double StrToFloat(std::string_view S) {
  double Value = 0;
  if (!TryStrToFloat(S, Value)) throw EConvertError(Format(msg::kInvalidFloat, S));
  return Value;
}

// ---------------------------------------------------------------------------
// Booleans

std::string BoolToText(bool B) { return B ? "True" : "False"; }

bool TextToBool(std::string_view S) {
  // Upper-casing first makes "yes", "t" and "False" match as well.
  const std::string U = UpperCase(S);
  if (U == "0" || U == "F" || U == "FALSE" || U == "NO") return false;
  if (U == "1" || U == "T" || U == "TRUE" || U == "YES") return true;
  throw EConvertError(Format(msg::kInvalidBoolean, S));
}

// ---------------------------------------------------------------------------
// Numbers

double TextToFloat(std::string_view S) { return StrToFloat(S); }

std::string FloatToText(double X) {
  if (std::isnan(X)) return "NAN";
  if (std::isinf(X)) return X < 0 ? "-INF" : "INF";
  if (X == 0) return "0";  // also for -0
  char Buf[48];
  // General format with 15 significant digits drops trailing zeros and switches to exponent form
  // for large or small values.
  auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, X, std::chars_format::general, 15);
  std::string_view T(Buf, static_cast<std::size_t>(End - Buf));
  const auto E = T.find('e');
  if (E == std::string_view::npos) return std::string(T);
  // "1.5e-07" -> "1.5E-7"
  std::string Out(T.substr(0, E));
  Out += 'E';
  std::size_t i = E + 1;
  // A '+' exponent sign is dropped and '-' is kept. "1e+20" becomes "1E20".
  if (T[i] == '-') Out += '-';
  if (T[i] == '-' || T[i] == '+') ++i;
  while (i + 1 < T.size() && T[i] == '0') ++i;
  Out.append(T.substr(i));
  return Out;
}

std::string FloatToTextLocal(double X, int Dec) {
  if (std::isnan(X)) return "NAN";
  if (std::isinf(X)) return X < 0 ? "-INF" : "INF";
  if (Dec < 0) Dec = 0;
  // 15 significant digits first, as a digit string D with decimal exponent
  // Exp (X = 0.D * 10^(Exp+1)); then decimal rounding half away from zero.
  std::string Digits;
  int Exp = 0;
  const bool Negative = std::signbit(X);
  if (X != 0) {
    char Buf[48];
    // Scientific form with 14 decimals gives 15 significant digits as "d.dddddddddddddde±XX", so
    // the '.' and the 'e' are always present.
    auto [End, Ec] =
        std::to_chars(Buf, Buf + sizeof Buf, std::fabs(X), std::chars_format::scientific, 14);
    std::string_view T(Buf, static_cast<std::size_t>(End - Buf));
    const auto E = T.find('e');
    Digits += T[0];
    Digits.append(T.substr(2, E - 2));
    // Skips '+' because from_chars does not accept it.
    std::from_chars(T.data() + E + (T[E + 1] == '+' ? 2 : 1), T.data() + T.size(), Exp);
    while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  } else {
    Digits.assign(1, '0');
  }
  // Integer and fraction digits kept: positions 0 .. Exp + Dec of Digits.
  const long long Keep = static_cast<long long>(Exp) + 1 + Dec;
  // The value is below one unit in the place after the last kept decimal, so it prints as zero.
  // For 0.0006 with Dec 2: Exp -4, Keep -1.
  if (Keep < 0) {
    Digits.assign(1, '0');
    Exp = 0;
  } else if (Keep < static_cast<long long>(Digits.size())) {
    const bool RoundUp = Digits[static_cast<std::size_t>(Keep)] >= '5';
    Digits.resize(static_cast<std::size_t>(Keep));
    if (RoundUp) {
      std::size_t k = Digits.size();
      while (k > 0 && Digits[k - 1] == '9') Digits[--k] = '0';
      // Every kept digit was 9, so a carry adds a leading 1. For 9.995 with Dec 2: "999" becomes
      // "000", then "1000" with Exp 1, giving "10.00".
      if (k == 0) {
        Digits.insert(Digits.begin(), '1');
        ++Exp;
      } else {
        ++Digits[k - 1];
      }
    }
    // Keep was 0 and the first digit was below 5. For 0.004 with Dec 2 the result is "0.00". By
    // contrast, 0.006 rounds up through the carry path above to "1" with Exp -2, giving "0.01".
    if (Digits.empty()) {
      Digits.assign(1, '0');
      Exp = 0;
    }
  }
  // Lay out the digits: Digits[k] stands for 10^(Exp - k).
  auto DigitAt = [&](long long Power) {
    const long long Idx = static_cast<long long>(Exp) - Power;
    return (Idx >= 0 && Idx < static_cast<long long>(Digits.size()))
               ? Digits[static_cast<std::size_t>(Idx)]
               : '0';
  };
  std::string IntPart;
  // Starting at max(Exp, 0) guarantees at least one integer digit, so 0.5 prints as "0.5", not
  // ".5".
  for (long long p = std::max(Exp, 0); p >= 0; --p) IntPart += DigitAt(p);
  std::string FracPart;
  for (long long p = -1; p >= -static_cast<long long>(Dec); --p) FracPart += DigitAt(p);
  std::string Out;
  const bool AllZero = IntPart.find_first_not_of('0') == std::string::npos &&
                       FracPart.find_first_not_of('0') == std::string::npos;
  // A value that rounds to all zeros prints without a sign. -0.001 with Dec 2 gives "0.00".
  if (Negative && !AllZero) Out += '-';
  Out += IntPart;
  if (Dec > 0) {
    Out += '.';
    Out += FracPart;
  }
  return Out;
}

std::string FloatToTextFixed(double X, int Dec) { return FloatToTextLocal(X, Dec); }

std::string FloatArrayToText(const floatarray& A) {
  std::string Out;
  for (std::size_t i = 0; i < A.size(); ++i) {
    if (i > 0) Out += ';';
    Out += FloatToText(A[i]);
  }
  return Out;
}

std::string FloatArrayToTextFixed(const floatarray& A, int Dec) {
  std::string Out;
  for (std::size_t i = 0; i < A.size(); ++i) {
    if (i > 0) Out += ';';
    Out += FloatToTextFixed(A[i], Dec);
  }
  return Out;
}

floatarray TextToFloatArray(std::string_view S) {
  floatarray A;
  if (S.empty()) return A;
  // (number of ";") + 1 fields, so a trailing ";" gives an empty last field.
  for (;;) {
    const auto Semi = S.find(';');
    // An empty field, as from "1;;2" or a trailing ";", raises EConvertError, because
    // TryStrToFloat rejects a text with no digits.
    A.push_back(TextToFloat(S.substr(0, Semi)));
    if (Semi == std::string_view::npos) break;
    S.remove_prefix(Semi + 1);
  }
  return A;
}

bool SameFloat(double A, double B) { return std::fabs(A - B) < kFloatTolerance; }

void NormalizeSum(floatarray& A, double Total) {
  double Sum = 0;
  double Carry = 0;
  // Kahan summation: Carry keeps the low-order part lost when Y is added to Sum and subtracts it
  // from the next element.
  for (double X : A) {
    const double Y = X - Carry;
    const double T = Sum + Y;
    Carry = (T - Sum) - Y;
    Sum = T;
  }
  // A sum within 1e-12 of zero would make the scaling divide by almost nothing, so A is left as it
  // is.
  if (SameFloat(Sum, 0)) return;
  // For A = {1, 3} and Total 1: Sum is 4, so A becomes {0.25, 0.75}.
  for (double& X : A) X = X * Total / Sum;
}

// ---------------------------------------------------------------------------
// Value sets

std::string ByteSetToText(const TByteSet& V) {
  std::string Out;
  for (std::size_t k = 0; k < V.size(); ++k) {
    if (!V.test(k)) continue;
    if (!Out.empty()) Out += ';';
    Out += IntToStr(static_cast<long long>(k));
  }
  return Out;
}

TByteSet TextToByteSet(std::string_view S) {
  TByteSet V;
  while (!S.empty()) {
    // An empty field such as in "1;;3" raises EConvertError through StrToInt. A trailing ";" does
    // not, because the loop ends when S is empty.
    const int N = StrToInt(NextField(S, ";"));
    // Values outside 0..255 are dropped without an error, for example "300" or "-1".
    if (N >= 0 && N <= 255) V.set(static_cast<std::size_t>(N));
  }
  return V;
}

// ---------------------------------------------------------------------------
// Characters and substrings

namespace {

// Byte offset of code point position I (1-based) of S; S.size() when S has
// fewer than I - 1 code points before it.
std::size_t ByteOffset(std::string_view S, long long I) {
  std::size_t Pos = 0;
  for (long long k = 1; k < I && Pos < S.size(); ++k) {
    // ASCII bytes advance by one without decoding. A malformed byte also counts as one position.
    if (static_cast<unsigned char>(S[Pos]) < 0x80)
      ++Pos;
    else
      NextCodePoint(S, Pos);
  }
  return Pos;
}

}  // namespace

char32_t CharAt(std::string_view S, int I) {
  if (I < 1) return 0;
  std::size_t Pos = ByteOffset(S, I);
  if (Pos >= S.size()) return 0;
  return NextCodePoint(S, Pos);
}

int CountChar(std::string_view S, char32_t C) {
  int N = 0;
  if (C < 0x80) {
    for (char B : S)
      if (static_cast<unsigned char>(B) == C) ++N;
    return N;
  }
  const std::string Needle = Utf8Of(C);
  // Each match restarts after the needle, so matches never overlap. UTF-8 is self-synchronizing,
  // so in well-formed text a multibyte needle only matches at code point boundaries.
  for (auto P = S.find(Needle); P != std::string_view::npos; P = S.find(Needle, P + Needle.size()))
    ++N;
  return N;
}

std::string RepeatChar(int N, char32_t C) {
  if (N <= 0) return {};
  if (C < 0x80) return std::string(static_cast<std::size_t>(N), static_cast<char>(C));
  return RepeatText(N, Utf8Of(C));
}

std::string RepeatText(int N, std::string_view S) {
  std::string Out;
  if (N <= 0 || S.empty()) return Out;
  // Reserving the full size keeps the append loop at one allocation.
  Out.reserve(S.size() * static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) Out.append(S);
  return Out;
}

std::string RestOf(std::string_view S, int From) {
  if (From < 1) From = 1;
  return std::string(S.substr(ByteOffset(S, From)));
}

std::string CopyFromTo(std::string_view S, int From, int To) {
  if (From < 1) From = 1;
  if (To < From) return {};
  const std::size_t Begin = ByteOffset(S, From);
  std::string_view Rest = S.substr(Begin);
  // Widening to long long keeps To - From + 2 from overflowing. This walks To - From + 1 code
  // points. Example: "héllo" with From 2 and To 3 gives Begin 1, then 2 code points of "éllo" (3
  // bytes), which is "él".
  const std::size_t Len = ByteOffset(Rest, static_cast<long long>(To) - From + 2);
  return std::string(Rest.substr(0, Len));
}

std::string TextBefore(std::string_view S, std::string_view Sub) {
  // An empty Sub is treated as not found, so S is returned whole rather than split at position 0.
  const auto P = Sub.empty() ? std::string_view::npos : S.find(Sub);
  return std::string(P == std::string_view::npos ? S : S.substr(0, P));
}

std::string TextAfter(std::string_view S, std::string_view Sub) {
  const auto P = Sub.empty() ? std::string_view::npos : S.find(Sub);
  return std::string(P == std::string_view::npos ? S : S.substr(P + Sub.size()));
}

std::string ReplaceChar(std::string_view S, char32_t Old, char32_t New) {
  return ReplaceText(S, Utf8Of(Old), Utf8Of(New));
}

std::string ReplaceText(std::string_view S, std::string_view Old, std::string_view New) {
  if (Old.empty()) return std::string(S);
  std::string Out;
  Out.reserve(S.size());
  std::size_t From = 0;
  for (auto P = S.find(Old); P != std::string_view::npos; P = S.find(Old, From)) {
    Out.append(S.substr(From, P - From));
    Out.append(New);
    // Searching resumes after the replaced occurrence, so "aaa" with Old "aa" and New "X" gives
    // "Xa".
    From = P + Old.size();
  }
  Out.append(S.substr(From));
  return Out;
}

void SwapInts(int& A, int& B) { std::swap(A, B); }

std::string_view TrimView(std::string_view S) {
  std::size_t b = 0;
  std::size_t e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= 32) --e;
  return S.substr(b, e - b);
}

std::string Trim(std::string_view S) { return std::string(TrimView(S)); }

// ---------------------------------------------------------------------------
// Words and fields

namespace {

// Leaves in S only its tail Rest (a view into S or empty).
void Consume(std::string& S, std::string_view Rest) {
  // An empty Rest may not point into S at all (NextWord sets a default view), so it cannot be used
  // for the pointer arithmetic below.
  if (Rest.empty()) {
    S.clear();
    return;
  }
  // Rest must view S's current buffer. The offset is taken before erase changes S.
  S.erase(0, static_cast<std::size_t>(Rest.data() - S.data()));
  S.resize(Rest.size());
}

}  // namespace

std::string_view NextWord(std::string_view& S) {
  S = TrimView(S);
  const auto P = S.find(' ');
  std::string_view Word = S.substr(0, P);
  // The rest after the space is not trimmed here. "a  b" yields "a" and leaves " b", which the
  // next call trims.
  S = P == std::string_view::npos ? std::string_view() : S.substr(P + 1);
  return Word;
}

std::string NextWord(std::string& S) {
  std::string_view V = S;
  std::string Word(NextWord(V));
  Consume(S, V);
  return Word;
}

std::string_view NextToken(std::string_view& S, std::string_view Delim) {
  // An empty Delim would match at position 0 on every call, so it falls back to splitting at
  // blanks.
  if (Delim.empty()) return NextWord(S);
  const auto P = S.find(Delim);
  std::string_view Token = S.substr(0, P);
  S = P == std::string_view::npos ? std::string_view() : S.substr(P + Delim.size());
  return Token;
}

std::string NextToken(std::string& S, std::string_view Delim) {
  std::string_view V = S;
  std::string Token(NextToken(V, Delim));
  Consume(S, V);
  return Token;
}

std::string_view NextField(std::string_view& S, std::string_view Delim) {
  if (Delim.empty()) {
    std::string_view All = S;
    S = {};
    return All;
  }
  // The first character of Delim (one code point).
  std::size_t Len = 0;
  // Len starts at 0 and becomes the byte length of Delim's first code point. With Delim ";," only
  // ";" separates fields.
  NextCodePoint(Delim, Len);
  return NextToken(S, Delim.substr(0, Len));
}

std::string NextField(std::string& S, std::string_view Delim) {
  std::string_view V = S;
  std::string Field(NextField(V, Delim));
  Consume(S, V);
  return Field;
}

}  // namespace zolm
