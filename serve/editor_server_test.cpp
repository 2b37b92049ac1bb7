// The editor's HTTP API, driven through the HTTP library's client against a server started in
// this process on a free port, over copies of the bundled example.
#include "serve/editor_server.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/textfile.h"
#include "model/attribute.h"
#include "model/model.h"
#include "model/scale.h"
#include "model/settings.h"
#include "serve/edit_session.h"
#include "tests/temp_dir.h"
#include "toolkit/dot_export.h"
#include "toolkit/graphviz.h"
#include "toolkit/graphviz_leaks.h"
#include "toolkit/option_chart.h"
#include "toolkit/report.h"

namespace zolm {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// The bundled example lives two folders above the test data folder. Each test copies its files
// into a temporary folder, so saves never touch the originals.
const fs::path kExamples = fs::path(ZOLM_TEST_DATA) / ".." / ".." / "examples";

// Reads the whole file in binary mode, so comparisons of saved files see their exact bytes. A file
// that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Status stays 0 when the client got no response at all. Body is parsed without exceptions, so a
// body that is not JSON (an SVG or HTML answer) gives a discarded value whose contains() is false.
// Raw keeps the text for messages and for such bodies.
struct TReply {
  int Status = 0;
  json Body;
  std::string Raw;
};

// Each test gets a fresh temporary folder, a session on copies of the example, a server on a free
// port running on its own thread, and a client. Tests that need other limits or a reload call
// StopServer and then Start again within the same folder.
class EditorServerTest : public ::testing::Test {
 protected:
  // SetUp always starts with the data file. Start(false) is there for a session on the model file
  // alone.
  void SetUp() override { Start(true); }
  // StopServer tolerates a server already stopped by the test, so TearDown may run after a test's
  // own StopServer.
  void TearDown() override { StopServer(); }

  // A server on the example's copies (made once per test) with or without the data file.
  void Start(bool WithData, TGateLimits Gate = {}) {
    // skip_existing matters on a restart within one test: files saved by the first server are
    // kept, so the second session reads what was saved, not the example again.
    fs::copy_file(kExamples / "supplier.zlm", Dir.File("supplier.zlm"),
                  fs::copy_options::skip_existing);
    fs::copy_file(kExamples / "suppliers.tab", Dir.File("suppliers.tab"),
                  fs::copy_options::skip_existing);
    // An empty data path makes a session without option data. The session must outlive the server,
    // which holds a reference to it.
    Session = std::make_unique<TEditSession>(Dir.File("supplier.zlm"),
                                             WithData ? Dir.File("suppliers.tab") : "");
    TServeOptions O;
    // With port 0, Bind asks for any free port and returns the one it got. That port is then used
    // by the client and by the raw sockets.
    O.Port = 0;
    // 256 KiB is small enough for the tests to exceed it cheaply: a 300 KiB name and eight 64 KiB
    // chunks both go beyond it.
    O.MaxBody = 256 * 1024;
    O.Gate = Gate;
    Server = std::make_unique<TEditorServer>(*Session, O);
    Port = Server->Bind();
    // Bind has already run on this thread, so Port is known and the socket is bound before the
    // client is made. Run blocks until Stop, hence the separate thread.
    Thread = std::thread([this] { Server->Run(); });
    Client = std::make_unique<httplib::Client>("127.0.0.1", Port);
    // Thirty seconds lies above the server's twenty-second wait in /api/wait, so a long wait ends
    // with an answer rather than a client timeout.
    Client->set_read_timeout(30, 0);
  }
  // The order matters. Stop makes Run return, so the join cannot hang. The server goes before the
  // session because it keeps a reference to it.
  void StopServer() {
    if (Server) Server->Stop();
    if (Thread.joinable()) Thread.join();
    Client.reset();
    Server.reset();
    Session.reset();
  }

  // Every path under /api/ is refused with 403 by the pre-routing handler unless this header
  // matches the run's token.
  httplib::Headers Token() const { return {{"X-Zolm-Token", Server->Token()}}; }

  // A failed transport leaves the default reply (status 0, null body). Parsing with exceptions off
  // lets tests check contains("error") even on non-JSON bodies.
  static TReply Parse(const httplib::Result& R) {
    TReply Out;
    if (!R) return Out;
    Out.Status = R->status;
    Out.Raw = R->body;
    Out.Body = json::parse(R->body, nullptr, false);
    return Out;
  }
  TReply Get(const std::string& Path) {
    // The path is given without its /api/ prefix, query included, e.g. "function?att=5&offset=10".
    return Parse(Client->Get(("/api/" + Path).c_str(), Token()));
  }
  TReply Post(const std::string& Path, const json& Body) {
    // Body.dump() serializes the JSON, so only well-formed requests go through here. Malformed
    // ones use PostRaw.
    return Parse(Client->Post(("/api/" + Path).c_str(), Token(), Body.dump(), "application/json"));
  }
  TReply PostRaw(const std::string& Path, const std::string& Body) {
    // Sends the text unchanged, for truncated JSON, wrong top-level types, deep nesting or bodies
    // beyond the size limit.
    return Parse(Client->Post(("/api/" + Path).c_str(), Token(), Body, "application/json"));
  }
  // The whole model as model-file text: what "unchanged" is measured by (without the time
  // of writing, which the file carries).
  std::string ModelText() {
    // The model file text, fetched through the API, so it reflects the unsaved session and not the
    // file on disk.
    std::string T = Get("export?format=zlm").Raw;
    // The erase runs from "<CREATED>" up to, not including, "</CREATED>". "<CREATED>x</CREATED>"
    // becomes "</CREATED>", so two exports differing only in their time of writing compare equal.
    const std::size_t From = T.find("<CREATED>"), To = T.find("</CREATED>");
    if (From != std::string::npos && To != std::string::npos) T.erase(From, To - From);
    return T;
  }
  json Options() { return Get("options").Body; }
  // Attribute number by name (first in pre-order).
  int Att(const std::string& Name) {
    // The state is fetched on every call, so ids reflect the model after the latest edit. Callers
    // that need an id after a structural change call Att again.
    const json State = Get("state").Body;
    for (const json& A : State["tree"]) {
      // The first match in the tree's order wins, so a duplicated name yields the earlier
      // attribute.
      if (A["name"] == Name) return A["id"];
    }
    // The failure is recorded but the test goes on with -1. Requests naming -1 are then refused by
    // the server rather than crashing the test.
    ADD_FAILURE() << "no attribute " << Name << " in " << Get("state").Raw.substr(0, 300);
    return -1;
  }
  // The attribute of State's tree with id Id.
  static json Node(const json& State, int Id) {
    // Looks an id up in a state already fetched, so one state can be queried for several
    // attributes without another request.
    for (const json& A : State["tree"]) {
      if (A["id"] == Id) return A;
    }
    ADD_FAILURE() << "no attribute with id " << Id;
    return json::object();
  }
  // The evaluated text of the top attribute for every option.
  std::vector<std::string> TopValues() {
    std::vector<std::string> V;
    // Each option's values are indexed by attribute in tree order. Index 0 is the top attribute,
    // as the comment above says.
    const json O = Options();
    for (const json& Opt : O["options"]) V.push_back(Opt["values"][0]["text"]);
    return V;
  }

  // A plain TCP connection to the server, for what the HTTP client cannot send.
  int Connect() const {
    // A raw IPv4 loopback socket is needed to send chunked bodies, partial headers or idle
    // connections, which the HTTP client does not produce.
    const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(static_cast<std::uint16_t>(Port));
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // EXPECT rather than ASSERT, because an ASSERT cannot return a value from this function. A
    // failed connect is recorded and the descriptor is still returned.
    EXPECT_EQ(::connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof(A)), 0);
    return Fd;
  }
  static void SendAll(int Fd, std::string_view Bytes) {
    while (!Bytes.empty()) {
      // MSG_NOSIGNAL keeps a send on a connection the server has already closed (after a 413, say)
      // from raising SIGPIPE and killing the test process. The loop resends the rest after partial
      // sends and gives up silently on error.
      const ssize_t N = ::send(Fd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
      if (N <= 0) return;
      Bytes.remove_prefix(static_cast<std::size_t>(N));
    }
  }
  // What the server sends until it closes the connection (at most Seconds).
  static std::string ReceiveAll(int Fd, int Seconds) {
    std::string Out;
    char Buf[65536];
    // The deadline bounds the whole read. Polling in 100 ms steps lets the loop notice it without
    // blocking in recv.
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (std::chrono::steady_clock::now() < End) {
      pollfd P{Fd, POLLIN, 0};
      if (::poll(&P, 1, 100) <= 0) continue;
      const ssize_t N = ::recv(Fd, Buf, sizeof(Buf), 0);
      // recv returning 0 means the server closed the connection, which ends the answer early. An
      // error ends it too.
      if (N <= 0) break;
      Out.append(Buf, static_cast<std::size_t>(N));
    }
    return Out;
  }

  // The temporary folder holds the copied model and data files. Save tests count the regular files
  // in it.
  test::TTempDir Dir;
  std::unique_ptr<TEditSession> Session;
  std::unique_ptr<TEditorServer> Server;
  std::unique_ptr<httplib::Client> Client;
  std::thread Thread;
  int Port = 0;
};

// Every refused case is followed by a check that nothing changed: the POSTs would add an option if
// they were accepted.
TEST_F(EditorServerTest, RefusesRequestsWithoutTheTokenOrFromForeignHosts) {
  struct Case {
    const char* Method;
    std::string Path;
    httplib::Headers Headers;
    int Status;
  };
  // Wrong differs from the token only in its first digit, so it has the same length and the
  // byte-by-byte comparison must reject it. With a token beginning "0a…" it is "1a…". Good plus
  // "0" is one digit longer and fails on length.
  const std::string Good = Server->Token();
  const std::string Wrong = (Good[0] == '0' ? "1" : "0") + Good.substr(1);
  const std::vector<Case> Cases = {
      {"GET", "/api/state", {}, 403},
      {"GET", "/api/state", {{"X-Zolm-Token", Wrong}}, 403},
      {"GET", "/api/state", {{"X-Zolm-Token", Good + "0"}}, 403},
      {"POST", "/api/option/add", {}, 403},
      {"POST", "/api/save", {{"X-Zolm-Token", ""}}, 403},
      {"GET", "/", {}, 403},
      {"GET", "/?token=wrong", {}, 403},
      {"GET", "/api/state", {{"X-Zolm-Token", Good}, {"Host", "evil.example:80"}}, 403},
      {"GET", "/?token=" + Good, {{"Host", "attacker.test"}}, 403},
      {"GET", "/api/state", {{"X-Zolm-Token", Good}}, 200},
      {"GET", "/api/state", {{"X-Zolm-Token", Good}, {"Host", "localhost:1"}}, 200},
  };
  for (const Case& C : Cases) {
    // Only GET and POST appear among the cases. The POST body names an option, so an accepted POST
    // would be visible in the final option count.
    httplib::Result R =
        std::string(C.Method) == "GET"
            ? Client->Get(C.Path.c_str(), C.Headers)
            : Client->Post(C.Path.c_str(), C.Headers, "{\"name\":\"X\"}", "application/json");
    ASSERT_TRUE(R) << C.Path;
    EXPECT_EQ(R->status, C.Status) << C.Method << " " << C.Path << " case " << (&C - Cases.data());
  }
  // Twelve options is the example's count. Together with a clean session it shows no refused
  // request reached the model.
  EXPECT_FALSE(Session->Dirty());
  EXPECT_EQ(Session->Model().OptionCount(), 12);
}

TEST_F(EditorServerTest, ServesThePageWithTheTokenAndItsFiles) {
  // The page is served only with the token in the query. The server then writes the token in place
  // of the placeholder, once.
  httplib::Result Page = Client->Get(("/?token=" + Server->Token()).c_str());
  ASSERT_TRUE(Page);
  EXPECT_EQ(Page->status, 200);
  EXPECT_NE(Page->body.find(Server->Token()), std::string::npos);
  EXPECT_EQ(Page->body.find("__ZOLM_TOKEN__"), std::string::npos);
  EXPECT_TRUE(Page->has_header("Content-Security-Policy"));
  // Static files need no token: the pre-routing check applies only to paths starting with /api/.
  for (const char* F : {"/app.js", "/style.css"}) {
    httplib::Result R = Client->Get(F);
    ASSERT_TRUE(R);
    EXPECT_EQ(R->status, 200) << F;
    EXPECT_FALSE(R->body.empty()) << F;
  }
  // The name matches the route for .js files, but no bundled file has it, so the handler answers
  // 404.
  httplib::Result Missing = Client->Get("/nothing.js");
  ASSERT_TRUE(Missing);
  EXPECT_EQ(Missing->status, 404);
}

// The page's script is a set of modules: every module the page reaches through its imports is
// served, as JavaScript (a browser refuses a module of another type).
TEST_F(EditorServerTest, ServesEveryModuleThePageImports) {
  // Each module must come back as JavaScript, since a browser refuses a module served with another
  // type.
  httplib::Result Page = Client->Get(("/?token=" + Server->Token()).c_str());
  ASSERT_TRUE(Page);
  EXPECT_NE(Page->body.find(R"(<script type="module" src="/app.js">)"), std::string::npos);
  // Matches lines such as `import { x } from "./view.js";` and captures "/view.js". The dot is
  // left out, so the capture is the request path.
  const std::regex Import(R"re(^import [^;]* from "\.(/\w+\.js)";)re", std::regex::multiline);
  std::vector<std::string> Todo = {"/app.js"};
  std::set<std::string> Seen(Todo.begin(), Todo.end());
  // A depth-first walk over a work list. The Seen set keeps a module imported by several others,
  // or in a cycle, from being fetched more than once.
  while (!Todo.empty()) {
    const std::string Path = Todo.back();
    Todo.pop_back();
    httplib::Result R = Client->Get(Path.c_str());
    ASSERT_TRUE(R) << Path;
    ASSERT_EQ(R->status, 200) << Path;
    EXPECT_EQ(R->get_header_value("Content-Type"), "text/javascript; charset=utf-8") << Path;
    for (std::sregex_iterator It(R->body.begin(), R->body.end(), Import), End; It != End; ++It) {
      if (Seen.insert((*It)[1]).second) Todo.push_back((*It)[1]);
    }
  }
  // A lower bound only, so adding modules does not break the test, and a page reaching fewer than
  // five would.
  EXPECT_GE(Seen.size(), 5u);
}

// GET on a change, or POST on a read, is answered 405 by the API. PUT and DELETE reach the
// server's WrongMethod handler. Unknown names under /api/ get 404. Each must still answer with an
// error object.
TEST_F(EditorServerTest, WrongMethodsAndUnknownPathsAreRefused) {
  struct Case {
    const char* Method;
    const char* Path;
    int Status;
  };
  for (const Case& C : std::vector<Case>{{"GET", "/api/rule", 405},
                                         {"GET", "/api/save", 405},
                                         {"POST", "/api/state", 405},
                                         {"PUT", "/api/rule", 405},
                                         {"DELETE", "/api/option/delete", 405},
                                         {"GET", "/api/nothing", 404},
                                         {"POST", "/api/nothing", 404}}) {
    const std::string M = C.Method;
    // Every case not GET, POST or PUT is sent as DELETE. The list holds just one such case.
    httplib::Result R = M == "GET"    ? Client->Get(C.Path, Token())
                        : M == "POST" ? Client->Post(C.Path, Token(), "{}", "application/json")
                        : M == "PUT"  ? Client->Put(C.Path, Token(), "{}", "application/json")
                                      : Client->Delete(C.Path, Token());
    ASSERT_TRUE(R) << C.Path;
    EXPECT_EQ(R->status, C.Status) << M << " " << C.Path;
    // Both the API's answers and WrongMethod's carry an "error" field, so each refusal is
    // machine-readable.
    EXPECT_TRUE(json::parse(R->body, nullptr, false).contains("error")) << R->body;
  }
  EXPECT_FALSE(Session->Dirty());
}

// ModelText, the dirty flag and the undo history are all checked afterwards: a refused request
// must leave no step to undo.
TEST_F(EditorServerTest, MalformedOrOversizedRequestsLeaveTheModelUnchanged) {
  const std::string Before = ModelText();
  const int Cost = Att("Cost");
  struct Case {
    std::string Path, Body;
    int Status;
  };
  // The 400 cases are syntax or type faults: truncated JSON, an array or a string instead of an
  // object, a name where a number is meant, a missing "low", a string where a boolean goes. The
  // 300 KiB name exceeds the 256 KiB limit and gets 413.
  const std::vector<Case> Cases = {
      {"rule", "{", 400},
      {"rule", "[1,2]", 400},
      {"rule", "\"text\"", 400},
      {"rule", "{\"att\":\"Cost\",\"rule\":0,\"low\":1}", 400},
      {"rule", "{\"att\":" + std::to_string(Cost) + ",\"rule\":0}", 400},
      {"option/add", "{\"name\":7}", 400},
      {"option/value", "{\"option\":0,\"att\":2,\"values\":\"low\"}", 400},
      {"function", "{\"att\":" + std::to_string(Cost) + ",\"useWeights\":\"yes\"}", 400},
      {"import", "{\"format\":\"zlm\"}", 400},
      {"settings", "{\"linking\":\"yes\"}", 400},
      {"option/add", "{\"name\":\"" + std::string(300 * 1024, 'x') + "\"}", 413},
  };
  for (const Case& C : Cases) {
    TReply R = PostRaw(C.Path, C.Body);
    EXPECT_EQ(R.Status, C.Status) << C.Path << " " << C.Body.substr(0, 60);
    // For 413 only the status is checked.
    if (C.Status != 413) {
      EXPECT_TRUE(R.Body.contains("error")) << R.Raw;
    }
  }
  EXPECT_EQ(ModelText(), Before);
  EXPECT_FALSE(Session->Dirty());
  EXPECT_FALSE(Session->CanUndo());
}

// Requests built to wrap an index around, to smuggle a character the model files cannot carry,
// or to exhaust the parser: each is refused and changes nothing, and the session can still
// refuse, edit, undo and save afterwards.
TEST_F(EditorServerTest, HostileRequestsAreRefusedAndChangeNothing) {
  // Both ids are kept as strings because the cases below splice them into raw JSON text.
  const std::string Cost = std::to_string(Att("Cost")), Price = std::to_string(Att("Unit price"));
  const std::string Before = ModelText();
  std::string Json = Get("export?format=json").Raw;
  const std::size_t At = Json.find("\"Cost\"");
  ASSERT_NE(At, std::string::npos);
  Json.replace(At, 6, "\"Co\\u0000st\"");
  struct Case {
    std::string Path, Body;
    int Status;
  };
  // Numbers are chosen so that any narrowing would turn them into valid ones. 4294967296 is 2^32,
  // 0 in 32 bits. 18446744073709551615 is 2^64−1, −1 as a signed 64-bit number. Fractions and
  // exponent forms are not integers. All are expected to give 422, while nesting deeper than any
  // request gives 400.
  const std::vector<Case> Cases = {
      // Numbers beyond int, negative or fractional where an index or count is meant.
      {"attribute/update", R"({"att":4294967296,"name":"WRAPPED"})", 422},
      {"attribute/update", R"({"att":18446744073709551615,"name":"WRAPPED"})", 422},
      {"attribute/update", R"({"att":0.5,"name":"WRAPPED"})", 422},
      {"attribute/update", R"({"att":1e3,"name":"WRAPPED"})", 422},
      {"attribute/add", R"({"parent":18446744073709551615,"name":"NEWTOP"})", 422},
      {"attribute/add", R"({"parent":-2,"name":"NEWTOP"})", 422},
      {"attribute/delete", R"({"att":-4294967296})", 422},
      {"attribute/move", R"({"att":)" + Price + R"(,"offset":4294967295})", 422},
      {"attribute/move", R"({"att":)" + Price + R"(,"offset":-2147483648})", 422},
      {"rule", R"({"att":)" + Cost + R"(,"rule":4294967296,"low":0})", 422},
      {"rule", R"({"att":)" + Cost + R"(,"rule":-1,"low":0})", 422},
      {"rule", R"({"att":)" + Cost + R"(,"rule":0,"low":4294967296})", 422},
      {"rule", R"({"att":)" + Cost + R"(,"rule":0,"low":0,"high":18446744073709551615})", 422},
      {"function", R"({"att":)" + Cost + R"(,"rounding":4294967297})", 422},
      {"value/insert", R"({"att":)" + Price + R"(,"index":4294967297,"name":"x"})", 422},
      {"value/move", R"({"att":)" + Price + R"(,"index":0,"offset":4294967297})", 422},
      {"value/delete", R"({"att":)" + Price + R"(,"index":1.5})", 422},
      {"option/update", R"({"option":4294967296,"name":"x"})", 422},
      {"option/delete", R"({"option":18446744073709551615})", 422},
      {"option/value", R"({"option":0,"att":)" + Price + R"(,"values":[4294967296]})", 422},
      {"option/value", R"({"option":0,"att":)" + Price + R"(,"values":[-1]})", 422},
      // Control characters in names and texts.
      {"option/add", R"({"name":"a\u0000b"})", 422},
      {"option/update", R"({"option":0,"name":"a\u001bb"})", 422},
      {"attribute/add", R"({"parent":-1,"name":"x\u0001"})", 422},
      {"attribute/update", R"({"att":0,"description":"d\u0000"})", 422},
      {"value/update", R"({"att":)" + Price + R"(,"index":0,"name":"\u007f"})", 422},
      {"value/insert", R"({"att":)" + Price + R"(,"index":0,"name":"v","description":"\u0000"})",
       422},
      {"function", R"({"att":)" + Cost + R"(,"description":"\u0002"})", 422},
      {"import", json{{"format", "json"}, {"text", Json}}.dump(), 422},
      // Nesting deeper than any request uses.
      {"option/add", R"({"name":"x","more":[[[[[[[[[[1]]]]]]]]]]})", 400},
      {"option/add", std::string(100000, '['), 400},
      {"option/update", "{\"option\":4294967296,\"name\":\"[[[[[[[[[[[[\"}", 422},
  };
  // Every refusal must answer with an error object, even the 100,000 open brackets that never form
  // a document.
  for (const Case& C : Cases) {
    TReply R = PostRaw(C.Path, C.Body);
    EXPECT_EQ(R.Status, C.Status) << C.Path << " " << C.Body.substr(0, 80);
    EXPECT_TRUE(R.Body.is_object() && R.Body.contains("error")) << R.Raw.substr(0, 200);
  }
  // One comparison after all cases. A failing case shows up through its own status check above.
  EXPECT_TRUE(ModelText() == Before) << "a hostile request changed the model";
  EXPECT_FALSE(Session->Dirty());
  // Still able to refuse, edit, undo and save.
  EXPECT_EQ(PostRaw("option/add", "{}").Status, 400);
  // Then one ordinary edit, undo and redo. The save writes option names to the data file, where
  // the rename shows up.
  ASSERT_EQ(Post("option/update", {{"option", 0}, {"name", "renamed"}}).Status, 200);
  ASSERT_EQ(Post("undo", json::object()).Status, 200);
  EXPECT_EQ(ModelText(), Before);
  ASSERT_EQ(Post("redo", json::object()).Status, 200);
  ASSERT_EQ(Post("save", json::object()).Status, 200);
  EXPECT_NE(ReadAll(Dir.File("suppliers.tab")).find("renamed"), std::string::npos);
}

// Cost has three inputs of three values each. Rule 27 is one past the last (0…26). Unit price has
// three values, so index 3 exists only as an insert position. Option 12 is one past the twelfth.
// Unit price is basic and has no function, hence 422 for its rule. Names are compared without
// regard to case: "birch precision" collides with "Birch Precision".
TEST_F(EditorServerTest, ImpossibleEditsAreRefusedAndLeaveTheModelUnchanged) {
  const int Top = Att("Supplier"), Cost = Att("Cost"), Price = Att("Unit price");
  const std::string Before = ModelText();
  struct Case {
    std::string Path;
    json Body;
    int Status;
  };
  const std::vector<Case> Cases = {
      {"rule", {{"att", Cost}, {"rule", 0}, {"low", 2}, {"high", 1}}, 422},
      {"rule", {{"att", Cost}, {"rule", 0}, {"low", 0}, {"high", 3}}, 422},
      {"rule", {{"att", Cost}, {"rule", 27}, {"low", 0}}, 404},
      {"rule", {{"att", Price}, {"rule", 0}, {"low", 0}}, 422},
      {"rule", {{"att", 999}, {"rule", 0}, {"low", 0}}, 404},
      {"function", {{"att", Cost}, {"requiredWeights", {1, 2}}}, 422},
      {"function", {{"att", Cost}, {"requiredWeights", {0, 0, 0}}}, 422},
      {"function", {{"att", Cost}, {"requiredWeights", {1, -1, 2}}}, 422},
      {"attribute/add", {{"parent", Cost}, {"name", "  "}}, 422},
      {"attribute/update", {{"att", Price}, {"name", ""}}, 422},
      {"attribute/delete", {{"att", -1}}, 422},
      {"attribute/move", {{"att", Cost}, {"parent", Price}}, 422},
      {"attribute/move", {{"att", Top}, {"parent", Cost}}, 422},
      {"attribute/move", {{"att", Price}, {"offset", -1}}, 422},
      {"value/insert", {{"att", Price}, {"index", 4}, {"name", "x"}}, 404},
      {"value/delete", {{"att", Price}, {"index", 3}}, 404},
      {"value/update", {{"att", Price}, {"index", 0}, {"name", ""}}, 422},
      {"value/move", {{"att", Price}, {"index", 0}, {"offset", -1}}, 422},
      {"value/move", {{"att", Price}, {"index", 2}, {"offset", 1}}, 422},
      {"value/move", {{"att", Price}, {"index", 0}, {"offset", 2}}, 422},
      {"value/move", {{"att", Price}, {"index", 3}, {"offset", -1}}, 404},
      {"value/move", {{"att", Price}, {"index", 1}}, 400},
      {"value/move", {{"att", 999}, {"index", 1}, {"offset", 1}}, 404},
      {"scale/groups", {{"att", Price}, {"groups", {"good", "", "bad"}}}, 422},
      {"scale/groups", {{"att", Price}, {"groups", {"bad", "good"}}}, 400},
      {"scale/order", {{"att", Price}, {"order", "sideways"}}, 400},
      {"option/add", {{"name", "birch precision"}}, 422},
      {"option/update", {{"option", 0}, {"name", "Elm Tooling"}}, 422},
      {"option/update", {{"option", 12}, {"name", "New"}}, 404},
      {"option/delete", {{"option", -1}}, 422},
      {"option/value", {{"option", 0}, {"att", Cost}, {"values", {0}}}, 422},
      {"option/value", {{"option", 0}, {"att", Price}, {"values", {3}}}, 404},
      {"import", {{"format", "zlm"}, {"text", "<ZOLm><ATTRIBUTE>"}}, 422},
      {"import", {{"format", "exe"}, {"text", ""}}, 400},
      {"undo", json::object(), 422},
      {"redo", json::object(), 422},
  };
  for (const Case& C : Cases) {
    TReply R = Post(C.Path, C.Body);
    EXPECT_EQ(R.Status, C.Status) << C.Path << " " << C.Body.dump();
    // Each refusal must carry a non-empty message, for the page to show.
    EXPECT_TRUE(R.Body.contains("error") && !R.Body["error"].get<std::string>().empty()) << R.Raw;
  }
  EXPECT_EQ(ModelText(), Before);
  EXPECT_FALSE(Session->Dirty());
}

// Unit price starts with three values. One delete leaves two; the next would leave one and is
// refused. So the model keeps at least two values on an input.
TEST_F(EditorServerTest, DeletingTheLastValuesOfAnInputIsRefused) {
  const int Price = Att("Unit price");
  // The first delete must succeed, so that Before is taken on the two-value scale.
  ASSERT_EQ(Post("value/delete", {{"att", Price}, {"index", 0}}).Status, 200);
  const std::string Before = ModelText();
  TReply R = Post("value/delete", {{"att", Price}, {"index", 0}});
  EXPECT_EQ(R.Status, 422);
  // The message names the attribute concerned.
  EXPECT_NE(R.Body["error"].get<std::string>().find("Unit price"), std::string::npos);
  EXPECT_EQ(ModelText(), Before);
}

// Rules are numbered with the first input varying slowest: rule = a0·9 + a1·3 + a2. Rule 22 = 2·9
// + 1·3 + 1 has arguments (2,1,1). Rule 25 = 2·9 + 2·3 + 1 has (2,2,1), one step better in the
// second input.
TEST_F(EditorServerTest, ARuleEditDerivesTheOpenRulesAndChangesTheEvaluation) {
  const int Cost = Att("Cost");
  json F = Get("function?att=" + std::to_string(Cost)).Body;
  ASSERT_EQ(F["rules"].size(), 27u);
  ASSERT_EQ(F["inputs"].size(), 3u);
  // Taken before any edit, for the undo check at the end.
  const std::vector<std::string> Before = TopValues();
  // Changes of Cost's value per option name, against the loaded model.
  const json Original = Options();
  // Cost's value is read at index Cost, since option values are indexed by attribute id. Only
  // options whose text differs from the loaded model are kept, by name.
  auto CostChanges = [&]() {
    std::map<std::string, std::string> Out;
    const json Now = Options();
    for (std::size_t o = 0; o < Now["options"].size(); ++o) {
      const json& Text = Now["options"][o]["values"][Cost]["text"];
      if (Text != Original["options"][o]["values"][Cost]["text"])
        Out[Now["options"][o]["name"]] = Text;
    }
    return Out;
  };
  // Rule 22 (inputs low, standard, medium) becomes open: consistency bounds it by the entered
  // rules below it ("medium") and above it ("low"), and the two options it covers get both.
  ASSERT_EQ(Post("rule", {{"att", Cost}, {"rule", 22}, {"clear", true}}).Status, 200);
  F = Get("function?att=" + std::to_string(Cost)).Body;
  // Clearing a rule makes it open. Its bounds 1..2 come from its entered neighbours, so the two
  // options it covers show both values, "medium; low".
  EXPECT_FALSE(F["rules"][22]["entered"]);
  EXPECT_EQ(F["rules"][22]["low"], 1);
  EXPECT_EQ(F["rules"][22]["high"], 2);
  using TChanges = std::map<std::string, std::string>;
  EXPECT_EQ(CostChanges(),
            (TChanges{{"Dunmore Castings", "medium; low"}, {"Larch & Sons", "medium; low"}}));
  // Lowering rule 25 (low, favourable, medium), above it, narrows the derived rule too.
  ASSERT_EQ(Post("rule", {{"att", Cost}, {"rule", 25}, {"low", 1}, {"high", 1}}).Status, 200);
  F = Get("function?att=" + std::to_string(Cost)).Body;
  EXPECT_TRUE(F["rules"][25]["entered"]);
  // After rule 25 is set to 1..1, rule 22 lies below it and may not exceed it, so its high drops
  // from 2 to 1. The two options covered by 25 also turn "medium".
  EXPECT_EQ(F["rules"][22]["low"], 1);
  EXPECT_EQ(F["rules"][22]["high"], 1);
  EXPECT_EQ(F["inconsistent"], 0);
  EXPECT_EQ(CostChanges(), (TChanges{{"Dunmore Castings", "medium"},
                                     {"Fairfield Parts", "medium"},
                                     {"Juniper Fabrication", "medium"},
                                     {"Larch & Sons", "medium"}}));
  // Undo twice gives the loaded model back; redo re-applies.
  const std::vector<std::string> After = TopValues();
  // Two undos for two rule edits bring the loaded model back, and the history is then empty.
  ASSERT_EQ(Post("undo", json::object()).Status, 200);
  ASSERT_EQ(Post("undo", json::object()).Status, 200);
  EXPECT_EQ(TopValues(), Before);
  EXPECT_FALSE(Get("state").Body["canUndo"]);
  ASSERT_EQ(Post("redo", json::object()).Status, 200);
  ASSERT_EQ(Post("redo", json::object()).Status, 200);
  EXPECT_EQ(TopValues(), After);
}

// Rule 26 = 2·9 + 2·3 + 2 has every input at its best. Entered as value 0, it lies below rules it
// should dominate, and the function counts inconsistencies.
TEST_F(EditorServerTest, AnInconsistentRuleIsMarked) {
  const int Cost = Att("Cost");
  // Rule 26 (every input at its best) entered as the worst value contradicts rule 0..25.
  ASSERT_EQ(Post("rule", {{"att", Cost}, {"rule", 26}, {"low", 0}}).Status, 200);
  json F = Get("function?att=" + std::to_string(Cost)).Body;
  EXPECT_FALSE(F["rules"][26]["consistent"]);
  EXPECT_GT(F["inconsistent"].get<int>(), 0);
  bool Reported = false;
  for (const json& L : F["report"])
    Reported = Reported || L.get<std::string>().find("inconsistent") != std::string::npos;
  EXPECT_TRUE(Reported);
  // The status lists each function with its inconsistency count, so the page can mark it without
  // fetching every function.
  json S = Get("status").Body;
  bool Listed = false;
  for (const json& Fn : S["functions"])
    Listed = Listed || (Fn["id"] == Cost && Fn["inconsistent"].get<int>() > 0);
  EXPECT_TRUE(Listed);
}

// The actual weights are percentages summing to 100, with one per input.
TEST_F(EditorServerTest, WeightsAndFlagsOfAFunction) {
  const int Cost = Att("Cost");
  json F = Get("function?att=" + std::to_string(Cost)).Body;
  ASSERT_EQ(F["actualWeights"].size(), 3u);
  double Sum = 0;
  for (const json& W : F["actualWeights"]) Sum += W.get<double>();
  EXPECT_NEAR(Sum, 100, 1e-6);
  // Required weights are normalized to percentages: {2,1,1} sums to 4, giving 50, 25 and 25.
  ASSERT_EQ(Post("function", {{"att", Cost}, {"requiredWeights", {2, 1, 1}}, {"useWeights", true}})
                .Status,
            200);
  F = Get("function?att=" + std::to_string(Cost)).Body;
  EXPECT_NEAR(F["requiredWeights"][0].get<double>(), 50, 1e-9);
  EXPECT_NEAR(F["requiredWeights"][1].get<double>(), 25, 1e-9);
  EXPECT_TRUE(F["useWeights"]);
  // The function's description.
  EXPECT_EQ(F["description"], "");
  ASSERT_EQ(Post("function", {{"att", Cost}, {"description", "Costs over the life of a contract"}})
                .Status,
            200);
  EXPECT_EQ(Get("function?att=" + std::to_string(Cost)).Body["description"],
            "Costs over the life of a contract");
  // The description ends up in the model file text, so it is saved with the model and not only
  // with the session.
  EXPECT_NE(ModelText().find("Costs over the life of a contract"), std::string::npos);
  // A description that is not a string is a type fault, hence 400 rather than 422.
  EXPECT_EQ(Post("function", {{"att", Cost}, {"description", 5}}).Status, 400);
}

// Input 0 runs down the rows and input 2 across the columns, with input 1 fixed at value 1 by the
// middle entry of fix. Cell [r][c] is rule r·9 + 1·3 + c: cell [2][1] is rule 22.
TEST_F(EditorServerTest, ProjectionIsTheRuleGridOfTwoInputs) {
  const int Cost = Att("Cost");
  json P = Get("projection?att=" + std::to_string(Cost) + "&row=0&col=2&fix=0,1,0").Body;
  json F = Get("function?att=" + std::to_string(Cost)).Body;
  ASSERT_EQ(P["grid"].size(), 3u);
  for (int r = 0; r < 3; ++r) {
    ASSERT_EQ(P["grid"][r].size(), 3u);
    for (int c = 0; c < 3; ++c) {
      const json& Rule = F["rules"][r * 9 + 1 * 3 + c];
      EXPECT_EQ(P["grid"][r][c]["low"], Rule["low"]);
      EXPECT_EQ(P["grid"][r][c]["high"], Rule["high"]);
    }
  }
  // Row and column may not be the same input. There is no input 3. A fixed value of 5 lies beyond
  // a three-value scale. All three are 422.
  for (const std::string Q : {"row=0&col=0&fix=0,0,0", "row=0&col=3", "row=0&col=1&fix=0,0,5"}) {
    EXPECT_EQ(Get("projection?att=" + std::to_string(Cost) + "&" + Q).Status, 422) << Q;
  }
  // A row that is not a number is a syntax fault, hence 400, while Unit price without a function
  // is 422.
  EXPECT_EQ(Get("projection?att=" + std::to_string(Cost) + "&row=x&col=1").Status, 400);
  EXPECT_EQ(Get("projection?att=" + std::to_string(Att("Unit price")) + "&row=0&col=1").Status,
            422);
}

// Options are compared by attribute name: ids keep, but inserts shift each attribute's place in
// the value lists.
TEST_F(EditorServerTest, StructureEditsKeepTheEvaluation) {
  const int Cost = Att("Cost"), Price = Att("Unit price");
  const json Before = Options();
  auto Values = [](const json& O) {
    std::vector<std::string> V;
    for (const json& Opt : O["options"]) {
      for (const json& C : Opt["values"]) V.push_back(C["text"]);
    }
    return V;
  };
  // An input moved within its parent: the rule table follows, no value changes.
  ASSERT_EQ(Post("attribute/move", {{"att", Price}, {"offset", 2}}).Status, 200);
  json State = Get("state").Body;
  EXPECT_EQ(Node(State, Cost)["inputs"].size(), 3u);
  EXPECT_EQ(State["tree"][Cost + 3]["name"], "Unit price");
  // A new input with undefined values does not change any value either.
  ASSERT_EQ(Post("attribute/add", {{"parent", Cost}, {"name", "Currency risk"}}).Status, 200);
  json F = Get("function?att=" + std::to_string(Cost)).Body;
  // The new input doubles the table: 27 × 2 = 54, so a new attribute starts with two values.
  EXPECT_EQ(F["rules"].size(), 54u);
  EXPECT_EQ(F["inputs"][3]["name"], "Currency risk");
  // A value inserted into an input's scale: the rules follow, the option values keep their names.
  ASSERT_EQ(
      Post("value/insert", {{"att", Att("Payment terms")}, {"index", 1}, {"name", "fair"}}).Status,
      200);
  // Payment terms grows from three values to four: 3 × 4 × 3 × 2 = 72 rules.
  EXPECT_EQ(Get("function?att=" + std::to_string(Cost)).Body["rules"].size(), 72u);
  json After = Options();
  // Compare by attribute name: the tree order changed.
  auto ByName = [](const json& O) {
    std::map<std::string, std::vector<std::string>> M;
    for (std::size_t a = 0; a < O["attributes"].size(); ++a) {
      for (const json& Opt : O["options"])
        M[O["attributes"][a]["name"]].push_back(Opt["values"][a]["text"]);
    }
    M.erase("Currency risk");
    return M;
  };
  EXPECT_EQ(ByName(After), ByName(Before));
  // Renaming, then deleting the new input.
  const int Risk = Att("Currency risk");
  ASSERT_EQ(
      Post("attribute/update", {{"att", Risk}, {"name", "FX risk"}, {"description", "d"}}).Status,
      200);
  EXPECT_EQ(Node(Get("state").Body, Risk)["name"], "FX risk");
  ASSERT_EQ(Post("attribute/delete", {{"att", Risk}}).Status, 200);
  // After the new input is deleted, 3 × 4 × 3 = 36: Payment terms keeps its fourth value.
  EXPECT_EQ(Get("function?att=" + std::to_string(Cost)).Body["rules"].size(), 36u);
  EXPECT_EQ(ByName(Options()), ByName(Before));
  (void)Values;
}

TEST_F(EditorServerTest, AttributeMovedToAnotherParent) {
  // The test expects Cost to drop to two inputs, 3 × 3 = 9 rules, and Quality to gain one.
  const int Cost = Att("Cost"), Quality = Att("Quality"), Logistics = Att("Logistics cost");
  const std::size_t QualityInputs = Node(Get("state").Body, Quality)["inputs"].size();
  ASSERT_EQ(Post("attribute/move", {{"att", Logistics}, {"parent", Quality}}).Status, 200);
  json State = Get("state").Body;
  EXPECT_EQ(Node(State, Cost)["inputs"].size(), 2u);
  // The id is read again after the move rather than reusing Quality.
  const int NewQuality = Att("Quality");
  EXPECT_EQ(Node(State, NewQuality)["inputs"].size(), QualityInputs + 1);
  EXPECT_EQ(Get("function?att=" + std::to_string(Cost)).Body["rules"].size(), 9u);
}

TEST_F(EditorServerTest, ScaleValuesGroupsAndOrder) {
  const int Price = Att("Unit price"), Cost = Att("Cost");
  ASSERT_EQ(Post("value/update",
                 {{"att", Price}, {"index", 1}, {"name", "market"}, {"description", "as others"}})
                .Status,
            200);
  json S = Node(Get("state").Body, Price)["scale"];
  EXPECT_EQ(S["values"][1]["name"], "market");
  EXPECT_EQ(S["values"][1]["description"], "as others");
  // One group name per value in scale order. An empty string leaves the value in no group.
  ASSERT_EQ(Post("scale/groups", {{"att", Price}, {"groups", {"bad", "bad", ""}}}).Status, 200);
  S = Node(Get("state").Body, Price)["scale"];
  EXPECT_EQ(S["values"][0]["group"], "bad");
  EXPECT_EQ(S["values"][1]["group"], "bad");
  EXPECT_EQ(S["values"][2]["group"], "");
  // Reversing the values keeps every option's value by name and the evaluation.
  const std::vector<std::string> Top = TopValues();
  // Reversing reorders the values (the last, "low", comes first), flips the order to descending,
  // and keeps each option's value by name. Option 0 stays "market", the middle value.
  ASSERT_EQ(Post("scale/reverse", json::object({{"att", Price}})).Status, 200);
  S = Node(Get("state").Body, Price)["scale"];
  EXPECT_EQ(S["values"][0]["name"], "low");
  EXPECT_EQ(S["order"], "descending");
  EXPECT_EQ(TopValues(), Top);
  EXPECT_EQ(Options()["options"][0]["values"][Price]["text"], "market");
  ASSERT_EQ(Post("scale/order", {{"att", Price}, {"order", "none"}}).Status, 200);
  EXPECT_EQ(Node(Get("state").Body, Price)["scale"]["order"], "none");
  // Deleting a value of the attribute's own scale re-derives the rules that gave it.
  ASSERT_EQ(Post("value/delete", {{"att", Cost}, {"index", 1}}).Status, 200);
  json F = Get("function?att=" + std::to_string(Cost)).Body;
  for (const json& R : F["rules"]) EXPECT_LE(R["high"].get<int>(), 1);
}

TEST_F(EditorServerTest, OptionsAreAddedEditedAndEvaluated) {
  const int Price = Att("Unit price"), Terms = Att("Payment terms"),
            Logistics = Att("Logistics cost");
  // The new option goes last, index 12 after the example's twelve.
  ASSERT_EQ(Post("option/add", {{"name", "Maple Works"}}).Status, 200);
  json O = Options();
  ASSERT_EQ(O["options"].size(), 13u);
  EXPECT_EQ(O["options"][12]["name"], "Maple Works");
  // Every basic value at its best: the top attribute becomes a single good value.
  for (const json& A : O["attributes"]) {
    if (!A["basic"]) continue;
    // The last value of each basic scale is its best. With every one set to it, the top attribute
    // evaluates to a single value in the good group, with t at 1.0.
    const int Best = static_cast<int>(A["scale"]["values"].size()) - 1;
    ASSERT_EQ(Post("option/value", {{"option", 12}, {"att", A["id"]}, {"values", {Best}}}).Status,
              200);
  }
  O = Options();
  const json Top = O["options"][12]["values"][0];
  EXPECT_EQ(Top["text"], "excellent");
  EXPECT_EQ(Top["group"], "good");
  EXPECT_DOUBLE_EQ(Top["t"].get<double>(), 1.0);
  // A set and "any value".
  ASSERT_EQ(Post("option/value", {{"option", 12}, {"att", Price}, {"values", {0, 2}}}).Status, 200);
  ASSERT_EQ(Post("option/value", {{"option", 12}, {"att", Terms}, {"all", true}}).Status, 200);
  ASSERT_EQ(
      Post("option/value", {{"option", 12}, {"att", Logistics}, {"values", json::array()}}).Status,
      200);
  O = Options();
  EXPECT_EQ(O["options"][12]["values"][Price]["text"], "high; low");
  EXPECT_EQ(O["options"][12]["values"][Terms]["text"], "*");
  EXPECT_EQ(O["options"][12]["values"][Logistics]["text"], "");
  ASSERT_EQ(Post("option/update", {{"option", 12}, {"name", "Maple Ltd"}}).Status, 200);
  EXPECT_EQ(Get("state").Body["options"][12], "Maple Ltd");
  // Deleting option 0 shifts the rest up, so the former second option comes first.
  ASSERT_EQ(Post("option/delete", {{"option", 0}}).Status, 200);
  EXPECT_EQ(Get("state").Body["options"].size(), 12u);
  EXPECT_EQ(Get("state").Body["options"][0], "Birch Precision");
}

TEST_F(EditorServerTest, LinkingIsASettingOfTheModel) {
  EXPECT_FALSE(Get("state").Body["linking"]);
  ASSERT_EQ(Post("settings", {{"linking", true}}).Status, 200);
  EXPECT_TRUE(Get("state").Body["linking"]);
  // Linking is written to the model file, so it is part of the model rather than of the page.
  EXPECT_NE(ModelText().find("<LINKING>"), std::string::npos);
  ASSERT_EQ(Post("undo", json::object()).Status, 200);
  EXPECT_FALSE(Get("state").Body["linking"]);
}

// The option data form is a setting of the model: the page changes it like any edit (revision,
// undo), Save writes the data file in it, and the files read back to the same options.
TEST_F(EditorServerTest, OptionDataSettingsShapeTheSavedDataFile) {
  const json Before = Get("state").Body;
  // Defaults of the loaded example. The same five fields come back in every state.
  EXPECT_EQ(Before["settings"], json({{"linking", false},
                                      {"optDataType", "text"},
                                      {"optDataAll", true},
                                      {"optTranspose", false},
                                      {"optLevels", true}}));
  const json Options = Get("options").Body["options"];
  const std::string Text = ModelText();
  // Refused requests change nothing, not even their valid fields.
  struct Case {
    json Body;
    int Status;
  };
  // In the 409 case optLevels is valid and only the revision is one ahead. ModelText after each
  // case shows that even valid fields are not applied when the request is refused.
  const std::vector<Case> Refused = {
      {{{"optTranspose", true}, {"optDataType", "names"}}, 422},
      {{{"optDataType", 2}}, 400},
      {{{"optTranspose", "yes"}}, 400},
      {{{"optLevels", false}, {"revision", Before["revision"].get<std::uint64_t>() + 1}}, 409},
  };
  for (const Case& C : Refused) {
    TReply R = Post("settings", C.Body);
    EXPECT_EQ(R.Status, C.Status) << C.Body.dump() << " " << R.Raw;
    EXPECT_EQ(ModelText(), Text) << C.Body.dump();
  }
  // Changing every field at once with the current revision is a single edit. Its answer carries
  // the new settings and the dirty flag.
  TReply R = Post("settings", {{"revision", Before["revision"]},
                               {"optDataType", "one"},
                               {"optTranspose", true},
                               {"optLevels", false},
                               {"optDataAll", false}});
  ASSERT_EQ(R.Status, 200) << R.Raw;
  EXPECT_EQ(R.Body["settings"], json({{"linking", false},
                                      {"optDataType", "one"},
                                      {"optDataAll", false},
                                      {"optTranspose", true},
                                      {"optLevels", false}}));
  EXPECT_TRUE(R.Body["dirty"]);
  ASSERT_EQ(Post("save", json::object()).Status, 200);
  // One row per option, value numbers from 1, basic attributes only, names not indented.
  const TextLines Lines = SplitLines(ReadAll(Dir.File("suppliers.tab")));
  // Splits on tabs, keeping empty fields. It starts with one field, so a line without tabs gives
  // one, and "a\t" gives two, the second empty.
  const auto Fields = [](const std::string& Line) {
    std::vector<std::string> Out(1);
    for (const char C : Line) {
      if (C == '\t') {
        Out.emplace_back();
      } else {
        Out.back().push_back(C);
      }
    }
    return Out;
  };
  // With transposed data, one header line plus a row for each of the 12 options.
  ASSERT_EQ(Lines.size(), 13u);
  const std::vector<std::string> Head = Fields(Lines[0]);
  ASSERT_GE(Head.size(), 2u);
  // Column 0 holds option names. Column 1 is the first basic attribute, and no aggregate such as
  // Supplier may appear.
  EXPECT_EQ(Head[1], "Unit price");
  for (const std::string& H : Head)
    EXPECT_NE(H, "Supplier") << "an aggregate attribute was written";
  const std::vector<std::string> First = Fields(Lines[1]);
  ASSERT_EQ(First.size(), Head.size());
  EXPECT_EQ(First[0], "Alder Metalworks");
  // Value numbers rather than names: the field must be non-empty and all digits.
  EXPECT_TRUE(!First[1].empty() && First[1].find_first_not_of("0123456789") == std::string::npos)
      << First[1];
  // The saved files open to the same options.
  StopServer();
  // The restart reads the saved files, so equal options show that the new form reads back as
  // written.
  Start(true);
  EXPECT_EQ(Get("options").Body["options"], Options);
  EXPECT_EQ(Get("state").Body["settings"]["optDataType"], "one");
  // Undo of a settings change, as of any edit.
  ASSERT_EQ(Post("settings", {{"optDataType", "zero"}}).Status, 200);
  ASSERT_EQ(Post("undo", json::object()).Status, 200);
  EXPECT_EQ(Get("state").Body["settings"]["optDataType"], "one");
}

TEST_F(EditorServerTest, WhatIfMovesEachBasicValueOneStep) {
  const std::string Before = ModelText();
  // Alder Metalworks: a unit price of "average" moved up to "low" improves its cost.
  json W = Get("whatif?option=0").Body;
  ASSERT_TRUE(W.contains("lines")) << W.dump();
  EXPECT_EQ(W["heading"], "Option: Alder Metalworks");
  ASSERT_EQ(W["tops"].size(), 1u);
  EXPECT_EQ(W["tops"][0]["name"], "Supplier");
  EXPECT_EQ(W["columns"].size(), 5u);
  std::set<int> Moved;
  bool PriceUp = false;
  for (const json& L : W["lines"]) {
    ASSERT_EQ(L["cells"].size(), 5u) << L.dump();
    Moved.insert(L["att"].get<int>());
    const std::string Move = L["cells"][2];
    if (Move != "-") {
      EXPECT_TRUE(L["effect"] == "better" || L["effect"] == "worse" || L["effect"] == "same" ||
                  L["effect"] == "mixed")
          << L.dump();
      // The report of `zolm whatif` holds every line's move and results.
      EXPECT_NE(W["report"].get<std::string>().find(L["cells"][3].get<std::string>()),
                std::string::npos);
    }
    // With an "average" unit price, the move up reaches "low", and Cost's result must begin with
    // "low".
    if (L["att"] == Att("Unit price") && Move == "up to low") {
      PriceUp = true;
      EXPECT_EQ(L["cells"][3].get<std::string>().rfind("Cost = low, Supplier = ", 0), 0u)
          << L.dump();
    }
  }
  EXPECT_TRUE(PriceUp) << W.dump();
  // Nine distinct attributes moved: one per basic attribute of the example.
  EXPECT_EQ(Moved.size(), 9u);
  // 12 and -1 name no option, 404. "one" and a missing option are syntax faults, 400. None changes
  // the model.
  EXPECT_EQ(Get("whatif?option=12").Status, 404);
  EXPECT_EQ(Get("whatif?option=-1").Status, 404);
  EXPECT_EQ(Get("whatif?option=one").Status, 400);
  EXPECT_EQ(Get("whatif").Status, 400);
  EXPECT_EQ(ModelText(), Before);
  EXPECT_FALSE(Session->Dirty());
}

TEST_F(EditorServerTest, RenderDrawsTheTreeAsTheToolkitDoes) {
  httplib::Result R = Client->Get("/api/render", Token());
  ASSERT_TRUE(R);
  EXPECT_EQ(R->status, 200);
  EXPECT_EQ(R->get_header_value("Content-Type"), "image/svg+xml");
  // Byte-for-byte equal to the toolkit's drawing of the same model, so the page and the command
  // line draw alike.
  EXPECT_EQ(R->body, toolkit::RenderDot(toolkit::ModelToDot(Session->Model()), "svg"));
  // Every attribute is a node titled by its number plus one, which the page maps back.
  EXPECT_NE(R->body.find("<title>n" + std::to_string(Att("Unit price") + 1) + "</title>"),
            std::string::npos);
  EXPECT_NE(R->body.find("Unit price"), std::string::npos);
  // With an option, its values.
  R = Client->Get("/api/render?option=3", Token());
  ASSERT_TRUE(R);
  EXPECT_EQ(R->status, 200);
  EXPECT_EQ(R->body, toolkit::RenderDot(toolkit::ModelToDot(Session->Model(), 3), "svg"));
  // The drawing follows the edits.
  ASSERT_EQ(Post("attribute/update", {{"att", Att("Cost")}, {"name", "Total cost"}}).Status, 200);
  EXPECT_NE(Client->Get("/api/render", Token())->body.find("Total cost"), std::string::npos);
  // 12 and -1 are beyond the options, 404. An empty number or "2x" is not a number, 400. Each
  // answer is an error object even though the successful answer is SVG.
  for (const auto& [Query, Status] : std::vector<std::pair<std::string, int>>{
           {"option=12", 404}, {"option=-1", 404}, {"option=", 400}, {"option=2x", 400}}) {
    TReply F = Get("render?" + Query);
    EXPECT_EQ(F.Status, Status) << Query;
    EXPECT_TRUE(F.Body.contains("error")) << Query;
  }
  // Drawing is a read, so POST gets 405.
  EXPECT_EQ(PostRaw("render", "{}").Status, 405);
}

TEST_F(EditorServerTest, ReportIsTheToolkitsDocument) {
  httplib::Result R = Client->Get("/api/report", Token());
  ASSERT_TRUE(R);
  EXPECT_EQ(R->status, 200);
  EXPECT_EQ(R->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // Equal to the toolkit's report with default options. The ampersand in an option name must come
  // back escaped.
  EXPECT_EQ(R->body, toolkit::ReportHtml(Session->Model(), {}));
  EXPECT_NE(R->body.find("Larch &amp; Sons"), std::string::npos);
  EXPECT_EQ(PostRaw("report", "{}").Status, 405);
}

TEST_F(EditorServerTest, ChartComparesTheOptionsAsTheToolkitDoes) {
  httplib::Result R = Client->Get("/api/chart", Token());
  ASSERT_TRUE(R);
  EXPECT_EQ(R->status, 200);
  EXPECT_EQ(R->get_header_value("Content-Type"), "image/svg+xml");
  TZolmModel& M = Session->Model();
  // Without atts, the chart uses the toolkit's default attributes.
  EXPECT_EQ(R->body, toolkit::OptionChartSvg(M, toolkit::DefaultChartAttributes(M)));
  EXPECT_NE(R->body.find("Larch &amp; Sons"), std::string::npos);
  // Chosen columns, in the order asked for.
  const int Price = Att("Unit price"), Quality = Att("Quality");
  R = Client->Get(
      ("/api/chart?atts=" + std::to_string(Price) + "," + std::to_string(Quality)).c_str(),
      Token());
  ASSERT_TRUE(R);
  EXPECT_EQ(R->status, 200);
  // Unit price goes first whatever the tree order, because atts lists it first. The expected chart
  // is built in that same order.
  std::vector<TZolmAttribute*> Atts;
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    if (A->Name() == "Unit price") Atts.insert(Atts.begin(), A);
    if (A->Name() == "Quality") Atts.push_back(A);
  });
  EXPECT_EQ(R->body, toolkit::OptionChartSvg(M, Atts));
  // 999 and -1 name no attribute, 404. "x" and a trailing comma are syntax faults, 400.
  for (const auto& [Query, Status] : std::vector<std::pair<std::string, int>>{
           {"atts=999", 404}, {"atts=-1", 404}, {"atts=1,x", 400}, {"atts=1,", 400}}) {
    TReply F = Get("chart?" + Query);
    EXPECT_EQ(F.Status, Status) << Query;
    EXPECT_TRUE(F.Body.contains("error")) << Query;
  }
}

TEST_F(EditorServerTest, MovingAValueTakesRulesAndOptionValuesAlong) {
  const int Terms = Att("Payment terms"), Cost = Att("Cost");
  const json Before = Options();
  // Every value by its names (a set's names in any order).
  auto ByName = [](const json& O) {
    std::vector<std::set<std::string>> V;
    for (const json& Opt : O["options"]) {
      for (const json& C : Opt["values"]) {
        std::set<std::string> Names;
        const std::string T = C["text"];
        for (std::size_t From = 0; From <= T.size();) {
          std::size_t To = T.find("; ", From);
          if (To == std::string::npos) To = T.size();
          Names.insert(T.substr(From, To - From));
          From = To + 2;
        }
        V.push_back(Names);
      }
    }
    return V;
  };
  // Finds the rule whose inputs hold the given value names and returns its low bound and whether
  // it was entered. Rules are matched by names, since moves renumber the values.
  auto RuleOf = [&](const json& F, const std::vector<std::string>& Args) {
    for (const json& R : F["rules"]) {
      bool Same = true;
      for (std::size_t j = 0; j < Args.size(); ++j) {
        Same =
            Same && F["inputs"][j]["scale"]["values"][R["args"][j].get<int>()]["name"] == Args[j];
      }
      if (Same) return std::make_pair(R["low"].get<int>(), R["entered"].get<bool>());
    }
    ADD_FAILURE() << "no rule";
    return std::make_pair(-1, false);
  };
  const json F0 = Get("function?att=" + std::to_string(Cost)).Body;
  // "poor" (0) moves up to the middle of Payment terms: an input of Cost.
  ASSERT_EQ(Post("value/move", {{"att", Terms}, {"index", 0}, {"offset", 1}}).Status, 200);
  json S = Node(Get("state").Body, Terms)["scale"];
  EXPECT_EQ(S["values"][0]["name"], "standard");
  EXPECT_EQ(S["values"][1]["name"], "poor");
  // The groups stay where they were on the scale.
  EXPECT_EQ(S["values"][0]["group"], "bad");
  const json F1 = Get("function?att=" + std::to_string(Cost)).Body;
  // Rules are compared by value names before and after the move: each must keep its bound and its
  // entered flag.
  for (const std::vector<std::string>& Args : {std::vector<std::string>{"high", "poor", "low"},
                                               {"low", "standard", "medium"},
                                               {"average", "favourable", "high"}}) {
    EXPECT_EQ(RuleOf(F1, Args), RuleOf(F0, Args)) << Args[1];
  }
  EXPECT_EQ(ByName(Options()), ByName(Before));
  // A value of Cost's own scale moves down: Cost's rules keep their values by name, and so
  // does Supplier's function over Cost.
  ASSERT_EQ(Post("value/move", {{"att", Cost}, {"index", 2}, {"offset", -1}}).Status, 200);
  EXPECT_EQ(Node(Get("state").Body, Cost)["scale"]["values"][1]["name"], "low");
  EXPECT_EQ(ByName(Options()), ByName(Before));
  const json F2 = Get("function?att=" + std::to_string(Cost)).Body;
  EXPECT_EQ(F2["rules"].size(), 27u);
  for (const json& R : F2["rules"]) EXPECT_TRUE(R["entered"]);
  // Undo brings the former order back.
  ASSERT_EQ(Post("undo", json::object()).Status, 200);
  ASSERT_EQ(Post("undo", json::object()).Status, 200);
  EXPECT_EQ(Node(Get("state").Body, Terms)["scale"]["values"][0]["name"], "poor");
}

TEST_F(EditorServerTest, RuleTablesAreReadInPages) {
  const int Cost = Att("Cost");
  const std::string Path = "function?att=" + std::to_string(Cost);
  // Offset 10 with limit 5 gives rules 10 through 14, and the total still counts all 27.
  json F = Get(Path + "&offset=10&limit=5").Body;
  EXPECT_EQ(F["total"], 27);
  EXPECT_EQ(F["offset"], 10);
  ASSERT_EQ(F["rules"].size(), 5u);
  const json All = Get(Path).Body;
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(F["rules"][k]["index"], 10 + k);
    EXPECT_EQ(F["rules"][k], All["rules"][10 + k]);
  }
  // An offset equal to the total is allowed and gives an empty page. 28 is beyond it, 404. 20 with
  // limit 100 gives the last 7.
  EXPECT_EQ(Get(Path + "&offset=27").Body["rules"].size(), 0u);
  EXPECT_EQ(Get(Path + "&offset=20&limit=100").Body["rules"].size(), 7u);
  // Limits run from 1 to 20000. Zero, 20001 and text are refused as malformed, 400.
  for (const auto& [Query, Status] :
       std::vector<std::pair<std::string, int>>{{"&offset=28", 404},
                                                {"&offset=-1", 400},
                                                {"&limit=0", 400},
                                                {"&limit=20001", 400},
                                                {"&limit=ten", 400}}) {
    TReply R = Get(Path + Query);
    EXPECT_EQ(R.Status, Status) << Query;
    EXPECT_TRUE(R.Body.contains("error")) << Query;
  }
  // A table of 20,736 rules (four inputs of twelve values) is served page by page.
  ASSERT_EQ(Post("attribute/add", {{"parent", -1}, {"name", "Big"}}).Status, 200);
  const int Big = Att("Big");
  for (int j = 0; j < 4; ++j) {
    ASSERT_EQ(Post("attribute/add", {{"parent", Big}, {"name", "in" + std::to_string(j)}}).Status,
              200);
  }
  for (int j = 0; j < 4; ++j) {
    const int In = Att("in" + std::to_string(j));
    for (int v = 2; v < 12; ++v) {
      ASSERT_EQ(Post("value/insert", {{"att", In}, {"index", v}, {"name", "v" + std::to_string(v)}})
                    .Status,
                200);
    }
  }
  const std::string BigPath = "function?att=" + std::to_string(Big);
  F = Get(BigPath).Body;
  EXPECT_EQ(F["total"], 20736);
  // Without offset and limit, a page holds 1000 rules.
  EXPECT_EQ(F["rules"].size(), 1000u);
  // Offset 20000 leaves 20736 − 20000 = 736 rules. The last is index 20735, every input at value
  // 11.
  F = Get(BigPath + "&offset=20000&limit=1000").Body;
  ASSERT_EQ(F["rules"].size(), 736u);
  EXPECT_EQ(F["rules"][735]["index"], 20735);
  EXPECT_EQ(F["rules"][735]["args"], json({11, 11, 11, 11}));
  // A rule on a later page is edited by its number.
  ASSERT_EQ(Post("rule", {{"att", Big}, {"rule", 20735}, {"low", 1}}).Status, 200);
  EXPECT_TRUE(Get(BigPath + "&offset=20735&limit=1").Body["rules"][0]["entered"]);
}

TEST_F(EditorServerTest, ExportsInEveryFormatAndImportsThemBack) {
  // Every format must name Unit price and come as an attachment: the API sets a file name, which
  // becomes Content-Disposition.
  for (const std::string F : {"zlm", "kel", "murn", "json", "gml", "js", "tree"}) {
    httplib::Result R = Client->Get(("/api/export?format=" + F).c_str(), Token());
    ASSERT_TRUE(R);
    EXPECT_EQ(R->status, 200) << F;
    EXPECT_NE(R->body.find("Unit price"), std::string::npos) << F;
    EXPECT_NE(R->get_header_value("Content-Disposition").find("attachment"), std::string::npos)
        << F;
  }
  EXPECT_EQ(Get("export?format=exe").Status, 400);
  EXPECT_EQ(Get("export").Status, 400);
  const std::string Kel = Client->Get("/api/export?format=kel", Token())->body;
  // Quality is deleted, then brought back by importing the text exported before, with Cost's 27
  // rules intact.
  ASSERT_EQ(Post("attribute/delete", {{"att", Att("Quality")}}).Status, 200);
  ASSERT_EQ(Post("import", {{"format", "kel"}, {"text", Kel}}).Status, 200);
  EXPECT_GE(Att("Quality"), 0);
  EXPECT_EQ(Get("function?att=" + std::to_string(Att("Cost"))).Body["rules"].size(), 27u);
  // The import is one step, so undoing it goes back to the model without Quality.
  ASSERT_EQ(Post("undo", json::object()).Status, 200);
  json State = Get("state").Body;
  for (const json& A : State["tree"]) EXPECT_NE(A["name"], "Quality");
  // The JSON form carries everything: an import of it gives the same model-file text.
  const std::string Zlm = ModelText();
  const std::string Json = Client->Get("/api/export?format=json", Token())->body;
  ASSERT_EQ(Post("import", {{"format", "json"}, {"text", Json}}).Status, 200);
  EXPECT_EQ(ModelText(), Zlm);
}

TEST_F(EditorServerTest, SaveWritesBothFilesAtomicallyAndTheyReadBack) {
  ASSERT_EQ(Post("option/add", {{"name", "Maple Works"}}).Status, 200);
  ASSERT_EQ(
      Post("option/value", {{"option", 12}, {"att", Att("Unit price")}, {"values", {2}}}).Status,
      200);
  // Three kinds of edit are made: a new option, a value of it, and a rule. The save must write the
  // first two to the data file and the rule to the model file.
  ASSERT_EQ(Post("rule", {{"att", Att("Cost")}, {"rule", 0}, {"low", 0}, {"high", 1}}).Status, 200);
  EXPECT_TRUE(Get("state").Body["dirty"]);
  const json Before = Options();
  ASSERT_EQ(Post("save", json::object()).Status, 200);
  EXPECT_FALSE(Get("state").Body["dirty"]);
  // No temporary file is left beside the targets.
  int Files = 0;
  // Only the two target files may be left after a save.
  for (const auto& E : fs::directory_iterator(Dir.Path())) Files += E.is_regular_file() ? 1 : 0;
  EXPECT_EQ(Files, 2);
  EXPECT_NE(ReadAll(Dir.File("suppliers.tab")).find("Maple Works"), std::string::npos);
  // Option names go to the data file only.
  EXPECT_EQ(ReadAll(Dir.File("supplier.zlm")).find("Maple Works"), std::string::npos);
  // A new session on the saved files sees the same options and values.
  StopServer();
  Start(true);
  const json Reloaded = Options();
  // The data file writes an undefined value as "*", which evaluates the same.
  auto Raw = [](const json& Cell) { return Cell["raw"] == "" ? json("*") : Cell["raw"]; };
  ASSERT_EQ(Reloaded["options"].size(), Before["options"].size());
  for (std::size_t o = 0; o < Before["options"].size(); ++o) {
    EXPECT_EQ(Reloaded["options"][o]["name"], Before["options"][o]["name"]);
    for (std::size_t a = 0; a < Before["attributes"].size(); ++a) {
      EXPECT_EQ(Raw(Reloaded["options"][o]["values"][a]), Raw(Before["options"][o]["values"][a]))
          << Before["options"][o]["name"] << " " << Before["attributes"][a]["name"];
    }
  }
}

// The model file cannot be written (a folder took its name): the data file must not change
// either.
TEST_F(EditorServerTest, SaveWritesBothFilesOrNeither) {
  ASSERT_EQ(Post("option/add", {{"name", "Maple Works"}}).Status, 200);
  const std::string OldTab = ReadAll(Dir.File("suppliers.tab"));
  // A folder with the model file's name makes writing the model file fail.
  fs::remove(Dir.File("supplier.zlm"));
  fs::create_directory(Dir.File("supplier.zlm"));
  TReply R = Post("save", json::object());
  // The save is refused as a whole: the data file keeps its old bytes, the session stays dirty,
  // and only the data file remains a regular file.
  EXPECT_EQ(R.Status, 422) << R.Raw;
  EXPECT_EQ(ReadAll(Dir.File("suppliers.tab")), OldTab);
  EXPECT_TRUE(Get("state").Body["dirty"]);
  int Files = 0;
  for (const auto& E : fs::directory_iterator(Dir.Path())) Files += E.is_regular_file() ? 1 : 0;
  EXPECT_EQ(Files, 1) << "a temporary file was left";
}

// Chunked bodies meet the same limit as declared ones; the client reads the refusal.
TEST_F(EditorServerTest, ChunkedBodiesBeyondTheLimitAreRefused) {
  // Chunk sizes are hexadecimal: "10000" is 65536 bytes. Eight chunks make 524288 bytes against
  // 262144. The '[' fill shows the limit is met while reading, before any parsing.
  const std::string Before = ModelText();
  for (const char Fill : {'x', '['}) {
    const int Fd = Connect();
    const std::string Chunk = "10000\r\n" + std::string(0x10000, Fill) + "\r\n";
    std::string Request =
        "POST /api/option/add HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Zolm-Token: " + Server->Token() +
        "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (int i = 0; i < 8; ++i) Request += Chunk;  // 512 KB against a limit of 256 KB
    std::thread Reader;
    std::string Answer;
    // The reader starts before the send, so the 413 can arrive while the body is still going out.
    // Once the server closes, SendAll stops quietly thanks to MSG_NOSIGNAL.
    Reader = std::thread([&] { Answer = ReceiveAll(Fd, 20); });
    SendAll(Fd, Request + "0\r\n\r\n");
    Reader.join();
    ::close(Fd);
    // A chunked body has no declared length, so this refusal comes from the handler's own count
    // rather than from the library.
    EXPECT_EQ(Answer.substr(0, 12), "HTTP/1.1 413") << Fill << ": " << Answer.substr(0, 100);
  }
  // A chunked body within the limit is taken.
  const int Fd = Connect();
  // The body is 18 bytes, hex 12, matching the chunk size written before it.
  const std::string Body = R"({"name":"Chunked"})";
  SendAll(Fd, "POST /api/option/add HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Zolm-Token: " +
                  Server->Token() + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                  "12\r\n" + Body + "\r\n0\r\n\r\n");
  EXPECT_EQ(ReceiveAll(Fd, 10).substr(0, 12), "HTTP/1.1 200");
  ::close(Fd);
  EXPECT_NE(ModelText(), Before);
}

// Trickling headers and idle connections hold no worker: the API answers at once while they
// are open, a header that does not arrive in time ends its connection, and a flood of idle
// connections makes the longest waiting ones give way.
TEST_F(EditorServerTest, SlowAndIdleClientsCannotStarveOthers) {
  // Restarted with a 1.5 s header timeout and at most 64 waiting connections per client, so the
  // test ends within seconds.
  StopServer();
  TGateLimits Gate;
  Gate.HeaderTimeout = std::chrono::milliseconds(1500);
  Gate.MaxWaitingPerClient = 64;
  Start(true, Gate);
  std::vector<int> Slow, Idle;
  // 300 connections that never send anything, then 24 that send an incomplete header.
  for (int i = 0; i < 300; ++i) Idle.push_back(Connect());
  for (int i = 0; i < 24; ++i) {
    Slow.push_back(Connect());
    SendAll(Slow.back(), "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  }
  std::atomic<bool> Done{false};
  // Each slow connection gets one more byte every 100 ms, so none is ever idle, yet no header ever
  // ends.
  std::thread Drip([&] {
    while (!Done) {
      for (const int Fd : Slow) SendAll(Fd, "X");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // Three fresh requests, each on a new connection, must be answered within a second while all
  // those connections are open.
  for (int k = 0; k < 3; ++k) {
    const auto T0 = std::chrono::steady_clock::now();
    httplib::Client Fresh("127.0.0.1", Port);
    Fresh.set_read_timeout(5, 0);
    auto R = Fresh.Get("/api/state", Token());
    ASSERT_TRUE(R) << "no answer while slow and idle clients wait";
    EXPECT_EQ(R->status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - T0, std::chrono::seconds(1));
  }
  // The trickling headers are cut off after their time.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  Done = true;
  Drip.join();
  int Closed = 0;
  for (const int Fd : Slow) {
    char C;
    pollfd P{Fd, POLLIN, 0};
    // A closed connection polls readable and then gives 0 or an error from recv. MSG_DONTWAIT
    // keeps the read from blocking on one still open.
    if (::poll(&P, 1, 1000) > 0 && ::recv(Fd, &C, 1, MSG_DONTWAIT) <= 0) ++Closed;
    ::close(Fd);
  }
  EXPECT_EQ(Closed, 24);
  // Of the idle connections at most the per-client number is still open.
  int Open = 0;
  for (const int Fd : Idle) {
    pollfd P{Fd, POLLIN, 0};
    // A poll returning 0 means no data and no close, so the connection is still open.
    if (::poll(&P, 1, 0) == 0) ++Open;
    ::close(Fd);
  }
  EXPECT_LE(Open, 64);
  EXPECT_EQ(Get("state").Status, 200);
}

// The history keeps what its budget holds, the newest steps first, and the state says how
// many steps are left.
TEST_F(EditorServerTest, UndoHistoryKeepsToItsBudget) {
  const std::string Text = ModelText();
  // A budget of three and a half model-texts of history. The test expects three of the six renames
  // to be kept.
  Session->SetUndoBudget(Text.size() * 3 + Text.size() / 2);
  for (int i = 0; i < 6; ++i)
    ASSERT_EQ(Post("option/update", {{"option", 0}, {"name", "Name " + std::to_string(i)}}).Status,
              200);
  json State = Get("state").Body;
  EXPECT_EQ(State["undoSteps"], 3);
  EXPECT_EQ(State["redoSteps"], 0);
  // Actual history may exceed the budget, but only up to four texts.
  EXPECT_LE(Session->HistoryBytes(), Text.size() * 4);
  ASSERT_EQ(Post("undo", json::object()).Status, 200);
  State = Get("state").Body;
  EXPECT_EQ(State["undoSteps"].get<int>() + State["redoSteps"].get<int>(), 3);
  EXPECT_EQ(State["redoSteps"], 1);
  // Undo until refused. The kept steps undo Name 5, Name 4 and Name 3, leaving "Name 2".
  while (Post("undo", json::object()).Status == 200) {
  }
  // The oldest steps are gone: the first names cannot come back.
  EXPECT_EQ(Get("state").Body["options"][0], "Name 2");
  // A single step beyond the budget still stays.
  Session->SetUndoBudget(1);
  ASSERT_EQ(Post("option/update", {{"option", 0}, {"name", "Last"}}).Status, 200);
  EXPECT_EQ(Get("state").Body["undoSteps"], 1);
  ASSERT_EQ(Post("undo", json::object()).Status, 200);
  EXPECT_EQ(Get("state").Body["options"][0], "Name 2");
}

// Attributes, values and options keep their ids through inserts, deletes, moves, undo and redo;
// an edit that names an id changes that thing whatever moved meanwhile.
TEST_F(EditorServerTest, IdsSurviveInsertsDeletesMovesUndoAndRedo) {
  const int Cost = Att("Cost"), Terms = Att("Payment terms"), Price = Att("Unit price");
  const json Start = Get("state").Body;
  // Value ids by name for one attribute, read from the current state.
  auto ValueIds = [&](int Id) {
    std::map<std::string, int> V;
    const json A = Node(Get("state").Body, Id);
    for (const json& X : A["scale"]["values"]) V[X["name"]] = X["id"];
    return V;
  };
  auto OptionId = [&](const std::string& Name) {
    const json All = Options();
    for (const json& O : All["options"]) {
      if (O["name"] == Name) return O["id"].get<int>();
    }
    return -1;
  };
  const std::map<std::string, int> TermValues = ValueIds(Terms);
  ASSERT_EQ(TermValues.size(), 3u) << Node(Start, Terms).dump();
  const int Elm = OptionId("Elm Tooling");
  struct Step {
    std::string Path;
    json Body;
  };
  // Edits that name values by id ("before", "value") rather than by index, so they hit their
  // targets whatever was inserted or moved before.
  const std::vector<Step> Steps = {
      {"attribute/add", {{"parent", Cost}, {"name", "Currency risk"}}},
      {"attribute/move", {{"att", Price}, {"offset", 2}}},
      {"attribute/move", {{"att", Terms}, {"parent", Att("Quality")}}},
      {"option/delete", {{"option", OptionId("Alder Metalworks")}}},
      {"option/add", {{"name", "Maple Works"}}},
      {"value/insert", {{"att", Terms}, {"before", TermValues.at("standard")}, {"name", "fair"}}},
      {"value/move", {{"att", Terms}, {"value", TermValues.at("poor")}, {"offset", 1}}},
      {"value/delete", {{"att", Terms}, {"value", TermValues.at("favourable")}}},
      {"scale/reverse", {{"att", Terms}}},
  };
  for (const Step& S : Steps) {
    // The second Post in the message runs only when the assertion fails, to show the server's
    // answer.
    ASSERT_EQ(Post(S.Path, S.Body).Status, 200) << S.Path << " " << Post(S.Path, S.Body).Raw;
    // Everything that still exists keeps its id.
    EXPECT_EQ(Node(Get("state").Body, Terms)["name"], "Payment terms") << S.Path;
    EXPECT_EQ(Node(Get("state").Body, Price)["name"], "Unit price") << S.Path;
    EXPECT_EQ(OptionId("Elm Tooling"), Elm) << S.Path;
    for (const auto& [Name, Id] : ValueIds(Terms)) {
      if (TermValues.count(Name) > 0) {
        EXPECT_EQ(Id, TermValues.at(Name)) << S.Path << " " << Name;
      }
    }
  }
  // An edit by id lands on its target after all the moves.
  ASSERT_EQ(
      Post("value/update", {{"att", Terms}, {"value", TermValues.at("poor")}, {"name", "weak"}})
          .Status,
      200);
  ASSERT_EQ(Post("option/update", {{"option", Elm}, {"name", "Elm Tools"}}).Status, 200);
  EXPECT_EQ(ValueIds(Terms).count("weak"), 1u);
  EXPECT_EQ(ValueIds(Terms).at("weak"), TermValues.at("poor"));
  EXPECT_EQ(OptionId("Elm Tools"), Elm);
  const int Risk = Att("Currency risk"), Maple = OptionId("Maple Works");
  // The new attribute's id is greater than that of an existing one.
  EXPECT_GT(Risk, Att("Financial stability"));
  // Undo back to the start gives the first ids back, redo the later ones.
  const json End = Get("state").Body;
  // Undo until refused: back at the loaded state, tree, option ids and a clean flag included.
  while (Post("undo", json::object()).Status == 200) {
  }
  json Back = Get("state").Body;
  EXPECT_EQ(Back["tree"], Start["tree"]);
  EXPECT_EQ(Back["optionIds"], Start["optionIds"]);
  EXPECT_FALSE(Back["dirty"]);
  while (Post("redo", json::object()).Status == 200) {
  }
  EXPECT_EQ(Get("state").Body["tree"], End["tree"]);
  EXPECT_EQ(OptionId("Maple Works"), Maple);
  // Deleted ids are not given again.
  ASSERT_EQ(Post("attribute/delete", {{"att", Risk}}).Status, 200);
  ASSERT_EQ(Post("attribute/add", {{"parent", Cost}, {"name", "Other risk"}}).Status, 200);
  EXPECT_NE(Att("Other risk"), Risk);
  EXPECT_EQ(Post("attribute/update", {{"att", Risk}, {"name", "x"}}).Status, 404);
}

// A change made on an older view is refused with the current revision and changes nothing;
// saving depends on no view.
TEST_F(EditorServerTest, StaleRevisionsAreRefused) {
  const int Terms = Att("Payment terms");
  // The revision the page's view was built from. A change naming it is applied only while it is
  // still the current one.
  const std::uint64_t R0 = Get("state").Body["revision"];
  TReply R =
      Post("attribute/add", {{"parent", Att("Cost")}, {"name", "Parking"}, {"revision", R0}});
  ASSERT_EQ(R.Status, 200);
  const std::uint64_t R1 = R.Body["revision"];
  EXPECT_GT(R1, R0);
  const std::string Before = ModelText();
  // Older, future, negative and string revisions are all treated as stale: 409, with the current
  // revision, so the page can reload.
  for (const auto& [Path, Body] : std::vector<std::pair<std::string, json>>{
           {"attribute/update", {{"att", Terms}, {"name", "Area"}, {"revision", R0}}},
           {"undo", {{"revision", R0}}},
           {"option/add", {{"name", "X"}, {"revision", R1 + 1}}},
           {"option/add", {{"name", "X"}, {"revision", -1}}},
           {"option/add", {{"name", "X"}, {"revision", "1"}}}}) {
    TReply S = Post(Path, Body);
    EXPECT_EQ(S.Status, 409) << Path << " " << Body.dump();
    EXPECT_EQ(S.Body["revision"], R1);
    EXPECT_NE(S.Body["error"].get<std::string>().find("another window"), std::string::npos);
  }
  EXPECT_EQ(ModelText(), Before);
  // Save names the old revision and still succeeds: saving ignores it.
  EXPECT_EQ(Post("save", {{"revision", R0}}).Status, 200);
  EXPECT_EQ(Post("attribute/update", {{"att", Terms}, {"name", "Area"}, {"revision", R1}}).Status,
            200);
  EXPECT_EQ(Node(Get("state").Body, Terms)["name"], "Area");
}

// A page waiting for news hears of a change at once, and of the stop.
TEST_F(EditorServerTest, WaitingPagesLearnOfChanges) {
  const std::uint64_t C0 = Get("state").Body["changes"];
  // News already there: at once.
  TReply Now = Get("wait?changes=" + std::to_string(C0 + 5));
  EXPECT_EQ(Now.Body["changes"], C0);
  // A count that is not a number cannot be read, and is refused before the lock is taken.
  EXPECT_EQ(Get("wait?changes=x").Status, 400);
  // Each waiter uses its own client, since the fixture's client serves the main thread. The thread
  // captures Out and Took by reference, so both must outlive the join.
  auto WaitIn = [&](TReply& Out, std::chrono::milliseconds& Took) {
    return std::thread([&, this] {
      httplib::Client Other("127.0.0.1", Port);
      Other.set_read_timeout(30, 0);
      const auto T0 = std::chrono::steady_clock::now();
      Out = Parse(Other.Get(("/api/wait?changes=" + std::to_string(C0)).c_str(), Token()));
      Took = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - T0);
    });
  };
  TReply Heard;
  std::chrono::milliseconds Took{0};
  std::thread Waiter = WaitIn(Heard, Took);
  // The pause lets the waiter reach the server's wait. The POST then wakes it, well under the
  // twenty-second limit.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(Post("option/add", {{"name", "Maple Works"}}).Status, 200);
  Waiter.join();
  EXPECT_EQ(Heard.Body["changes"], C0 + 1);
  EXPECT_LT(Took, std::chrono::seconds(2));
  // A save is news too.
  const std::uint64_t C1 = Heard.Body["changes"];
  ASSERT_EQ(Post("save", json::object()).Status, 200);
  // The count after a save differs from C1, so this wait returns at once with C1 + 1.
  EXPECT_EQ(Get("wait?changes=" + std::to_string(C1)).Body["changes"], C1 + 1);
  // Stopping answers the waiting pages at once.
  Heard = {};
  Waiter = std::thread([&] {
    httplib::Client Other("127.0.0.1", Port);
    Other.set_read_timeout(30, 0);
    Heard = Parse(Other.Get(("/api/wait?changes=" + std::to_string(C1 + 1)).c_str(), Token()));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto T0 = std::chrono::steady_clock::now();
  // Stop sets the stopping flag under the lock and wakes all waiters, so the pending wait returns
  // with stopping true long before its twenty seconds.
  StopServer();
  Waiter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - T0, std::chrono::seconds(3));
  EXPECT_EQ(Heard.Body["stopping"], true) << Heard.Raw;
}

// A name already used by another attribute, by another value of the scale or by another option
// is refused with a message naming it; files that hold duplicates still open, marked.
TEST_F(EditorServerTest, DuplicateNamesAreRefusedAndMarked) {
  const int Price = Att("Unit price"), Quality = Att("Quality");
  const std::string Before = ModelText();
  struct Case {
    std::string Path;
    json Body;
    std::string Named;
  };
  // Names are compared without regard to case: "cost", "elm tooling". Each message quotes the name
  // refused.
  const std::vector<Case> Cases = {
      {"attribute/add", {{"parent", Quality}, {"name", "cost"}}, "cost"},
      {"attribute/add", {{"parent", -1}, {"name", "Supplier"}}, "Supplier"},
      {"attribute/update", {{"att", Price}, {"name", "Quality"}}, "Quality"},
      {"value/insert", {{"att", Price}, {"name", "Average"}}, "Average"},
      {"value/update", {{"att", Price}, {"index", 0}, {"name", "low"}}, "low"},
      {"option/add", {{"name", "elm tooling"}}, "elm tooling"},
      {"option/update", {{"option", 0}, {"name", "Birch Precision"}}, "Birch Precision"},
  };
  for (const Case& C : Cases) {
    TReply R = Post(C.Path, C.Body);
    EXPECT_EQ(R.Status, 422) << C.Path << " " << C.Body.dump();
    EXPECT_NE(R.Body.value("error", "").find("\"" + C.Named + "\""), std::string::npos) << R.Raw;
  }
  EXPECT_EQ(ModelText(), Before);
  // Keeping one's own name, or changing its letter case, is no duplicate.
  EXPECT_EQ(Post("attribute/update", {{"att", Price}, {"name", "Unit Price"}}).Status, 200);
  EXPECT_EQ(Post("value/update", {{"att", Price}, {"index", 1}, {"name", "average"}}).Status, 200);
  // New values without a name get names of their own.
  ASSERT_EQ(Post("value/insert", {{"att", Price}}).Status, 200);
  ASSERT_EQ(Post("value/insert", {{"att", Price}}).Status, 200);
  const json Scale = Node(Get("state").Body, Price)["scale"]["values"];
  ASSERT_EQ(Scale.size(), 5u);
  EXPECT_EQ(Scale[3]["name"], "new value");
  EXPECT_EQ(Scale[4]["name"], "new value 2");
  // A file with two attributes of one name opens; both are marked.
  std::string Json = Get("export?format=json").Raw;
  // "\"Defect rate\"" is 13 characters with its quotes. Replacing it gives two attributes named
  // Certification, which the import accepts and marks.
  const std::size_t At = Json.find("\"Defect rate\"");
  ASSERT_NE(At, std::string::npos);
  Json.replace(At, 13, "\"Certification\"");
  ASSERT_EQ(Post("import", {{"format", "json"}, {"text", Json}}).Status, 200);
  int Marked = 0;
  const json State = Get("state").Body;
  for (const json& A : State["tree"]) Marked += A["duplicate"].get<bool>() ? 1 : 0;
  EXPECT_EQ(Marked, 2);
}

// A model file that does not exist starts an empty model that Save writes there; "new" empties
// the model as an undoable edit.
TEST_F(EditorServerTest, AMissingModelFileStartsAnEmptyModel) {
  StopServer();
  // This file does not exist: the session starts with an empty model and writes nothing until
  // Save.
  const std::string File = Dir.File("flat.zlm");
  {
    TEditSession New(File, "");
    EXPECT_TRUE(New.IsNew());
    EXPECT_EQ(New.Model().Root()->InpCount(), 0);
    // A new model's data files hold value names, one row per option.
    EXPECT_EQ(New.Model().Settings().OptDataType(), odtText);
    EXPECT_TRUE(New.Model().Settings().OptTranspose());
    EXPECT_FALSE(fs::exists(File));
    // Edit applies the change as a session edit, and Save then creates the file.
    New.Edit([](TZolmModel& M) {
      auto A = std::make_unique<TZolmAttribute>("Flat", "");
      auto S = std::make_unique<TZolmDiscreteScale>();
      S->AddValue("bad");
      S->AddValue("good");
      A->SetScale(std::move(S));
      M.Root()->AddAttribute(A.release());
    });
    New.Save();
  }
  TEditSession Again(File, "");
  EXPECT_FALSE(Again.IsNew());
  // The test expects the reopened model to be named after its single top attribute.
  EXPECT_EQ(Again.Model().ModelName(), "Flat");
  // The page's "New model".
  Start(true);
  const json Before = Get("state").Body;
  // "new" empties the model as an edit: the reply shows an empty tree, a dirty flag and the
  // new-model data settings.
  TReply R = Post("new", {{"revision", Before["revision"]}});
  ASSERT_EQ(R.Status, 200) << R.Raw;
  EXPECT_TRUE(R.Body["tree"].empty());
  EXPECT_TRUE(R.Body["dirty"]);
  EXPECT_EQ(R.Body["settings"]["optDataType"], "text");
  EXPECT_TRUE(R.Body["settings"]["optTranspose"]);
  ASSERT_EQ(Post("attribute/add", {{"parent", -1}, {"name", "Flat"}}).Status, 200);
  // Two undos, one for the added attribute and one for "new", give back the loaded tree.
  ASSERT_EQ(Post("undo", json::object()).Status, 200);
  ASSERT_EQ(Post("undo", json::object()).Status, 200);
  EXPECT_EQ(Get("state").Body["tree"], Before["tree"]);
}

// A save that cannot write leaves the edits in the editor and the files as they were. Root
// writes into any folder, so as root the check runs in a child process that has become
// another user (nobody), for whom the folder is read-only.
TEST_F(EditorServerTest, SaveIntoAReadOnlyFolderFailsAndKeepsTheEdits) {
  // ASSERT inside the lambda returns only from the lambda, so the caller still restores
  // permissions afterwards.
  const auto Check = [this] {
    ASSERT_EQ(Post("option/add", {{"name", "Maple Works"}}).Status, 200);
    const std::string OldTab = ReadAll(Dir.File("suppliers.tab"));
    TReply R = Post("save", json::object());
    EXPECT_EQ(R.Status, 422);
    // The refusal names the data file.
    EXPECT_NE(R.Body["error"].get<std::string>().find("suppliers.tab"), std::string::npos) << R.Raw;
    EXPECT_TRUE(Get("state").Body["dirty"]);
    EXPECT_EQ(ReadAll(Dir.File("suppliers.tab")), OldTab);
  };
  // For any user but root, read and execute only on the folder make writing into it fail. Owner
  // rights are restored afterwards so the temporary folder can be removed.
  if (::geteuid() != 0) {
    fs::permissions(Dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    Check();
    fs::permissions(Dir.Path(), fs::perms::owner_all);
    return;
  }
  // The child starts a server of its own: no thread of this process runs across the fork.
  StopServer();
  // 65534 is used as the uid and gid of the unprivileged user in the child.
  constexpr uid_t kNobody = 65534;
  // Others may read and enter the folder but not write, so the child can open the files but cannot
  // save.
  fs::permissions(Dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    // Groups go first, then the gid, then the uid: after setuid the rest could no longer be
    // changed. Exit code 2 marks that step failing.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      ::_exit(2);
    Start(true);
    Check();
    StopServer();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status));
  // Exit code 2 means the child could not switch users, which is told apart from a failing check.
  EXPECT_NE(WEXITSTATUS(Status), 2) << "could not become the user nobody";
  EXPECT_EQ(WEXITSTATUS(Status), 0) << "the check failed as the user nobody (its output is above)";
}

}  // namespace
}  // namespace zolm
