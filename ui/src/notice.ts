// A line for the user together with what it is. The code that words a line
// knows whether it confirms something, says what is under way, or refuses;
// the views style it by that, never by its words.
export type Tone = "done" | "info" | "error";

export interface Notice {
  readonly text: string;
  readonly tone: Tone;
}

export const done = (text: string): Notice => ({ text, tone: "done" });
export const info = (text: string): Notice => ({ text, tone: "info" });
export const refusal = (text: string): Notice => ({ text, tone: "error" });
