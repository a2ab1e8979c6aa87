#include "screen_scene.h"

#include <chrono>
#include <cstdio>

namespace capture_fps {

const char* nameOf(Scene scene) {
  switch (scene) {
    case Scene::Still: return "still";
    case Scene::Clock: return "clock";
    case Scene::Video: return "video";
  }
  return "?";
}

Redrawer::Redrawer(vumo::test::TestClient& client, std::chrono::milliseconds period) {
  thread_ = std::thread([this, &client, period] {
    auto next = std::chrono::steady_clock::now();
    for (unsigned tick = 0; !stop_; ++tick) {
      char colour[16];
      std::snprintf(colour, sizeof colour, "color %06x", (tick * 0x2f1b07u) & 0xffffffu);
      client.send(colour);
      next += period;
      std::this_thread::sleep_until(next);
    }
  });
}

Redrawer::~Redrawer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

ScenePlayer::ScenePlayer(const vumo::test::XSession& x, Scene scene) {
  if (scene == Scene::Still) return;
  vumo::test::TestClientOptions options;
  options.title = nameOf(scene);
  if (scene == Scene::Clock) {
    options.x = 1760, options.y = 10, options.width = 150, options.height = 40;
  } else {
    options.x = 0, options.y = 0, options.width = 1920, options.height = 1080;
  }
  client_ = vumo::test::TestClient::launch(x, options);
  redrawer_ = std::make_unique<Redrawer>(
      *client_, scene == Scene::Clock ? std::chrono::milliseconds(1000) : std::chrono::milliseconds(1000 / 60));
}

ScenePlayer::~ScenePlayer() = default;

}  // namespace capture_fps
