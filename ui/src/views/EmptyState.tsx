interface Props {
  demoMode: boolean;
}

export function EmptyState({ demoMode }: Props) {
  return (
    <div class="empty" data-testid="empty-state">
      <p>
        {demoMode
          ? "演示走内置马新假视频和假评论，不打 TikTok。输入词再点研究，或直接跑一遍空气炸锅。"
          : "Brief 会出现在这里。跑完会自动留在本机历史。TikTok 数据走 TikHub。"}
      </p>
    </div>
  );
}
