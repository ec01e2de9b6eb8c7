import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

const require = createRequire(import.meta.url);
const frauncesDir = dirname(require.resolve("@fontsource-variable/fraunces/package.json"));

/** Ships the display font's licence beside its files. */
function frauncesLicence(): Plugin {
  return {
    name: "veskaro-fraunces-licence",
    apply: "build",
    generateBundle() {
      this.emitFile({
        type: "asset",
        fileName: "assets/fraunces-LICENSE.txt",
        source: readFileSync(join(frauncesDir, "LICENSE")),
      });
    },
  };
}

export default defineConfig({
  // Relative asset addresses, so the page works wherever it is served from.
  base: "./",
  plugins: [react(), frauncesLicence()],
  resolve: {
    alias: { "@fraunces": join(frauncesDir, "files") },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
  test: {
    projects: [
      {
        extends: true,
        test: {
          name: "unit",
          include: ["src/**/__tests__/**/*.test.{ts,tsx}"],
          environment: "node",
        },
      },
      {
        extends: true,
        test: {
          name: "browser",
          include: ["tests/**/*.test.ts"],
          environment: "node",
          testTimeout: 60_000,
          hookTimeout: 60_000,
        },
      },
    ],
  },
});
