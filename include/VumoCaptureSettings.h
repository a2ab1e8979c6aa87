#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <type_traits>

#include "vumo_screencapture_export.h"

class CallbackGate;

// The callback registry: one host function and its user data per callback kind. Emitters look a kind up
// at the moment of an event and call the function themselves, outside the registry's lock.
//
// Thread safety: every member may be called from any thread, also from inside a callback.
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

  VumoCaptureSettings();
  ~VumoCaptureSettings();
  VumoCaptureSettings(const VumoCaptureSettings &) = delete;
  VumoCaptureSettings &operator=(const VumoCaptureSettings &) = delete;

  // Registering a kind again replaces both values; a null function switches the kind off.
  void registerCallback(int kind, Callback callback, void *data);
  // {null, null} for a kind never registered. The entry is only a copy: call through deliver(), which
  // respects close().
  Entry getCallback(int kind) const;

  template <typename Function,
            typename = std::enable_if_t<std::is_function_v<std::remove_pointer_t<Function>>>>
  void registerCallback(int kind, Function callback, void *data) {
    registerCallback(kind, reinterpret_cast<Callback>(callback), data);
  }

  // Calls call(function, userData) with the kind's function, cast to Function, when one is registered and
  // the registry is not closed; true when it ran.
  template <typename Function, typename Call>
  bool deliver(int kind, Call &&call) const {
    bool ran = false;
    auto withEntry = [&](const Entry &entry) {
      if (const auto function = entry.as<Function>()) {
        ran = true;
        call(function, entry.userData);
      }
    };
    passEntry(kind, &invoke<decltype(withEntry)>, &withEntry);
    return ran;
  }

  // Ends delivery for good: once it returns, no function of this registry runs any more and the calls that
  // were running on other threads have ended. Called from inside a callback, it does not wait for that one.
  void close();

 private:
  template <typename WithEntry>
  static void invoke(const Entry &entry, void *withEntry) {
    (*static_cast<WithEntry *>(withEntry))(entry);
  }
  void passEntry(int kind, void (*withEntry)(const Entry &, void *), void *context) const;

  std::map<int, Entry> m_callbackList;
  mutable std::mutex m_mtxCallback;
  const std::unique_ptr<CallbackGate> m_gate;
};
