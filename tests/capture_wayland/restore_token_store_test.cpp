// The restore token file against what another local user, or a crash, can leave in its place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "capture/wayland/restore_token_store_wayland.h"
#include "platform_log_recorder.h"
#include "vumo_test/temp_dir.h"

namespace vumo::capture::wayland {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RestoreTokenStore, KeepsTokensPrivatelyAndForgetsMalformedOnes) {
  const vumo::test::TempDir folder("vumo-token");
  const RestoreTokenStore store(folder.file("deeper/token"));
  EXPECT_FALSE(store.load());
  ASSERT_TRUE(store.save("0a1b-c2d3"));
  EXPECT_EQ(store.load(), "0a1b-c2d3");
  EXPECT_EQ(fs::status(store.path()).permissions() & fs::perms::all, kOwnerOnly);
  for (const std::string& bad : {std::string(), std::string("two words"), std::string("\x01"), std::string(600, 'a')}) {
    EXPECT_FALSE(store.save(bad)) << bad;
    std::ofstream(store.path()) << bad;
    EXPECT_FALSE(store.load()) << bad;
    EXPECT_FALSE(fs::exists(store.path())) << "a malformed token is removed";
  }
  store.forget();
}

// Each of these hung, grew without bound or read someone else's file before.
TEST(RestoreTokenStore, LoadsOnlyARegularFileOfItsOwnAndReadsNoMoreThanATokenCanBe) {
  const vumo::test::TempDir folder("vumo-token");
  const RestoreTokenStore store(folder.file("token"));
  const std::string elsewhere = folder.file("elsewhere");
  std::ofstream(elsewhere) << "token-of-someone-else\n";
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"a link to a valid token", [&] { fs::create_symlink(elsewhere, store.path()); }},
      {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", store.path()); }},
      {"a FIFO nobody writes to", [&] { ASSERT_EQ(mkfifo(store.path().c_str(), 0600), 0); }},
      {"a sparse file of 1 GiB", [&] {
         std::ofstream(store.path()) << "0a1b-c2d3\n";
         fs::resize_file(store.path(), 1ull << 30);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant();
    EXPECT_FALSE(store.load());
    EXPECT_FALSE(fs::exists(fs::symlink_status(store.path()))) << "what stood there is forgotten";
    EXPECT_EQ(contents(elsewhere), "token-of-someone-else\n") << "a link's target is never touched";
  }
}

TEST(RestoreTokenStore, SavesANewPrivateFileWhateverWasLeftUnderItsSideName) {
  const vumo::test::TempDir folder("vumo-token");
  const RestoreTokenStore store(folder.file("token"));
  const std::string partial = store.path() + ".part";
  const std::string victim = folder.file("victim");
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"a link to another file", [&] { fs::create_symlink(victim, partial); }},
      {"a file open to everyone", [&] {
         std::ofstream(partial) << "stale";
         fs::permissions(partial, fs::perms::all);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(victim) << "mine\n";
    c.plant();
    ASSERT_TRUE(store.save("0a1b-c2d3"));
    EXPECT_EQ(contents(victim), "mine\n");
    EXPECT_EQ(store.load(), "0a1b-c2d3");
    EXPECT_EQ(fs::symlink_status(store.path()).type(), fs::file_type::regular);
    EXPECT_EQ(fs::status(store.path()).permissions() & fs::perms::all, kOwnerOnly);
    EXPECT_FALSE(fs::exists(fs::symlink_status(partial)));
    store.forget();
  }
}

TEST(RestoreTokenStore, AFolderOthersMayWriteInOrThatIsNotOursIsRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> spoil;  // false: not possible for this user
  };
  const Case cases[] = {
      {"writable by all", [](const std::string& dir) { return chmod(dir.c_str(), 01777) == 0; }},
      {"writable by its group", [](const std::string& dir) { return chmod(dir.c_str(), 0770) == 0; }},
      {"another user's", [](const std::string& dir) {
         return geteuid() == 0 && chown(dir.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const vumo::test::TempDir folder("vumo-token");
    const RestoreTokenStore store(folder.file("token"));
    std::ofstream(store.path()) << "0a1b-c2d3\n";
    if (!c.spoil(folder.path())) continue;
    const PlatformLogRecorder log;
    EXPECT_FALSE(store.load());
    EXPECT_FALSE(store.save("e4f5"));
    store.forget();
    EXPECT_EQ(contents(store.path()), "0a1b-c2d3\n") << "nothing in the folder is touched";
    EXPECT_TRUE(log.saw("Wayland: restore token folder " + folder.path() + " is not private to this user"));
  }
}

}  // namespace
}  // namespace vumo::capture::wayland
