/*
 * Shows the native save dialog without blocking and reports the result through a callback.
 * askSavePath stores the callback on the dialog and returns; the response handler later calls it
 * and releases the dialog.
 */
#include "app/gtk/save_dialog.h"

namespace zindra {

namespace {

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* chosen = static_cast<SavePathChosen*>(data);
  std::optional<std::string> path;
  // The path stays empty on cancel, and also when an accepted choice has no local file name.
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = file;
      g_free(file);
    }
  }
  (*chosen)(std::move(path));
  // The dialog owns the callback (see askSavePath); dropping the last
  // reference frees both once this handler has returned.
  g_object_unref(dialog);
}

}  // namespace

void askSavePath(GtkWindow* parent, const std::string& suggestedName, SavePathChosen chosen) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new("保存为 Markdown", parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, suggestedName.c_str());
  GtkFileFilter* markdown = gtk_file_filter_new();
  gtk_file_filter_set_name(markdown, "Markdown");
  gtk_file_filter_add_pattern(markdown, "*.md");
  gtk_file_chooser_add_filter(chooser, markdown);  // takes the floating reference
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);

  // Moved to the heap because the response arrives after askSavePath has returned. The dialog's
  // data destroy function deletes it, so onResponse only borrows the pointer.
  auto* owned = new SavePathChosen(std::move(chosen));
  g_object_set_data_full(G_OBJECT(dialog), "zindra-chosen", owned,
                         [](gpointer data) { delete static_cast<SavePathChosen*>(data); });
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), owned);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace zindra
