#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "vumo_test/test_client.h"
#include "vumo_test/x_session.h"

namespace capture_fps {

// What the screen does while the tools capture it.
enum class Scene {
  Still,  // nothing moves
  Clock,  // one small window redraws once a second
  Video,  // a full-screen window redraws 60 times a second
};

const char* nameOf(Scene scene);

// Fills a client with a new colour every period from construction to destruction.
class Redrawer {
 public:
  Redrawer(vumo::test::TestClient& client, std::chrono::milliseconds period);
  ~Redrawer();

  Redrawer(const Redrawer&) = delete;
  Redrawer& operator=(const Redrawer&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Plays the scene on the X session from construction to destruction.
class ScenePlayer {
 public:
  ScenePlayer(const vumo::test::XSession& x, Scene scene);
  ~ScenePlayer();

  ScenePlayer(const ScenePlayer&) = delete;
  ScenePlayer& operator=(const ScenePlayer&) = delete;

 private:
  std::unique_ptr<vumo::test::TestClient> client_;
  std::unique_ptr<Redrawer> redrawer_;
};

}  // namespace capture_fps
