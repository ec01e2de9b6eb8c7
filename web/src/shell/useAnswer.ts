import { useEffect, useState } from "react";

/**
 * Asks the back end once while live and keeps the answer; a failure leaves it unknown
 * (null). Returns the answer and a setter for answers that replace it later.
 */
export function useAnswer<T>(live: boolean, ask: () => Promise<T>) {
  const [answer, setAnswer] = useState<T | null>(null);
  useEffect(() => {
    if (!live) return;
    let ended = false;
    ask()
      .then((a) => !ended && setAnswer(a))
      .catch(() => {});
    return () => {
      ended = true;
    };
    // Asked once per mount; `ask` is a fixed command.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [live]);
  return [answer, setAnswer] as const;
}
