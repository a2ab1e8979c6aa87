#pragma once

#include <map>
#include <mutex>
#include <type_traits>

#include "vumo_screencapture_export.h"

// The callback registry: one host function and its user data per callback kind. Emitters look a kind up
// at the moment of an event and call the function themselves, outside the registry's lock.
class VUMO_SCREENCAPTURE_API VumoCaptureSettings {
 public:
  // Any function type; stored as registered and cast back to the kind's type by the emitter.
  using Callback = void (*)();

  struct Entry {
    Callback function = nullptr;
    void *userData = nullptr;

    // The function as the kind's callback type; null when none is registered.
    template <typename Function>
    Function as() const {
      return reinterpret_cast<Function>(function);
    }
  };

  // Registering a kind again replaces both values; a null function switches the kind off.
  void registerCallback(int kind, Callback callback, void *data);
  // {null, null} for a kind never registered.
  Entry getCallback(int kind) const;

  template <typename Function,
            typename = std::enable_if_t<std::is_function_v<std::remove_pointer_t<Function>>>>
  void registerCallback(int kind, Function callback, void *data) {
    registerCallback(kind, reinterpret_cast<Callback>(callback), data);
  }

 private:
  std::map<int, Entry> m_callbackList;
  mutable std::mutex m_mtxCallback;
};
