// Finding the attributes and options a user names on a command line or in a request.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/spelling.h"

namespace zolm {

class TZolmAttribute;
class TZolmModel;

// "\Top\Child\...": the names from the top attribute down to AAtt, each after a "\" (the
// invisible root left out).
std::string AttributePath(const TZolmAttribute* AAtt);

// The attribute named AName: a path "\Top\Child\..." (as AttributePath writes it) names
// exactly one attribute, a plain name the first one in pre-order with that name.
// EZolmError "Unknown attribute ..." naming the model when there is none.
TZolmAttribute* FindAttribute(const TZolmModel& AModel, std::string_view AName);

// The attributes named in ANames (each as FindAttribute), or every attribute below the root
// that has a function when ANames is empty, in pre-order.
std::vector<TZolmAttribute*> FunctionAttributes(const TZolmModel& AModel,
                                                const std::vector<std::string>& ANames);

// The index of the option named AName (letter case ignored), -1 when none.
int FindOption(const TZolmModel& AModel, std::string_view AName);

// An attribute's name for messages and tables: its name, or its path when another attribute
// has the same name.
std::string DisplayName(const TZolmModel& AModel, const TZolmAttribute* AAtt);

// DisplayName for many attributes of one model: the names are counted once, so a report on
// every attribute takes time linear in the model.
class TDisplayNames {
 public:
  explicit TDisplayNames(const TZolmModel& AModel);
  std::string operator()(const TZolmAttribute* AAtt) const;

 private:
  std::unordered_map<std::string, int> FCount;
};

}  // namespace zolm
