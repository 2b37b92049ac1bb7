// Stable identities of a model's attributes, scale values and options while it is edited.
#pragma once

#include <unordered_map>
#include <vector>

namespace zolm {
class TZolmAttribute;
class TZolmModel;
}  // namespace zolm

namespace zolm::toolkit {

// TModelIds names every attribute, scale value and option of the model an editor works on by
// an id that stays for the life of the session: inserts, deletes and moves of other things do
// not change it, and undo and redo give back the ids a state had. A page that points at
// "attribute 7" thus always means the same attribute, however the tree changed meanwhile; a
// deleted thing's id is never given again.
//
// Attributes are followed by identity during an edit (Sync); values and options have no
// identity of their own in the model, so the edits that insert, delete or move them change
// their id lists (Values, Options) alongside. Snapshots carry the ids by position, for the undo
// history.
class TModelIds {
 public:
  struct TSnapshot {
    std::vector<int> Atts;                 // in pre-order
    std::vector<std::vector<int>> Values;  // of each attribute, in pre-order
    std::vector<int> Options;
  };

  // Fresh ids for everything in M (ids already given are not reused).
  void Reset(const TZolmModel& M);
  TSnapshot Save(const TZolmModel& M) const;
  // The ids of S for M, a model rebuilt from the text taken with S.
  void Restore(const TZolmModel& M, const TSnapshot& S);
  // After a change of M: attributes keep their ids by identity, new ones get fresh ids, and
  // the value and option lists are cut or filled with fresh ids to the model's counts.
  void Sync(const TZolmModel& M);

  // -1 for null or an attribute without id (the root).
  int AttId(const TZolmAttribute* A) const;
  // Null when no attribute has Id.
  TZolmAttribute* Att(int Id) const;
  // The ids of A's scale values, by position.
  std::vector<int>& Values(const TZolmAttribute* A);
  std::vector<int>& Options() { return FOptions; }
  int FreshValue() { return FNextValue++; }
  int FreshOption() { return FNextOption++; }

 private:
  std::unordered_map<const TZolmAttribute*, int> FAttId;
  std::unordered_map<int, TZolmAttribute*> FAtt;
  std::unordered_map<int, std::vector<int>> FValues;  // by attribute id
  std::vector<int> FOptions;
  int FNextAtt = 0;
  int FNextValue = 0;
  int FNextOption = 0;
};

}  // namespace zolm::toolkit
