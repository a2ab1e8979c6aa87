// Start-up of the updater against a bare Qt 5 window of the same size, in one run: each is started
// alternately on a private Xvfb and timed from the start of the process to the map of its first
// top-level window. Prints the medians and their ratio.
//   bench_updater_startup [rounds]
// With QT_XCB_GL_INTEGRATION=xcb_glx in the environment the updater loads Qt's OpenGL integration
// as it did before it turned it off, which gives the figure to compare with.

#include "support/median.h"

#include <vumo_test/x_connection.h>
#include <vumo_test/x_session.h>

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Map {
  double msecs = 0;
  int width = 0, height = 0;
};

pid_t spawn(const std::vector<std::string> &argv) {
  std::vector<char *> args;
  for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
    throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Drops the events of earlier runs.
void drain(xcb_connection_t *connection) {
  xcb_flush(connection);
  while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) free(event);
}

// The first top-level window that is not override-redirect mapped on the root within 30 s.
std::optional<Map> timeToMap(const vumo::test::XConnection &x, const std::vector<std::string> &argv) {
  xcb_connection_t *connection = x.get();
  drain(connection);
  const Clock::time_point start = Clock::now();
  const pid_t pid = spawn(argv);
  const Clock::time_point deadline = start + std::chrono::seconds(30);
  std::optional<Map> map;
  while (!map && Clock::now() < deadline) {
    xcb_generic_event_t *event = xcb_poll_for_event(connection);
    if (!event) {
      pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
      poll(&fd, 1, 100);
      continue;
    }
    if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
      const auto *notify = reinterpret_cast<xcb_map_notify_event_t *>(event);
      if (notify->event == x.root() && !notify->override_redirect) {
        const double msecs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, notify->window), nullptr);
        map = Map{msecs, geometry ? geometry->width : 0, geometry ? geometry->height : 0};
        free(geometry);
      }
    }
    free(event);
  }
  stop(pid);
  return map;
}


}  // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
  try {
    const std::shared_ptr<vumo::test::XSession> session =
        vumo::test::XSession::start(vumo::test::XSessionOptions{1920, 1080, 24, false});
    session->exportDisplay();
    vumo::test::XConnection x(session->display());
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.get(), x.root(), XCB_CW_EVENT_MASK, &mask);

    char folderTemplate[] = "/tmp/bench_updater_startup.XXXXXX";
    const std::filesystem::path folder = mkdtemp(folderTemplate);
    std::filesystem::create_directories(folder / "AppData");
    std::filesystem::create_directories(folder / "temp");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    // The updater goes no further than its check, which finds no service; nothing is killed or opened.
    setenv("VUMO_APPDC_UPDATE_URL", "http://127.0.0.1:9/update", 1);
    setenv("VUMO_UPGRADE_KILLALL", "/bin/true", 1);
    setenv("VUMO_UPGRADE_OPEN", "/bin/true", 1);
    const std::vector<std::string> updater{VUMO_UPDATER_PATH, "-stand_app_data_path=" + (folder / "AppData").string(),
                                           "-stand_temp_path=" + (folder / "temp").string()};

    const std::optional<Map> first = timeToMap(x, updater);  // also warms the file cache
    if (!first) throw std::runtime_error("the updater mapped no window");
    const std::vector<std::string> bare{VUMO_BARE_WINDOW_PATH, std::to_string(first->width),
                                        std::to_string(first->height)};
    timeToMap(x, bare);

    std::vector<double> updaterMsecs, bareMsecs;
    for (int round = 0; round < rounds; ++round) {
      for (const auto *run : {&updater, &bare}) {
        const std::optional<Map> map = timeToMap(x, *run);
        if (!map) throw std::runtime_error((*run)[0] + " mapped no window");
        (run == &updater ? updaterMsecs : bareMsecs).push_back(map->msecs);
      }
    }
    std::filesystem::remove_all(folder);
    const double u = median(updaterMsecs), b = median(bareMsecs);
    std::printf("window %dx%d, %d rounds\n", first->width, first->height, rounds);
    std::printf("updater:   median %.1f ms (min %.1f, max %.1f)\n", u,
                *std::min_element(updaterMsecs.begin(), updaterMsecs.end()),
                *std::max_element(updaterMsecs.begin(), updaterMsecs.end()));
    std::printf("bare Qt 5: median %.1f ms (min %.1f, max %.1f)\n", b,
                *std::min_element(bareMsecs.begin(), bareMsecs.end()),
                *std::max_element(bareMsecs.begin(), bareMsecs.end()));
    std::printf("ratio: %.2fx (goal <= 1.2x)\n", u / b);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "bench_updater_startup: %s\n", e.what());
    return 1;
  }
  return 0;
}
