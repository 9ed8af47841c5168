// The report after a demo research in serve mode, checked against the report
// model the native history gives for the same run, in a wide and in a narrow
// window. Usage: node report.mjs (ZINDRA_BIN names the binary).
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

const percent = (part, whole) => `${Math.floor((part * 100) / whole + 0.5)}%`;

// The four figures as the brief's own sample line writes them.
function briefFigures(markdown) {
  const line = /样本合计：播放 (\S+) · 点赞 (\S+) · 视频评 (\S+)（交叉用已拉 (\S+) 条）/.exec(markdown);
  return line ? line.slice(1) : null;
}

async function statColumns(page) {
  return page.$eval(".report-stats", (list) => getComputedStyle(list).gridTemplateColumns.split(" ").length);
}

await withServeSession(async ({ url, browser }) => {
  const page = await browser.newPage({ viewport: { width: 1100, height: 900 } });
  // Nothing leaves the machine: the web fonts are refused, the fallbacks show.
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  await page.goto(url);
  // A fresh home opens on the first-run setup; the demo is one click away.
  await page.getByTestId("setup-demo").click();
  await page.getByTestId("keyword").fill("空气炸锅");
  await page.getByTestId("start-research").click();
  // The word pack's countdown comes first, with what the pack should cost,
  // then the whole demo run.
  const estimate = page.getByTestId("pack-estimate");
  await estimate.waitFor({ timeout: 60000 });
  check(/^预估：模型 \d+–\d+ 次 · /.test(await estimate.innerText()), `the countdown shows the estimate (${await estimate.innerText()})`);
  await page.screenshot({ path: "/tmp/zindra-report-countdown.png" });
  const report = page.locator('[data-testid="report"]:not(.dim)');
  await report.waitFor({ timeout: 120000 });
  check(true, "the report is shown after a demo research");

  const { runs } = await command(page, "list_runs", {});
  check(runs[0]?.keyword === "空气炸锅", "the research is the newest run in the history");
  const { report: model } = await command(page, "open_run", { id: runs[0].id });
  const markdown = await command(page, "export_brief", { id: runs[0].id });

  check((await page.locator("h1").allInnerTexts()).join("|") === model.verdict, "the page's one top-level heading is the verdict");
  check(
    (await report.locator(".report-kicker").innerText()).includes("演示"),
    "the kicker marks the demo data",
  );
  const angleTitles = await report.locator(".shoot h3").allInnerTexts();
  check(
    angleTitles.length === 3 && angleTitles.every((title, index) => title === model.angles[index].title),
    `three angles, as in the model (${angleTitles.join(" / ")})`,
  );

  const figures = await report.locator(".report-stats dd").allInnerTexts();
  const expected = briefFigures(markdown);
  check(
    expected !== null && figures.join(" ") === expected.join(" "),
    `the four figures read as in the brief (${figures.join(" · ")})`,
  );

  const mostHits = Math.max(1, ...model.obstacles.map((item) => item.videoHits));
  const obstacleWidths = await report.locator(".bars .bar-fill").evaluateAll((fills) => fills.map((fill) => fill.style.width));
  check(
    model.obstacles.length > 0 &&
      obstacleWidths.join() ===
        model.obstacles.map((item) => percent(item.videoHits, Math.max(item.videoTotal, mostHits, 1))).join(),
    `the obstacle bars fill by their share (${obstacleWidths.join(" ")})`,
  );
  const mostPlays = Math.max(1, ...model.videos.map((video) => video.playCount));
  const rankWidths = await report.locator(".ranks .bar-fill").evaluateAll((fills) => fills.map((fill) => fill.style.width));
  check(
    rankWidths.length === model.videos.length &&
      rankWidths[0] === "100%" &&
      rankWidths.join() === model.videos.map((video) => percent(video.playCount, mostPlays)).join(),
    `the rank bars fill by plays against the most played (${rankWidths.join(" ")})`,
  );
  const fillWidth = await report.locator(".bars .bar-fill").first().evaluate((fill) => fill.getBoundingClientRect().width);
  const trackWidth = await report.locator(".bars .bar-track").first().evaluate((track) => track.getBoundingClientRect().width);
  check(
    Math.abs(fillWidth / trackWidth - parseFloat(obstacleWidths[0]) / 100) < 0.01,
    "the first obstacle bar is drawn at its width under the page's content policy",
  );

  // The evidence: every demo quote is a sampled comment, the coverage table
  // lists each sampled video, and the cost stands beside its estimate.
  const quoteCount = await report.getByTestId("quote-count").innerText();
  check(
    quoteCount === `原话核对：${model.quoteCheck.total}/${model.quoteCheck.total} 句在样本评论里` && model.quoteCheck.total > 0,
    `every demo quote is found in the sampled comments (${quoteCount})`,
  );
  check(
    (await report.getByTestId("quote-unchecked").count()) === 0 &&
      (await report.getByTestId("quote-checked").count()) === (await report.locator("blockquote.quote").count()),
    "each quote shown carries its checked mark",
  );
  const coverageRows = await report.locator("[data-testid=coverage] table").nth(1).locator("tbody tr").count();
  check(coverageRows === model.coverage.videos.length && coverageRows > 0, `the coverage table has a row per sampled video (${coverageRows})`);
  const costTerms = await report.locator(".report-cost dt").allInnerTexts();
  check(costTerms.join(" ") === "本次花费 开跑前预估", `the cost stands beside its estimate (${costTerms.join(" / ")})`);

  check((await statColumns(page)) === 4, "the figures stand in four columns in a wide window");
  await page.screenshot({ path: "/tmp/zindra-report-wide.png" });
  await report.locator(".bars").scrollIntoViewIfNeeded();
  await page.screenshot({ path: "/tmp/zindra-report-wide-bars.png" });
  await report.locator(".report-foot").scrollIntoViewIfNeeded();
  await page.screenshot({ path: "/tmp/zindra-report-wide-ranks.png" });
  await report.locator(".report-cost").scrollIntoViewIfNeeded();
  await page.screenshot({ path: "/tmp/zindra-report-wide-evidence.png" });
  await checkAccessibility(page, "the report");

  // A follow-up: the question and the answer join the report as a thread.
  await page.getByTestId("follow-up").fill("东马运费怎么拍？");
  await page.getByTestId("follow-up").press("Enter");
  await report.locator(".thread .bubble.assistant").waitFor({ timeout: 120000 });
  const speakers = await report.locator(".thread .bubble-who").allInnerTexts();
  check(speakers.join(" ") === "你 Zindra", `the follow-up thread shows who spoke (${speakers.join(" / ")})`);
  check(
    (await report.locator(".thread .bubble.user .rich").innerText()) === "东马运费怎么拍？",
    "the question is shown as asked",
  );
  await report.locator(".thread").scrollIntoViewIfNeeded();
  await page.screenshot({ path: "/tmp/zindra-report-thread.png" });
  await checkAccessibility(page, "the report with a follow-up");

  await page.setViewportSize({ width: 700, height: 900 });
  check((await statColumns(page)) === 2, "the figures stand in two columns in a 700px window");
  await report.locator(".report-stats").scrollIntoViewIfNeeded();
  await page.screenshot({ path: "/tmp/zindra-report-narrow.png" });
  await checkAccessibility(page, "the report in a narrow window");
});
