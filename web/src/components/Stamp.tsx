/**
 * The red "済" (done) stamp beside finished games, drawn as strokes so it shows the same on
 * every machine, with or without a Japanese font.
 */
export function Stamp() {
  return (
    <span className="stamp" aria-hidden="true">
      <svg viewBox="0 0 100 100" width="13" height="13" fill="none" stroke="currentColor" strokeWidth="9" strokeLinecap="round" strokeLinejoin="round">
        {/* The water radical on the left. */}
        <path d="M10 12l10 8M6 38l11 8M8 88l14-24" />
        {/* The right-hand part: the dot, the bar, the crossing strokes and the frame below. */}
        <path d="M64 4v8M34 19h60M48 24q14 22 42 28M80 24q-14 22-44 30M50 58q0 24-12 36M78 58v36M50 58h28M52 72h26M52 85h26" />
      </svg>
    </span>
  );
}
