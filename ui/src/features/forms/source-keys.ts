// The data-source key fields shared by the setup and the settings sheet: the
// last known texts, which values a successful connection test was made with,
// and reading the fields as they stand.
import { createRef, type RefObject } from "preact";
import { signal, type ReadonlySignal } from "@preact/signals";
import type { SourceKind, UiSettings } from "../settings/settings";
import type { TypedSourceKeys } from "../source-probe/probe";
import { failureNotice } from "../../failure";
import { refusal, type Notice } from "../../notice";

export type TestState = "idle" | "ok" | "fail";

export interface SourceKeyValues {
  tikhub: string;
  authorization: string;
}

type Source = Pick<UiSettings, "handsKind" | "customMcpUrl">;

// What a test is valid for: a custom server is the address and its
// authorisation together, TikHub is its key alone.
export function sourceFingerprint(source: Source, values: SourceKeyValues): string {
  return source.handsKind === "custom" ? `${source.customMcpUrl.trim()}\n${values.authorization}` : values.tikhub;
}

export interface SourceKeys {
  readonly tikhubText: ReadonlySignal<string>;
  readonly authorizationText: ReadonlySignal<string>;
  readonly testState: ReadonlySignal<TestState>;
  // The fields themselves: the form fills them once and then reads them,
  // because a password manager or a paste may change them without an event.
  readonly tikhubField: RefObject<HTMLInputElement>;
  readonly authorizationField: RefObject<HTMLInputElement>;
  load(values: SourceKeyValues): void;
  typeTikhub(text: string): void;
  typeAuthorization(text: string): void;
  // Each field's current text, trimmed; the last known text when it is not shown.
  read(): SourceKeyValues;
  resetTest(): void;
  markTested(values: SourceKeyValues): void;
  isTested(values: SourceKeyValues): boolean;
  // Null when the source answered; otherwise the line for the user.
  test(kind: SourceKind, probe: (keys: TypedSourceKeys) => Promise<Notice | null>): Promise<Notice | null>;
}

export function createSourceKeys(settings: ReadonlySignal<UiSettings>): SourceKeys {
  const tikhubText = signal("");
  const authorizationText = signal("");
  const testState = signal<TestState>("idle");
  let testedFingerprint = "";
  const tikhubField = createRef<HTMLInputElement>();
  const authorizationField = createRef<HTMLInputElement>();

  const matchTested = (fingerprint: string) => {
    testState.value = testedFingerprint !== "" && fingerprint === testedFingerprint ? "ok" : "idle";
  };
  const read = (): SourceKeyValues => ({
    tikhub: (tikhubField.current?.value ?? tikhubText.value).trim(),
    authorization: (authorizationField.current?.value ?? authorizationText.value).trim(),
  });
  const keys: SourceKeys = {
    tikhubText,
    authorizationText,
    testState,
    tikhubField,
    authorizationField,
    load(values) {
      tikhubText.value = values.tikhub;
      authorizationText.value = values.authorization;
    },
    typeTikhub(text) {
      tikhubText.value = text;
      matchTested(text.trim());
    },
    typeAuthorization(text) {
      authorizationText.value = text;
      matchTested(`${settings.value.customMcpUrl.trim()}\n${text.trim()}`);
    },
    read,
    resetTest() {
      testState.value = "idle";
      testedFingerprint = "";
    },
    markTested(values) {
      testState.value = "ok";
      testedFingerprint = sourceFingerprint(settings.value, values);
    },
    isTested(values) {
      return testState.value === "ok" && testedFingerprint === sourceFingerprint(settings.value, values);
    },
    async test(kind, probe) {
      const values = read();
      if (values.tikhub) tikhubText.value = values.tikhub;
      if (values.authorization) authorizationText.value = values.authorization;
      if (kind === "tikhub" && !values.tikhub) {
        testState.value = "fail";
        return refusal("先贴 TikHub API Key。");
      }
      if (kind === "custom" && !settings.value.customMcpUrl.trim()) {
        testState.value = "fail";
        return refusal("先填自定义 MCP 地址。");
      }
      let answer: Notice | null;
      try {
        answer = await probe({ apiKey: values.tikhub, authorization: values.authorization });
      } catch (failure) {
        answer = failureNotice(failure);
      }
      if (answer !== null) {
        testState.value = "fail";
        testedFingerprint = "";
        return answer;
      }
      keys.markTested(values);
      return null;
    },
  };
  return keys;
}
