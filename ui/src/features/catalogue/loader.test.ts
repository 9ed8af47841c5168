import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ModelCatalog, ModelEntry } from "../../model/engine";
import { createFakeWindow, flush } from "../../testing/fake-window";
import { createCatalogueLoader } from "./loader";

function entry(id: string): ModelEntry {
  return { id, name: id, label: `${id} · $0.75/M`, author: "openai", alias: false, free: false, promptPerToken: 7.5e-7, completionPerToken: 1e-6, contextLength: 128000 };
}

const live: ModelCatalog = {
  groups: [{ label: "OpenAI", models: [entry("openai/gpt-a"), entry("openai/gpt-b")] }],
  defaultModel: "openai/gpt-a",
  count: 2,
};
const builtIn: ModelCatalog = {
  groups: [{ label: "最新", models: [entry("~deepseek/deepseek-v4-flash-latest"), entry("~openai/gpt-mini-latest")] }],
  count: 2,
  defaultModel: "~deepseek/deepseek-v4-flash-latest",
  error: "OpenRouter Key 无效，拉不到模型。",
};

function setup(model = "") {
  const fake = createFakeWindow();
  const setting = { id: model };
  const set = vi.fn((id: string) => {
    setting.id = id;
  });
  const loader = createCatalogueLoader(fake.services.host, { get: () => setting.id, set });
  return { fake, loader, setting, set };
}

describe("the model catalogue behind the key field", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("asks once per pause in typing, with the last key trimmed", () => {
    const { fake, loader } = setup();
    for (const text of ["s", "sk", "sk-or", " sk-or-1\n"]) {
      loader.keyChanged(text);
      vi.advanceTimersByTime(399);
    }
    expect(fake.catalogue).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(fake.catalogue.map((request) => request.args.apiKey)).toEqual(["sk-or-1"]);
    expect(loader.loading.value).toBe(true);
    expect(loader.message.value).toEqual({ text: "正在拉模型…", tone: "info" });
  });

  it("stops a load in flight when the key changes, and drops its late answer", async () => {
    const { fake, loader, set } = setup();
    loader.keyChanged("sk-old");
    vi.advanceTimersByTime(400);
    loader.keyChanged("sk-new");
    expect(fake.catalogue[0]?.abort).toHaveBeenCalledOnce();

    fake.catalogue[0]?.answer.resolve(builtIn);
    await flush();
    expect(loader.groups.value).toEqual([]);
    expect(set).not.toHaveBeenCalled();

    vi.advanceTimersByTime(400);
    fake.catalogue[1]?.answer.resolve(live);
    await flush();
    expect(fake.catalogue.map((request) => request.args.apiKey)).toEqual(["sk-old", "sk-new"]);
    expect(loader.groups.value).toEqual(live.groups);
    expect(loader.loading.value).toBe(false);
  });

  it.each([
    ["an unknown model is replaced by the catalogue's choice", "gone/model", live, "openai/gpt-a", { text: "已加载 2 个聊天模型", tone: "done" }],
    ["a listed model stays", "openai/gpt-b", { ...live, defaultModel: "openai/gpt-b" }, "openai/gpt-b", { text: "已加载 2 个聊天模型", tone: "done" }],
    [
      "a refused key offers the built-in models and picks one when none is set",
      "",
      builtIn,
      "~deepseek/deepseek-v4-flash-latest",
      { text: "OpenRouter Key 无效，拉不到模型。", tone: "error" },
    ],
  ])("%s", async (_case, model, answer, chosen, message) => {
    const { fake, loader, setting } = setup(model);
    loader.keyChanged("sk-or-1");
    vi.advanceTimersByTime(400);
    expect(fake.catalogue[0]?.args.currentId).toBe(model);
    fake.catalogue[0]?.answer.resolve(answer);
    await flush();
    expect(setting.id).toBe(chosen);
    expect(loader.message.value).toEqual(message);
    expect(loader.groups.value).toEqual(answer.groups);
  });

  it("reads the model when the load runs, not when it was scheduled", () => {
    const { fake, loader, setting } = setup("first/model");
    loader.keyChanged("sk-or-1");
    setting.id = "second/model";
    vi.advanceTimersByTime(400);
    expect(fake.catalogue[0]?.args.currentId).toBe("second/model");
  });

  it("clears the list and the message for a blank key without asking", async () => {
    const { fake, loader } = setup();
    loader.keyChanged("sk-or-1");
    vi.advanceTimersByTime(400);
    fake.catalogue[0]?.answer.resolve(live);
    await flush();
    loader.keyChanged("   ");
    vi.advanceTimersByTime(1000);
    expect(fake.catalogue).toHaveLength(1);
    expect(loader.groups.value).toEqual([]);
    expect(loader.message.value).toBeNull();
  });

  it("asks nothing once the form is gone", () => {
    const { fake, loader } = setup();
    loader.keyChanged("sk-or-1");
    loader.dispose();
    vi.advanceTimersByTime(1000);
    expect(fake.catalogue).toHaveLength(0);
  });
});
