import { countryLabelOf } from "../../features/history/session-marks";
import type { RunStore } from "../../features/run/store";
import { demoKeyword } from "../../features/run/store";
import type { RunRow } from "../../model/engine";

interface Props {
  run: RunStore;
  demoMode: boolean;
  brainReady: boolean;
  // The live source: "TikHub", or a custom server's host.
  sourceName: string;
  newest: RunRow | null;
}

function paragraph(demoMode: boolean, brainReady: boolean, sourceName: string): string {
  if (!demoMode) return `Brief 会出现在这里。跑完会自动留在本机历史。TikTok 数据走 ${sourceName}。`;
  return brainReady
    ? "数据是内置假样本，不是 TikTok。脑子（CLI / OpenRouter）是真的，brief 会看起来很像真调研——别拿去当市场结论。要真评论，去设置贴 TikHub Key。"
    : "演示走内置马新假视频和假评论，不打 TikTok。输入词再点研究，或直接跑一遍空气炸锅。";
}

export function EmptyState({ run, demoMode, brainReady, sourceName, newest }: Props) {
  return (
    <div class="empty" data-testid="empty-state">
      <p>{paragraph(demoMode, brainReady, sourceName)}</p>
      {newest && (
        <button
          type="button"
          class="ghost on-paper open-newest"
          data-testid="open-newest"
          onClick={() => void run.openSaved(newest)}
        >
          打开上次：{newest.keyword} · {countryLabelOf(newest.country)}
        </button>
      )}
      {!brainReady && (
        <button type="button" class="primary" data-testid="demo-run" onClick={() => void run.start(demoKeyword, true)}>
          用空气炸锅跑一遍演示
        </button>
      )}
      {demoMode && brainReady && (
        <button
          type="button"
          class="primary"
          data-testid="demo-brain-run"
          onClick={() => void run.start(run.query.value.trim() || demoKeyword, true)}
        >
          用内置脑子先跑一遍
        </button>
      )}
    </div>
  );
}
