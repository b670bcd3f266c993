// What every browser test stands on: a real eggfall-server on a SQLite file
// of its own, serving the built page at /play/, and a headless Chromium.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Browser } from "./cdp.mjs";

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class Server {
  static async start({ bin, webRoot }) {
    const folder = mkdtempSync(join(tmpdir(), "eggfall-browser-server-"));
    const key = "b7d1c0ffee5eed0fb7d1c0ffee5eed0f";
    writeFileSync(join(folder, "key"), key, { mode: 0o600 });
    const database = `sqlite:${join(folder, "eggfall.db")}`;
    const child = spawn(join(bin, "eggfall-server"), [
      "serve", "--listen", "127.0.0.1:0", "--database", database,
      "--key-file", join(folder, "key"), "--web-root", webRoot, "--access-log", join(folder, "access.log"),
    ], { stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    const port = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`the server did not start:\n${output}`)), 30000);
      const read = (d) => {
        output += d;
        const m = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(output);
        if (m) { clearTimeout(timer); resolve(Number(m[1])); }
      };
      child.stdout.on("data", read);
      child.stderr.on("data", read);
      child.once("exit", (code) => reject(new Error(`the server quit (${code}):\n${output}`)));
    });
    return new Server(child, folder, port, key, bin, database, () => output);
  }

  constructor(child, folder, port, key, bin, database, output) {
    Object.assign(this, { child, folder, port, key, bin, database, output });
    this.url = `http://127.0.0.1:${port}`;
  }

  /// The board's first rows, as the game reads them (a signed getAllScores).
  async board(limit = 10) {
    const path = execFileSync(join(this.bin, "eggfall-bench-urls"), [this.key, "page", "0", String(limit)])
      .toString().trim().split("\n")[0];
    const answer = await fetch(this.url + path);
    return (await answer.json()).result;
  }

  /// The uploaded runs and their verification (eggfall-server runs list).
  runs() {
    const text = execFileSync(join(this.bin, "eggfall-server"), ["runs", "list", "--database", this.database])
      .toString();
    return text.trim().split("\n").filter(Boolean).map((line) => {
      const f = line.split("\t");
      return { id: f[0], status: f[2], user: f[3], claimed: Number(f[4]), verified: Number(f[5]),
               frames: Number(f[6]), digest: f[9] };
    });
  }

  async stop() {
    this.child.kill("SIGTERM");
    await new Promise((r) => (this.child.exitCode !== null ? r() : this.child.once("exit", r)));
    rmSync(this.folder, { recursive: true, force: true });
  }
}

/// Runs `body(context)` with a server and a browser, and always stops both.
export async function withGame(body) {
  const bin = process.env.EGGFALL_BIN;
  const webRoot = process.env.EGGFALL_WEB_ROOT;
  if (!bin || !webRoot) throw new Error("EGGFALL_BIN and EGGFALL_WEB_ROOT must be set");
  const server = await Server.start({ bin, webRoot });
  let browser = null;
  try {
    browser = await Browser.launch({ width: 405, height: 720 });
    await body({ server, browser, play: `${server.url}/play/` });
  } finally {
    if (browser) await browser.close();
    await server.stop();
  }
}

/// The "Run recorded" lines the page logged: frames, score and digest, of
/// the runs played on a server's ticket (those the server is sent; a run
/// that started before a ticket came is played on a local seed, "offline").
export function recordedRuns(page) {
  return page.console.map((line) =>
    /Run recorded => (\d+) frames, \d+ bytes, score (\d+),(.*) state ([0-9a-f]{64})/.exec(line))
    .filter((m) => m && !m[3].includes("offline"))
    .map((m) => ({ frames: Number(m[1]), score: Number(m[2]), digest: m[4] }));
}

export function check(condition, message) {
  if (!condition) throw new Error(message);
}

/// Polls `fn` (async) until it returns a truthy value or `seconds` pass.
export async function eventually(what, fn, seconds = 60) {
  const until = Date.now() + seconds * 1000;
  let last;
  while (Date.now() < until) {
    last = await fn();
    if (last) return last;
    await sleep(200);
  }
  throw new Error(`timed out waiting for ${what}`);
}
