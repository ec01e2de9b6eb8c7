// The page at its edges: the smallest window, long and non-Latin text, refused commands,
// Linux paths, contrast in both schemes, and drawing while the window or list moves fast.

import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { lowContrast } from "./contrast";
import { openList, useBrowser, type OpenOptions } from "./harness";
import { card, notice, openListLive, startAnswers } from "./host";

const env = useBrowser();

const row = (page: Page, title: string) => page.getByRole("row", { name: new RegExp(title) });
const showAll = (page: Page) => page.getByRole("button", { name: /^All games/ }).click();

async function withPage(opts: OpenOptions, body: (page: Page) => Promise<void>) {
  const { context, page } = await openList(env, opts);
  try {
    await body(page);
  } finally {
    await context.close();
  }
}

describe("the update check button", () => {
  it("stays as it was when the back end refuses the check, and says why", async () => {
    const config = { answers: startAnswers([card(1, "Amber Coast")]), reject: { check_now: "The forum can't be reached right now." } };
    const { context, page } = await openListLive(env, config);
    try {
      const button = page.getByRole("button", { name: "Check F95zone for updates now" });
      await page.getByText("Not checked yet").waitFor();
      await button.click();
      await notice(page).getByText("The forum can't be reached right now.").waitFor();
      expect(await button.isDisabled()).toBe(false);
      expect(await button.getAttribute("class")).not.toContain("spinning");
      expect(await page.locator(".chrome__checked").textContent()).toBe("Not checked yet");
    } finally {
      await context.close();
    }
  });
});

describe("folders", () => {
  it("show in Linux form, from ~ for the home folder", async () => {
    await withPage({}, async (page) => {
      await showAll(page);
      await row(page, "Marrow & Co.").click();
      const folder = page.locator('.facts dt:text-is("Folder") + dd .facts__path');
      expect(await folder.textContent()).toBe("~/Games/Marrow  Co");
    });
  });
});

describe("contrast", () => {
  it.each(["dark", "light"] as const)("every text reaches 4.5:1 in the %s scheme", async (scheme) => {
    await withPage({ scheme }, async (page) => {
      await showAll(page);
      // A game with an update shows the amber button; the list shows every standing and chip.
      await row(page, "Paper Crowns").click();
      await page.locator(".act--amber").waitFor();
      expect(await lowContrast(page)).toEqual([]);
    });
  });
});
