/* The floor for the desktop window's start-up time and memory: a bare GTK
 * window with a default WebKitGTK web view that loads one small static page.
 * Prints "ready in N ms" (from process start, as the kernel counts it) when
 * the page has loaded, then exits, or with --hold stays open until killed so
 * that its memory can be read. With --first-frame, "ready" waits instead for
 * the page's first frame, told by the page the way zindra's interface tells
 * its own (an animation frame, then a task, then a script message). */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

static gboolean hold = FALSE;
static gboolean first_frame = FALSE;

/* Field 22 of /proc/self/stat, in clock ticks after boot; -1 when unreadable. */
static long start_ms_after_boot(void) {
  char line[4096];
  FILE* stat = fopen("/proc/self/stat", "r");
  if (!stat) return -1;
  size_t length = fread(line, 1, sizeof line - 1, stat);
  fclose(stat);
  line[length] = '\0';
  char* field = strrchr(line, ')');
  if (!field) return -1;
  long long ticks = 0;
  /* Fields 3 to 21 are skipped; 22 is the start time. */
  if (sscanf(field + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu", &ticks) != 1)
    return -1;
  return (long)(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

static long ms_since_start(void) {
  struct timespec now;
  clock_gettime(CLOCK_BOOTTIME, &now);
  return (long)(now.tv_sec * 1000 + now.tv_nsec / 1000000) - start_ms_after_boot();
}

static void report_ready(gpointer app) {
  printf("ready in %ld ms\n", ms_since_start());
  fflush(stdout);
  if (!hold) g_application_quit(G_APPLICATION(app));
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer app) {
  (void)view;
  if (event == WEBKIT_LOAD_FINISHED && !first_frame) report_ready(app);
}

static void on_frame_message(WebKitUserContentManager* content, WebKitJavascriptResult* result, gpointer app) {
  (void)content;
  (void)result;
  report_ready(app);
}

static void on_activate(GtkApplication* app, gpointer data) {
  (void)data;
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
  GtkWidget* view = webkit_web_view_new();
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), app);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
  g_signal_connect(content, "script-message-received::frame", G_CALLBACK(on_frame_message), app);
  webkit_user_content_manager_register_script_message_handler(content, "frame");
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            first_frame
                                ? "<!doctype html><html><head><meta charset=\"utf-8\"><title>floor</title></head>"
                                  "<body><h1>Floor</h1><p>One static page.</p><script>"
                                  "requestAnimationFrame(() => setTimeout(() => "
                                  "window.webkit.messageHandlers.frame.postMessage(''), 0));"
                                  "</script></body></html>"
                                : "<!doctype html><html><head><meta charset=\"utf-8\"><title>floor</title></head>"
                                  "<body><h1>Floor</h1><p>One static page.</p></body></html>",
                            NULL);
  gtk_widget_show_all(window);
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--hold") == 0) hold = TRUE;
    if (strcmp(argv[i], "--first-frame") == 0) first_frame = TRUE;
  }
  GtkApplication* app = gtk_application_new("app.zindra.bench.floor", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), NULL);
  char* no_args[] = {argv[0], NULL};
  int status = g_application_run(G_APPLICATION(app), 1, no_args);
  g_object_unref(app);
  return status;
}
