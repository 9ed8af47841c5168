#include "app/gtk/desktop_app.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "app/gtk/app_menu.h"
#include "app/gtk/child_processes.h"
#include "app/gtk/desktop_bridge.h"
#include "app/gtk/interface_language.h"
#include "app/gtk/start_check.h"
#include "app/gtk/start_clock.h"
#include "app/gtk/ui_page.h"
#include "app/gtk/web_view_factory.h"
#include "app/gtk/window_snapshot.h"

namespace zindra {

namespace {

constexpr const char* applicationId = "app.zindra.desktop";
constexpr int initialWidth = 1280;
constexpr int initialHeight = 860;
constexpr int minimumWidth = 960;
constexpr int minimumHeight = 680;
// How long a start-up check waits for the interface before giving up; WebKit
// under a virtual display on a busy machine can take several seconds.
constexpr guint readyTimeoutSeconds = 120;
constexpr gint64 shutdownLimitMs = 3000;

bool smokeRequested() {
  const char* value = std::getenv("ZINDRA_SMOKE");
  return value && std::strcmp(value, "1") == 0;
}

void reportFailure(const std::string& reason) { std::cerr << "error while running Zindra: " << reason << "\n"; }

struct DesktopRun {
  DesktopOptions options;
  bool smoke = false;
  int status = 0;
  GtkApplication* app = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::unique_ptr<DesktopBridge> bridge;
  bool ready = false;
  guint readyTimeout = 0;

  // A start-up check (smoke or screenshot) ends the run when it has its answer.
  bool checking() const { return smoke || options.screenshotPath.has_value(); }

  void fail(const std::string& reason) {
    reportFailure(reason);
    status = 1;
    g_application_quit(G_APPLICATION(app));
  }

  void finishSmoke(long readyMs) {
    readStoredSettingsAtStart(view, [this, readyMs](bool stored) {
      std::printf("ready in %ld ms\nstored settings: %s\n", readyMs, stored ? "yes" : "no");
      std::fflush(stdout);
      g_application_quit(G_APPLICATION(app));
    });
  }

  void onUiReady() {
    if (ready) return;
    ready = true;
    long readyMs = millisecondsSinceProcessStart();
    if (!checking()) return;
    if (readyTimeout) g_source_remove(readyTimeout);
    readyTimeout = 0;
    if (!options.screenshotPath) {
      finishSmoke(readyMs);
      return;
    }
    writeWindowSnapshot(window, view, *options.screenshotPath, [this, readyMs](const std::string& error) {
      if (!error.empty()) {
        fail(error);
      } else if (smoke) {
        finishSmoke(readyMs);
      } else {
        g_application_quit(G_APPLICATION(app));
      }
    });
  }
};

void onWebProcessGone(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* run = static_cast<DesktopRun*>(data);
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED ? "the page's process crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "the page ran out of memory"
                                                                          : "the page's process ended";
  if (run->checking()) {
    run->fail(why);
    return;
  }
  std::cerr << "zindra: " << why << "; reloading the window\n";
  loadInterface(run->view);
}

gboolean onReadyTimeout(gpointer data) {
  auto* run = static_cast<DesktopRun*>(data);
  run->readyTimeout = 0;
  run->fail("the interface did not report ready within " + std::to_string(readyTimeoutSeconds) + " s");
  return G_SOURCE_REMOVE;
}

void onWindowDestroyed(GtkWidget*, gpointer data) {
  auto* run = static_cast<DesktopRun*>(data);
  run->window = nullptr;
  run->view = nullptr;
}

// WebKit's helpers die with this process, and the network process commits
// local storage only every half second or when it is told to close. So the
// process lingers, within limits, until the helpers it closed have ended.
void waitForWebKitToFinish() {
  gint64 deadline = g_get_monotonic_time() + shutdownLimitMs * 1000;
  while (!runningChildren().empty() && g_get_monotonic_time() < deadline) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10 * 1000);
  }
}

void onStartup(GApplication* app, gpointer) { installMenuBar(GTK_APPLICATION(app)); }

void onActivate(GApplication* app, gpointer data) {
  auto* run = static_cast<DesktopRun*>(data);
  // A second launch of a unique application lands here too: show the window
  // that exists rather than make another.
  if (run->window) {
    gtk_window_present(run->window);
    return;
  }
  GtkWidget* window = gtk_application_window_new(GTK_APPLICATION(app));
  run->window = GTK_WINDOW(window);
  gtk_window_set_title(run->window, "Zindra");
  gtk_window_set_role(run->window, "main");
  gtk_window_set_default_size(run->window, initialWidth, initialHeight);
  gtk_widget_set_size_request(window, minimumWidth, minimumHeight);
  g_signal_connect(window, "destroy", G_CALLBACK(onWindowDestroyed), run);

  run->view = createInterfaceWebView();
  if (run->smoke) recordStoredSettingsAtStart(webkit_web_view_get_user_content_manager(run->view));
  g_signal_connect(run->view, "web-process-terminated", G_CALLBACK(onWebProcessGone), run);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(run->view));
  installWindowActions(GTK_APPLICATION_WINDOW(window), run->view);
  run->bridge = std::make_unique<DesktopBridge>(run->window, run->view, [run] { run->onUiReady(); });

  if (run->checking()) run->readyTimeout = g_timeout_add_seconds(readyTimeoutSeconds, onReadyTimeout, run);
  loadInterface(run->view);
  gtk_widget_grab_focus(GTK_WIDGET(run->view));
  gtk_widget_show_all(window);
}

}  // namespace

int runDesktopApp(const DesktopOptions& options) {
  gtk_disable_setlocale();
  useInterfaceLanguage();
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    reportFailure(std::string("cannot open display ") + (wayland && *wayland ? wayland : display ? display : "(none set)"));
    return 1;
  }
  DesktopRun run;
  run.options = options;
  run.smoke = smokeRequested();
  // A start-up check must run in this process, not hand over to a window
  // that is already open.
  GApplicationFlags flags = run.checking() ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
  run.app = gtk_application_new(applicationId, flags);
  g_signal_connect(run.app, "startup", G_CALLBACK(onStartup), nullptr);
  g_signal_connect(run.app, "activate", G_CALLBACK(onActivate), &run);
  char programName[] = "zindra";
  char* argv[] = {programName, nullptr};
  int appStatus = g_application_run(G_APPLICATION(run.app), 1, argv);
  if (run.readyTimeout) g_source_remove(run.readyTimeout);

  bool abandoned = run.bridge && run.bridge->abandonedWork();
  run.bridge.reset();
  // Destroying the window drops the last reference to the web context, which
  // tells WebKit's helper processes to write out what they hold and end.
  if (run.window) gtk_widget_destroy(GTK_WIDGET(run.window));
  g_object_unref(run.app);
  waitForWebKitToFinish();
  int status = run.status != 0 ? run.status : appStatus;
  if (abandoned) {
    // Threads still inside a research run or a CLI call would otherwise race
    // the process's own clean-up of the libraries they are using.
    std::fflush(nullptr);
    _exit(status);
  }
  return status;
}

}  // namespace zindra
