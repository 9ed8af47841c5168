// What the history benchmarks put into the served page before its own
// scripts run: the window's settings (past the setup, on demo data); a
// record of every bridge command with the page's clock when it was sent,
// when its answer arrived and when the page had read the answer; and
// window.__paintedWhen(test), the page's clock at the frame after `test()`
// first held (window.__shownWhen(test): also when it first held).

const settings = JSON.stringify({ setupComplete: true, handsKind: "mock", country: "MY" });

// Runs in the page.
function addMarks(settingsText) {
  localStorage.setItem("zindra.ui.settings", settingsText);
  window.__marks = [];
  const fetchFirst = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const match = /\/api\/cmd\/([^/?]+)/.exec(String(input));
    if (!match) return fetchFirst(input, init);
    const mark = { command: decodeURIComponent(match[1]), sent: performance.now() };
    window.__marks.push(mark);
    const response = await fetchFirst(input, init);
    mark.arrived = performance.now();
    const readText = response.text.bind(response);
    response.text = async () => {
      const body = await readText();
      mark.read = performance.now();
      mark.bytes = body.length;
      return body;
    };
    return response;
  };
  // The frame after the one that showed the change: the change is painted.
  const afterPaint = (resolve, seen) =>
    requestAnimationFrame(() => requestAnimationFrame(() => resolve({ seen, painted: performance.now() })));
  // The page's clock when `test()` first held (the change is in the page)
  // and at the frame after it was painted.
  window.__shownWhen = (test) =>
    new Promise((resolve) => {
      if (document.body && test()) return afterPaint(resolve, performance.now());
      const observer = new MutationObserver(() => {
        if (!test()) return;
        observer.disconnect();
        afterPaint(resolve, performance.now());
      });
      observer.observe(document, { childList: true, subtree: true, characterData: true });
    });
  window.__paintedWhen = (test) => window.__shownWhen(test).then((shown) => shown.painted);
}

export async function newMarkedPage(browser) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
  // Nothing beyond loopback: the web fonts would wait on a network a
  // benchmark machine may not have.
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  await page.addInitScript(`(${addMarks})(${JSON.stringify(settings)})`);
  return page;
}

// The page's records of command `name`, oldest first.
export const marksOf = (page, name) =>
  page.evaluate((command) => window.__marks.filter((mark) => mark.command === command), name);
