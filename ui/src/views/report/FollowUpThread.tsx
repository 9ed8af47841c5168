// The questions asked after the brief and their answers; the first message
// is the brief itself and is not repeated here.
import type { SessionMessage } from "../../model/records";
import { RichText } from "./RichText";

export function FollowUpThread({ messages }: { messages: SessionMessage[] }) {
  if (messages.length <= 1) return null;
  return (
    <section class="report-block thread">
      <h2>追问</h2>
      {messages.slice(1).map((message) => {
        const role = message.role === "user" ? "user" : "assistant";
        return (
          <div class={`bubble ${role}`}>
            <p class="bubble-who">{role === "user" ? "你" : "Zindra"}</p>
            <RichText text={message.content} />
          </div>
        );
      })}
    </section>
  );
}
