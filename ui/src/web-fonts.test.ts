import { afterEach, describe, expect, it } from "vitest";
import { loadWebFonts, webFontsClass } from "./web-fonts";

describe("the web fonts", () => {
  afterEach(() => {
    document.head.innerHTML = "";
    document.documentElement.classList.remove(webFontsClass);
  });

  it.each([
    ["loaded", "load", true],
    ["refused (offline)", "error", false],
  ])("are named by the page only once their stylesheet is %s", (_, event, named) => {
    loadWebFonts(document, "https://fonts.example/css");
    const link = document.head.querySelector<HTMLLinkElement>('link[rel="stylesheet"]')!;
    expect(link.getAttribute("href")).toBe("https://fonts.example/css");
    expect(link.referrerPolicy).toBe("no-referrer");
    expect(document.documentElement.classList.contains(webFontsClass)).toBe(false);
    link.dispatchEvent(new Event(event));
    expect(document.documentElement.classList.contains(webFontsClass)).toBe(named);
  });
});
