// The brain picker bound to a brain form and the window's settings, as the
// setup and the settings sheet both show it.
import type { BrainForm } from "../../features/forms/brain-form";
import type { WindowServices } from "../../features/window-services";
import { BrainPicker } from "./BrainPicker";

export function BrainFormPicker({ form, services }: { form: BrainForm; services: WindowServices }) {
  const settings = services.settings.settings.value;
  return (
    <BrainPicker
      host={services.host}
      presence={form.presence.value}
      brainKind={settings.brainKind}
      preferredCli={settings.preferredCli}
      onChoose={form.chooseBrain}
      openrouterKey={form.openrouterText.value}
      onOpenrouterKey={form.typeOpenrouter}
      modelId={settings.openrouterModel}
      onModel={form.setModel}
    />
  );
}
