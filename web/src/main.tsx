import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { FIRST_READ_WAIT_MS, readLibrary, settleWithin } from "./libraryRead";
import "./styles.css";

// The library is read before the page is first drawn: a quick read shows its list in the first
// frame, with no "Reading your library…" for the blink of an eye.
void settleWithin(readLibrary(), FIRST_READ_WAIT_MS).then((firstRead) =>
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <App firstRead={firstRead} />
    </StrictMode>,
  ),
);
