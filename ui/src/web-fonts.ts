// The display fonts come from the web-font service. Their stylesheet is added
// once the interface is on screen: a stylesheet in the page's head would hold
// back the first frame until the service answers, or until the lookup fails
// offline. The text shows in the local fonts meanwhile, and the page names
// the web fonts' families only once their stylesheet is in (`web-fonts` on
// the root element).
export const webFontsClass = "web-fonts";

export function loadWebFonts(doc: Document, href: string): void {
  const link = doc.createElement("link");
  link.rel = "stylesheet";
  link.href = href;
  link.referrerPolicy = "no-referrer";
  link.addEventListener("load", () => doc.documentElement.classList.add(webFontsClass), { once: true });
  doc.head.appendChild(link);
}
