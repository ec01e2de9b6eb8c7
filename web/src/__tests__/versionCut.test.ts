import { describe, expect, it } from "vitest";
import { differingStart, fitVersion, leastForm, readsAsPartOf, rowForms, updateForms } from "../versionCut";

describe("readsAsPartOf", () => {
  it.each([
    ["a start cut of the other's start", "v0.1…", "v0.14.2.1 Public Beta", true],
    ["a start cut that differs", "v0.13…", "v0.14.2.1 Public Beta", false],
    ["an end of the other's end", "…Part 2", "Ep. 12 Part 2", true],
    ["an end the other doesn't end with", "…1", "Ep. 12 Part 2", false],
    ["a middle found in the other", "…12…", "Ep. 12 Part 2", true],
    ["a middle not in the other", "…13.0…", "v0.14.2.1 Public Beta", false],
    ["a whole version, even one inside the other", "0.5", "0.5.1", false],
  ])("%s", (_, shown, version, reads) => expect(readsAsPartOf(shown, version)).toBe(reads));
});

describe("differingStart", () => {
  it.each([
    ["Ep. 12 Part 1", "Ep. 12 Part 2", 12, [7, 4]],
    ["v0.13.0 Public", "v0.14.2.1 Public Beta", 3, []],
    ["Chapter 3 v0.9.1", "Chapter 4 v0.1", 8, []],
    ["Season 2 Episode 5", "Season 2 Episode 6", 17, [9, 7]],
    ["0.9", "1.0", 0, []],
  ])("of %s beside %s", (version, other, start, nearest) => {
    const found = differingStart(version, other);
    expect(found.start).toBe(start);
    expect(found.words.slice(0, 2)).toEqual(nearest);
  });
});

describe("updateForms", () => {
  // Each form as it reads: installed → latest.
  const read = (installed: string, latest: string) => updateForms(installed, latest).map((f) => `${f.installed} → ${f.latest}`);

  it.each([
    ["Ep. 12 Part 1", "Ep. 12 Part 2", ["Ep. 12 Part 1 → Ep. 12 Part 2", "…12 Part 1 → …12 Part 2", "…Part 1 → …Part 2", "…1 → …2"]],
    ["v0.13.0 Public", "v0.14.2.1 Public Beta", ["v0.13.0 Public → v0.14.2.1 Public Beta", "…13.0 Public → …14.2.1 Public Beta"]],
    ["Chapter 3 v0.9.1", "Chapter 4 v0.1", ["Chapter 3 v0.9.1 → Chapter 4 v0.1", "…3 v0.9.1 → …4 v0.1"]],
    ["Season 2 Episode 5", "Season 2 Episode 6", ["Season 2 Episode 5 → Season 2 Episode 6", "…2 Episode 5 → …2 Episode 6", "…Episode 5 → …Episode 6", "…5 → …6"]],
    // Sides whose cuts would read as the other's end stay whole.
    ["1.0", "1.1.0", ["1.0 → 1.1.0"]],
    ["0.5", "0.5.1 Beta", ["0.5 → 0.5.1 Beta", "…5 → …5.1 Beta"]],
    ["0.9", "1.0", ["0.9 → 1.0"]],
  ])("%s → %s", (installed, latest, forms) => expect(read(installed, latest)).toEqual(forms));

  it("never cuts a side into a part of the other", () => {
    const pairs = [
      ["Ep. 12 Part 1", "Ep. 12 Part 2"],
      ["v0.13.0 Public", "v0.14.2.1 Public Beta"],
      ["1.0", "1.1.0"],
      ["Ep. 1 Part 2", "Ep. 2 Part 2"],
      ["0.5", "0.5.1"],
    ];
    for (const [a, b] of pairs) {
      for (const f of updateForms(a, b)) expect([readsAsPartOf(f.installed, b), readsAsPartOf(f.latest, a)], `${a} → ${b}`).toEqual([false, false]);
      expect(readsAsPartOf(leastForm(a, b), b), a).toBe(false);
      expect(readsAsPartOf(leastForm(b, a), a), b).toBe(false);
    }
  });
});

describe("rowForms", () => {
  const read = (installed: string, latest: string) => rowForms(installed, latest).map((f) => `${f.installed} → ${f.latest}`);

  // The narrowest forms a row may show, in order, after those of `updateForms`.
  it.each([
    ["a side from past the word both share", "v0.5.2 Elite", "v0.5.2 Elite Fix", ["…Elite → …Elite Fix", "…Elite → …Fix", "…Elite → …Fi…", "…Elite → …F…"]],
    ["the wider side cut first, after a letter or digit only", "Chapter 2 v0.8.4", "Chapter 3 v0.9.1", ["…2 v0.8.4 → …3 v0.9.1", "…2 v0.8… → …3 v0.9.1", "…2 v0.8… → …3 v0.9…", "…2 v0… → …3 v0.9…", "…2 v0… → …3 v0…", "…2 v… → …3 v0…", "…2 v… → …3 v…", "…2… → …3 v…", "…2… → …3…"]],
    ["wide characters counted as two", "第3章 v1.2", "第4章 v1.0", ["第3章… → 第4章 v…", "第3章… → 第4章…", "第3… → 第4章…", "第3… → 第4…"]],
    ["a shared start dropped, a side never cut into the other's start", "Final", "Final (Remastered)", ["Final → Final (Remastered)", "Final → …(Remastered)", "Final → …(Remastered…"]],
  ])("%s: %s → %s", (_, installed, latest, tail) => {
    const forms = read(installed, latest);
    const at = forms.indexOf(tail[0]);
    expect(forms.slice(at, at + tail.length), forms.join(" | ")).toEqual(tail);
    if (tail.length > 3) expect(forms.slice(-tail.length)).toEqual(tail);
  });

  it("never cuts a side into a part of the other, nor after a space or a stop", () => {
    for (const [a, b] of [
      ["Act 2 v0.7.3 Steam", "Act 2 v0.7.3 Steam Hotfix 2"],
      ["Release 14 (Christmas)", "Release 15 (New Year)"],
      ["v0.13.0 Public", "v0.14.2.1 Public Beta"],
      ["1.0", "1.1.0"],
    ]) {
      const forms = rowForms(a, b);
      expect(forms.slice(0, updateForms(a, b).length)).toEqual(updateForms(a, b));
      for (const f of forms) {
        expect([readsAsPartOf(f.installed, b), readsAsPartOf(f.latest, a)], `${f.installed} → ${f.latest}`).toEqual([false, false]);
        for (const side of [f.installed, f.latest]) expect(side).not.toMatch(/[\s.(]…$/);
      }
    }
  });
});

describe("leastForm", () => {
  it.each([
    ["the first four characters from the difference on", "v0.14.2.1 Public Beta", "v0.13.0 Public", "…14.2…"],
    ["a short rest whole", "Ep. 12 Part 2", "Ep. 12 Part 1", "…2"],
    ["more characters where four would read as a part of the other", "Ep. 2 Part 3", "Ep. 1 Part 2 Part 1", "…2 Part 3"],
    ["the whole where every cut would", "Ep. 2 Part 1", "Ep. 1 Part 2 Part 1", "Ep. 2 Part 1"],
    ["the start of a version alone", "Chapter 3 v0.9.1", null, "Chap…"],
    ["at the least the word that differs, where asked", "v0.14.2.1 Public Beta", "v0.13.0 Public", "…14…", "word"],
    ["more than that word where it would read as a part of the other", "Ep. 2 Part 3", "Ep. 1 Part 2 Part 1", "…2 Part 3", "word"],
  ] as const)("keeps %s", (_, version, other, least, by?: "chars" | "word") => expect(leastForm(version, other, by)).toBe(least));
});

describe("fitVersion", () => {
  const fitsIn = (n: number) => (t: string) => [...t].length <= n;

  it.each([
    ["whole where it fits", "Ep. 12 Part 2", "Ep. 12 Part 1", 13, "Ep. 12 Part 2"],
    ["from a word before the difference", "Ep. 12 Part 2", "Ep. 12 Part 1", 7, "…Part 2"],
    ["the difference alone", "Ep. 12 Part 2", "Ep. 12 Part 1", 3, "…2"],
    ["cut at its end after the difference", "v0.14.2.1 Public Beta", "v0.13.0 Public", 12, "…14.2.1 Pub…"],
    ["cut after a word, not after a full stop", "v0.14.2.1 Public Beta", "v0.13.0 Public", 7, "…14.2…"],
    ["down to the word that differs, before the label's words give way", "v0.14.2.1 Public Beta", "v0.13.0 Public", 5, "…14…"],
    ["its least form where nothing fits", "v0.14.2.1 Public Beta", "v0.13.0 Public", 2, "…14…"],
    ["alone, cut in its middle", "Chapter 3 v0.9.1", null, 11, "Chapt…0.9.1"],
  ])("%s", (_, version, other, room, shown) => expect(fitVersion(version, other, fitsIn(room))).toBe(shown));

  it("keeps the update's new side apart from the old at every width", () => {
    for (let room = 1; room <= 25; room++) {
      const shown = fitVersion("v0.14.2.1 Public Beta", "v0.13.0 Public", fitsIn(room));
      expect(readsAsPartOf(shown, "v0.13.0 Public"), `${shown} in ${room}`).toBe(false);
      expect(shown, `in ${room}`).toMatch(/^(v0\.14|…14)/);
    }
  });
});
