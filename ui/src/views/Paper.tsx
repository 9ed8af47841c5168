import type { ComponentChildren } from "preact";

export function Paper({ children }: { children: ComponentChildren }) {
  return (
    <main class="paper" data-testid="paper">
      {children}
    </main>
  );
}
