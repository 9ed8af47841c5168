// Saving in a plain browser: the brief becomes a download of its own, since
// the page cannot reach the file system.
export function downloadText(doc: Document, name: string, text: string, mediaType: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: mediaType }));
  const link = doc.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  link.hidden = true;
  doc.body.append(link);
  link.click();
  link.remove();
  // The click starts the download asynchronously; revoking at once can
  // cancel it in some browsers.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}
