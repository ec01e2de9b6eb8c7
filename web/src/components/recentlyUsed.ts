// The bookkeeping of a cache that puts out its least recently used entry when it is full.

/** Values by key in the order they were last used, the least recently used first. */
export class RecentlyUsed<K, V> {
  private readonly entries = new Map<K, V>();

  get size(): number {
    return this.entries.size;
  }

  /** The kept value, now the most recently used; undefined when none is kept. */
  use(key: K): V | undefined {
    const value = this.entries.get(key);
    if (value !== undefined) this.keep(key, value);
    return value;
  }

  /** Keeps the value as the most recently used. */
  keep(key: K, value: V): void {
    this.entries.delete(key);
    this.entries.set(key, value);
  }

  /** Puts out the least recently used entry and answers its value. */
  dropOldest(): V | undefined {
    const oldest = this.entries.entries().next();
    if (oldest.done) return undefined;
    this.entries.delete(oldest.value[0]);
    return oldest.value[1];
  }
}
