export type EventListener = (payload: unknown) => void;

// Fans one incoming event out to every listener of its name. A listener that
// throws must not keep the others from hearing the event.
export class EventHub {
  private readonly listeners = new Map<string, Set<EventListener>>();

  on(name: string, listener: EventListener): () => void {
    let set = this.listeners.get(name);
    if (!set) {
      set = new Set();
      this.listeners.set(name, set);
    }
    set.add(listener);
    return () => {
      set.delete(listener);
    };
  }

  emit(name: string, payload: unknown): void {
    const set = this.listeners.get(name);
    if (!set) return;
    for (const listener of [...set]) {
      try {
        listener(payload);
      } catch (error) {
        console.error(`listener of "${name}" failed`, error);
      }
    }
  }
}
