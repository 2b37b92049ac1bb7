/*
 * Turns attribute values into report text and a goodness figure, each reading the attribute's
 * discrete scale; OptionValueText chains OptionValues into ValueSetText.
 */
#include "toolkit/values.h"

#include "model/attribute.h"
#include "model/scale.h"

namespace zolm::toolkit {

std::string ValueName(const TZolmAttribute& AAtt, int V) {
  const TZolmDiscreteScale* Scale = AAtt.DiscreteScale();
  // A missing scale or an out-of-range V falls back to the number itself.
  if (Scale != nullptr && V >= 0 && V < Scale->Count()) return Scale->GetNames(V);
  return std::to_string(V);
}

std::string IntervalText(const TZolmAttribute& AAtt, int Low, int High) {
  if (Low == High) return ValueName(AAtt, Low);
  return ValueName(AAtt, Low) + ".." + ValueName(AAtt, High);
}

std::string ValueSetText(const TZolmAttribute& AAtt, const TByteSet& AValues) {
  const TZolmDiscreteScale* Scale = AAtt.DiscreteScale();
  const int Count = Scale != nullptr ? Scale->Count() : 0;
  int Members = 0;
  std::string Text;
  for (int v = 0; v < Count; ++v) {
    if (!AValues.test(static_cast<std::size_t>(v))) continue;
    if (Members++ > 0) Text += ", ";
    Text += Scale->GetNames(v);
  }
  // An attribute without a discrete scale gives Count 0, so it also yields "*".
  if (Members == 0 || Members == Count) return "*";
  return Text;
}

bool OptionValues(const TZolmAttribute& AAtt, int AOpt, TByteSet& AValues) {
  // Reset first, so a false return leaves the set empty.
  AValues.reset();
  const TZolmDiscreteScale* Scale = AAtt.DiscreteScale();
  if (Scale == nullptr || Scale->Count() < 1 || Scale->Count() > 256) return false;
  AValues = AAtt.GetOptValues(AOpt);
  return true;
}

std::string OptionValueText(const TZolmAttribute& AAtt, int AOpt) {
  TByteSet Values;
  if (!OptionValues(AAtt, AOpt, Values)) return "*";
  return ValueSetText(AAtt, Values);
}

double Goodness(const TZolmAttribute& AAtt, const TByteSet& AValues) {
  const TZolmDiscreteScale* Scale = AAtt.DiscreteScale();
  // Count below 2 is excluded because the position divides by Count - 1.
  if (Scale == nullptr || !Scale->IsOrdered() || Scale->Count() < 2) return -1;
  double Sum = 0;
  int Members = 0;
  for (int v = 0; v < Scale->Count(); ++v) {
    if (!AValues.test(static_cast<std::size_t>(v))) continue;
    Sum += v;
    ++Members;
  }
  if (Members == 0) return -1;
  // With 5 values and the set {3, 4}: mean 3.5 over 4 gives 0.875, or 0.125 on a reverse scale.
  const double Position = Sum / Members / (Scale->Count() - 1);
  return Scale->IsReverse() ? 1.0 - Position : Position;
}

}  // namespace zolm::toolkit
