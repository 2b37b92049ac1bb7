// The editor's JSON API in process, without the HTTP server: the toolkit's refusals mapped to
// status codes, the conflicts of an entered rule in the answer, the rule filter with its
// paging, and stable ids through the session's undo and redo.
#include "serve/editor_api.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "serve/edit_session.h"
#include "tests/temp_dir.h"

namespace zolm {
namespace {

using json = nlohmann::json;

// A new model: Car (Price, Safety), inputs of three values, Car of three.
class EditorApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Car = Post("attribute/add", {{"parent", -1}, {"name", "Car"}})["tree"][0]["id"];
    Price = Id(Post("attribute/add", {{"parent", Car}, {"name", "Price"}}), "Price");
    Safety = Id(Post("attribute/add", {{"parent", Car}, {"name", "Safety"}}), "Safety");
    for (const int A : {Car, Price, Safety})
      Post("value/insert", {{"att", A}, {"index", 1}, {"name", "mid"}});
  }

  static int Id(const json& State, const std::string& Name) {
    for (const json& A : State["tree"]) {
      if (A["name"] == Name) return A["id"];
    }
    ADD_FAILURE() << "no attribute " << Name;
    return -1;
  }

  json Post(const std::string& Path, const json& Body, int Status = 200) {
    const TApiResponse R = Api.Post(Path, Body.dump());
    EXPECT_EQ(R.Status, Status) << Path << " " << Body.dump() << ": " << R.Body;
    return json::parse(R.Body);
  }

  json Get(const std::string& Path, const TEditorApi::TQuery& Q, int Status = 200) {
    const TApiResponse R = Api.Get(Path, Q);
    EXPECT_EQ(R.Status, Status) << Path << ": " << R.Body;
    return json::parse(R.Body);
  }

  json Rule(int R, int Low) { return Post("rule", {{"att", Car}, {"rule", R}, {"low", Low}}); }

  std::vector<int> Indices(const json& F) {
    std::vector<int> Out;
    for (const json& R : F["rules"]) Out.push_back(R["index"]);
    return Out;
  }

  test::TTempDir Dir;
  TEditSession Session{Dir.File("car.zlm"), ""};
  TEditorApi Api{Session};
  int Car = -1, Price = -1, Safety = -1;
};

// The toolkit's refusals and the API's own, each with its status.
TEST_F(EditorApiTest, RefusalsMapToStatusCodes) {
  struct TCase {
    const char* Path;
    json Body;
    int Status;
  };
  const std::vector<TCase> Cases = {
      {"attribute/update", {{"att", 99}, {"name", "X"}}, 404},              // unknown attribute
      {"value/delete", {{"att", Price}, {"value", 999}}, 404},              // unknown value id
      {"option/delete", {{"option", 7}}, 404},                              // unknown option
      {"rule", {{"att", Car}, {"rule", 9}, {"low", 0}}, 404},               // rule beyond the table
      {"rule", {{"att", Price}, {"rule", 0}, {"low", 0}}, 422},             // a basic attribute
      {"rule", {{"att", Car}, {"rule", 0}, {"low", 2}, {"high", 1}}, 422},  // no interval
      {"attribute/add", {{"parent", Car}, {"name", "price"}}, 422},         // duplicate name
      {"attribute/add", {{"parent", Car}, {"name", " "}}, 422},             // empty name
      {"value/move", {{"att", Price}, {"index", 0}, {"offset", -1}}, 422},  // nowhere to move
      {"scale/groups",
       {{"att", Price}, {"groups", json::array({"bad"})}},
       400},                                      // one group for three values
      {"rule", {{"att", Car}, {"low", 0}}, 400},  // no rule field
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Path) + " " + C.Body.dump());
    const int Revision = static_cast<int>(Session.Revision());
    const json Answer = Post(C.Path, C.Body, C.Status);
    EXPECT_TRUE(Answer.contains("error"));
    EXPECT_EQ(static_cast<int>(Session.Revision()), Revision) << "a refused change changes nothing";
  }
  Get("function", {{"att", std::to_string(Car)}, {"filter", "open"}}, 400);
  Get("function", {{"att", "99"}}, 404);
}

TEST_F(EditorApiTest, AnEnteredRuleThatContradictsOthersSaysSo) {
  // Price high, Safety high (rule 8) and Price mid, Safety high (rule 5) entered "mid".
  EXPECT_FALSE(Rule(8, 1).contains("conflicts"));
  EXPECT_FALSE(Rule(5, 1).contains("conflicts"));
  // Price low, Safety low entered "high": both rules above it are worse.
  const json Answer = Rule(0, 2);
  ASSERT_TRUE(Answer.contains("conflicts"));
  const json& C = Answer["conflicts"];
  EXPECT_EQ(C["att"], Car);
  EXPECT_EQ(C["rule"], 0);
  EXPECT_EQ(C["count"], 2);
  EXPECT_EQ(C["text"], "Price = low, Safety = low → high");
  ASSERT_EQ(C["rules"].size(), 2U);
  EXPECT_EQ(C["rules"][0]["index"], 5) << "the nearer rule first";
  EXPECT_EQ(C["rules"][0]["text"], "Price = mid, Safety = high → mid");
  EXPECT_EQ(C["rules"][1]["index"], 8);
  EXPECT_NE(
      C["message"].get<std::string>().find("Rule 1 of \"Car\" contradicts 2 other entered rule(s)"),
      std::string::npos);
  // The answer is the new state besides.
  EXPECT_EQ(Answer["revision"], Session.Revision());
  // The rule is entered all the same; undo takes it back.
  EXPECT_EQ(Get("function", {{"att", std::to_string(Car)}, {"filter", "inconsistent"}})["matching"],
            3);
  Post("undo", json::object());
  EXPECT_EQ(Get("function", {{"att", std::to_string(Car)}, {"filter", "inconsistent"}})["matching"],
            0);
}

TEST_F(EditorApiTest, TheRuleTableFiltersAndPagesOnTheServer) {
  Rule(0, 0);
  Rule(8, 2);
  Rule(4, 2);
  Rule(5, 0);  // below rule 8, above rule 4 with a lower value: 4 and 5 are inconsistent
  const std::string A = std::to_string(Car);
  struct TCase {
    const char* Filter;
    const char* Offset;
    const char* Limit;
    int Matching;
    std::vector<int> Rules;
  };
  const std::vector<TCase> Cases = {
      {"entered", "0", "10", 4, {0, 4, 5, 8}}, {"entered", "1", "2", 4, {4, 5}},
      {"inconsistent", "0", "10", 2, {4, 5}},  {"derived", "0", "10", 5, {1, 2, 3, 6, 7}},
      {"derived", "4", "10", 5, {7}},          {"derived", "5", "10", 5, {}},
      {"all", "7", "10", 9, {7, 8}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Filter) + " from " + C.Offset);
    const json F = Get(
        "function", {{"att", A}, {"filter", C.Filter}, {"offset", C.Offset}, {"limit", C.Limit}});
    EXPECT_EQ(F["matching"], C.Matching);
    EXPECT_EQ(F["total"], 9);
    EXPECT_EQ(Indices(F), C.Rules);
    EXPECT_EQ(F["inconsistent"], 2);
    for (const json& R : F["rules"]) {
      const int k = R["index"];
      EXPECT_EQ(R["consistent"], k != 4 && k != 5) << k;
    }
  }
  // A page beyond the rules that pass is no page.
  Get("function", {{"att", A}, {"filter", "inconsistent"}, {"offset", "3"}}, 404);
}

// Ids stay through the session's history: undo gives back the ids of the earlier state, redo
// those of the later one, and an id is never given twice.
TEST_F(EditorApiTest, IdsSurviveUndoAndRedo) {
  auto ValueIds = [&](int Att) {
    std::vector<int> Ids;
    const json State = Get("state", {});
    for (const json& A : State["tree"]) {
      if (A["id"] == Att) {
        for (const json& V : A["scale"]["values"]) Ids.push_back(V["id"]);
      }
    }
    return Ids;
  };
  const std::vector<int> Before = ValueIds(Price);
  ASSERT_EQ(Before.size(), 3U);
  Post("value/insert", {{"att", Price}, {"before", Before[1]}, {"name", "cheap"}});
  const std::vector<int> Inserted = ValueIds(Price);
  EXPECT_EQ(Inserted, (std::vector<int>{Before[0], Inserted[1], Before[1], Before[2]}));
  const int Wheels = Id(Post("attribute/add", {{"parent", Car}, {"name", "Wheels"}}), "Wheels");
  Post("attribute/move", {{"att", Wheels}, {"offset", -2}});
  Post("value/move", {{"att", Price}, {"value", Before[2]}, {"offset", -1}});
  EXPECT_EQ(ValueIds(Price), (std::vector<int>{Before[0], Inserted[1], Before[2], Before[1]}));

  Post("undo", json::object());  // the value move
  Post("undo", json::object());  // the attribute move
  Post("undo", json::object());  // Wheels
  EXPECT_EQ(ValueIds(Price), Inserted);
  Post("attribute/update", {{"att", Wheels}, {"name", "X"}}, 404);
  Post("undo", json::object());  // the inserted value
  EXPECT_EQ(ValueIds(Price), Before);
  Post("redo", json::object());
  Post("redo", json::object());
  EXPECT_EQ(ValueIds(Price), Inserted);
  const json State = Post("redo", json::object());
  EXPECT_EQ(State["tree"][0]["inputs"][0], Wheels)
      << "the moved attribute is back first, with its id";
  // A new attribute after all this gets an id never given before.
  const int Doors = Id(Post("attribute/add", {{"parent", Car}, {"name", "Doors"}}), "Doors");
  for (const int Old : {Car, Price, Safety, Wheels}) EXPECT_NE(Doors, Old);
}

}  // namespace
}  // namespace zolm
