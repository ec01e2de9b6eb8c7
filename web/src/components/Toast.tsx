/** The one notice on screen; a new notice mounts afresh so it enters again. */
export function Toast({ text }: { text: string }) {
  return (
    <div className="toast" role="status">
      {text}
    </div>
  );
}
