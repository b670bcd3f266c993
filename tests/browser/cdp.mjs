// A small driver of Chromium over its DevTools protocol, for the browser
// tests and the browser benchmark: starts a headless Chromium of its own
// (a private profile folder, a port the browser picks), opens pages, and
// sends protocol commands to them. The WebSocket is node's own where it has
// one, else Debian's node-ws (found through NODE_PATH=/usr/share/nodejs):
// Debian 12's node has none.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtempSync, readFileSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const WebSocketClient = globalThis.WebSocket ?? createRequire(import.meta.url)("ws");

export class Page {
  constructor(socket) {
    this.socket = socket;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.console = [];
    socket.addEventListener("message", (event) => {
      const message = JSON.parse(event.data);
      if (message.id && this.pending.has(message.id)) {
        const { resolve, reject, method } = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) reject(new Error(`${method}: ${message.error.message}`));
        else resolve(message.result);
      } else if (message.method) {
        if (message.method === "Runtime.consoleAPICalled") {
          const text = message.params.args.map((a) => a.value ?? a.description ?? "").join(" ");
          this.console.push(text);
          if (process.env.EGGFALL_BROWSER_VERBOSE) console.log(`  [page] ${text}`);
        }
        if (message.method === "Runtime.exceptionThrown") {
          const d = message.params.exceptionDetails;
          const text = `[exception] ${d.exception?.description ?? d.text}`;
          this.console.push(text);
          if (process.env.EGGFALL_BROWSER_VERBOSE) console.log(`  [page] ${text}`);
        }
        for (const listener of this.listeners) listener(message);
      }
    });
  }

  send(method, params = {}) {
    const id = this.nextId++;
    this.socket.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
  }

  /// Runs an expression in the page and returns its value (promises awaited).
  async evaluate(expression) {
    const result = await this.send("Runtime.evaluate", {
      expression,
      awaitPromise: true,
      returnByValue: true,
    });
    if (result.exceptionDetails)
      throw new Error(`page threw: ${result.exceptionDetails.exception?.description ?? result.exceptionDetails.text}`);
    return result.result.value;
  }

  /// The game's state (BrowserGame::StateJson), or null before it runs.
  async state() {
    const text = await this.evaluate(
      "typeof Module === 'object' && Module._eggfall_state ? UTF8ToString(Module._eggfall_state()) : '{}'");
    return JSON.parse(text);
  }

  /// Polls `check(state)` until it is truthy or `seconds` pass; the last
  /// state is in the error.
  async waitFor(what, check, seconds = 60) {
    const until = Date.now() + seconds * 1000;
    let last = null;
    while (Date.now() < until) {
      try {
        last = await this.state();
        if (check(last)) return last;
      } catch (error) {
        last = String(error);
      }
      await sleep(100);
    }
    throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(last)}\n` +
                    `page log:\n  ${this.console.slice(-30).join("\n  ")}`);
  }

  async navigate(url) {
    await this.send("Page.navigate", { url });
  }

  async touch(type, points) {
    await this.send("Input.dispatchTouchEvent", {
      type,
      touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: p.id ?? i })),
    });
  }

  async screenshot() {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    return Buffer.from(data, "base64");
  }

  close() {
    this.socket.close();
  }
}

export class Browser {
  static async launch({ width = 405, height = 720, mobile = true } = {}) {
    const profile = mkdtempSync(join(tmpdir(), "eggfall-chromium-"));
    const binary = process.env.EGGFALL_CHROMIUM || "/usr/bin/chromium";
    const child = spawn(binary, [
      "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
      "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--mute-audio",
      // A hidden test browser must not throttle the page's animation frames.
      "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows",
      `--user-data-dir=${profile}`, "--remote-debugging-port=0", `--window-size=${width},${height}`,
      "about:blank",
    ], { stdio: ["ignore", "ignore", "pipe"], detached: true });
    let stderr = "";
    child.stderr.on("data", (d) => { stderr += d; });
    const portFile = join(profile, "DevToolsActivePort");
    const until = Date.now() + 30000;
    while (!existsSync(portFile) || readFileSync(portFile, "utf8").split("\n").length < 2) {
      if (Date.now() > until || child.exitCode !== null)
        throw new Error(`chromium did not start: ${stderr.slice(-2000)}`);
      await sleep(50);
    }
    const port = Number(readFileSync(portFile, "utf8").split("\n")[0]);
    return new Browser(child, profile, port, { width, height, mobile });
  }

  constructor(child, profile, port, view) {
    this.child = child;
    this.profile = profile;
    this.port = port;
    this.view = view;
  }

  /// A new tab at `url`, sized as a phone in portrait with touch on.
  async open(url = "about:blank") {
    const answer = await fetch(`http://127.0.0.1:${this.port}/json/new?about:blank`, { method: "PUT" });
    const target = await answer.json();
    const socket = new WebSocketClient(target.webSocketDebuggerUrl);
    await new Promise((resolve, reject) => {
      socket.addEventListener("open", resolve, { once: true });
      socket.addEventListener("error", () => reject(new Error("no DevTools connection")), { once: true });
    });
    const page = new Page(socket);
    page.targetId = target.id;
    await page.send("Runtime.enable");
    await page.send("Page.enable");
    await page.send("Network.enable");
    const { width, height, mobile } = this.view;
    await page.send("Emulation.setDeviceMetricsOverride", {
      width, height, deviceScaleFactor: 1, mobile,
    });
    await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    // Headless Chromium stops delivering emulated touch moves to a page once
    // it went full screen, so the page's request is noted, not granted.
    await page.send("Page.addScriptToEvaluateOnNewDocument", {
      source: "window.fullScreenAsked = 0; Element.prototype.requestFullscreen = function () {" +
              " window.fullScreenAsked++; return Promise.resolve(); };",
    });
    if (url !== "about:blank") await page.navigate(url);
    return page;
  }

  async closePage(page) {
    page.close();
    await fetch(`http://127.0.0.1:${this.port}/json/close/${page.targetId}`);
  }

  async close() {
    // The browser and its helper processes, as one group.
    try { process.kill(-this.child.pid, "SIGTERM"); } catch {}
    await new Promise((r) => (this.child.exitCode !== null ? r() : this.child.once("exit", r)));
    rmSync(this.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}
