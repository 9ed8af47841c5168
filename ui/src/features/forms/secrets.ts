// The three stored keys, read together when a form opens and written only
// when the user confirms it.
import type { Host } from "../../host/host";

export interface StoredKeys {
  openrouter: string;
  tikhub: string;
  authorization: string;
}

export async function readStoredKeys(host: Pick<Host, "call">): Promise<StoredKeys> {
  const [openrouter, tikhub, authorization] = await Promise.all([
    host.call("get_secret", { key: "openrouter_key" }),
    host.call("get_secret", { key: "tikhub_key" }),
    host.call("get_secret", { key: "custom_mcp_auth" }),
  ]);
  return { openrouter: openrouter ?? "", tikhub: tikhub ?? "", authorization: authorization ?? "" };
}

// One after the other, so a failure leaves the later ones untouched. The
// OpenRouter key is always written (its field starts with the stored key, so
// an emptied field means "forget it"); the data-source keys only when given,
// because their fields may never have been shown.
export async function saveKeys(host: Pick<Host, "call">, keys: StoredKeys): Promise<void> {
  await host.call("set_secret", { key: "openrouter_key", value: keys.openrouter.trim() });
  const tikhub = keys.tikhub.trim();
  if (tikhub) await host.call("set_secret", { key: "tikhub_key", value: tikhub });
  const authorization = keys.authorization.trim();
  if (authorization) await host.call("set_secret", { key: "custom_mcp_auth", value: authorization });
}
