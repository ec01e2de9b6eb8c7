import { describe, expect, it } from "vitest";
import { updateForms } from "../../versionCut";
import { formRooms } from "../versionRoom";

describe("formRooms", () => {
  // Every character 7 px on the old side and 8 on the new (it is bold); 21 px between them.
  const measure = (text: string, side: "installed" | "latest") => [...text].length * (side === "installed" ? 7 : 8);

  it("gives each form but the last the width it needs, widest first, and the last none", () => {
    const forms = updateForms("Ep. 12 Part 1", "Ep. 12 Part 2");
    // Whole: 13 × 7 + 21 + 13 × 8 and 1 spare; "…12 Part 1": 10 characters a side; "…Part 1": 7.
    expect(formRooms(measure, 21, "Ep. 12 Part 1", "Ep. 12 Part 2", forms).rooms).toEqual([217, 172, 127, 0]);
  });

  it("lets the last form's sides be cut down to what keeps them apart", () => {
    const forms = updateForms("v0.13.0 Public", "v0.14.2.1 Public Beta");
    // "…13.0…" and "…14.2…": six characters each.
    expect(formRooms(measure, 21, "v0.13.0 Public", "v0.14.2.1 Public Beta", forms).least).toEqual({ installed: 42, latest: 48 });
  });

  it("shows a single form at any width, its sides cut at their ends", () => {
    expect(formRooms(measure, 21, "0.9", "1.0", updateForms("0.9", "1.0"))).toEqual({ rooms: [0], least: { installed: 21, latest: 24 } });
  });
});
