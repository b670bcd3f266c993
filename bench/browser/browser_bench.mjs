// The game in headless Chromium beside the native headless game, in one run:
// the page's first frame after it opens, the bytes it downloads (as sent,
// compressed), and the time of a play-field frame's own work in the page
// (its step and its drawing calls; the software GL of a headless browser
// draws them) beside the native headless game's frame (its step alone).
//   EGGFALL_BIN=build/bin EGGFALL_WEB_ROOT=build-web/web \
//     NODE_PATH=/usr/share/nodejs node bench/browser/browser_bench.mjs
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { withGame, sleep } from "../../tests/browser/harness.mjs";

const frames = 1800;
await withGame(async ({ browser, play }) => {
  const page = await browser.open();
  let bytes = 0;
  page.listeners.push((m) => {
    if (m.method === "Network.loadingFinished") bytes += m.params.encodedDataLength;
  });
  const opened = Date.now();
  await page.navigate(`${play}?autoplay&seed=7&fixed-step&frames=${frames + 60}`);
  await page.waitFor("the first frame", (s) => s.frames >= 1, 120);
  const firstFrameMs = Date.now() - opened;
  const done = await page.waitFor("the frames", (s) => s.frames >= frames, 600);
  await sleep(200);

  // The native game on the same seed, headless, timed whole.
  const data = mkdtempSync(join(tmpdir(), "eggfall-bench-native-"));
  const start = process.hrtime.bigint();
  execFileSync(join(process.env.EGGFALL_BIN, "eggfall"),
               ["--headless", "--autoplay", "--seed", "7", "--frames", String(frames)],
               { env: { ...process.env, XDG_DATA_HOME: data, EGGFALL_SERVER_URL: "http://127.0.0.1:9" },
                 stdio: "ignore" });
  const nativeMs = Number(process.hrtime.bigint() - start) / 1e6 / frames;
  rmSync(data, { recursive: true, force: true });

  const row = (name, value, unit) => console.log(`${name.padEnd(52)} ${value.toFixed(2).padStart(10)} ${unit}`);
  row("page: first frame after the page opens", firstFrameMs, "ms");
  row("page: bytes downloaded (compressed)", bytes / 1e6, "MB");
  row("page: play-field frame, peak (step and GL calls)", done.peakFrameMs, "ms");
  row("page: play-field frame, mean", done.meanFrameMs, "ms");
  row("native headless: frame, mean (step; whole process)", nativeMs, "ms");
  row("page peak / native mean", done.peakFrameMs / nativeMs, "x");
  row("page mean / native mean", done.meanFrameMs / nativeMs, "x");
});
