// Serves the built page on 127.0.0.1 and drives it with the system's Chromium.

import { createServer, type Server } from "node:http";
import { existsSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";
import type { AddressInfo } from "node:net";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { afterAll, beforeAll } from "vitest";

const DIST = join(import.meta.dirname, "..", "dist");

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".json": "application/json",
  ".txt": "text/plain",
};

export interface Route {
  status?: number;
  type: string;
  body: string | Buffer;
}

/** A static server for dist/, with extra routes a test can set. */
export class PageServer {
  routes = new Map<string, Route>();
  private server: Server | null = null;
  url = "";

  async start(): Promise<void> {
    if (!existsSync(join(DIST, "index.html"))) throw new Error("No built page in web/dist: run `npm run build` first.");
    this.server = createServer(async (req, res) => {
      const path = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
      const extra = this.routes.get(path);
      if (extra) {
        res.writeHead(extra.status ?? 200, { "content-type": extra.type });
        res.end(extra.body);
        return;
      }
      const file = normalize(join(DIST, path === "/" ? "index.html" : path));
      if (!file.startsWith(DIST)) {
        res.writeHead(403).end();
        return;
      }
      try {
        const body = await readFile(file);
        res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
        res.end(body);
      } catch {
        res.writeHead(404, { "content-type": "text/plain" }).end("not found");
      }
    });
    await new Promise<void>((resolve) => this.server!.listen(0, "127.0.0.1", resolve));
    this.url = `http://127.0.0.1:${(this.server!.address() as AddressInfo).port}/`;
  }

  async stop(): Promise<void> {
    await new Promise<void>((resolve) => (this.server ? this.server.close(() => resolve()) : resolve()));
  }
}

export interface LaunchOptions {
  /** Draws scrollbars that take room, as the desktop window's do; headless hides them. */
  scrollbars?: boolean;
}

export async function launch(opts: LaunchOptions = {}): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    headless: true,
    ignoreDefaultArgs: opts.scrollbars ? ["--hide-scrollbars"] : undefined,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

export interface InitScript {
  fn: (arg: unknown) => void;
  arg?: unknown;
}

export interface OpenOptions {
  query?: string;
  scheme?: "dark" | "light";
  reducedMotion?: "reduce" | "no-preference";
  width?: number;
  height?: number;
  /** Scripts run before the page's own, in order, e.g. a fake desktop host. */
  init?: InitScript | InitScript[];
  /** Starts the page's clock at this time (milliseconds), so a test can move it on. */
  clock?: number;
}

export async function openPage(browser: Browser, server: PageServer, opts: OpenOptions = {}): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({
    viewport: { width: opts.width ?? 1280, height: opts.height ?? 800 },
    colorScheme: opts.scheme ?? "dark",
    reducedMotion: opts.reducedMotion ?? "no-preference",
  });
  // Tests never reach the internet: anything off the local server is refused.
  await context.route(/^(?!http:\/\/127\.0\.0\.1)/, (route) => {
    const url = route.request().url();
    if (url.startsWith("data:")) return route.continue();
    return route.abort();
  });
  const page = await context.newPage();
  if (opts.clock !== undefined) await page.clock.install({ time: opts.clock });
  for (const init of [opts.init ?? []].flat()) await page.addInitScript(init.fn, init.arg);
  await page.goto(server.url + (opts.query ?? ""));
  return { context, page };
}

/** Starts the page server and a browser before a test file's tests and stops them after. */
export function useBrowser(opts: LaunchOptions = {}): { server: PageServer; browser: Browser } {
  const env = {} as { server: PageServer; browser: Browser };
  beforeAll(async () => {
    env.server = new PageServer();
    await env.server.start();
    env.browser = await launch(opts);
  });
  afterAll(async () => {
    await env.browser?.close();
    await env.server?.stop();
  });
  return env;
}

/** Opens the page and waits until it lists games and shows the selected one. */
export async function openList(env: { server: PageServer; browser: Browser }, opts: OpenOptions = {}) {
  const { context, page } = await openPage(env.browser, env.server, opts);
  await page.getByRole("grid", { name: "Games" }).waitFor();
  // The inspector fills in a frame after the list; tests start from the whole page.
  await page.locator("aside.inspector:not([aria-busy])").waitFor();
  return { context, page };
}

/** Clicks a game's row and waits until the inspector shows that game: it follows the list by a frame. */
export async function selectRow(page: Page, title: string) {
  await page.getByRole("row", { name: new RegExp(title) }).click();
  await page.getByRole("complementary", { name: `${title} details`, exact: true }).waitFor();
}
