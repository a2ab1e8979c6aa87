// Every export survives bad input and calls in the wrong state: a refusal and a log line.
#include "appdc_fixture.h"

#include <functional>

namespace vumo::appdc::test {
namespace {

struct BadCall {
  const char *what;
  std::function<long()> call;
  long expected;
  const char *logged;  // text of the log line the call must leave
};

class BadInputTest : public AppDCTest {
 protected:
  void expectRefusedAndLogged(const std::vector<BadCall> &calls) {
    newLogLines();
    for (const BadCall &bad : calls) {
      SCOPED_TRACE(bad.what);
      EXPECT_EQ(bad.call(), bad.expected);
      const std::vector<std::string> lines = newLogLines();
      const bool logged = std::any_of(lines.begin(), lines.end(),
                                      [&](const std::string &line) { return line.find(bad.logged) != std::string::npos; });
      EXPECT_TRUE(logged) << "no log line with \"" << bad.logged << "\"";
    }
  }

  // A path below a regular file: no process, not even root, can create it.
  std::string uncreatableFolder() {
    writeFile(temp.file("plain-file"), "x");
    return temp.file("plain-file/sub/");
  }
};

TEST_F(BadInputTest, BeforeInit) {
  const std::string folder = dataFolder();
  const std::string blocked = uncreatableFolder();
  const auto init = [](const char *app, const char *where) { return long{vumo_appdc_init(app, kFlags, where)}; };
  expectRefusedAndLogged({
      {"init without app name", [&] { return init(nullptr, folder.c_str()); }, 0, "app name is missing"},
      {"init with empty app name", [&] { return init("", folder.c_str()); }, 0, "app name is missing"},
      {"init without data folder", [&] { return init("TamoVideoConference", nullptr); }, 0, "data folder is missing"},
      {"init with empty data folder", [&] { return init("TamoVideoConference", ""); }, 0, "data folder is missing"},
      {"init with a folder that cannot be created", [&] { return init("TamoVideoConference", blocked.c_str()); }, 0,
       "cannot be created"},
      {"update check before init", [] { return long{c213cd7635c563b1(1)}; }, 0, "not initialised"},
      {"preference update before init", [] { return long{vumo_appdc_preference_update()}; }, 0, "not initialised"},
      {"uninit before init", [] { return vumo_appdc_uninit(), 0L; }, 0, "not initialised"},
      {"notice without line", [] { return long{vumo_appdc_logger_notice(nullptr)}; }, -1, "line is null"},
      {"warn without line", [] { return long{vumo_appdc_logger_warn(nullptr)}; }, -1, "line is null"},
      {"error without line", [] { return long{vumo_appdc_logger_error(nullptr)}; }, -1, "line is null"},
      {"log folder null", [] { return vumo_appdc_logger_set_folder(nullptr, 0), 0L; }, 0, "folder is missing"},
      {"log folder that cannot be created", [&] { return vumo_appdc_logger_set_folder(blocked.c_str(), 0), 0L; }, 0,
       "cannot be used"},
  });
  // The failed folder change kept the log where it was.
  EXPECT_EQ(vumo_appdc_logger_notice("still here"), 0);
  EXPECT_NE(newLogLines().back().find("still here"), std::string::npos);
  EXPECT_TRUE(recorder.events().empty());
}

TEST_F(BadInputTest, WhileRunning) {
  start();  // no update_url anywhere
  expectRefusedAndLogged({
      {"second init", [&] { return long{vumo_appdc_init("TamoVideoConference", kFlags, dataFolder().c_str())}; }, 0,
       "already initialised"},
      {"update check of an unknown kind", [] { return long{c213cd7635c563b1(2)}; }, 0, "unknown kind 2"},
      {"update check without update_url", [] { return long{c213cd7635c563b1(1)}; }, 0, "no update_url"},
  });
  vumo_appdc_uninit();
  expectRefusedAndLogged({{"second uninit", [] { return vumo_appdc_uninit(), 0L; }, 0, "not initialised"}});
}

TEST_F(BadInputTest, UpdateUrlThatIsNoUrl) {
  environment.set("VUMO_APPDC_UPDATE_URL", "not a url");
  start();
  expectRefusedAndLogged({{"update check", [] { return long{c213cd7635c563b1(1)}; }, 0, "is not a URL"}});
}

}  // namespace
}  // namespace vumo::appdc::test
