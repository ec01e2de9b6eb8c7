import type { Notice } from "../shell/useNotice";

/**
 * The one notice on screen. The status region stays in the page and only its text changes, which
 * screen readers announce; the box inside mounts afresh for each notice so that it enters again.
 */
export function Toast({ notice }: { notice: Notice | null }) {
  return (
    <div className="notices" role="status">
      {notice && (
        <div key={notice.id} className="toast">
          {notice.text}
        </div>
      )}
    </div>
  );
}
