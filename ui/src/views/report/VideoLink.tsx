// A sampled video's link: on TikTok's own site it opens the video, in a new
// tab in the browser and through the system browser in the window; any other
// address a source sends is shown as plain text.
import type { ComponentChildren } from "preact";
import { tiktokVideoLink } from "../../features/report/layout";
import type { ReportVideo } from "../../model/engine";

export type OpenVideo = ((url: string) => void) | undefined;

interface VideoLinkProps {
  video: ReportVideo;
  onOpenVideo: OpenVideo;
  class: string;
  children: ComponentChildren;
}

export function VideoLink({ video, onOpenVideo, class: className, children }: VideoLinkProps) {
  const link = tiktokVideoLink(video.url);
  if (link === null) return <span class={className}>{children}</span>;
  const open = (event: MouseEvent) => {
    if (!onOpenVideo) return;
    event.preventDefault();
    onOpenVideo(link);
  };
  return (
    <a class={className} href={link} target="_blank" rel="noopener noreferrer" onClick={open}>
      {children}
    </a>
  );
}
