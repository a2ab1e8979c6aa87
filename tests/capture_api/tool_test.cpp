// vumo-capture as the lead's scripts use it: a real process on the X session.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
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
#include "vumo_test/wait_until.h"
#include "vumo_test/x_session.h"

namespace {

struct ToolRun {
  int status = -1;
  std::string out, err;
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
  return {WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1, result.out, result.err};
}

// A shell command line, for pipelines and terminals; $TOOL names the tool.
ToolRun runShell(const std::string &display, const std::string &script) {
  vumo::test::ChildSpec spec{"sh", {"-c", script}};
  spec.environment = {{"DISPLAY", display}, {"TOOL", VUMO_CAPTURE_TOOL}};
  const vumo::test::ChildResult result = vumo::test::runChild(spec, std::chrono::seconds(120));
  return {WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1, result.out, result.err};
}

size_t count(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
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

TEST_F(ToolTest, RefusesABadCommandLineInOneLineAndAnswersHelpAndVersion) {
  struct Case {
    const char *arguments;
    const char *named;  // what the one line says
  };
  const Case cases[] = {
      {"capture --fps 4", "--fps needs a rate of 5 to 60"},
      {"capture --window 5 --screen 1", "--window cannot be combined"},
      {"fly", "unknown command: fly"},
      {"capture --bogus", "unknown option: --bogus"},
      {"capture --frames", "--frames needs a value"},
      {"list --bogus", "list takes only --json, not --bogus"},
      {"capture --png -", "--png needs a folder"},
      {"shot", "shot needs a FILE or -"},
      {"shot a.png b.png", "shot writes one file"},
      {"shot --frames 3 -", "shot takes no --frames"},
  };
  for (const Case &c : cases) {
    const ToolRun run = runTool(onDisplay(), c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_EQ(run.err.rfind(std::string("vumo-capture: ") + c.named, 0), 0u) << c.arguments << "\n" << run.err;
    EXPECT_EQ(count(run.err, "\n"), 2u) << c.arguments << "\n" << run.err;
    EXPECT_NE(run.err.find("try 'vumo-capture --help'"), std::string::npos) << run.err;
  }
  for (const char *option : {"--raw", "--png"}) {
    const vumo::test::ChildResult empty = vumo::test::runChild({VUMO_CAPTURE_TOOL, {"capture", option, ""}});
    EXPECT_EQ(empty.exitCode(), 2) << option << " with an empty name";
  }
  // No arguments: the short usage, on standard error, as an error.
  const ToolRun bare = runTool(onDisplay(), "");
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.out, "");
  EXPECT_EQ(bare.err.rfind("usage: vumo-capture", 0), 0u) << bare.err;
  EXPECT_LT(bare.err.size(), 400u) << bare.err;

  const ToolRun help = runTool(onDisplay(), "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: vumo-capture"), std::string::npos);
  EXPECT_NE(help.out.find("ffmpeg -f rawvideo"), std::string::npos);
  const ToolRun version = runTool(onDisplay(), "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("vumo-capture 6.", 0), 0u) << version.out;
}

TEST_F(ToolTest, SaysItCannotOpenTheDisplay) {
  for (const char *environment : {"-u DISPLAY -u WAYLAND_DISPLAY", "-u WAYLAND_DISPLAY DISPLAY=:4242"}) {
    for (const char *arguments : {"list", "capture --frames 2", "shot -"}) {
      const ToolRun run = runTool(environment, arguments);
      EXPECT_EQ(run.status, 1) << environment << " " << arguments;
      EXPECT_EQ(run.out, "") << environment << " " << arguments;
      EXPECT_EQ(run.err.rfind("vumo-capture: cannot open display", 0), 0u) << environment << " " << run.err;
    }
  }
}

TEST_F(ToolTest, AWriteFailureIsAnErrorThatSaysWhatFailedAndWhy) {
  const vumo::test::TempDir temp("vumo-capture-write");
  const std::string file = temp.path() + "/a-file";
  std::ofstream(file) << "not a folder";
  struct Case {
    std::string arguments;
    std::string said;
  };
  const Case cases[] = {
      {"capture --frames 2 --png " + file, "cannot write into " + file + ": Not a directory"},
      {"capture --frames 2 --png " + file + "/sub", "cannot create " + file + "/sub: Not a directory"},
      {"capture --frames 2 --raw /dev/full", "cannot write /dev/full: No space left on device"},
      {"shot /dev/full", "cannot write /dev/full: No space left on device"},
      {"shot " + file + "/x.png", "cannot create " + file + "/x.png: Not a directory"},
  };
  for (const Case &c : cases) {
    const ToolRun run = runTool(onDisplay(), c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_NE(run.err.find("vumo-capture: " + c.said), std::string::npos) << c.arguments << "\n" << run.err;
  }
  // A reader that stops early is a failed write too, not a silent end.
  const ToolRun closed = runShell(session->display(), "\"$TOOL\" capture --frames 50 --raw - | head -c 10 >/dev/null");
  EXPECT_NE(closed.err.find("cannot write standard output: Broken pipe"), std::string::npos) << closed.err;
}

TEST_F(ToolTest, ShotWritesOnePngToAFileOrToStandardOutput) {
  const vumo::test::TempDir temp("vumo-capture-shot");
  const std::string file = temp.path() + "/shot.png";
  const ToolRun toFile = runTool(onDisplay(), "shot --rect 0,0,200,100 " + file);
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(pngSize(file), std::make_pair(200u, 100u));

  const ToolRun toStdout = runTool(onDisplay(), "shot -");
  ASSERT_EQ(toStdout.status, 0) << toStdout.err;
  const std::string piped = temp.path() + "/piped.png";
  std::ofstream(piped, std::ios::binary) << toStdout.out;
  EXPECT_EQ(pngSize(piped), std::make_pair(1920u, 1080u));
}

TEST_F(ToolTest, RawFramesOnStandardOutputEncodeWithFfmpeg) {
  const vumo::test::TempDir temp("vumo-capture-raw");
  // The pipeline the help shows, decoded back into one picture per frame.
  const ToolRun run = runShell(session->display(),
                               "set -e; cd '" + temp.path() + "'; \"$TOOL\" capture --frames 6 --fps 10 "
                               "--rect 0,0,320,240 --raw - | ffmpeg -nostdin -loglevel error -f rawvideo "
                               "-pixel_format bgra -video_size 320x240 -framerate 10 -i - frame-%02d.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("frames:        6"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("raw: 6 frames of 320x240 bgra, 0 dropped"), std::string::npos) << run.err;
  EXPECT_EQ(pngSize(temp.path() + "/frame-01.png"), std::make_pair(320u, 240u));
  EXPECT_EQ(pngSize(temp.path() + "/frame-06.png"), std::make_pair(320u, 240u));
  EXPECT_EQ(pngSize(temp.path() + "/frame-07.png"), std::make_pair(0u, 0u));
}

TEST_F(ToolTest, SignalsEndACaptureWithItsSummary) {
  for (const auto &[number, name] : {std::pair{SIGINT, "Interrupt"}, std::pair{SIGTERM, "Terminated"}}) {
    const vumo::test::TempDir temp("vumo-capture-signal");
    vumo::test::ChildSpec spec{VUMO_CAPTURE_TOOL, {"capture", "--seconds", "120", "--png", temp.path()}};
    spec.environment = {{"DISPLAY", session->display()}};
    spec.captureOutput = spec.captureErrors = true;
    vumo::test::ChildProcess tool = vumo::test::ChildProcess::spawn(spec);
    struct stat info;
    const std::string first = temp.path() + "/frame-000001.png";
    ASSERT_TRUE(vumo::test::waitUntil([&] { return stat(first.c_str(), &info) == 0; }, std::chrono::seconds(60)));
    ::kill(tool.pid(), number);
    ASSERT_TRUE(tool.finish(std::chrono::seconds(60))) << name;
    EXPECT_EQ(tool.describeExit(), "exit code 0") << name << "\n" << tool.err();
    EXPECT_NE(tool.out().find("frames:"), std::string::npos) << name << "\n" << tool.out();
    EXPECT_NE(tool.err().find(std::string("stopped by ") + name), std::string::npos) << tool.err();
  }
}

TEST_F(ToolTest, ShowsProgressOnATerminalOnly) {
  // script gives the tool a terminal; the progress line rewrites itself with carriage returns.
  const ToolRun terminal =
      runShell(session->display(), "script -qefc '\"$TOOL\" capture --frames 8 --fps 10' /dev/null");
  ASSERT_EQ(terminal.status, 0) << terminal.out << terminal.err;
  EXPECT_NE(terminal.out.find("\r8 frames, "), std::string::npos) << terminal.out;
  const ToolRun piped = runTool(onDisplay(), "capture --frames 8 --fps 10");
  ASSERT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err.find(" frames, "), std::string::npos) << piped.err;
  // Binary frames are not written onto a terminal.
  for (const char *arguments : {"shot -", "capture --frames 2 --raw -"}) {
    const ToolRun raw = runShell(session->display(), std::string("script -qefc '\"$TOOL\" ") + arguments + "' /dev/null");
    EXPECT_EQ(raw.status, 2) << arguments;
    EXPECT_NE(raw.out.find("standard output is a terminal"), std::string::npos) << raw.out;
  }
}

}  // namespace
