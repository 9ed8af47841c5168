// The TikTok data source: TikHub with its key, or a custom MCP server with
// its address and authorisation. The key fields are filled once and then
// left to the user; the stores read them through their handles.
import type { RefObject } from "preact";
import { useId, useLayoutEffect } from "preact/hooks";
import type { SourceFormStore } from "../../features/forms/source-form";
import { tikhubDashboardHost, tikhubKeyPage } from "../../features/forms/tikhub-dashboard";
import type { WindowServices } from "../../features/window-services";

export interface SourceFormProps {
  form: SourceFormStore;
  services: Pick<WindowServices, "host" | "settings" | "probe">;
  // The setup offers "高级" among its own buttons.
  hideAdvancedButton?: boolean;
}

// Sets the field's text once, when it appears; later renders leave it alone.
function useInitialText(field: RefObject<HTMLInputElement>, text: string): void {
  useLayoutEffect(() => {
    if (field.current) field.current.value = text;
  }, [field]);
}

function TestButton({ form, services }: SourceFormProps) {
  const probing = services.probe.probing.value;
  const testState = form.keys.testState.value;
  return (
    <button type="button" class="ghost key-test" disabled={probing} onClick={() => void form.test()} data-testid="test-connection">
      {probing ? "在测…" : testState === "ok" ? "再测" : "测试连接"}
    </button>
  );
}

function Connected({ form }: SourceFormProps) {
  return form.keys.testState.value === "ok" ? (
    <p class="live-ok" role="status" data-testid="connected">
      ✓ 已连接
    </p>
  ) : null;
}

interface SecretFieldProps extends SourceFormProps {
  label: string;
  field: RefObject<HTMLInputElement>;
  // The text the field starts with; afterwards the field is the user's.
  initialText: string;
  placeholder: string;
  testId: string;
  // Lets a password manager tell this key from the others.
  name?: string;
  onType(text: string): void;
  onPaste?(event: ClipboardEvent): void;
}

// A secret typed into a password field, with the connection test beside it.
function SecretField({ form, services, label, field, initialText, placeholder, testId, name, onType, onPaste }: SecretFieldProps) {
  const id = useId();
  useInitialText(field, initialText);
  return (
    <div class="field">
      <label for={id}>{label}</label>
      <div class="key-row">
        <input
          id={id}
          ref={field}
          type="password"
          name={name}
          autoComplete="new-password"
          spellcheck={false}
          placeholder={placeholder}
          onInput={(event) => onType(event.currentTarget.value)}
          onPaste={onPaste}
          data-testid={testId}
        />
        <TestButton form={form} services={services} />
      </div>
    </div>
  );
}

function TikhubFields(props: SourceFormProps) {
  const { keys } = props.form;
  const onPaste = (event: ClipboardEvent) => {
    const text = event.clipboardData?.getData("text/plain").trim() ?? "";
    if (!text) return;
    // A key copied from a web page often brings blanks and a line feed along.
    event.preventDefault();
    if (keys.tikhubField.current) keys.tikhubField.current.value = text;
    keys.typeTikhub(text);
  };
  const openKeyPage = (event: MouseEvent) => {
    event.preventDefault();
    void props.services.host.openExternal(tikhubKeyPage);
  };
  return (
    <>
      <SecretField
        {...props}
        label="TikHub API Key"
        field={keys.tikhubField}
        initialText={keys.tikhubText.value}
        placeholder="TikHub token"
        testId="tikhub-key"
        name="zindra-tikhub-api-key"
        onType={keys.typeTikhub}
        onPaste={onPaste}
      />
      <Connected {...props} />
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
  const { form, services } = props;
  const { keys } = form;
  return (
    <>
      <div class="field">
        <label for={urlId}>MCP 地址</label>
        <input
          id={urlId}
          type="url"
          spellcheck={false}
          placeholder="https://"
          value={services.settings.settings.value.customMcpUrl}
          onInput={(event) => form.changeSource({ customMcpUrl: event.currentTarget.value })}
          data-testid="mcp-url"
        />
      </div>
      <SecretField
        {...props}
        label="鉴权"
        field={keys.authorizationField}
        initialText={keys.authorizationText.value}
        placeholder="Bearer …"
        testId="mcp-auth"
        onType={keys.typeAuthorization}
      />
      <Connected {...props} />
    </>
  );
}

function AdvancedSwitch(props: SourceFormProps) {
  const { form, services, hideAdvancedButton } = props;
  if (form.advanced.value) {
    const custom = services.settings.settings.value.handsKind === "custom";
    return (
      <div>
        <button
          type="button"
          class="text-btn"
          onClick={() => form.changeSource({ handsKind: custom ? "tikhub" : "custom" })}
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
      <button type="button" class="text-btn" onClick={() => form.showAdvanced(true)} data-testid="advanced">
        高级
      </button>
    </div>
  );
}

export function SourceForm(props: SourceFormProps) {
  const kind = props.services.settings.settings.value.handsKind;
  return (
    <>
      {kind === "tikhub" && <TikhubFields {...props} />}
      {kind === "custom" && <CustomFields {...props} />}
      <AdvancedSwitch {...props} />
    </>
  );
}
