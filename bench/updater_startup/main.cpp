// Start-up of the updater against two windows of the same size, in one run: a bare Qt 5 window with Qt's
// defaults (which loads the OpenGL integration), and one like the updater's (integration off, a label, a
// progress bar and a button). Each is started in turn on a private Xvfb and timed from the start of the
// process to the map of its first top-level window. Prints the medians and the ratios; the like-for-like
// ratio is also given with the updater's 20 ms wait for the preference refresh added to the anchor.
//   bench_updater_startup [rounds]

#include "support/median.h"

#include <vumo_test/child_process.h>
#include <vumo_test/temp_dir.h>
#include <vumo_test/x_connection.h>
#include <vumo_test/x_session.h>

#include <xcb/xcb.h>

#include <poll.h>
#include <stdlib.h>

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

namespace {

using Clock = std::chrono::steady_clock;
// The updater waits this long for the preference refresh before it goes on; the anchors have no such wait.
constexpr int kPreferenceWaitMs = 20;

struct Map {
  double msecs = 0;
  int width = 0, height = 0;
};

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
  vumo::test::ChildProcess child = vumo::test::ChildProcess::spawn({argv.front(), {argv.begin() + 1, argv.end()}});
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
  child.stop();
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

    const vumo::test::TempDir temp("bench_updater_startup");
    const std::filesystem::path folder = temp.path();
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
    std::vector<std::string> alike = bare;
    alike.push_back("--like-updater");
    timeToMap(x, bare);
    timeToMap(x, alike);

    const std::vector<const std::vector<std::string> *> runs{&updater, &bare, &alike};
    std::vector<std::vector<double>> msecs(runs.size());
    for (int round = 0; round < rounds; ++round) {
      for (size_t i = 0; i < runs.size(); ++i) {
        const std::optional<Map> map = timeToMap(x, *runs[i]);
        if (!map) throw std::runtime_error((*runs[i])[0] + " mapped no window");
        msecs[i].push_back(map->msecs);
      }
    }
    std::printf("window %dx%d, %d rounds, the three started in turn\n", first->width, first->height, rounds);
    const char *names[] = {"updater", "bare Qt 5, Qt's defaults", "like for like (GL off, same widgets)"};
    for (size_t i = 0; i < runs.size(); ++i) {
      std::printf("%-38s median %.1f ms (min %.1f, max %.1f)\n", names[i], median(msecs[i]),
                  *std::min_element(msecs[i].begin(), msecs[i].end()),
                  *std::max_element(msecs[i].begin(), msecs[i].end()));
    }
    const double u = median(msecs[0]), b = median(msecs[1]), like = median(msecs[2]);
    std::printf("ratio: %.2fx against Qt's defaults (goal <= 1.2x)\n", u / b);
    std::printf("like-for-like ratio: %.2fx (reported)\n", u / like);
    std::printf("like-for-like ratio with the %d ms preference wait: %.2fx (goal <= 1.2x)\n", kPreferenceWaitMs,
                u / (like + kPreferenceWaitMs));
  } catch (const std::exception &e) {
    std::fprintf(stderr, "bench_updater_startup: %s\n", e.what());
    return 1;
  }
  return 0;
}
