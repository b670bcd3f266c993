// The game in a real browser against a real server: one case a run,
// named on the command line (ctest runs each as a test of its own).
//   NODE_PATH=/usr/share/nodejs node browser_test.mjs CASE
// EGGFALL_BIN: the native build's bin/ (eggfall-server, eggfall-bench-urls);
// EGGFALL_WEB_ROOT: the page scripts/build-web.sh made.
import { check, eventually, recordedRuns, sleep, withGame } from "./harness.mjs";

const onScreen = (name) => (s) => Array.isArray(s.screens) && s.screens.includes(name);

// Canvas pixels to page (CSS) pixels: the page letterboxes the canvas.
async function toPage(page, point) {
  const box = await page.evaluate(
    "(() => { const r = Module.canvas.getBoundingClientRect(); " +
    "return {x: r.left, y: r.top, w: r.width, h: r.height, cw: Module.canvas.width, ch: Module.canvas.height}; })()");
  return { x: box.x + point.x * box.w / box.cw, y: box.y + point.y * box.h / box.ch };
}

async function tapButton(page, name) {
  const state = await page.waitFor(`the ${name} control`, (s) => s.buttons && s.buttons[name], 30);
  const at = await toPage(page, state.buttons[name]);
  await page.touch("touchStart", [at]);
  await sleep(100);
  await page.touch("touchEnd", []);
}

const cases = {
  // The page loads, the program starts and the main screen shows, drawn.
  async main_screen({ browser, play }) {
    const page = await browser.open(play);
    const state = await page.waitFor("the main screen", onScreen("main"), 90);
    check(state.buttons.PlayButton, `no play control on the main screen: ${JSON.stringify(state)}`);
    const page9x16 = await page.evaluate(
      "(() => { const r = Module.canvas.getBoundingClientRect(); return Math.abs(r.width / r.height - 9 / 16) < 0.01; })()");
    check(page9x16, "the canvas is not 9:16");
    const touchAction = await page.evaluate("getComputedStyle(document.body).touchAction");
    check(touchAction === "none", `the page lets the finger scroll (touch-action ${touchAction})`);
    // Something is drawn: the canvas is not one colour.
    const colours = await page.evaluate(`(() => {
      const c = document.createElement("canvas"); c.width = 16; c.height = 16;
      const g = c.getContext("2d"); g.drawImage(Module.canvas, 0, 0, 16, 16);
      const d = g.getImageData(0, 0, 16, 16).data; const seen = new Set();
      for (let i = 0; i < d.length; i += 4) seen.add(d[i] + "," + d[i + 1] + "," + d[i + 2]);
      return seen.size; })()`);
    check(colours > 8, `the canvas shows ${colours} colours`);
  },

  // A seeded bot run plays in the page, its best reaches the server's board,
  // and the server's own replay of its record ends on the same score and
  // the same final state as the page's.
  async autoplay_board({ server, browser, play }) {
    // The run's seed comes with the server's ticket, so its length is not
    // known: the bot plays until it loses, and the first record is checked.
    const page = await browser.open(`${play}?autoplay&seed=7&fixed-step`);
    const runs = await eventually("the bot's first run to end", async () =>
      recordedRuns(page).length > 0 && recordedRuns(page), 600);
    const best = Math.max(...runs.map((r) => r.score));
    check(best > 0, "the bot scored nothing");
    const board = await eventually("the best on the board", async () => {
      const rows = await server.board();
      return rows.find((row) => Number(row.score) === best) && rows;
    }, 60);
    check(Number(board[0].score) === best, `the board's top is ${board[0].score}, the page's best ${best}`);
    const verified = await eventually("the server's replays", async () => {
      const done = server.runs().filter((r) => r.status !== "queued");
      return done.length >= runs.length && done;
    }, 60);
    for (const run of runs) {
      const match = verified.find((v) => v.claimed === run.score && v.frames === run.frames);
      check(match, `no uploaded run of ${run.score} points: ${JSON.stringify(verified)}`);
      check(match.status === "bot", `the replay of a bot run says ${match.status}`);
      check(match.verified === run.score, `the replay reached ${match.verified}, the page ${run.score}`);
      check(match.digest === run.digest, `the replay ended on ${match.digest}, the page on ${run.digest}`);
    }
  },

  // Touch alone (no mouse) starts a run and steers the catcher under eggs;
  // a second finger does not take the catcher; the run the finger played
  // is verified by the server's replay.
  async touch_run({ server, browser, play }) {
    const page = await browser.open(play);
    // A run started before the server's ticket came is played unverified.
    await page.waitFor("the main screen with a run ticket", (s) => onScreen("main")(s) && s.ticketHeld, 90);
    await tapButton(page, "PlayButton");
    let state = await page.waitFor("a live run", (s) => s.started && s.catcher, 30);
    check(await page.evaluate("window.fullScreenAsked") === 1, "the first tap did not ask for full screen");
    let finger = await toPage(page, state.catcher);
    await page.touch("touchStart", [{ ...finger, id: 1 }]);
    // The catcher follows the finger: to the left, then to the right.
    for (const side of [0.2, 0.8]) {
      const box = await page.evaluate("(() => { const r = Module.canvas.getBoundingClientRect(); return {x: r.left, w: r.width}; })()");
      finger = { x: box.x + box.w * side, y: finger.y };
      await page.touch("touchMove", [{ ...finger, id: 1 }]);
      state = await page.waitFor(`the catcher at ${side} of the width`, (s) => s.catcher &&
        Math.abs(s.catcher.x - side * s.width) < 2, 10);
    }
    // A second finger elsewhere leaves the catcher with the first.
    const before = state.catcher.x;
    const box = await page.evaluate("(() => { const r = Module.canvas.getBoundingClientRect(); return {x: r.left, w: r.width}; })()");
    const second = { x: box.x + box.w * 0.3, y: finger.y, id: 2 };
    await page.touch("touchMove", [{ ...finger, id: 1 }, second]);
    await page.touch("touchMove", [{ ...finger, id: 1 }, { ...second, x: second.x - 40 }]);
    await sleep(300);
    state = await page.state();
    check(Math.abs(state.catcher.x - before) < 0.02 * state.width,
          `a second finger moved the catcher from ${before} to ${state.catcher.x}`);
    await page.touch("touchMove", [{ ...finger, id: 1 }]);
    // Steer under the lowest egg, away from bombs, until eggs are caught.
    const until = Date.now() + 60000;
    while (Date.now() < until) {
      state = await page.state();
      if (!state.started) break;
      if (state.eggs >= 3) break;
      // Only eggs in view, as a player sees them.
      const eggs = (state.falling || []).filter((f) => f.kind !== 1 && f.y >= 0 && f.y < state.catcher.y);
      if (eggs.length) {
        const lowest = eggs.reduce((a, b) => (a.y > b.y ? a : b));
        finger = await toPage(page, { x: lowest.x, y: state.catcher.y });
        await page.touch("touchMove", [{ ...finger, id: 1 }]);
      }
      await sleep(50);
    }
    check(state.eggs >= 3, `the finger caught ${state.eggs} eggs`);
    // Then under the bombs until the hearts are gone (a lifted finger would
    // pause the run instead).
    const end = Date.now() + 180000;
    while (Date.now() < end && state.started) {
      state = await page.state();
      const bombs = (state.falling || []).filter((f) => f.kind === 1 && f.y >= 0 && f.y < state.catcher.y);
      const target = bombs.length ? bombs.reduce((a, b) => (a.y > b.y ? a : b)).x : state.width * 0.05;
      finger = await toPage(page, { x: target, y: state.catcher.y });
      await page.touch("touchMove", [{ ...finger, id: 1 }]);
      await sleep(50);
    }
    await page.touch("touchEnd", []);
    check(!state.started, "the bombs did not end the run");
    // The house ad that follows a lost run is closed, and the offer to
    // continue declined: the run is over and its record goes up.
    while (Date.now() < end && recordedRuns(page).length === 0) {
      state = await page.state();
      const control = state.adClose ? state.adClose : state.buttons && state.buttons.NoThanksButton;
      if (control) {
        const at = await toPage(page, control);
        await page.touch("touchStart", [at]);
        await sleep(100);
        await page.touch("touchEnd", []);
      }
      await sleep(500);
    }
    const runs = await eventually("the run's record", async () => recordedRuns(page).length && recordedRuns(page), 30);
    const verified = await eventually("the server's replay", async () =>
      server.runs().find((r) => r.claimed === runs[0].score && r.status !== "queued"), 60);
    check(verified.status === "verified", `the finger's run is ${verified.status}`);
    check(verified.digest === runs[0].digest, `the replay ended on ${verified.digest}, the page on ${runs[0].digest}`);
  },

  // The save is written to the browser's store and is there after a reload.
  async save_reload({ browser, play }) {
    let page = await browser.open(`${play}?autoplay&seed=7&fixed-step`);
    const runs = await eventually("a finished run", async () =>
      page.console.some((l) => l.includes("Run recorded")) && page.console, 600);
    const first = Number(/Run recorded => \d+ frames, \d+ bytes, score (\d+)/.exec(
      runs.find((l) => l.includes("Run recorded")))[1]);
    // Written back to the store after the save.
    await eventually("a write-back", async () => (await page.evaluate("Module._eggfall_data_syncs_done()")) > 0, 30);
    await sleep(1000);
    await browser.closePage(page);
    page = await browser.open(play);
    const state = await page.waitFor("the main screen again", onScreen("main"), 90);
    check(state.highscore >= first && first > 0, `after a reload the best is ${state.highscore}, the run made ${first}`);
    const saved = await page.evaluate(
      "new TextDecoder().decode(Module.FS.readFile('/data/game_data/game_saves/gamedata.txt'))");
    check(saved.length > 0, "no save in the store after a reload");
  },

  // Going offline shows the no-connection screen and pauses the run;
  // coming back takes the screen away.
  async offline({ browser, play }) {
    const page = await browser.open(play);
    await page.waitFor("the main screen", onScreen("main"), 90);
    await tapButton(page, "PlayButton");
    await page.waitFor("a live run", (s) => s.started && s.timeScale > 0, 30);
    const conditions = { latency: 0, downloadThroughput: -1, uploadThroughput: -1 };
    await page.send("Network.emulateNetworkConditions", { ...conditions, offline: true });
    await page.waitFor("the no-connection screen", onScreen("noConnection"), 30);
    await page.waitFor("the run paused", (s) => s.timeScale === 0 && onScreen("pause")(s), 30);
    await page.send("Network.emulateNetworkConditions", { ...conditions, offline: false });
    await page.waitFor("the screen gone", (s) => !onScreen("noConnection")(s), 30);
  },
};

const name = process.argv[2];
if (!cases[name]) {
  console.error(`unknown case '${name}'; cases: ${Object.keys(cases).join(", ")}`);
  process.exit(2);
}
try {
  await withGame(cases[name]);
  console.log(`${name}: passed`);
} catch (error) {
  console.error(`${name}: FAILED\n${error.stack || error}`);
  process.exit(1);
}
