#include "foundation/utils.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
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

int DecodeUtf8At(std::string_view S, std::size_t Pos, char32_t& C) noexcept {
  const auto B0 = static_cast<unsigned char>(S[Pos]);
  if (B0 < 0x80) {
    C = B0;
    return 1;
  }
  int Len;
  char32_t Min;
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
  if (S.size() - Pos < static_cast<std::size_t>(Len)) return 0;
  for (int k = 1; k < Len; ++k) {
    const auto B = static_cast<unsigned char>(S[Pos + static_cast<std::size_t>(k)]);
    if ((B & 0xC0) != 0x80) return 0;
    C = (C << 6) | (B & 0x3F);
  }
  if (C < Min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return 0;
  return Len;
}

char32_t NextCodePoint(std::string_view S, std::size_t& Pos) {
  char32_t C = 0;
  const int Len = DecodeUtf8At(S, Pos, C);
  if (Len == 0) {
    ++Pos;
    return 0xFFFD;
  }
  Pos += static_cast<std::size_t>(Len);
  return C;
}

std::size_t CodePointCount(std::string_view S) {
  std::size_t N = 0;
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
// Letter case. Tables for the code points below 0x600 and Latin Extended
// Additional are built once from the pairing rules of each block; the few
// mappings above them are handled directly.

namespace {

constexpr char32_t kTableSize = 0x2000;

struct CaseTables {
  std::array<char32_t, kTableSize> Lower{};
  std::array<char32_t, kTableSize> Upper{};

  void Pair(char32_t Up, char32_t Low) {
    if (Up < kTableSize) Lower[Up] = Low;
    if (Low < kTableSize) Upper[Low] = Up;
  }
  // Upper case at First, First + 2, ..., each lower case right after it.
  void Alternating(char32_t First, char32_t Last) {
    for (char32_t C = First; C + 1 <= Last; C += 2) Pair(C, C + 1);
  }
  void Shifted(char32_t UpFirst, char32_t UpLast, char32_t Delta) {
    for (char32_t C = UpFirst; C <= UpLast; ++C) Pair(C, C + Delta);
  }

  CaseTables() {
    for (char32_t C = 0; C < kTableSize; ++C) Lower[C] = Upper[C] = C;
    Shifted('A', 'Z', 32);
    // Latin-1: all letters 0xC0..0xDE except the multiplication sign.
    for (char32_t C = 0xC0; C <= 0xDE; ++C)
      if (C != 0xD7) Pair(C, C + 32);
    Upper[0xB5] = 0x39C;  // micro sign
    Upper[0xFF] = 0x178;
    Lower[0x178] = 0xFF;
    // Latin Extended-A: pairs starting at even code points, except the run
    // 0x139..0x148 and 0x179..0x17E which start at odd ones.
    Alternating(0x100, 0x12F);
    Lower[0x130] = 'i';
    Upper[0x131] = 'I';
    Alternating(0x132, 0x137);
    Alternating(0x139, 0x148);
    Alternating(0x14A, 0x177);
    Alternating(0x179, 0x17E);
    Upper[0x17F] = 'S';
    // Latin Extended-B: irregular letters, then regular runs.
    static constexpr std::pair<char32_t, char32_t> kLatinB[] = {
        {0x181, 0x253}, {0x182, 0x183}, {0x184, 0x185}, {0x186, 0x254}, {0x187, 0x188},
        {0x189, 0x256}, {0x18A, 0x257}, {0x18B, 0x18C}, {0x18E, 0x1DD}, {0x18F, 0x259},
        {0x190, 0x25B}, {0x191, 0x192}, {0x193, 0x260}, {0x194, 0x263}, {0x196, 0x269},
        {0x197, 0x268}, {0x198, 0x199}, {0x19C, 0x26F}, {0x19D, 0x272}, {0x19F, 0x275},
        {0x1A0, 0x1A1}, {0x1A2, 0x1A3}, {0x1A4, 0x1A5}, {0x1A6, 0x280}, {0x1A7, 0x1A8},
        {0x1A9, 0x283}, {0x1AC, 0x1AD}, {0x1AE, 0x288}, {0x1AF, 0x1B0}, {0x1B1, 0x28A},
        {0x1B2, 0x28B}, {0x1B3, 0x1B4}, {0x1B5, 0x1B6}, {0x1B7, 0x292}, {0x1B8, 0x1B9},
        {0x1BC, 0x1BD}, {0x1F4, 0x1F5}, {0x1F6, 0x195}, {0x1F7, 0x1BF}, {0x220, 0x19E},
        {0x23A, 0x2C65}, {0x23B, 0x23C}, {0x23D, 0x19A}, {0x23E, 0x2C66}, {0x241, 0x242},
        {0x243, 0x180}, {0x244, 0x289}, {0x245, 0x28C}};
    for (auto [Up, Low] : kLatinB) Pair(Up, Low);
    // The digraphs DŽ Dž dž, LJ Lj lj, NJ Nj nj, DZ Dz dz: the title-case
    // middle form lowers to the small and uppers to the capital one.
    for (char32_t C : {0x1C4u, 0x1C7u, 0x1CAu, 0x1F1u}) {
      Pair(C, C + 2);
      Lower[C + 1] = C + 2;
      Upper[C + 1] = C;
    }
    Alternating(0x1CD, 0x1DC);
    Alternating(0x1DE, 0x1EF);
    Alternating(0x1F8, 0x21F);
    Alternating(0x222, 0x233);
    Alternating(0x246, 0x24F);
    // Greek.
    Alternating(0x370, 0x373);
    Pair(0x376, 0x377);
    Pair(0x37F, 0x3F3);
    Pair(0x386, 0x3AC);
    Shifted(0x388, 0x38A, 0x25);
    Pair(0x38C, 0x3CC);
    Pair(0x38E, 0x3CD);
    Pair(0x38F, 0x3CE);
    for (char32_t C = 0x391; C <= 0x3AB; ++C)
      if (C != 0x3A2) Pair(C, C + 32);
    Upper[0x3C2] = 0x3A3;  // final sigma
    Alternating(0x3D8, 0x3EF);
    Pair(0x3F7, 0x3F8);
    Pair(0x3FA, 0x3FB);
    Pair(0x3FD, 0x37B);
    Pair(0x3FE, 0x37C);
    Pair(0x3FF, 0x37D);
    // Cyrillic.
    Shifted(0x400, 0x40F, 0x50);
    Shifted(0x410, 0x42F, 0x20);
    Alternating(0x460, 0x481);
    Alternating(0x48A, 0x4BF);
    Pair(0x4C0, 0x4CF);
    Alternating(0x4C1, 0x4CE);
    Alternating(0x4D0, 0x52F);
    // Armenian.
    Shifted(0x531, 0x556, 0x30);
    // Latin Extended Additional (0x1E96..0x1E9F have no simple pairs).
    Alternating(0x1E00, 0x1E95);
    Lower[0x1E9E] = 0xDF;
    Alternating(0x1EA0, 0x1EFF);
  }
};

const CaseTables& Tables() {
  static const CaseTables T;
  return T;
}

}  // namespace

char32_t LowerChar(char32_t C) {
  if (C < 0x80) return (C >= 'A' && C <= 'Z') ? C + 32 : C;
  if (C < kTableSize) return Tables().Lower[C];
  if (C >= 0xFF21 && C <= 0xFF3A) return C + 32;  // full-width Latin
  return C;
}

char32_t UpperChar(char32_t C) {
  if (C < 0x80) return (C >= 'a' && C <= 'z') ? C - 32 : C;
  if (C < kTableSize) return Tables().Upper[C];
  if (C == 0x2C65) return 0x23A;
  if (C == 0x2C66) return 0x23E;
  if (C >= 0xFF41 && C <= 0xFF5A) return C - 32;
  return C;
}

namespace {

template <char32_t (*Map)(char32_t)>
std::string MapCase(std::string_view S) {
  std::string Out;
  Out.reserve(S.size());
  for (std::size_t Pos = 0; Pos < S.size();) {
    const auto B = static_cast<unsigned char>(S[Pos]);
    if (B < 0x80) {
      Out += static_cast<char>(Map(B));
      ++Pos;
      continue;
    }
    const std::size_t Start = Pos;
    const char32_t C = NextCodePoint(S, Pos);
    const char32_t M = Map(C);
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
    if (B1 < 0x80 && B2 < 0x80) {
      C1 = LowerChar(B1);
      C2 = LowerChar(B2);
      ++P1;
      ++P2;
    } else {
      C1 = LowerChar(NextCodePoint(S1, P1));
      C2 = LowerChar(NextCodePoint(S2, P2));
    }
    if (C1 != C2) return C1 < C2 ? -1 : 1;
  }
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
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) Negative = S[i++] == '-';
  if (i >= S.size()) return false;
  long long Acc = 0;
  for (; i < S.size(); ++i) {
    if (S[i] < '0' || S[i] > '9') return false;
    Acc = Acc * 10 + (S[i] - '0');
    if (Acc > 2147483648LL) return false;
  }
  if (Negative) Acc = -Acc;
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
  if (Digits == 0) return false;
  if (i < T.size() && (T[i] == 'e' || T[i] == 'E')) {
    ++i;
    bool ExpNegative = false;
    if (i < T.size() && (T[i] == '+' || T[i] == '-')) ExpNegative = T[i++] == '-';
    int ExpDigits = 0;
    long long ExpValue = 0;
    while (i < T.size() && T[i] >= '0' && T[i] <= '9') {
      ExpValue = std::min(ExpValue * 10 + (T[i] - '0'), 1000000LL);
      ++i, ++ExpDigits;
    }
    if (ExpDigits == 0) return false;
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
  if (std::isinf(X)) return false;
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
  auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, X, std::chars_format::general, 15);
  std::string_view T(Buf, static_cast<std::size_t>(End - Buf));
  const auto E = T.find('e');
  if (E == std::string_view::npos) return std::string(T);
  // "1.5e-07" -> "1.5E-7"
  std::string Out(T.substr(0, E));
  Out += 'E';
  std::size_t i = E + 1;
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
    auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, std::fabs(X), std::chars_format::scientific, 14);
    std::string_view T(Buf, static_cast<std::size_t>(End - Buf));
    const auto E = T.find('e');
    Digits += T[0];
    Digits.append(T.substr(2, E - 2));
    std::from_chars(T.data() + E + (T[E + 1] == '+' ? 2 : 1), T.data() + T.size(), Exp);
    while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  } else {
    Digits.assign(1, '0');
  }
  // Integer and fraction digits kept: positions 0 .. Exp + Dec of Digits.
  const long long Keep = static_cast<long long>(Exp) + 1 + Dec;
  if (Keep < 0) {
    Digits.assign(1, '0');
    Exp = 0;
  } else if (Keep < static_cast<long long>(Digits.size())) {
    const bool RoundUp = Digits[static_cast<std::size_t>(Keep)] >= '5';
    Digits.resize(static_cast<std::size_t>(Keep));
    if (RoundUp) {
      std::size_t k = Digits.size();
      while (k > 0 && Digits[k - 1] == '9') Digits[--k] = '0';
      if (k == 0) {
        Digits.insert(Digits.begin(), '1');
        ++Exp;
      } else {
        ++Digits[k - 1];
      }
    }
    if (Digits.empty()) {
      Digits.assign(1, '0');
      Exp = 0;
    }
  }
  // Lay out the digits: Digits[k] stands for 10^(Exp - k).
  auto DigitAt = [&](long long Power) {
    const long long Idx = static_cast<long long>(Exp) - Power;
    return (Idx >= 0 && Idx < static_cast<long long>(Digits.size())) ? Digits[static_cast<std::size_t>(Idx)]
                                                                      : '0';
  };
  std::string IntPart;
  for (long long p = std::max(Exp, 0); p >= 0; --p) IntPart += DigitAt(p);
  std::string FracPart;
  for (long long p = -1; p >= -static_cast<long long>(Dec); --p) FracPart += DigitAt(p);
  std::string Out;
  const bool AllZero = IntPart.find_first_not_of('0') == std::string::npos &&
                       FracPart.find_first_not_of('0') == std::string::npos;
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
  for (double X : A) {
    const double Y = X - Carry;
    const double T = Sum + Y;
    Carry = (T - Sum) - Y;
    Sum = T;
  }
  if (SameFloat(Sum, 0)) return;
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
    const int N = StrToInt(NextField(S, ";"));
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
  for (auto P = S.find(Needle); P != std::string_view::npos; P = S.find(Needle, P + Needle.size())) ++N;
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
  const std::size_t Len = ByteOffset(Rest, static_cast<long long>(To) - From + 2);
  return std::string(Rest.substr(0, Len));
}

std::string TextBefore(std::string_view S, std::string_view Sub) {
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
  if (Rest.empty()) {
    S.clear();
    return;
  }
  S.erase(0, static_cast<std::size_t>(Rest.data() - S.data()));
  S.resize(Rest.size());
}

}  // namespace

std::string_view NextWord(std::string_view& S) {
  S = TrimView(S);
  const auto P = S.find(' ');
  std::string_view Word = S.substr(0, P);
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
