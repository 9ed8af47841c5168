// The questions asked after the brief and their answers; the first message
// is the brief itself and is not repeated here.
import { useEffect, useRef } from "preact/hooks";
import type { SessionMessage } from "../../model/records";
import { RichText } from "./RichText";

interface Props {
  messages: SessionMessage[];
  // Counts the answers shown; when it grows, the newest question and its
  // answer are scrolled into sight. Focus stays where it is (the follow-up
  // field), so the next question can be typed at once.
  answersShown: number;
}

function useRevealNewest(answersShown: number) {
  const newest = useRef<HTMLDivElement>(null);
  const seen = useRef(answersShown);
  useEffect(() => {
    if (answersShown === seen.current) return;
    seen.current = answersShown;
    const motion = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ? "auto" : "smooth";
    newest.current?.scrollIntoView({ block: "start", behavior: motion });
  }, [answersShown]);
  return newest;
}

export function FollowUpThread({ messages, answersShown }: Props) {
  const newest = useRevealNewest(answersShown);
  if (messages.length <= 1) return null;
  const turns = messages.slice(1);
  // The newest turn begins with its question (or, in a thread cut short,
  // with the answer alone).
  const newestStart = turns.length >= 2 && turns[turns.length - 2]!.role === "user" ? turns.length - 2 : turns.length - 1;
  return (
    <section class="report-block thread">
      <h2>追问</h2>
      {turns.map((message, index) => {
        const role = message.role === "user" ? "user" : "assistant";
        return (
          <div class={`bubble ${role}`} ref={index === newestStart ? newest : undefined}>
            <p class="bubble-who">{role === "user" ? "你" : "Zindra"}</p>
            <RichText text={message.content} />
          </div>
        );
      })}
    </section>
  );
}
