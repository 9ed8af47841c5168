// "同时请求": how many calls a research keeps in flight at once. Applies the
// moment it is chosen, like the other choices of the sheet.
import { useId } from "preact/hooks";
import { defaultParallelCalls, maxParallelCalls } from "../../features/settings/settings";

export interface ParallelFieldProps {
  value: number;
  onChange(value: number): void;
}

const choices = Array.from({ length: maxParallelCalls }, (_, i) => i + 1);

function choiceLabel(n: number): string {
  if (n === 1) return "1（一个接一个）";
  if (n === defaultParallelCalls) return `${n}（默认）`;
  return String(n);
}

export function ParallelField({ value, onChange }: ParallelFieldProps) {
  const id = useId();
  const hintId = useId();
  return (
    <div class="field">
      <label for={id}>同时请求</label>
      <select
        id={id}
        value={String(value)}
        aria-describedby={hintId}
        onChange={(event) => onChange(Number(event.currentTarget.value))}
        data-testid="parallel-calls"
      >
        {choices.map((n) => (
          <option key={n} value={String(n)}>
            {choiceLabel(n)}
          </option>
        ))}
      </select>
      <p class="field-hint" id={hintId}>
        一次研究里同时发给数据源和模型的请求数：1 是一个接一个，越大越快。遇到限流会自动减半；本机 CLI 最多同时 2 个。
      </p>
    </div>
  );
}
