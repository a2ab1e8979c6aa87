// The test builds other suites run the updater against: each really lacks its export, keeps
// the SONAME the updater links, and the scripted one answers as its environment says.
#include "appdc_test_support.h"
#include "vumo_appdc.h"
#include "vumo_test/temp_dir.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <map>

namespace vumo::appdc::test {
namespace {

const std::vector<std::string> kExports = {
    "vumo_appdc_logger_set_folder", "vumo_appdc_logger_notice", "vumo_appdc_logger_warn",
    "vumo_appdc_logger_error", "vumo_appdc_reg_init_callback", "vumo_appdc_preference_reg_update_callback",
    "vumo_appdc_init", "vumo_appdc_preference_update", "c213cd7635c563b2", "c213cd7635c563b1",
    "vumo_appdc_uninit"};

// One build of the library loaded on its own (each path is a separate copy in the process).
class LoadedBuild {
 public:
  explicit LoadedBuild(const std::string &variant) {
    const std::string path = std::string(VUMO_APPDC_VARIANTS_DIR) + "/" + variant + "/libVumoAppDCOSX.so";
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(dlerror());
  }
  // Left loaded: unloading a library whose threads have run buys nothing in a test.

  void *symbol(const std::string &name) const { return dlsym(handle_, name.c_str()); }

  template <typename Function>
  Function function(const char *name) const {
    void *address = symbol(name);
    if (!address) throw std::runtime_error(std::string("missing ") + name);
    return reinterpret_cast<Function>(address);
  }

  std::string soname() const {
    link_map *map = nullptr;
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0) return {};
    const char *strings = nullptr;
    ElfW(Xword) offset = 0;
    bool hasSoname = false;
    for (const ElfW(Dyn) *entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
      if (entry->d_tag == DT_STRTAB) strings = reinterpret_cast<const char *>(entry->d_un.d_ptr);
      if (entry->d_tag == DT_SONAME) {
        offset = entry->d_un.d_val;
        hasSoname = true;
      }
    }
    return strings && hasSoname ? std::string(strings + offset) : std::string();
  }

 private:
  void *handle_ = nullptr;
};

TEST(AppDCVariants, EachLacksExactlyItsExportsAndKeepsTheSoname) {
  const std::map<std::string, std::vector<std::string>> missing = {
      {"no_reg_init_callback", {"vumo_appdc_reg_init_callback"}},
      {"no_preference_reg_update_callback", {"vumo_appdc_preference_reg_update_callback"}},
      {"no_init", {"vumo_appdc_init"}},
      {"no_uninit", {"vumo_appdc_uninit"}},
      {"no_update_reg_check_callback", {"c213cd7635c563b2"}},
      {"no_update_check", {"c213cd7635c563b1"}},
      {"no_log",
       {"vumo_appdc_logger_set_folder", "vumo_appdc_logger_notice", "vumo_appdc_logger_warn",
        "vumo_appdc_logger_error"}},
      {"scripted", {}},
  };
  for (const auto &[variant, absent] : missing) {
    SCOPED_TRACE(variant);
    const LoadedBuild build(variant);
    EXPECT_EQ(build.soname(), "libVumoAppDCOSX.so");
    for (const std::string &name : kExports) {
      const bool expectAbsent = std::find(absent.begin(), absent.end(), name) != absent.end();
      EXPECT_EQ(build.symbol(name) == nullptr, expectAbsent) << name;
    }
    // Nothing of the implementation leaks out.
    EXPECT_EQ(build.symbol("_ZN4vumo5appdc7Library8instanceEv"), nullptr);
  }
}

// The exports of one loaded build, called the way the updater calls them.
struct Exports {
  explicit Exports(const LoadedBuild &build)
      : regInit(build.function<decltype(&vumo_appdc_reg_init_callback)>("vumo_appdc_reg_init_callback")),
        regPreference(build.function<decltype(&vumo_appdc_preference_reg_update_callback)>(
            "vumo_appdc_preference_reg_update_callback")),
        regCheck(build.function<decltype(&c213cd7635c563b2)>("c213cd7635c563b2")),
        init(build.function<decltype(&vumo_appdc_init)>("vumo_appdc_init")),
        preferenceUpdate(build.function<decltype(&vumo_appdc_preference_update)>("vumo_appdc_preference_update")),
        check(build.function<decltype(&c213cd7635c563b1)>("c213cd7635c563b1")),
        uninit(build.function<decltype(&vumo_appdc_uninit)>("vumo_appdc_uninit")) {}

  void registerAll(CallbackRecorder &recorder) const {
    regInit(&CallbackRecorder::onInit, &recorder);
    regPreference(&CallbackRecorder::onPreference, &recorder);
    regCheck(&CallbackRecorder::onUpdateCheck, &recorder);
  }

  decltype(&vumo_appdc_reg_init_callback) regInit;
  decltype(&vumo_appdc_preference_reg_update_callback) regPreference;
  decltype(&c213cd7635c563b2) regCheck;
  decltype(&vumo_appdc_init) init;
  decltype(&vumo_appdc_preference_update) preferenceUpdate;
  decltype(&c213cd7635c563b1) check;
  decltype(&vumo_appdc_uninit) uninit;
};

constexpr int kFlags = 0x4000005A;

std::string refusedUrl() { return "http://127.0.0.1:" + std::to_string(unusedLocalPort()) + "/check"; }

TEST(AppDCVariants, WithoutLogExportsEverythingElseWorks) {
  vumo::test::TempDir temp{"vumo-appdc-test"};
  EnvironmentGuard environment;
  environment.set("VUMO_APPDC_UPDATE_URL", refusedUrl());
  const LoadedBuild build("no_log");
  const Exports appdc(build);
  CallbackRecorder recorder;
  appdc.registerAll(recorder);

  ASSERT_TRUE(appdc.init("TamoVideoConference", kFlags, temp.file("misc/").c_str()));
  ASSERT_TRUE(recorder.waitFor(CallbackEvent::Init));
  EXPECT_EQ(recorder.eventsOf(CallbackEvent::Init).at(0).code, 0);
  EXPECT_NE(appdc.preferenceUpdate(), 0u);
  ASSERT_TRUE(recorder.waitFor(CallbackEvent::Preference));
  const int seq = appdc.check(1);
  ASSERT_GT(seq, 0);
  const auto answer = recorder.waitForCheck(static_cast<unsigned>(seq));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->code, 1007);
  appdc.uninit();
}

// The script is read at each call; it is set before init so that no library thread is
// running while the environment changes.
class ScriptedTest : public ::testing::Test {
 protected:
  ScriptedTest() : build_("scripted"), appdc(build_) { appdc.registerAll(recorder); }
  ~ScriptedTest() override {
    appdc.uninit();
    appdc.regInit(nullptr, nullptr);
    appdc.regPreference(nullptr, nullptr);
    appdc.regCheck(nullptr, nullptr);
  }

  bool init() { return appdc.init("TamoVideoConference", kFlags, temp.file("misc/").c_str()); }

  vumo::test::TempDir temp{"vumo-appdc-test"};
  EnvironmentGuard environment;
  LoadedBuild build_;
  Exports appdc;
  CallbackRecorder recorder;
};

std::vector<int> codesOf(const std::vector<CallbackEvent> &events) {
  std::vector<int> codes;
  for (const CallbackEvent &event : events) codes.push_back(event.code);
  return codes;
}

TEST_F(ScriptedTest, DeliversTheScriptedResultsInOrder) {
  environment.set("VUMO_APPDC_UPDATE_URL", refusedUrl());
  environment.set("VUMO_APPDC_SCRIPT_INIT_CODES", "0,5");
  environment.set("VUMO_APPDC_SCRIPT_PREFERENCE_SEQ", "77");
  environment.set("VUMO_APPDC_SCRIPT_PREFERENCE_ERRORS", "0,3");
  environment.set("VUMO_APPDC_SCRIPT_CHECK_RESULT", "42");

  ASSERT_TRUE(init());
  ASSERT_TRUE(recorder.waitFor(CallbackEvent::Init, 2));
  EXPECT_EQ(codesOf(recorder.eventsOf(CallbackEvent::Init)), (std::vector<int>{0, 5}));

  EXPECT_EQ(appdc.preferenceUpdate(), 77u);
  ASSERT_TRUE(recorder.waitFor(CallbackEvent::Preference, 2));
  const auto preferences = recorder.eventsOf(CallbackEvent::Preference);
  EXPECT_EQ(codesOf(preferences), (std::vector<int>{0, 3}));
  EXPECT_EQ(preferences.at(0).seq, 77u);
  EXPECT_EQ(preferences.at(1).seq, 77u);

  EXPECT_EQ(appdc.check(1), 42);
  const auto answer = recorder.waitForCheck(42);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->code, 1007);  // the real check ran, under the scripted number
}

TEST_F(ScriptedTest, ZeroMeansNothingStartsAndNothingComesBack) {
  environment.set("VUMO_APPDC_UPDATE_URL", refusedUrl());
  {
    EnvironmentGuard refused;
    refused.set("VUMO_APPDC_SCRIPT_INIT_RESULT", "0");
    const int threadsBefore = threadCount();
    EXPECT_FALSE(init());
    EXPECT_EQ(threadCount(), threadsBefore);  // refused before anything started
  }
  ASSERT_TRUE(init());
  ASSERT_TRUE(recorder.waitFor(CallbackEvent::Init));
  {
    // Changed while the library runs, but no transfer is in flight, so nothing reads it.
    EnvironmentGuard zero;
    zero.set("VUMO_APPDC_SCRIPT_PREFERENCE_SEQ", "0");
    zero.set("VUMO_APPDC_SCRIPT_CHECK_RESULT", "0");
    EXPECT_EQ(appdc.preferenceUpdate(), 0u);
    EXPECT_EQ(appdc.check(1), 0);
  }
  // Real requests afterwards: their answers come after anything queued before them.
  const unsigned preferenceSeq = appdc.preferenceUpdate();
  const int checkSeq = appdc.check(1);
  ASSERT_TRUE(recorder.waitFor(CallbackEvent::Preference));
  ASSERT_TRUE(recorder.waitForCheck(static_cast<unsigned>(checkSeq)));
  const auto preferences = recorder.eventsOf(CallbackEvent::Preference);
  ASSERT_EQ(preferences.size(), 1u);
  EXPECT_EQ(preferences.at(0).seq, preferenceSeq);
  EXPECT_EQ(recorder.eventsOf(CallbackEvent::UpdateCheck).size(), 1u);
}

TEST_F(ScriptedTest, UnsetVariablesKeepTheRealBehaviour) {
  environment.set("VUMO_APPDC_UPDATE_URL", refusedUrl());
  ASSERT_TRUE(init());
  ASSERT_TRUE(recorder.waitFor(CallbackEvent::Init));
  EXPECT_EQ(codesOf(recorder.eventsOf(CallbackEvent::Init)), std::vector<int>{0});
  const unsigned preferenceSeq = appdc.preferenceUpdate();
  EXPECT_NE(preferenceSeq, 0u);
  ASSERT_TRUE(recorder.waitFor(CallbackEvent::Preference));
  EXPECT_EQ(recorder.eventsOf(CallbackEvent::Preference).at(0).seq, preferenceSeq);
  const int seq = appdc.check(1);
  ASSERT_GT(seq, 0);
  ASSERT_TRUE(recorder.waitForCheck(static_cast<unsigned>(seq)));
}

}  // namespace
}  // namespace vumo::appdc::test
