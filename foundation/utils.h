// Text, number and Boolean helpers.
//
// Small stateless functions that fix the program's text forms: Booleans
// "True"/"False", "." as decimal point, ";" as list separator. None of them
// depends on the process locale. Texts are UTF-8; where a function speaks of
// a "character" or a position (1-based) it means a Unicode code point, so
// value characters above code 127 count as one character.
//
// Conversion failures raise EConvertError with the platform texts
// ("'%s' is not a valid integer value", ...).
#pragma once

#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zolm {

// A set of integers 0..255 (bit k is value k).
using TByteSet = std::bitset<256>;
// A growable array of doubles (function weights and similar lists).
using floatarray = std::vector<double>;

// Two reals count as equal when they differ by less than this.
inline constexpr double kFloatTolerance = 1e-12;

// ---- UTF-8 and letter case ----

// Appends code point C as UTF-8 (code points above U+10FFFF and surrogates
// are written as U+FFFD).
void AppendUtf8(std::string& Out, char32_t C);
std::string Utf8Of(char32_t C);
// Length of the well-formed UTF-8 sequence at S[Pos] (Pos < S.size()) with
// its code point in C, or 0 when the bytes there are malformed, overlong, a
// surrogate or above U+10FFFF.
int DecodeUtf8At(std::string_view S, std::size_t Pos, char32_t& C) noexcept;
// Decodes the code point at byte position Pos and advances Pos past it.
// A malformed or truncated sequence yields U+FFFD and advances by one byte.
// Pos must be below S.size().
char32_t NextCodePoint(std::string_view S, std::size_t& Pos);
// Number of code points of S.
std::size_t CodePointCount(std::string_view S);
// Whether S is well-formed UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF).
bool IsValidUtf8(std::string_view S);

// Simple Unicode case mapping of one code point (one code point to one, all
// scripts): "case-insensitive" means equal after LowerChar. Code points
// without such a mapping (e.g. U+00DF, whose capital is two letters) map to
// themselves.
char32_t LowerChar(char32_t C);
char32_t UpperChar(char32_t C);
// Whether C is a letter or a decimal digit: Unicode general category Lu, Ll,
// Lt, Lm, Lo or Nd (so combining marks, other numbers and symbols are not).
bool IsLetterOrDigit(char32_t C);
std::string LowerCase(std::string_view S);
std::string UpperCase(std::string_view S);
// Case-insensitive comparison: code points compared after LowerChar; a text
// that is a prefix of the other orders first. Negative, 0 or positive.
int CompareText(std::string_view S1, std::string_view S2);
bool SameText(std::string_view S1, std::string_view S2);

// ---- Platform conversions ----

// Decimal integer with optional leading blanks and sign, in the 32-bit
// range; otherwise EConvertError "'%s' is not a valid integer value".
int StrToInt(std::string_view S);
bool TryStrToInt(std::string_view S, int& Value);
std::string IntToStr(long long Value);
// A decimal real: optional blanks around, sign, digits with an optional "."
// and an optional exponent; otherwise EConvertError
// "'%s' is not a valid floating point value".
double StrToFloat(std::string_view S);
bool TryStrToFloat(std::string_view S, double& Value);

// ---- Booleans ----

// "True" or "False".
std::string BoolToText(bool B);
// Upper case of S against "0", "F", "FALSE", "NO" (false) and "1", "T",
// "TRUE", "YES" (true); anything else raises EConvertError
// ""%s" is not a valid Boolean value" with S unchanged.
bool TextToBool(std::string_view S);

// ---- Numbers and number lists ----

// "." is the decimal point whatever the locale.
double TextToFloat(std::string_view S);
// Shortest general form with up to 15 significant digits, "." as decimal
// point, exponent form ("1E20", "1.5E-7") for very large or small values.
std::string FloatToText(double X);
// Fixed notation with exactly Dec decimals (negative Dec counts as 0); the
// value is first taken to 15 significant digits, then rounded half away from
// zero ("2.675" with 2 decimals gives "2.68").
std::string FloatToTextLocal(double X, int Dec);
std::string FloatToTextFixed(double X, int Dec);
// Elements separated by ";"; the empty array gives the empty text.
std::string FloatArrayToText(const floatarray& A);
std::string FloatArrayToTextFixed(const floatarray& A, int Dec);
// (number of ";") + 1 fields, each read with TextToFloat; "" gives [].
floatarray TextToFloatArray(std::string_view S);
// |A - B| < 1e-12.
bool SameFloat(double A, double B);
// Scales A so that it sums to Total (Kahan summation); an array whose sum
// is 0 (by SameFloat) is left unchanged.
void NormalizeSum(floatarray& A, double Total);

// ---- Value sets ----

// Members in increasing order separated by ";" ("1;3;7"); {} gives "".
std::string ByteSetToText(const TByteSet& V);
// ";"-separated integers; 0..255 become members, others are ignored; a field
// that is not an integer raises EConvertError.
TByteSet TextToByteSet(std::string_view S);

// ---- Characters and substrings (positions are 1-based code points) ----

// Code point I of S, or 0 when I is outside 1..length. O(I): walk long
// texts with NextCodePoint instead.
char32_t CharAt(std::string_view S, int I);
int CountChar(std::string_view S, char32_t C);
std::string RepeatChar(int N, char32_t C);
std::string RepeatText(int N, std::string_view S);
// From position From to the end (From below 1 counts as 1).
std::string RestOf(std::string_view S, int From);
// From position From to position To, both included.
std::string CopyFromTo(std::string_view S, int From, int To);
// Before / after the first occurrence of Sub; S itself when Sub does not
// occur (or is empty).
std::string TextBefore(std::string_view S, std::string_view Sub);
std::string TextAfter(std::string_view S, std::string_view Sub);
std::string ReplaceChar(std::string_view S, char32_t Old, char32_t New);
// Every occurrence of Old replaced by New, left to right, never searching a
// replacement again; S unchanged when Old is empty or absent.
std::string ReplaceText(std::string_view S, std::string_view Old, std::string_view New);
void SwapInts(int& A, int& B);
// Removes all characters with code 32 or below from both ends.
std::string_view TrimView(std::string_view S);
std::string Trim(std::string_view S);

// ---- Words and fields ----
//
// Each returns the next piece and shortens S. The std::string forms edit S
// in place (O(length of S) per call); the std::string_view forms only move
// the view, which keeps loops over long texts linear.

// Trims S; returns the text before the first space and leaves S after that
// space (untrimmed until the next call); without a space returns all of S.
std::string NextWord(std::string& S);
std::string_view NextWord(std::string_view& S);
// With an empty Delim, NextWord; else the text before the first occurrence
// of Delim, removing it and Delim from S; without one, all of S.
std::string NextToken(std::string& S, std::string_view Delim);
std::string_view NextToken(std::string_view& S, std::string_view Delim);
// The same with the single character Delim (its first code point);
// "a;;b" gives "a", "", "b"; an empty Delim returns all of S.
std::string NextField(std::string& S, std::string_view Delim);
std::string_view NextField(std::string_view& S, std::string_view Delim);

}  // namespace zolm
