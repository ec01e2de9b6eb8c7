// Runs axe-core's accessibility rules in the page and reports what they find.

import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";

const source = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

export interface AxeFinding {
  rule: string;
  impact: string | null;
  targets: string[];
}

/** The rules `root` (a selector, the whole page by default) breaks, each with the elements that break it. */
export async function axeFindings(page: Page, root = "html"): Promise<AxeFinding[]> {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ content: source });
  return page.evaluate(async (sel) => {
    const axe = (window as any).axe;
    const result = await axe.run(document.querySelector(sel), { resultTypes: ["violations"] });
    return result.violations.map((v: any) => ({
      rule: v.id,
      impact: v.impact,
      targets: v.nodes.map((n: any) => n.target.join(" ")),
    }));
  }, root);
}
