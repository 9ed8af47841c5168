// Every bridge command the interface may send, as the native declarations
// say (src/bridge/command_declarations.h): the map itself is generated into
// command-map.ts by the build; this module names its parts.
import type { ProgressEvent } from "../model/records";
import type { CommandMap, StoppableName } from "./command-map";

export type { CommandMap } from "./command-map";

export type CommandName = keyof CommandMap;
export type ArgsOf<N extends CommandName> = CommandMap[N]["args"];
export type ResultOf<N extends CommandName> = CommandMap[N]["result"];

// The commands that take a run id, which `abort_run` can stop while they run.
export type CancellableName = StoppableName;

export interface ProgressNotice {
  runId: string;
  event: ProgressEvent;
}
