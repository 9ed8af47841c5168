/*
 * Pictures a window in two layers: GTK draws the whole window, then WebKit's image of the page is
 * painted over the view's place. The page's image arrives asynchronously, so writeWindowSnapshot
 * returns before anything is written and onSnapshot finishes the work and reports.
 */
#include "app/gtk/window_snapshot.h"

namespace zindra {

namespace {

// Carries the request across the asynchronous call; made in writeWindowSnapshot and freed by
// onSnapshot.
struct PendingSnapshot {
  GtkWindow* window;
  std::string path;
  SnapshotWritten done;
};

// The window's own drawing supplies the menu bar; the page comes from
// WebKit's snapshot, because a composited web view need not paint itself
// into an arbitrary cairo context.
std::string composeAndWrite(GtkWindow* window, WebKitWebView* view, cairo_surface_t* page, const std::string& path) {
  GtkWidget* widget = GTK_WIDGET(window);
  int width = gtk_widget_get_allocated_width(widget);
  int height = gtk_widget_get_allocated_height(widget);
  int scale = gtk_widget_get_scale_factor(widget);
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
  // Lets the drawing below stay in widget units: an 800 by 600 window at scale 2 fills 1600 by
  // 1200 pixels.
  cairo_surface_set_device_scale(picture, scale, scale);
  cairo_t* cr = cairo_create(picture);
  gtk_widget_draw(widget, cr);
  int x = 0;
  int y = 0;
  // Finds the view's corner inside the window; with 30 units of menu bar above it, the page goes
  // to (0, 30).
  gtk_widget_translate_coordinates(GTK_WIDGET(view), widget, 0, 0, &x, &y);
  cairo_set_source_surface(cr, page, x, y);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_status_t status = cairo_surface_write_to_png(picture, path.c_str());
  cairo_surface_destroy(picture);
  if (status != CAIRO_STATUS_SUCCESS) return "cannot write " + path + ": " + cairo_status_to_string(status);
  return {};
}

void onSnapshot(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingSnapshot*>(data);
  WebKitWebView* view = WEBKIT_WEB_VIEW(source);
  GError* error = nullptr;
  cairo_surface_t* page = webkit_web_view_get_snapshot_finish(view, result, &error);
  std::string problem;
  if (!page) {
    problem = std::string("cannot take a snapshot of the page: ") + (error ? error->message : "unknown failure");
    g_clear_error(&error);
  } else {
    problem = composeAndWrite(pending->window, view, page, pending->path);
    cairo_surface_destroy(page);
  }
  // Reached on success and failure alike, so `done` runs once per finished snapshot; `pending`
  // owns it and must outlive the call.
  pending->done(problem);
  delete pending;
}

}  // namespace

void writeWindowSnapshot(GtkWindow* window, WebKitWebView* view, const std::string& path, SnapshotWritten done) {
  auto* pending = new PendingSnapshot{window, path, std::move(done)};
  webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, onSnapshot,
                               pending);
}

}  // namespace zindra
