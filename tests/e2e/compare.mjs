// Malaysia beside Singapore: two demo runs in serve mode, "对比新加坡" on
// the Malaysian report, and the comparison drawn as the native
// `compare_runs` answers it (paired bars, the figures' changes), in a wide
// and a narrow window, with axe. Usage: node compare.mjs (ZINDRA_BIN names
// the binary).
import { readFileSync } from "node:fs";
import { check, checkAccessibility, withServeSession } from "./support.mjs";

// One bridge command through the same HTTP API the interface uses.
async function command(page, name, args) {
  return page.evaluate(
    async ({ name, args }) => {
      const response = await fetch(`/api/cmd/${name}`, {
        method: "POST",
        body: JSON.stringify(args),
        headers: { "Content-Type": "application/json" },
        credentials: "same-origin",
      });
      const envelope = await response.json();
      if (!envelope.ok) throw new Error(`${name}: ${envelope.error}`);
      return envelope.value;
    },
    { name, args },
  );
}

const columns = (page, selector) =>
  page.$eval(selector, (element) => getComputedStyle(element).gridTemplateColumns.split(" ").length);

// What the page shows of each obstacle: its head line and, per side, the
// bar's label, width and count.
async function drawnPairs(comparison) {
  return comparison.locator("[data-testid=compare-pair]").evaluateAll((items) =>
    items.map((item) => ({
      head: item.querySelector(".bar-head")?.textContent,
      change: item.querySelector(".bar-head .chg")?.className,
      bars: [...item.querySelectorAll(".compare-bar-row")].map((row) => [
        row.querySelector(".compare-bar-label")?.textContent,
        row.querySelector(".bar-fill")?.style.width,
        row.querySelector(".compare-bar-count")?.textContent,
      ]),
    })),
  );
}

function expectedPairs(model) {
  const side = (name, run, theme) => [`${name} · ${run.label}`, `${theme?.barPercent ?? 0}%`, theme ? theme.spreadText : "没提到"];
  return model.obstacles.map((pair) => ({
    head: `${pair.theme}${pair.pairedBy === "model" ? "模型配对" : ""}${pair.words}`,
    change: `chg ${pair.direction}`,
    bars: [side("A", model.a, pair.a), side("B", model.b, pair.b)],
  }));
}

await withServeSession(async ({ url, browser }) => {
  const page = await browser.newPage({ viewport: { width: 1280, height: 860 }, acceptDownloads: true });
  // Nothing leaves the machine: the web fonts are refused, the fallbacks show.
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  await page.goto(url);
  await page.getByTestId("setup-demo").click();

  // The Singaporean run first, so the Malaysian one is the newest and opens.
  const sg = await command(page, "run_research", { runId: "e2e-sg", keyword: "空气炸锅", country: "SG" });
  const my = await command(page, "run_research", { runId: "e2e-my", keyword: "空气炸锅", country: "MY" });
  await page.reload();
  const report = page.locator('[data-testid="report"]');
  await report.waitFor({ timeout: 60000 });
  check((await page.locator("h1").innerText()) === my.report.verdict, "the window opens on the Malaysian run");
  const bar = page.getByTestId("compare-bar");
  check((await bar.innerText()).trim() === "对比新加坡", `the report offers the other market only (${await bar.innerText()})`);
  await page.screenshot({ path: "/tmp/zindra-compare-offer.png" });

  await page.getByTestId("compare-market").click();
  const comparison = page.locator('[data-testid="comparison"]:not([aria-busy="true"])');
  await comparison.waitFor({ timeout: 60000 });
  const model = await command(page, "compare_runs", { a: my.id, b: sg.id });
  check(model.a.id === my.id && model.b.id === sg.id, "Malaysia is A, Singapore is B");
  check((await comparison.locator("h1").innerText()) === model.title, `the title reads as in the model (${model.title})`);
  check(model.title === "空气炸锅：马来西亚 对比 新加坡", "the title names the word and both markets");
  check(
    (await comparison.getByTestId("compare-note").allInnerTexts()).join("|") === model.notes.join("|") && model.notes.length > 0,
    "the demo note is shown",
  );

  const figureRows = await comparison.locator("[data-testid=compare-figures] tbody tr").evaluateAll((rows) =>
    rows.map((row) => [...row.children].map((cell) => cell.textContent)),
  );
  const expectedFigures = model.figures.map((f) => [f.label, f.aText, f.bText, `${f.words}${f.changeText}`]);
  check(
    JSON.stringify(figureRows) === JSON.stringify(expectedFigures),
    `the figures and their changes read as in the model (${figureRows.map((row) => row.join(" ")).join(" / ")})`,
  );
  const figureClasses = await comparison.locator("[data-testid=compare-figures] .chg").evaluateAll((spans) => spans.map((s) => s.className));
  check(
    figureClasses.join() === model.figures.map((f) => `chg ${f.direction}`).join(),
    "each change is coloured by its direction",
  );

  const pairs = await drawnPairs(comparison);
  check(
    model.obstacles.length > 0 && JSON.stringify(pairs) === JSON.stringify(expectedPairs(model)),
    `the obstacles are paired bars, A above B, each against its own sample (${pairs.map((p) => p.head).join(" / ")})`,
  );
  const firstPaired = model.obstacles.findIndex((pair) => pair.a && pair.b);
  if (firstPaired >= 0) {
    const item = comparison.locator("[data-testid=compare-pair]").nth(firstPaired);
    const [fillA, fillB] = await item.locator(".bar-fill").evaluateAll((fills) => fills.map((fill) => fill.getBoundingClientRect().width));
    const track = await item.locator(".bar-track").first().evaluate((t) => t.getBoundingClientRect().width);
    check(
      Math.abs(fillA / track - model.obstacles[firstPaired].a.barPercent / 100) < 0.01 &&
        Math.abs(fillB / track - model.obstacles[firstPaired].b.barPercent / 100) < 0.01,
      "a paired bar is drawn at its widths under the page's content policy",
    );
  }
  const headTexts = await comparison.locator(".compare-head h2").allInnerTexts();
  check(headTexts.join("|") === `A 马来西亚|B 新加坡`, `the heads name the markets (${headTexts.join(" / ")})`);
  check((await columns(page, ".compare-cols")) === 2, "the heads stand side by side in a wide window");

  await page.screenshot({ path: "/tmp/zindra-compare-wide.png" });
  await comparison.locator(".compare-bars").scrollIntoViewIfNeeded();
  await page.screenshot({ path: "/tmp/zindra-compare-wide-bars.png" });
  await comparison.locator(".compare-verdict").first().scrollIntoViewIfNeeded();
  await page.screenshot({ path: "/tmp/zindra-compare-wide-verdicts.png" });
  await checkAccessibility(page, "the comparison");

  // 存储 on a comparison saves the comparison, as a download in a browser.
  const [download] = await Promise.all([page.waitForEvent("download"), page.getByTestId("save-brief").click()]);
  check(download.suggestedFilename() === "Zindra-对比-MY-SG-空气炸锅.md", `the file is named by the markets and the word (${download.suggestedFilename()})`);
  check(readFileSync(await download.path(), "utf8") === model.markdown, "the saved file is the comparison's Markdown");

  await page.setViewportSize({ width: 700, height: 860 });
  check((await columns(page, ".compare-cols")) === 1, "the heads stack in a 700px window");
  const overflow = await page.getByTestId("paper").evaluate((paper) => paper.scrollWidth - paper.clientWidth);
  check(overflow <= 0, `nothing runs off the paper at 700px (${overflow}px)`);
  await comparison.locator("h1").scrollIntoViewIfNeeded();
  await page.screenshot({ path: "/tmp/zindra-compare-narrow.png" });
  await comparison.locator(".compare-bars").scrollIntoViewIfNeeded();
  await page.screenshot({ path: "/tmp/zindra-compare-narrow-bars.png" });
  await checkAccessibility(page, "the comparison in a narrow window");

  await page.getByTestId("compare-close").click();
  await report.waitFor();
  check((await page.getByTestId("comparison").count()) === 0, "回到报告 brings the report back");

  // The same word a week earlier: one theme grew, one is gone, one is new,
  // and one is worded differently on each side until the model pairs it.
  await page.setViewportSize({ width: 1280, height: 860 });
  const stored = JSON.parse(await command(page, "load_archive", {}));
  const now = stored.find((entry) => entry.session.id === my.id);
  const earlier = structuredClone(now);
  earlier.session.id = "research_week_before";
  earlier.savedAt = now.savedAt - 7 * 86400000;
  for (const video of earlier.session.videos) video.playCount = Math.round(video.playCount * 0.7);
  const themes = earlier.session.brief.obstacles;
  const [freight, price] = [themes[0], themes[1]];
  freight.videoHits = 4;
  price.theme = "Shopee 上更便宜";
  earlier.session.brief.obstacles = [freight, price, { ...freight, theme: "尺码", videoHits: 3, quote: "" }];
  await command(page, "save_archive", { contents: JSON.stringify([...stored, earlier]) });
  await page.reload();
  await report.waitFor({ timeout: 60000 });
  check(
    (await page.getByTestId("compare-bar").innerText()).replace(/\s+/g, " ").trim() === "和上次比 对比新加坡",
    "with an earlier run of the word the report also offers 和上次比",
  );
  await page.getByTestId("compare-previous").click();
  await comparison.waitFor({ timeout: 60000 });
  const week = await command(page, "compare_runs", { a: earlier.session.id, b: my.id });
  check(week.kind === "time" && (await comparison.locator("h1").innerText()) === week.title, `the earlier run is A (${week.title})`);
  check(
    JSON.stringify(await drawnPairs(comparison)) === JSON.stringify(expectedPairs(week)),
    `grown, gone and new themes are drawn as the model has them (${week.obstacles.map((p) => `${p.theme} ${p.words}`).join(" / ")})`,
  );
  check(
    week.obstacles.some((p) => p.pairedBy === "onlyA") && week.obstacles.some((p) => p.pairedBy === "onlyB"),
    "some themes stand on one side only",
  );
  const sharedRows = await comparison.locator("[data-testid=compare-videos] li").allInnerTexts();
  check(
    sharedRows.length === week.sharedVideos.length && week.sharedVideos.length > 0,
    `the shared videos are listed with their plays (${week.sharedVideos.length})`,
  );
  const estimateLine = comparison.getByTestId("pairing-estimate");
  await comparison.locator("[data-testid=pairing-estimate]", { hasText: "预估：" }).waitFor();
  check(/^预估：模型 1 次 · 约 \d+–\d+ tokens · 约 \$0\.0000$/.test(await estimateLine.innerText()), `the step's cost shows before it runs (${await estimateLine.innerText()})`);
  await comparison.locator(".compare-bars").scrollIntoViewIfNeeded();
  await page.screenshot({ path: "/tmp/zindra-compare-week-bars.png" });
  await checkAccessibility(page, "a comparison over time with the pairing step offered");

  await comparison.getByTestId("pairing-run").click();
  const done = comparison.getByTestId("pairing-done");
  await done.waitFor({ timeout: 60000 });
  const paired = await command(page, "compare_runs", { a: earlier.session.id, b: my.id, pairThemes: true, brain: { kind: "demo" } });
  check(/^模型配对：配上 1 对 · 花费 模型 1 次 · \$0\.0000/.test(await done.innerText()), `the step's cost is shown once it ran (${await done.innerText()})`);
  check(
    JSON.stringify(await drawnPairs(comparison)) === JSON.stringify(expectedPairs(paired)) &&
      paired.obstacles.filter((p) => p.pairedBy === "model").length === 1,
    "the model's pair is drawn and marked as the model's",
  );
  await comparison.locator(".compare-tag").scrollIntoViewIfNeeded();
  await page.screenshot({ path: "/tmp/zindra-compare-week-paired.png" });
  await checkAccessibility(page, "a comparison with the model's pair");
});
