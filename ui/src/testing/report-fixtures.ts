// For tests: report models built directly, as the native engine would send
// them.
import type { ReportModel, ReportVideo } from "../model/engine";
import type { ObstacleItem } from "../model/records";

export const sortRule =
  "近 7/28 天相关视频中，按本次数据源能提供的播放/点赞等互动字段从高到低取前 10 条。这是本次样本排序，不是官方全网 Top 10。";

export function obstacle(theme: string, videoHits: number, videoTotal: number, commentCount = 0, quote = ""): ObstacleItem {
  return { theme, videoHits, videoTotal, commentCount, quote, kind: "buy" };
}

export function video(id: string, playCount: number, overrides: Partial<ReportVideo> = {}): ReportVideo {
  const likeCount = Math.round(playCount * 0.05);
  return { id, title: `视频 ${id}`, playCount, likeCount, commentCount: 120, likeRate: likeCount / playCount, ...overrides };
}

export function reportModel(overrides: Partial<ReportModel> = {}): ReportModel {
  return {
    keyword: "空气炸锅",
    countryLabel: "马来西亚",
    incomplete: false,
    gaps: [],
    sortRule,
    verdict: "先拍东马运费，再拍 Shopee 比价。",
    heatHeadline: "样本里 4/10 条过 10 万播；不是全网榜单",
    heatNote: "只是本次搜到的样本，不是全网榜单。",
    stats: { plays: 1234567, likes: 61728, commentsListed: 4321, commentsPulled: 2400, videoCount: 10 },
    whyHitHeadline: "开箱先给价格",
    whyHitPoints: ["三秒内出价格", "东马包邮写在封面"],
    languages: [
      { key: "mixed", label: "英巫华混", count: 6 },
      { key: "zh", label: "华语", count: 4 },
    ],
    obstacles: [obstacle("东马运费", 6, 10, 400, "Postage to Sabah berapa?"), obstacle("Shopee 比价", 3, 10)],
    contentWants: [{ ...obstacle("想看安装", 2, 10), kind: "content" }],
    angles: [
      { title: "拍东马运费", do: "开场正面回答「东马运费」。", evidence: "出现在 6/10 条、约 400 条评论", quote: "Postage to Sabah berapa?" },
      { title: "拍 Shopee 比价", do: "", evidence: "", quote: "" },
      { title: "拍一锅三吃", do: "同一锅做三样。", evidence: "出现在 2/10 条", quote: "" },
    ],
    videos: [video("my1", 300000), video("my2", 100000), video("my3", 50000)],
    demo: false,
    messages: [{ role: "assistant", content: "# brief" }],
    ...overrides,
  };
}
