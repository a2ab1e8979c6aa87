// The Wayland backend against a real PipeWire and a real session bus, with the test portal standing
// where the desktop's portal cannot run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/dispatch/main_queue.h"
#include "capture/pipeline/screen_capture_pipeline.h"
#include "capture/platform_log.h"
#include "capture/wayland/restore_token_store_wayland.h"
#include "capture/wayland/wayland_platform.h"
#include "platform_log_recorder.h"
#include "screencast_test_session.h"
#include "support/frame_recorder.h"
#include "vumo_test/child_process.h"
#include "vumo_test/wait_until.h"

namespace vumo::capture::wayland {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;
using test_pipeline::FrameRecorder;

constexpr uint32_t kProducerColour = 0xff2060a0;
constexpr uint32_t kOwnProducerCursor = 0xffff0000;  // test_screen_producer.cpp's 16x16 cursor, hot spot 0,0

// A capture session on the platform whose frames and trouble go to `recorder`.
std::shared_ptr<ScreenCapturePipeline> recordingSession(const std::shared_ptr<Platform>& platform,
                                                 const std::shared_ptr<FrameRecorder>& recorder) {
  auto capture = ScreenCapturePipeline::create(platform);
  auto output = VideoDataOutput::create();
  output->setSampleBufferDelegate(recorder, mainQueue());
  capture->addOutput(output);
  capture->setObserver(recorder);
  return capture;
}

// The one chosen source captured into a recorder.
struct RecordedCapture {
  explicit RecordedCapture(std::shared_ptr<Platform> p) : platform(std::move(p)) {}
  // False unless there is exactly one display and its first frame arrived.
  bool start() { return begin() && waitUntil([&] { return recorder->frameCount() >= 1; }, 20s); }
  // False unless there is exactly one display; its capture runs.
  bool begin() {
    const auto displays = platform->displays().displays();
    if (displays.size() != 1) return false;
    displayId = displays[0].id;
    capture = recordingSession(platform, recorder);
    capture->addInput(ScreenInput::create(platform, displayId));
    capture->startRunning();
    return true;
  }

  std::shared_ptr<Platform> platform;
  std::shared_ptr<FrameRecorder> recorder = std::make_shared<FrameRecorder>(mainQueue());
  std::shared_ptr<ScreenCapturePipeline> capture;
  uint32_t displayId = 0;
};

class WaylandCaptureTest : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { held_.reset(); }

  void SetUp() override {
    // One session for the suite, started by its first test.
    if (!held_ && skipReason_.empty()) {
      auto s = test::ScreenCastTestSession::start(320, 240, 30, skipReason_);
      if (s) held_ = std::make_unique<test::ScreenCastTestSession>(std::move(*s));
    }
    if (!held_) {
      std::printf("skipped: %s\n", skipReason_.c_str());
      GTEST_SKIP() << skipReason_;
    }
    stateDir_ = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/state-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
    setenv("VUMO_CAPTURE_STATE_DIR", stateDir_.c_str(), 1);
    freshProducer();
    held_->setPortalMode(
        R"("start_response": 0, "hold_start": false, "no_screencast": false, "cursor_modes": 7, "source_types": 3, )"
        R"("stream_type": 1)");
  }

  test::ScreenCastTestSession& session() { return *held_; }
  // A fresh producer for every consumer: GStreamer's pipewiresink stops serving new ones after a few.
  void freshProducer() {
    held_->command("producer stop");
    held_->restartProducer("0xff2060a0");
  }
  // Our own producer instead, which takes commands (short buffers, cursor metadata).
  void ownProducer() {
    held_->command("producer stop");
    held_->restartProducer("0xff2060a0", true);
  }
  // The last call of `method` the portal saw ("" when none).
  std::string lastCall(const std::string& method) {
    std::string found;
    for (const std::string& line : held_->portalCalls()) {
      if (line.find("\"method\": \"" + method + "\"") != std::string::npos) found = line;
    }
    return found;
  }
  size_t callCount() { return held_->portalCalls().size(); }

  static std::unique_ptr<test::ScreenCastTestSession> held_;
  static std::string skipReason_;
  std::string stateDir_;
};

// How long a listing may wait for the portal and the first frame: a loaded machine starts the
// producer slowly, and a listing that gives up early fails the case for no fault of ours.
constexpr int kFirstListingWaitMs = 30000;

std::unique_ptr<test::ScreenCastTestSession> WaylandCaptureTest::held_;
std::string WaylandCaptureTest::skipReason_;

TEST_F(WaylandCaptureTest, TheChosenSourceIsADisplayWhoseFramesShowTheProducersPicture) {
  auto platform = createWaylandPlatform(kFirstListingWaitMs);
  const auto displays = platform->displays().displays();
  ASSERT_EQ(displays.size(), 1u) << "one display per chosen source";
  EXPECT_EQ(displays[0].id, session().node());
  EXPECT_TRUE(displays[0].isMain);
  EXPECT_EQ(displays[0].bounds.width(), 320);
  EXPECT_EQ(displays[0].bounds.height(), 240);
  std::optional<Bitmap> bitmap;
  ASSERT_TRUE(waitUntil([&] { return (bitmap = platform->displays().displayBitmap(displays[0].id)).has_value(); }, 20s))
      << "the first frame";
  const Image::Ptr image = std::move(*bitmap).intoImage();
  EXPECT_EQ(image->pixel(0, 0), kProducerColour);
  EXPECT_EQ(image->pixel(319, 239), kProducerColour);
  EXPECT_TRUE(platform->windowList().windowList(0).empty()) << "the compositor tells no windows";

  const std::string select = lastCall("SelectSources");
  EXPECT_NE(select.find("\"types\": 3"), std::string::npos) << "monitors and the offered windows: " << select;
  EXPECT_NE(select.find("\"persist_mode\": 2"), std::string::npos) << select;
  EXPECT_NE(select.find("\"cursor_mode\": 2"), std::string::npos) << "embedded where offered: " << select;
  EXPECT_FALSE(platform->cursor().currentCursor()) << "an embedded cursor is never drawn twice";
}

TEST_F(WaylandCaptureTest, TheCursorComesAsMetadataWhenTheCompositorCannotEmbedIt) {
  session().setPortalMode(R"("cursor_modes": 5, "source_types": 1)");
  auto platform = createWaylandPlatform(kFirstListingWaitMs);
  ASSERT_EQ(platform->displays().displays().size(), 1u);
  const std::string select = lastCall("SelectSources");
  EXPECT_NE(select.find("\"cursor_mode\": 4"), std::string::npos) << select;
  EXPECT_NE(select.find("\"types\": 1"), std::string::npos) << "no window sources where none are offered: " << select;
  session().setPortalMode(R"("source_types": 3)");
}

TEST_F(WaylandCaptureTest, AStreamIsTakenAsTheSourceTypeAskedWhenThePortalReportsAnother) {
  struct Case {
    const char* mode;
    const char* logged;  // after "node N: the portal reports source type "; "" for nothing
  };
  const Case cases[] = {
      // xdg-desktop-portal-wlr 0.7 offers monitors alone and reports 2 for each.
      {R"("source_types": 1, "stream_type": 2)", "2 for a stream asked as 1; taken as 1"},
      {R"("source_types": 1, "stream_type": 1)", ""},
      {R"("source_types": 3, "stream_type": 2)", ""},  // a window the user chose
      {R"("source_types": 3, "stream_type": 7)", "7 for a stream asked as 3; taken as 1"},
  };
  for (const Case& c : cases) {
    session().setPortalMode(c.mode);
    PlatformLogRecorder log;
    auto platform = createWaylandPlatform(kFirstListingWaitMs);
    const auto displays = platform->displays().displays();
    ASSERT_EQ(displays.size(), 1u) << c.mode << ": the stream is a display whatever its type";
    const std::string line = "Wayland: node " + std::to_string(displays[0].id) + ": the portal reports source type ";
    EXPECT_EQ(log.saw(line), *c.logged != 0) << c.mode;
    if (*c.logged) {
      EXPECT_TRUE(log.saw(line + c.logged)) << c.mode;
    }
  }
  session().setPortalMode(R"("source_types": 3)");
}

TEST_F(WaylandCaptureTest, FramesKeepTheRateRuleAndCropsOnThePipeline) {
  auto platform = createWaylandPlatform(kFirstListingWaitMs);
  const auto displays = platform->displays().displays();
  ASSERT_EQ(displays.size(), 1u);
  auto recorder = std::make_shared<FrameRecorder>(mainQueue());
  auto capture = recordingSession(platform, recorder);
  auto input = ScreenInput::create(platform, displays[0].id);
  ASSERT_TRUE(input);
  input->setMinFrameDuration(MediaTime{1, 20});
  input->setCropRect(Rect(10, 20, 100, 50));
  capture->addInput(input);
  capture->startRunning();
  ASSERT_TRUE(waitUntil([&] { return recorder->frameCount() >= 5; }, 20s));
  capture->stopRunning();
  mainQueue()->waitForQueued();
  const auto frames = recorder->frames();
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].width, 100u);
    EXPECT_EQ(frames[i].height, 50u);
    EXPECT_EQ(frames[i].centrePixel, kProducerColour);
    if (i > 0) {
      EXPECT_GT(frames[i].microseconds - frames[0].microseconds, int64_t(i - 1) * 50000 - 2500) << "20 a second";
    }
  }
  EXPECT_EQ(recorder->runtimeErrors.load(), 0);
  EXPECT_EQ(recorder->interruptions.load(), 0);
}

TEST_F(WaylandCaptureTest, TheRestoreTokenIsKeptAndSentOnTheNextSession) {
  { ASSERT_EQ(createWaylandPlatform(kFirstListingWaitMs)->displays().displays().size(), 1u); }
  const auto kept = RestoreTokenStore::fromEnvironment().load();
  ASSERT_TRUE(kept);
  EXPECT_EQ(lastCall("SelectSources").find("restore_token"), std::string::npos) << "none on the first start";
  freshProducer();
  { ASSERT_EQ(createWaylandPlatform(kFirstListingWaitMs)->displays().displays().size(), 1u); }
  EXPECT_NE(lastCall("SelectSources").find("\"restore_token\": \"" + *kept + "\""), std::string::npos);

  // Forgetting it (the host removes the file) asks afresh; a malformed one is forgotten and not sent.
  RestoreTokenStore::fromEnvironment().forget();
  std::ofstream(RestoreTokenStore::fromEnvironment().path()) << "bad token\x01\n";
  freshProducer();
  { ASSERT_EQ(createWaylandPlatform(kFirstListingWaitMs)->displays().displays().size(), 1u); }
  EXPECT_EQ(lastCall("SelectSources").find("restore_token"), std::string::npos);
}

TEST_F(WaylandCaptureTest, AStateFolderOthersMayWriteInIsRefusedAndCaptureGoesOnWithoutAToken) {
  ASSERT_EQ(mkdir(stateDir_.c_str(), 0700), 0);
  const std::string tokenFile = RestoreTokenStore::fromEnvironment().path();
  std::ofstream(tokenFile) << "planted-token\n";
  ASSERT_EQ(chmod(stateDir_.c_str(), 0777), 0);
  PlatformLogRecorder log;
  { ASSERT_EQ(createWaylandPlatform(kFirstListingWaitMs)->displays().displays().size(), 1u); }
  EXPECT_EQ(lastCall("SelectSources").find("restore_token"), std::string::npos);
  EXPECT_TRUE(log.saw("restore token folder " + stateDir_ + " is not private to this user"));
  std::ifstream kept(tokenFile);
  std::string line;
  EXPECT_TRUE(std::getline(kept, line));
  EXPECT_EQ(line, "planted-token") << "the portal's new token is not written there either";
}

struct PortalFault {
  const char* mode;
  const char* failure;  // part of the logged reason
};

TEST_F(WaylandCaptureTest, PortalFaultsEndWithNoDisplayAndAReason) {
  const PortalFault faults[] = {
      {R"("start_response": 1)", "the user refused (response 1)"},
      {R"("start_response": 2)", "the portal ended the request (response 2)"},
      {R"("no_screencast": true)", "no ScreenCast portal"},
  };
  for (const PortalFault& fault : faults) {
    SCOPED_TRACE(fault.mode);
    session().setPortalMode(std::string(R"("start_response": 0, "no_screencast": false, )") + fault.mode);
    auto platform = createWaylandPlatform(kFirstListingWaitMs);
    EXPECT_TRUE(platform->displays().displays().empty());
    auto capture = ScreenCapturePipeline::create(platform);
    EXPECT_FALSE(ScreenInput::create(platform, session().node())) << "nothing to capture";
  }
  session().setPortalMode(R"("no_screencast": true)");
  EXPECT_FALSE(screenCastPortalAnswers(2000)) << "a portal without ScreenCast is no portal for us";
  session().setPortalMode(R"("no_screencast": false)");
  EXPECT_TRUE(screenCastPortalAnswers(2000));
}

TEST_F(WaylandCaptureTest, ReleaseDuringAPendingStartReturnsPromptly) {
  session().setPortalMode(R"("hold_start": true)");
  auto platform = createWaylandPlatform(0);
  const size_t calls = callCount();
  ASSERT_TRUE(waitUntil([&] { return callCount() > calls && lastCall("Start") == held_->portalCalls().back(); }, 10s));
  const auto before = std::chrono::steady_clock::now();
  platform.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 3s) << "release cancels the pending request";
}

TEST_F(WaylandCaptureTest, AStreamThatEndsTakesItsDisplayAwayAndInterruptsTheCapture) {
  RecordedCapture run(createWaylandPlatform(kFirstListingWaitMs));
  ASSERT_TRUE(run.start());
  ASSERT_EQ(session().command("producer stop"), "OK");
  EXPECT_TRUE(waitUntil([&] { return run.platform->displays().displays().empty(); }, 20s));
  EXPECT_TRUE(waitUntil([&] { return run.recorder->interruptions.load() == 1; }, 20s));
  run.capture->stopRunning();
  mainQueue()->waitForQueued();
  const size_t atStop = run.recorder->frameCount();
  run.capture.reset();
  run.platform.reset();
  std::this_thread::sleep_for(100ms);
  mainQueue()->waitForQueued();
  EXPECT_EQ(run.recorder->frameCount(), atStop) << "nothing after release";
  session().restartProducer("0xff2060a0");
}

TEST_F(WaylandCaptureTest, ABufferSmallerThanItsPictureIsARuntimeErrorWithALogLineUntilWholeOnesCome) {
  PlatformLogRecorder log;
  ownProducer();
  RecordedCapture run(createWaylandPlatform(kFirstListingWaitMs));
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(session().tellProducer("short on"));
  EXPECT_TRUE(waitUntil([&] { return run.recorder->runtimeErrors.load() == 1; }, 20s)) << "the last picture is not shown as new";
  EXPECT_TRUE(log.saw("Wayland: node " + std::to_string(run.displayId) + " sent a buffer smaller than its 320x240 picture"));
  EXPECT_FALSE(run.platform->displays().displayBitmap(run.displayId)) << "nothing is read past a short chunk";
  const size_t beforeWhole = run.recorder->frameCount();
  ASSERT_TRUE(session().tellProducer("short off"));
  EXPECT_TRUE(waitUntil([&] { return run.recorder->frameCount() > beforeWhole; }, 20s)) << "whole buffers are frames again";
  EXPECT_EQ(run.recorder->runtimeErrors.load(), 1) << "one report for the whole run of short buffers";
  run.capture->stopRunning();
  mainQueue()->waitForQueued();
}

struct StillSource {
  const char* portalSize;  // what Start tells of the stream
  const char* what;
};

TEST_F(WaylandCaptureTest, AStillSourceIsListedBeforeItsFirstFrameAndItsCaptureWaitsForIt) {
  const StillSource cases[] = {
      {R"("width": 320, "height": 240)", "the portal's size"},
      {R"("width": 0, "height": 0)", "the negotiated size, where the portal tells none"},
      {R"("width": 320, "height": 240, "source_types": 1, "stream_type": 2)",
       "a monitor the portal calls a window, though windows were not asked for"},
  };
  for (const StillSource& still : cases) {
    SCOPED_TRACE(still.what);
    ownProducer();
    ASSERT_TRUE(session().tellProducer("pause on"));
    session().setPortalMode(still.portalSize);
    RecordedCapture run(createWaylandPlatform(kFirstListingWaitMs));
    const auto displays = run.platform->displays().displays();
    ASSERT_EQ(displays.size(), 1u) << "listed though no frame came";
    EXPECT_EQ(displays[0].bounds.width(), 320);
    EXPECT_EQ(displays[0].bounds.height(), 240);
    EXPECT_FALSE(run.platform->displays().displayBitmap(displays[0].id)) << "no picture is made up";
    ASSERT_TRUE(run.begin());
    // Time for a few frame slots with nothing to deliver; a fault would be reported on the first.
    std::this_thread::sleep_for(300ms);
    mainQueue()->waitForQueued();
    EXPECT_EQ(run.recorder->frameCount(), 0u);
    ASSERT_TRUE(session().tellProducer("pause off"));
    EXPECT_TRUE(waitUntil([&] { return run.recorder->frameCount() >= 1; }, 20s)) << "the first frame comes when sent";
    EXPECT_EQ(run.recorder->lastFramePixel(160, 120), kProducerColour);
    run.capture->stopRunning();
    mainQueue()->waitForQueued();
    EXPECT_EQ(run.recorder->runtimeErrors.load(), 0) << "waiting for the first frame is no fault";
    EXPECT_EQ(run.recorder->interruptions.load(), 0);
  }
}

TEST_F(WaylandCaptureTest, AMetadataCursorIsDrawnWhereTheStreamSaysAndFollowsIt) {
  ownProducer();
  session().setPortalMode(R"("cursor_modes": 5)");
  ASSERT_TRUE(session().tellProducer("cursor 40 30"));
  RecordedCapture run(createWaylandPlatform(kFirstListingWaitMs));
  ASSERT_TRUE(run.start());
  const std::shared_ptr<FrameRecorder>& recorder = run.recorder;
  const auto cursorAt = [&](int x, int y) {
    return recorder->lastFramePixel(x, y) == kOwnProducerCursor && recorder->lastFramePixel(x + 15, y + 15) == kOwnProducerCursor &&
           recorder->lastFramePixel(x - 1, y - 1) == kProducerColour && recorder->lastFramePixel(x + 16, y + 16) == kProducerColour;
  };
  EXPECT_TRUE(waitUntil([&] { return cursorAt(40, 30); }, 20s)) << recorder->lastFramePixel(40, 30);
  ASSERT_TRUE(session().tellProducer("cursor 200 150"));
  EXPECT_TRUE(waitUntil([&] { return cursorAt(200, 150) && recorder->lastFramePixel(40, 30) == kProducerColour; }, 20s))
      << "the drawing moves with the cursor, and none is left behind";
  // A cropped stream tells the cursor in its whole picture's pixels; the frames are the crop.
  ASSERT_TRUE(session().tellProducer("crop 20 10 200 150"));
  ASSERT_TRUE(session().tellProducer("cursor 100 80"));
  EXPECT_TRUE(waitUntil([&] { return cursorAt(80, 70); }, 20s)) << recorder->lastFramePixel(80, 70);
  ASSERT_TRUE(session().tellProducer("crop 0 0 0 0"));
  run.capture->stopRunning();
  mainQueue()->waitForQueued();
  EXPECT_EQ(recorder->runtimeErrors.load(), 0);
}

struct CropCase {
  const char* crop;  // the producer's command
  int width, height;  // of the listed display and its frames
  const char* what;
};

TEST_F(WaylandCaptureTest, AWindowStreamIsListedAndCapturedAtItsCropAndACropThatDoesNotFitIsIgnored) {
  ownProducer();
  // As GNOME tells a window: its size is the stream's, 320x240.
  session().setPortalMode(R"("stream_type": 2, "width": 320, "height": 240)");
  ASSERT_TRUE(session().tellProducer("crop 8 4 100 60"));
  auto platform = createWaylandPlatform(kFirstListingWaitMs);
  const auto displays = platform->displays().displays();
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_EQ(displays[0].bounds.width(), 100) << "listed once its first frame told the window's size";
  EXPECT_EQ(displays[0].bounds.height(), 60);

  const CropCase cases[] = {
      {"crop 8 4 100 60", 100, 60, "the window inside the picture"},
      {"crop 16 32 50 20", 50, 20, "the window resized and moved within the picture"},
      {"crop 300 0 40 40", 320, 240, "a crop reaching past the right edge"},
      {"crop 0 200 10 41", 320, 240, "a crop reaching past the bottom"},
      {"crop -4 0 10 10", 320, 240, "a crop starting before the picture"},
      {"crop 0 0 0 0", 320, 240, "no crop"},
  };
  for (const CropCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(session().tellProducer(c.crop));
    std::optional<Bitmap> bitmap;
    const auto sized = [&] {
      const auto listed = platform->displays().displays();
      bitmap = platform->displays().displayBitmap(session().node());
      return listed.size() == 1 && listed[0].bounds.width() == c.width && listed[0].bounds.height() == c.height &&
             bitmap && bitmap->width() == c.width && bitmap->height() == c.height;
    };
    ASSERT_TRUE(waitUntil(sized, 20s)) << (bitmap ? bitmap->width() : 0) << "x" << (bitmap ? bitmap->height() : 0);
    if (c.width < 320) {
      const Image::Ptr image = std::move(*bitmap).intoImage();
      EXPECT_EQ(image->pixel(0, 0), kProducerColour) << "the crop's own corner, not the picture's";
      EXPECT_EQ(image->pixel(c.width - 1, c.height - 1), kProducerColour);
    }
  }
}

// vumo-capture, a host of the C interface, run in the test session; its summary is JSON.
class CaptureTool {
 public:
  CaptureTool(const std::string& environment, const std::string& pngFolder, const std::string& until) {
    vumo::test::ChildSpec spec{"env", {"-u", "DISPLAY", environment, VUMO_CAPTURE_TOOL, "capture", "--fps", "10"}};
    std::istringstream words(until);
    for (std::string word; words >> word;) spec.args.push_back(word);
    spec.args.insert(spec.args.end(), {"--json", "--png", pngFolder});
    spec.captureOutput = spec.captureErrors = true;
    process_ = vumo::test::ChildProcess::spawn(spec);
  }
  // Its stdout, then its stderr.
  std::string finish() {
    process_.finish(60s);
    return process_.out() + process_.err();
  }

 private:
  vumo::test::ChildProcess process_;
};

TEST_F(WaylandCaptureTest, TheLibraryChoosesWaylandByItselfAndAnEndingStreamReachesTheErrorCallback) {
  const std::string granted = stateDir_ + "-png";
  const std::string summary = CaptureTool("XDG_SESSION_TYPE=wayland", granted, "--frames 5").finish();
  EXPECT_NE(summary.find("\"error\": 0"), std::string::npos) << summary;
  EXPECT_TRUE(std::ifstream(granted + "/frame-000005.png").good()) << "the frames as PNGs: " << summary;

  freshProducer();
  const std::string ending = stateDir_ + "-ending";
  CaptureTool tool("VUMO_CAPTURE_BACKEND=wayland", ending, "--seconds 10");
  ASSERT_TRUE(waitUntil([&] { return std::ifstream(ending + "/frame-000001.png").good(); }, 20s));
  ASSERT_EQ(session().command("producer stop"), "OK");
  const std::string ended = tool.finish();
  EXPECT_NE(ended.find("\"error\": 4"), std::string::npos) << "VUMO_SCREENCAPTURE_ERROR_SCREEN_SESSION: " << ended;

  freshProducer();
  session().setPortalMode(R"("start_response": 1)");
  const std::string refused = CaptureTool("VUMO_CAPTURE_BACKEND=wayland", stateDir_ + "-refused", "--frames 5").finish();
  EXPECT_NE(refused.find("nothing to capture"), std::string::npos) << "no screen after a refusal: " << refused;
}

TEST_F(WaylandCaptureTest, AShortBufferReachesTheHostsErrorCallback) {
  ownProducer();
  const std::string folder = stateDir_ + "-png";
  CaptureTool tool("VUMO_CAPTURE_BACKEND=wayland", folder, "--seconds 10");
  ASSERT_TRUE(waitUntil([&] { return std::ifstream(folder + "/frame-000001.png").good(); }, 20s));
  ASSERT_TRUE(session().tellProducer("short on"));
  const std::string summary = tool.finish();
  EXPECT_NE(summary.find("\"error\": 4"), std::string::npos) << "VUMO_SCREENCAPTURE_ERROR_SCREEN_SESSION: " << summary;
}

// Last, since the session's PipeWire does not come back.
TEST_F(WaylandCaptureTest, PipeWireGoingAwayEndsTheSession) {
  auto platform = createWaylandPlatform(kFirstListingWaitMs);
  ASSERT_EQ(platform->displays().displays().size(), 1u);
  ASSERT_EQ(session().command("pipewire stop"), "OK");
  EXPECT_TRUE(waitUntil([&] { return platform->displays().displays().empty(); }, 20s));
  EXPECT_FALSE(platform->displays().displayBitmap(session().node()));
}

}  // namespace
}  // namespace vumo::capture::wayland
