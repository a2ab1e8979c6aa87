// vumo-capture as the lead's scripts use it: a real process on the X session.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "vumo_test/child_process.h"
#include "vumo_test/temp_dir.h"
#include "vumo_test/test_client.h"
#include "vumo_test/x_session.h"

namespace {

struct ToolRun {
  int status = -1;
  std::string out;
};

// The words of a command line without quotes.
std::vector<std::string> words(const std::string &line) {
  std::istringstream in(line);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Runs the tool through env with the given arguments of env (variables to set or unset); its standard
// output is captured.
ToolRun runTool(const std::string &environment, const std::string &arguments) {
  vumo::test::ChildSpec spec{"env", words(environment)};
  spec.args.push_back(VUMO_CAPTURE_TOOL);
  for (const std::string &word : words(arguments)) spec.args.push_back(word);
  const vumo::test::ChildResult result = vumo::test::runChild(spec);
  return {WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1, result.out};
}

// Width and height from a PNG file's header; 0 x 0 when it is not one.
std::pair<uint32_t, uint32_t> pngSize(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char *>(header), sizeof header);
  if (!in || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
  auto be32 = [&](int at) {
    return uint32_t{header[at]} << 24 | uint32_t{header[at + 1]} << 16 | uint32_t{header[at + 2]} << 8 | header[at + 3];
  };
  return {be32(16), be32(20)};
}

class ToolTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session = vumo::test::sharedXSession(); }
  std::string onDisplay() const { return "DISPLAY=" + session->display(); }
  static inline std::shared_ptr<vumo::test::XSession> session;
};

TEST_F(ToolTest, ListsScreensAndWindowsAsJson) {
  vumo::test::TestClientOptions options;
  options.title = "Tool \"quoted\" window";
  auto client = vumo::test::TestClient::launch(*session, options);
  const ToolRun run = runTool(onDisplay(), "list --json");
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\"primary\": true"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"title\": \"desk 1\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("{\"handle\": " + std::to_string(client->window()) +
                         ", \"title\": \"Tool \\\"quoted\\\" window\"}"),
            std::string::npos)
      << run.out;
}

TEST_F(ToolTest, CapturesFramesIntoPngFilesAndReportsTheRate) {
  const vumo::test::TempDir temp("vumo-capture-tool");
  const std::string folder = temp.path();
  const ToolRun run = runTool(onDisplay(), std::string("capture --frames 4 --fps 20 --json --png ") + folder);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("\"frames\": 4,"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"width\": 1920, \"height\": 1080"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"measured_fps\": "), std::string::npos) << run.out;
  for (const char *name : {"/frame-000001.png", "/frame-000004.png"}) {
    EXPECT_EQ(pngSize(folder + std::string(name)), std::make_pair(1920u, 1080u)) << name;
  }
}

TEST_F(ToolTest, CapturesWindowsRectanglesAndScreensWithExclusionsAndRefusesMissingTargetsAtOnce) {
  vumo::test::TestClientOptions options;
  options.x = 120, options.y = 140, options.width = 300, options.height = 200;
  auto client = vumo::test::TestClient::launch(*session, options);
  const std::string window = std::to_string(client->window());
  struct Case {
    std::string arguments;
    std::string size;  // "" : any size
  };
  const Case cases[] = {
      {"--window " + window, ""},
      {"--window " + window + " --mode 3", ""},
      {"--window " + window + " --mode 5 --exclude 12345", ""},
      {"--window " + window + " --size 640x360 --fit", "\"width\": 640, \"height\": 360"},
      {"--window " + window + " --size 200x100 --stretch", "\"width\": 200, \"height\": 100"},
      {"--window " + window + " --crop 10,10,100,50", "\"width\": 100, \"height\": 50"},
      {"--rect 10,20,300,200", "\"width\": 300, \"height\": 200"},
      {"--exclude " + window + ",777", "\"width\": 1920, \"height\": 1080"},
  };
  for (const Case& c : cases) {
    const ToolRun run = runTool(onDisplay(), "capture --frames 2 --json " + c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments << "\n" << run.out;
    EXPECT_NE(run.out.find("\"frames\": 2,"), std::string::npos) << c.arguments << "\n" << run.out;
    if (!c.size.empty()) {
      EXPECT_NE(run.out.find(c.size), std::string::npos) << c.arguments << "\n" << run.out;
    }
  }
  // Nothing to capture: exit 1 before any summary, instead of waiting out the time-out.
  for (const char* arguments : {"--window 999999", "--screen 999999", "--rect 0,0,0,10"}) {
    const ToolRun run = runTool(onDisplay(), std::string("capture --frames 2 --json ") + arguments);
    EXPECT_EQ(run.status, 1) << arguments;
    EXPECT_EQ(run.out, "") << arguments;
  }
  EXPECT_EQ(runTool(onDisplay(), "capture --mode 3").status, 2);
  EXPECT_EQ(runTool(onDisplay(), "capture --size 0x5").status, 2);
}

TEST_F(ToolTest, WritesThumbnailsAndAContactSheet) {
  vumo::test::TestClientOptions options;
  options.title = "Sheet window";
  options.iconSize = 32;
  auto client = vumo::test::TestClient::launch(*session, options);
  const vumo::test::TempDir temp("vumo-capture-thumbnails");
  const std::string folder = temp.path();
  const std::string id = std::to_string(client->window());
  // A fresh process redirects the windows anew, and a window may need a moment to repaint into its pixmap.
  ToolRun run;
  for (int attempt = 0; attempt < 5 && run.out.find(id + " picture") == std::string::npos; ++attempt) {
    run = runTool(onDisplay(), std::string("thumbnails --size 320x180 --png ") + folder);
  }
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(id + " picture 320x"), std::string::npos) << run.out;
  EXPECT_EQ(pngSize(folder + ("/icon-" + id + ".png")), std::make_pair(100u, 100u));
  EXPECT_EQ(pngSize(folder + ("/picture-" + id + ".png")).first, 320u);
  EXPECT_GT(pngSize(folder + std::string("/contact-sheet.png")).first, 0u);

  run = runTool(onDisplay(), std::string("thumbnails --icons-only --png ") + folder + "/icons");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(id + " picture none icon 100x100"), std::string::npos) << run.out;
  EXPECT_EQ(runTool(onDisplay(), "thumbnails --size 0x10 --png /tmp").status, 2);
  EXPECT_EQ(runTool(onDisplay(), "thumbnails").status, 2);
}

TEST_F(ToolTest, TitlesArePrintedWithTheirControlCharactersEscaped) {
  vumo::test::TestClientOptions options;
  options.title = "innocent\n  4242       forged\r\x1b[2J";
  auto client = vumo::test::TestClient::launch(*session, options);
  const vumo::test::TempDir temp("vumo-capture-titles");
  const std::string escaped = "innocent\\n  4242       forged\\r\\x1b[2J";
  for (const std::string& command : {std::string("list"), "thumbnails --icons-only --png " + temp.path()}) {
    const ToolRun run = runTool(onDisplay(), command);
    ASSERT_EQ(run.status, 0) << command << "\n" << run.out;
    EXPECT_NE(run.out.find(std::to_string(client->window()) + " "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(escaped + "\n"), std::string::npos) << command << "\n" << run.out;
    EXPECT_EQ(run.out.find("\n  4242"), std::string::npos) << command << ": a forged line";
    EXPECT_EQ(run.out.find_first_of("\r\x1b"), std::string::npos) << command;
  }
}

TEST_F(ToolTest, RefusesABadCommandLineAndFailsWithoutADisplay) {
  EXPECT_EQ(runTool(onDisplay(), "capture --fps 4").status, 2);
  EXPECT_EQ(runTool(onDisplay(), "capture --window 5 --screen 1").status, 2);
  EXPECT_EQ(runTool(onDisplay(), "fly").status, 2);
  const ToolRun help = runTool(onDisplay(), "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: vumo-capture"), std::string::npos);
  // Without a display the library reports an error instead of frames.
  EXPECT_EQ(runTool("-u DISPLAY", "capture --frames 2").status, 1);
}

}  // namespace
