// The update check against a real local HTTP server, with its fault modes.
#include "appdc_fixture.h"

#include <vumo_test/http_server.h>
#include <vumo_test/wait_until.h>

#include <filesystem>

namespace vumo::appdc::test {
namespace {

const std::string kAnswer =
    R"({"code":0,"message":"ok","data":{"local_version":1000,"target_version":1001}})";

class UpdateCheckServerTest : public AppDCTest {
 protected:
  void SetUp() override {
    AppDCTest::SetUp();
    std::filesystem::create_directories(temp.file("www"));
    writeFile(temp.file("www/answer.json"), kAnswer);
    writeFile(temp.file("www/other.json"), R"({"code":7})");
    writeFile(temp.file("www/big.bin"), std::string(9u << 20, 'b'));  // over the 8 MiB answer limit
    server = vumo::test::HttpServer::start(temp.file("www"));
    std::filesystem::create_directories(dataFolder());  // for the tests that write appdc.ini first
  }

  // Starts a check and waits for its answer.
  CallbackEvent checkOnce() {
    const int seq = c213cd7635c563b1(1);
    EXPECT_GT(seq, 0);
    const auto answer = recorder.waitForCheck(static_cast<unsigned>(seq));
    if (!answer) ADD_FAILURE() << "no answer for check " << seq;
    return answer.value_or(CallbackEvent{CallbackEvent::UpdateCheck, 0, -1, std::nullopt, {}});
  }

  std::map<std::string, std::string> lastQuery() const {
    const auto requests = server->requests();
    return requests.empty() ? std::map<std::string, std::string>{} : queryParameters(jsonStringField(requests.back(), "query"));
  }

  std::unique_ptr<vumo::test::HttpServer> server;
};

struct CheckCase {
  const char *name;
  std::function<std::string(const vumo::test::HttpServer &)> updateUrl;
  std::vector<std::pair<std::string, std::string>> environment;
  int code;
  bool answered;  // the body is handed over (code 0 only)
};

void PrintTo(const CheckCase &check, std::ostream *out) { *out << check.name; }

class UpdateCheckTest : public UpdateCheckServerTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(UpdateCheckTest, AnswersWithTheDocumentedCode) {
  const CheckCase &check = GetParam();
  environment.set("VUMO_APPDC_UPDATE_URL", check.updateUrl(*server));
  for (const auto &[name, value] : check.environment) environment.set(name, value);
  start();
  const CallbackEvent answer = checkOnce();
  EXPECT_EQ(answer.code, check.code);
  if (check.answered) {
    EXPECT_EQ(answer.json, kAnswer);
  } else {
    EXPECT_FALSE(answer.json) << *answer.json;
  }
}

std::string at(const vumo::test::HttpServer &server, const char *pathAndQuery) { return server.url(pathAndQuery); }

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateCheckTest,
    ::testing::Values(
        CheckCase{"answered", [](auto &s) { return at(s, "/answer.json"); }, {}, 0, true},
        CheckCase{"not_found", [](auto &s) { return at(s, "/missing.json"); }, {}, 404, false},
        CheckCase{"server_error", [](auto &s) { return at(s, "/answer.json?status=503"); }, {}, 503, false},
        CheckCase{"redirect_followed", [](auto &s) { return at(s, "/old?redirect=/answer.json"); }, {}, 0, true},
        // Only http and https, also where a redirect leads.
        CheckCase{"redirect_to_a_file", [](auto &s) { return at(s, "/old?redirect=file:///etc/hostname"); }, {}, 1001,
                  false},
        CheckCase{"file_url", [](auto &) { return std::string("file:///etc/hostname"); }, {}, 1001, false},
        CheckCase{"body_cut_short", [](auto &s) { return at(s, "/answer.json?drop=10"); }, {}, 1018, false},
        CheckCase{"body_too_big", [](auto &s) { return at(s, "/big.bin"); }, {}, 1023, false},
        CheckCase{"connection_refused",
                  [](auto &) { return "http://127.0.0.1:" + std::to_string(unusedLocalPort()) + "/check"; }, {}, 1007,
                  false},
        CheckCase{"no_headers_in_time", [](auto &s) { return at(s, "/answer.json?delay=60"); },
                  {{"VUMO_APPDC_TIMEOUT_MS", "1000"}}, 1028, false},
        CheckCase{"body_stalls", [](auto &s) { return at(s, "/answer.json?stall=5"); },
                  {{"VUMO_APPDC_STALL_TIMEOUT_MS", "1000"}}, 1028, false}),
    [](const ::testing::TestParamInfo<CheckCase> &info) { return std::string(info.param.name); });

TEST_F(UpdateCheckServerTest, RequestCarriesTheEscapedAppAndVersion) {
  environment.set("VUMO_APPDC_UPDATE_URL", server->url("/answer.json?channel=stable"));
  environment.set("VUMO_APPDC_LOCAL_VERSION", "1.0 beta&x=1");
  start("Tamo Video&Conference");
  ASSERT_EQ(checkOnce().code, 0);

  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(jsonStringField(requests[0], "method"), "GET");
  EXPECT_EQ(jsonStringField(requests[0], "path"), "/answer.json");
  const std::map<std::string, std::string> expected = {
      {"channel", "stable"}, {"app", "Tamo Video&Conference"}, {"version", "1.0 beta&x=1"}};
  EXPECT_EQ(lastQuery(), expected);
}

TEST_F(UpdateCheckServerTest, SettingsComeFromTheIniFileAndARefreshRereadsIt) {
  writeFile(dataFolder() + "appdc.ini",
            "; written by the client\n"
            "local_version = 5\n"
            "[other]\n"
            "update_url = http://127.0.0.1:1/not-this-one\n"
            "[appdc]\n"
            "  update_url = \"" + server->url("/answer.json") + "\"\n"
            "timeout_ms = not-a-number\n");
  start();
  ASSERT_EQ(checkOnce().code, 0);
  EXPECT_EQ(lastQuery()["version"], "5");

  writeFile(dataFolder() + "appdc.ini", "[appdc]\nupdate_url=" + server->url("/other.json") + "\nlocal_version=6\n");
  const unsigned seq = vumo_appdc_preference_update();
  ASSERT_TRUE(recorder.waitFor(CallbackEvent::Preference));
  EXPECT_EQ(recorder.eventsOf(CallbackEvent::Preference).at(0).seq, seq);
  const CallbackEvent answer = checkOnce();
  EXPECT_EQ(answer.json, R"({"code":7})");
  EXPECT_EQ(lastQuery()["version"], "6");
}

TEST_F(UpdateCheckServerTest, EnvironmentBeatsTheIniFileAlsoAfterARefresh) {
  writeFile(dataFolder() + "appdc.ini", "[appdc]\nupdate_url=" + server->url("/answer.json") + "\nlocal_version=5\n");
  environment.set("VUMO_APPDC_LOCAL_VERSION", "7");
  start();
  ASSERT_EQ(checkOnce().code, 0);
  EXPECT_EQ(lastQuery()["version"], "7");

  writeFile(dataFolder() + "appdc.ini", "[appdc]\nupdate_url=" + server->url("/other.json") + "\nlocal_version=6\n");
  vumo_appdc_preference_update();
  ASSERT_TRUE(recorder.waitFor(CallbackEvent::Preference));
  EXPECT_EQ(checkOnce().json, R"({"code":7})");
  EXPECT_EQ(lastQuery()["version"], "7");
}

TEST_F(UpdateCheckServerTest, ChecksRunSideBySideAndUninitAbandonsTheStalledOnes) {
  const int baseline = threadCount();
  // Nothing but uninit may end the stalled transfers; a hang here is a failure by time-out.
  environment.set("VUMO_APPDC_TIMEOUT_MS", "3600000");
  environment.set("VUMO_APPDC_STALL_TIMEOUT_MS", "3600000");
  writeFile(dataFolder() + "appdc.ini", "update_url=" + server->url("/answer.json?stall=3") + "\n");
  start();
  std::vector<int> stalled;
  for (int i = 0; i < 3; ++i) stalled.push_back(c213cd7635c563b1(1));
  ASSERT_TRUE(vumo::test::waitUntil([&] { return server->requests().size() == 3; }));

  // Each check keeps the settings it started with; the next one goes elsewhere.
  writeFile(dataFolder() + "appdc.ini", "update_url=" + server->url("/answer.json") + "\n");
  vumo_appdc_preference_update();
  ASSERT_TRUE(recorder.waitFor(CallbackEvent::Preference));
  EXPECT_EQ(checkOnce().json, kAnswer);

  vumo_appdc_uninit();
  EXPECT_TRUE(threadCountReturnsTo(baseline)) << threadCount() << " threads, " << baseline << " before";
  // Joined, so no answer for the stalled checks can come any more.
  const auto answers = recorder.eventsOf(CallbackEvent::UpdateCheck);
  ASSERT_EQ(answers.size(), 1u);
  for (const int seq : stalled) EXPECT_NE(answers[0].seq, static_cast<unsigned>(seq));
}

}  // namespace
}  // namespace vumo::appdc::test
