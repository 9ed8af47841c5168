import { useEffect } from "preact/hooks";
import type { WindowModel } from "../../app/window";
import { FirstRunSetup } from "../setup/FirstRunSetup";
import { MainWindow } from "./MainWindow";

// The first-run setup takes the window's place until it is finished; the
// window's start-up (history, brain, demo probe) runs either way.
export function App({ model }: { model: WindowModel }) {
  useEffect(() => {
    void model.start();
    return () => model.dispose();
  }, [model]);
  if (!model.settings.settings.value.setupComplete) {
    return <FirstRunSetup services={model.services} onFinish={() => void model.finishSetup()} />;
  }
  return <MainWindow model={model} />;
}
