/*
 * Builds the application's menu bar and the actions behind it. Menu items and shortcuts refer to
 * actions by name: "app." names are found on the application, "win." names on the window. So
 * installMenuBar serves the whole application, while installWindowActions must run for each window
 * whose items should work. One table of editing actions feeds the menu labels, the shortcuts and
 * the WebKit commands.
 */
#include "app/gtk/app_menu.h"

#include <string>

namespace zindra {

namespace {

struct EditingAction {
  const char* name;
  const char* label;
  const char* command;  // a WEBKIT_EDITING_COMMAND_* name
  const char* accel;
  // Also the index into the three sections made by editMenu, so it must stay within 0 to 2.
  int group;  // separated sections: history, clipboard, selection
};

constexpr EditingAction editingActions[] = {
    {"undo", "撤销(_U)", WEBKIT_EDITING_COMMAND_UNDO, "<Primary>z", 0},
    {"redo", "重做(_R)", WEBKIT_EDITING_COMMAND_REDO, "<Primary><Shift>z", 0},
    {"cut", "剪切(_T)", WEBKIT_EDITING_COMMAND_CUT, "<Primary>x", 1},
    {"copy", "复制(_C)", WEBKIT_EDITING_COMMAND_COPY, "<Primary>c", 1},
    {"paste", "粘贴(_P)", WEBKIT_EDITING_COMMAND_PASTE, "<Primary>v", 1},
    {"select-all", "全选(_A)", WEBKIT_EDITING_COMMAND_SELECT_ALL, "<Primary>a", 2},
};

void setAccel(GtkApplication* app, const char* action, const char* accel) {
  const char* accels[] = {accel, nullptr};
  gtk_application_set_accels_for_action(app, action, accels);
}

// The returned pointer is borrowed: callers must not unref it, and it is good only as long as
// `menu` holds the section.
GMenu* section(GMenu* menu) {
  GMenu* part = g_menu_new();
  g_menu_append_section(menu, nullptr, G_MENU_MODEL(part));
  g_object_unref(part);
  return part;  // still held by `menu`
}

// Takes over the caller's reference, which is why the menu builders can be called inline without a
// later unref.
void appendSubmenu(GMenu* bar, const char* label, GMenu* submenu) {
  g_menu_append_submenu(bar, label, G_MENU_MODEL(submenu));
  g_object_unref(submenu);
}

GMenu* fileMenu() {
  GMenu* menu = g_menu_new();
  g_menu_append(section(menu), "关闭窗口(_W)", "win.close");
  g_menu_append(section(menu), "退出(_Q)", "app.quit");
  return menu;
}

GMenu* editMenu() {
  GMenu* menu = g_menu_new();
  GMenu* groups[] = {section(menu), section(menu), section(menu)};
  for (const EditingAction& action : editingActions) {
    // "undo" becomes "win.undo", the same name that the shortcut uses and that the window's action
    // map resolves.
    std::string detailed = std::string("win.") + action.name;
    g_menu_append(groups[action.group], action.label, detailed.c_str());
  }
  return menu;
}

GMenu* viewMenu() {
  GMenu* menu = g_menu_new();
  g_menu_append(menu, "全屏(_F)", "win.fullscreen");
  return menu;
}

void quit(GSimpleAction*, GVariant*, gpointer app) { g_application_quit(G_APPLICATION(app)); }

// One handler serves all the editing actions; the action's own name selects the table row, so
// names in the table must be unique.
void runEditingCommand(GSimpleAction* action, GVariant*, gpointer view) {
  const char* name = g_action_get_name(G_ACTION(action));
  for (const EditingAction& editing : editingActions) {
    if (g_strcmp0(editing.name, name) == 0) {
      webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(view), editing.command);
    }
  }
}

void closeWindow(GSimpleAction*, GVariant*, gpointer window) { gtk_window_close(GTK_WINDOW(window)); }

void toggleFullScreen(GSimpleAction*, GVariant*, gpointer window) {
  // The state is read from the window itself, not from a flag kept here, so a change made by the
  // window manager is respected. Before the widget is realized there is no GdkWindow, and that
  // counts as not full screen.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  bool full = surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN);
  if (full) {
    gtk_window_unfullscreen(GTK_WINDOW(window));
  } else {
    gtk_window_fullscreen(GTK_WINDOW(window));
  }
}

// The signal connection takes no reference to `data`, so that object must live as long as the
// action can be activated.
void addAction(GActionMap* map, const char* name, void (*activate)(GSimpleAction*, GVariant*, gpointer),
               gpointer data) {
  GSimpleAction* action = g_simple_action_new(name, nullptr);
  g_signal_connect(action, "activate", G_CALLBACK(activate), data);
  g_action_map_add_action(map, G_ACTION(action));
  g_object_unref(action);
}

}  // namespace

// GTK accepts a menu bar only once the application is registered, so call this from startup or
// later.
void installMenuBar(GtkApplication* app) {
  addAction(G_ACTION_MAP(app), "quit", quit, app);
  GMenu* bar = g_menu_new();
  appendSubmenu(bar, "文件(_F)", fileMenu());
  appendSubmenu(bar, "编辑(_E)", editMenu());
  appendSubmenu(bar, "显示(_V)", viewMenu());
  gtk_application_set_menubar(app, G_MENU_MODEL(bar));
  g_object_unref(bar);

  setAccel(app, "app.quit", "<Primary>q");
  setAccel(app, "win.close", "<Primary>w");
  setAccel(app, "win.fullscreen", "F11");
  for (const EditingAction& action : editingActions) {
    // The shortcut is registered on the application even though the action lives on the window.
    setAccel(app, (std::string("win.") + action.name).c_str(), action.accel);
  }
}

void installWindowActions(GtkApplicationWindow* window, WebKitWebView* view) {
  GActionMap* map = G_ACTION_MAP(window);
  addAction(map, "close", closeWindow, window);
  addAction(map, "fullscreen", toggleFullScreen, window);
  // The editing actions get the web view as their data, whereas the two above get the window; each
  // handler casts to the type it expects.
  for (const EditingAction& action : editingActions) addAction(map, action.name, runEditingCommand, view);
}

}  // namespace zindra
