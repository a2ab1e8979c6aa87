#include "capture/wayland/screencast_portal_wayland.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include <unistd.h>

#include "capture/platform_log.h"

namespace vumo::capture::wayland {
namespace {

constexpr const char* kModule = "Wayland";
constexpr const char* kBusName = "org.freedesktop.portal.Desktop";
constexpr const char* kObjectPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
constexpr int kCallTimeoutMs = 5000;
// The user may take a while in the dialog; release cancels the wait at once anyway.
constexpr int kDialogTimeoutMs = 300000;
// The stream's source type as reported where it is one of those asked for; else what was asked (a monitor
// when both were): xdg-desktop-portal-wlr 0.7 reports 2, its own "1 << monitor", for a monitor asked as 1.
uint32_t sourceTypeOf(uint32_t node, uint32_t reported, uint32_t asked) {
  const bool oneType = reported == kSourceMonitor || reported == kSourceWindow;
  if (oneType && (reported & asked)) return reported;
  const uint32_t taken = asked & kSourceMonitor ? kSourceMonitor : kSourceWindow;
  platformLog(kPlatformLogNotice, kModule, __LINE__,
              "node %u: the portal reports source type %u for a stream asked as %u; taken as %u", node, reported,
              asked, taken);
  return taken;
}
constexpr uint32_t kCursorEmbedded = 2, kCursorMetadata = 4;
constexpr uint32_t kPersistUntilRevoked = 2;

struct VariantDeleter {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantDeleter>;

struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() { g_clear_error(&error); }
  std::string text() const { return error ? error->message : "no reason given"; }
};

}  // namespace

struct ScreenCastPortal::Run {
  RestoreTokenStore tokens;
  std::weak_ptr<PortalEvents> events;
  GMainContext* context = g_main_context_new();
  GCancellable* cancellable = g_cancellable_new();
  std::atomic<bool> stopping{false};

  GDBusConnection* connection = nullptr;
  std::string sessionHandle;
  bool sessionClosed = false;
  uint32_t tokenCounter = 0;

  Run(RestoreTokenStore t, std::weak_ptr<PortalEvents> e) : tokens(std::move(t)), events(std::move(e)) {}
  ~Run() {
    if (connection) g_object_unref(connection);
    g_object_unref(cancellable);
    g_main_context_unref(context);
  }

  void main();
  bool handshake(std::string& failure);
  void closeSession();
  void fail(const std::string& reason) {
    platformLog(kPlatformLogError, kModule, __LINE__, "ScreenCast portal: %s", reason.c_str());
    if (auto e = events.lock()) e->portalFailed(reason);
  }

  VariantPtr call(const char* interface, const char* method, GVariant* parameters, const char* replyType,
                  std::string& failure, GUnixFDList** outFds = nullptr);
  std::optional<uint32_t> property(const char* name, std::string& failure);
  // Calls a method that answers through a Request object and waits for its Response.
  std::optional<VariantPtr> request(const char* method, std::initializer_list<GVariant*> leading, GVariantBuilder* options,
                                    int timeoutMs, std::string& failure);
  std::string senderPath() const;
  bool waitUntil(const std::function<bool()>& done, int timeoutMs);
};

ScreenCastPortal::ScreenCastPortal(RestoreTokenStore tokens, std::weak_ptr<PortalEvents> events)
    : run_(std::make_shared<Run>(std::move(tokens), std::move(events))) {
  thread_ = std::thread([run = run_] { run->main(); });
}

ScreenCastPortal::~ScreenCastPortal() {
  run_->stopping = true;
  g_cancellable_cancel(run_->cancellable);
  g_main_context_wakeup(run_->context);
  // The last owner may be an event handler on the portal's own thread: that thread then ends by itself.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

bool ScreenCastPortal::answers(int timeoutMs) {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!address) {
    g_clear_error(&error);
    return false;
  }
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (!connection) {
    g_clear_error(&error);
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      connection, kBusName, kObjectPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kScreenCast, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, timeoutMs,
      nullptr, &error);
  g_clear_error(&error);
  if (reply) g_variant_unref(reply);
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  return reply != nullptr;
}

void ScreenCastPortal::Run::main() {
  g_main_context_push_thread_default(context);
  std::string failure;
  if (!handshake(failure)) {
    if (!stopping) fail(failure);
  } else {
    // The session lives as long as the connection: keep serving it until release or until the portal
    // closes the session (the user stopped sharing).
    waitUntil([this] { return sessionClosed; }, -1);
    if (sessionClosed && !stopping) fail("the portal closed the session");
  }
  closeSession();
  if (connection) g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_main_context_pop_thread_default(context);
}

bool ScreenCastPortal::Run::waitUntil(const std::function<bool()>& done, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  while (!done()) {
    if (stopping) return false;
    if (timeoutMs >= 0 && Clock::now() >= deadline) return false;
    // A timer wakes the loop for the deadline; release wakes it through g_main_context_wakeup.
    GSource* timer = g_timeout_source_new(100);
    g_source_set_callback(timer, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(timer, context);
    g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
  }
  return true;
}

std::string ScreenCastPortal::Run::senderPath() const {
  std::string sender = g_dbus_connection_get_unique_name(connection) + 1;  // without the ':'
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return sender;
}

VariantPtr ScreenCastPortal::Run::call(const char* interface, const char* method, GVariant* parameters,
                                       const char* replyType, std::string& failure, GUnixFDList** outFds) {
  ErrorHolder error;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      connection, kBusName, kObjectPath, interface, method, parameters, G_VARIANT_TYPE(replyType),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, outFds, cancellable, &error.error);
  if (!reply) failure = std::string(method) + " failed: " + error.text();
  return VariantPtr(reply);
}

std::optional<uint32_t> ScreenCastPortal::Run::property(const char* name, std::string& failure) {
  VariantPtr reply = call("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kScreenCast, name),
                          "(v)", failure);
  if (!reply) return std::nullopt;
  GVariant* boxed = nullptr;
  g_variant_get(reply.get(), "(v)", &boxed);
  VariantPtr value(boxed);
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)) {
    failure = std::string("the portal's ") + name + " is not a number";
    return std::nullopt;
  }
  return g_variant_get_uint32(value.get());
}

std::optional<VariantPtr> ScreenCastPortal::Run::request(const char* method,
                                                         std::initializer_list<GVariant*> leading,
                                                         GVariantBuilder* options, int timeoutMs,
                                                         std::string& failure) {
  const std::string token = "vumo" + std::to_string(getpid()) + "_" + std::to_string(++tokenCounter);
  const std::string path = std::string(kObjectPath) + "/request/" + senderPath() + "/" + token;
  g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));

  struct Answer {
    bool arrived = false;
    uint32_t code = 2;
    VariantPtr results;
  } answer;
  // Subscribed before the call, so a quick answer is not missed.
  const guint subscription = g_dbus_connection_signal_subscribe(
      connection, nullptr, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer data) {
        auto* a = static_cast<Answer*>(data);
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
        GVariant* results = nullptr;
        g_variant_get(parameters, "(u@a{sv})", &a->code, &results);
        a->results.reset(results);
        a->arrived = true;
      },
      &answer, nullptr);

  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_TUPLE);
  for (GVariant* value : leading) g_variant_builder_add_value(&args, value);
  g_variant_builder_add_value(&args, g_variant_builder_end(options));
  VariantPtr handle = call(kScreenCast, method, g_variant_builder_end(&args), "(o)", failure);
  std::optional<VariantPtr> outcome;
  if (handle) {
    if (!waitUntil([&answer] { return answer.arrived; }, timeoutMs)) {
      failure = std::string(method) + (stopping ? " was cancelled" : " got no answer in time");
      // A request left open would outlive us in the portal: close it.
      g_dbus_connection_call(connection, kBusName, path.c_str(), "org.freedesktop.portal.Request", "Close",
                             nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr, nullptr);
    } else if (answer.code == 1) {
      failure = std::string(method) + ": the user refused (response 1)";
    } else if (answer.code != 0) {
      failure = std::string(method) + ": the portal ended the request (response " + std::to_string(answer.code) + ")";
    } else {
      outcome = std::move(answer.results);
    }
  }
  g_dbus_connection_signal_unsubscribe(connection, subscription);
  return outcome;
}

bool ScreenCastPortal::Run::handshake(std::string& failure) {
  ErrorHolder error;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, cancellable, &error.error);
  if (!address) {
    failure = "no session bus: " + error.text();
    return false;
  }
  connection = g_dbus_connection_new_for_address_sync(
      address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable, &error.error);
  g_free(address);
  if (!connection) {
    failure = "no session bus: " + error.text();
    return false;
  }
  g_dbus_connection_set_exit_on_close(connection, FALSE);

  const auto version = property("version", failure);
  if (!version) return (failure = "no ScreenCast portal (" + failure + ")"), false;
  const auto sourceTypes = property("AvailableSourceTypes", failure);
  if (!sourceTypes) return false;
  const auto cursorModes = property("AvailableCursorModes", failure);
  const uint32_t cursors = cursorModes.value_or(0);

  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string("vumo_session"));
  auto created = request("CreateSession", {}, &options, kCallTimeoutMs, failure);
  if (!created) return false;
  const char* handle = nullptr;
  if (!g_variant_lookup(created->get(), "session_handle", "&s", &handle) || !g_variant_is_object_path(handle)) {
    failure = "CreateSession gave no session handle";
    return false;
  }
  sessionHandle = handle;
  g_dbus_connection_signal_subscribe(
      connection, nullptr, "org.freedesktop.portal.Session", "Closed", sessionHandle.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data) {
        static_cast<Run*>(data)->sessionClosed = true;
      },
      this, nullptr);

  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  const uint32_t types = kSourceMonitor | (*sourceTypes & kSourceWindow);
  g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(types));
  g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(FALSE));
  // Embedded where offered (the compositor draws it, exactly where it is); else as metadata.
  const uint32_t cursorMode = (cursors & kCursorEmbedded) ? kCursorEmbedded : (cursors & kCursorMetadata);
  if (cursorMode) g_variant_builder_add(&options, "{sv}", "cursor_mode", g_variant_new_uint32(cursorMode));
  if (*version >= 4) {
    if (const auto token = tokens.load()) {
      g_variant_builder_add(&options, "{sv}", "restore_token", g_variant_new_string(token->c_str()));
    }
    g_variant_builder_add(&options, "{sv}", "persist_mode", g_variant_new_uint32(kPersistUntilRevoked));
  }
  if (!request("SelectSources", {g_variant_new_object_path(sessionHandle.c_str())}, &options, kCallTimeoutMs,
               failure)) {
    return false;
  }

  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  auto started = request("Start", {g_variant_new_object_path(sessionHandle.c_str()), g_variant_new_string("")},
                         &options, kDialogTimeoutMs, failure);
  if (!started) return false;

  PortalGrant grant;
  grant.cursorEmbedded = cursorMode == kCursorEmbedded;
  GVariant* streams = g_variant_lookup_value(started->get(), "streams", G_VARIANT_TYPE("a(ua{sv})"));
  if (streams) {
    GVariantIter iter;
    g_variant_iter_init(&iter, streams);
    uint32_t node = 0;
    GVariant* props = nullptr;
    while (g_variant_iter_next(&iter, "(u@a{sv})", &node, &props)) {
      PortalStream s;
      s.nodeId = node;
      g_variant_lookup(props, "position", "(ii)", &s.x, &s.y);
      g_variant_lookup(props, "size", "(ii)", &s.width, &s.height);
      uint32_t reported = 0;
      if (g_variant_lookup(props, "source_type", "u", &reported)) s.sourceType = sourceTypeOf(node, reported, types);
      grant.streams.push_back(s);
      g_variant_unref(props);
    }
    g_variant_unref(streams);
  }
  if (grant.streams.empty()) return (failure = "Start gave no stream"), false;
  const char* newToken = nullptr;
  if (g_variant_lookup(started->get(), "restore_token", "&s", &newToken)) {
    if (!tokens.save(newToken)) platformLog(kPlatformLogWarning, kModule, __LINE__, "restore token not kept");
  }

  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  GUnixFDList* fds = nullptr;
  VariantPtr remote = call(kScreenCast, "OpenPipeWireRemote",
                           g_variant_new("(oa{sv})", sessionHandle.c_str(), &options), "(h)", failure, &fds);
  if (!remote) return false;
  gint32 index = -1;
  g_variant_get(remote.get(), "(h)", &index);
  grant.pipewireFd = fds ? g_unix_fd_list_get(fds, index, &error.error) : -1;
  if (fds) g_object_unref(fds);
  if (grant.pipewireFd < 0) return (failure = "OpenPipeWireRemote gave no descriptor"), false;

  platformLog(kPlatformLogNotice, kModule, __LINE__, "ScreenCast portal v%u: %zu stream(s), node %u, cursor %s", *version,
              grant.streams.size(), grant.streams[0].nodeId,
              cursorMode == kCursorEmbedded ? "embedded" : cursorMode ? "metadata" : "none");
  if (auto e = events.lock()) {
    e->portalGranted(std::move(grant));
  } else {
    close(grant.pipewireFd);
  }
  return true;
}

void ScreenCastPortal::Run::closeSession() {
  if (!connection || sessionHandle.empty() || sessionClosed) return;
  GVariant* reply = g_dbus_connection_call_sync(connection, kBusName, sessionHandle.c_str(),
                                                "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
  if (reply) g_variant_unref(reply);
}

}  // namespace vumo::capture::wayland
