// The TikTok data source: TikHub with its key, or a custom MCP server with
// its address and authorisation. The key fields are filled once and then
// left to the user; the stores read them through their handles.
import type { RefObject } from "preact";
import { useId, useLayoutEffect } from "preact/hooks";
import type { Host } from "../../host/host";
import type { UiSettings } from "../../features/settings/settings";
import type { TestState } from "../../features/setup/source-keys";
import { tikhubDashboardHost, tikhubKeyPage } from "../../features/setup/tikhub-dashboard";

export interface SourceFormProps {
  host: Pick<Host, "openExternal">;
  settings: UiSettings;
  tikhubText: string;
  tikhubField: RefObject<HTMLInputElement>;
  authorizationText: string;
  authorizationField: RefObject<HTMLInputElement>;
  advanced: boolean;
  hideAdvancedButton: boolean;
  probing: boolean;
  testState: TestState;
  onTest?: () => void;
  onSettings(patch: Partial<UiSettings>): void;
  onTypeTikhub(text: string): void;
  onTypeAuthorization(text: string): void;
  onAdvanced(on: boolean): void;
}

// Sets the field's text once, when it appears; later renders leave it alone.
function useInitialText(field: RefObject<HTMLInputElement>, text: string): void {
  useLayoutEffect(() => {
    if (field.current) field.current.value = text;
  }, [field]);
}

function TestButton({ probing, testState, onTest }: Pick<SourceFormProps, "probing" | "testState" | "onTest">) {
  if (!onTest) return null;
  return (
    <button type="button" class="ghost key-test" disabled={probing} onClick={onTest} data-testid="test-connection">
      {probing ? "在测…" : testState === "ok" ? "再测" : "测试连接"}
    </button>
  );
}

function Connected({ testState }: { testState: TestState }) {
  return testState === "ok" ? (
    <p class="live-ok" role="status" data-testid="connected">
      ✓ 已连接
    </p>
  ) : null;
}

function TikhubFields(props: SourceFormProps) {
  const id = useId();
  useInitialText(props.tikhubField, props.tikhubText);
  const onPaste = (event: ClipboardEvent) => {
    const text = event.clipboardData?.getData("text/plain").trim() ?? "";
    if (!text) return;
    // A key copied from a web page often brings blanks and a line feed along.
    event.preventDefault();
    if (props.tikhubField.current) props.tikhubField.current.value = text;
    props.onTypeTikhub(text);
  };
  const openKeyPage = (event: MouseEvent) => {
    event.preventDefault();
    void props.host.openExternal(tikhubKeyPage);
  };
  return (
    <>
      <div class="field">
        <label for={id}>TikHub API Key</label>
        <div class="key-row">
          <input
            id={id}
            ref={props.tikhubField}
            type="password"
            name="zindra-tikhub-api-key"
            autoComplete="new-password"
            spellcheck={false}
            placeholder="TikHub token"
            onInput={(event) => props.onTypeTikhub(event.currentTarget.value)}
            onPaste={onPaste}
            data-testid="tikhub-key"
          />
          <TestButton {...props} />
        </div>
      </div>
      <Connected testState={props.testState} />
      <p class="field-hint">
        在{" "}
        <a href={tikhubKeyPage} target="_blank" rel="noopener noreferrer" referrerpolicy="no-referrer" onClick={openKeyPage}>
          {tikhubDashboardHost}/dashboard/ai
        </a>{" "}
        建 API Key。贴上后点测试连接，通了再点完成保存。费用走你的 TikHub 账号。
      </p>
    </>
  );
}

function CustomFields(props: SourceFormProps) {
  const urlId = useId();
  const authId = useId();
  useInitialText(props.authorizationField, props.authorizationText);
  return (
    <>
      <div class="field">
        <label for={urlId}>MCP 地址</label>
        <input
          id={urlId}
          type="url"
          spellcheck={false}
          placeholder="https://"
          value={props.settings.customMcpUrl}
          onInput={(event) => props.onSettings({ customMcpUrl: event.currentTarget.value })}
          data-testid="mcp-url"
        />
      </div>
      <div class="field">
        <label for={authId}>鉴权</label>
        <div class="key-row">
          <input
            id={authId}
            ref={props.authorizationField}
            type="password"
            autoComplete="new-password"
            spellcheck={false}
            placeholder="Bearer …"
            onInput={(event) => props.onTypeAuthorization(event.currentTarget.value)}
            data-testid="mcp-auth"
          />
          <TestButton {...props} />
        </div>
      </div>
      <Connected testState={props.testState} />
    </>
  );
}

function AdvancedSwitch(props: SourceFormProps) {
  const { advanced, hideAdvancedButton, settings, onSettings, onAdvanced } = props;
  if (advanced) {
    const custom = settings.handsKind === "custom";
    return (
      <div>
        <button
          type="button"
          class="text-btn"
          onClick={() => onSettings({ handsKind: custom ? "tikhub" : "custom" })}
          data-testid="switch-source"
        >
          {custom ? "改回 TikHub" : "用自定义 MCP"}
        </button>
      </div>
    );
  }
  if (hideAdvancedButton) return null;
  return (
    <div>
      <button type="button" class="text-btn" onClick={() => onAdvanced(true)} data-testid="advanced">
        高级
      </button>
    </div>
  );
}

export function SourceForm(props: SourceFormProps) {
  const kind = props.settings.handsKind;
  return (
    <>
      {kind === "tikhub" && <TikhubFields {...props} />}
      {kind === "custom" && <CustomFields {...props} />}
      <AdvancedSwitch {...props} />
    </>
  );
}
