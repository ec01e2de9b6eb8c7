import { useCallback, useEffect, useRef, useState } from "react";

export interface Notice {
  /** When it was raised, in milliseconds; also tells one notice from the next. */
  id: number;
  text: string;
}

const NOTICE_MS = 3200;

/** One notice at a time: a newer one replaces the one showing and restarts the clock. */
export function useNotice() {
  const [notice, setNotice] = useState<Notice | null>(null);
  const lastId = useRef(0);
  const notify = useCallback((text: string) => {
    const id = Math.max(Date.now(), lastId.current + 1);
    lastId.current = id;
    setNotice({ id, text });
  }, []);
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice((n) => (n?.id === notice.id ? null : n)), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);
  return { notice, notify };
}
