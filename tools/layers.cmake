# The layers of src/, inside out, and which other layers each one's files may
# include ("layer/…"). Each layer is a library of its own that links the
# layers named in its row, and tools/check_layers.cmake fails the build on an
# include the row does not name, so an arrow pointing outward never gets in.
set(ZINDRA_LAYERS core research brains sources report host history assembly bridge app)

# Records, errors, cancellation, text and JSON helpers: nothing of ours.
set(ZINDRA_LAYER_USES_core "")
# The engine's parts see the records and the Brain and VideoSource
# interfaces in core, never each other and never the platform.
set(ZINDRA_LAYER_USES_research core)
set(ZINDRA_LAYER_USES_brains core)
set(ZINDRA_LAYER_USES_sources core)
# The report is built from a finished session and reads the research's
# checks (coverage, quotes, numbers, cost) to show them.
set(ZINDRA_LAYER_USES_report core research)
# Platform services implement core's interfaces (HTTP, CLI runs, secrets).
set(ZINDRA_LAYER_USES_host core)
# The history keeps its database in the data folder through the host's files
# (atomic writes, the damaged file moved aside), so it sits over host rather
# than beside the engine.
set(ZINDRA_LAYER_USES_history core host)
# Engine assembly: brains and sources made by kind with the stored keys, a
# run's prices, the CLI brain over the host's runner. Shared by the command
# table and the terminal commands.
set(ZINDRA_LAYER_USES_assembly core research brains sources host history)
# The command table wires everything below to the commands.
set(ZINDRA_LAYER_USES_bridge core research brains sources report host history assembly)
# Entry points: the command line, the loopback server, the desktop window.
# The terminal commands (research, models, keys, compare) run the engine in
# the process that prints, so they reach the engine and the host directly as
# well as through assembly and the command table; the history and the report
# model they reach only through the command table.
set(ZINDRA_LAYER_USES_app core research brains sources host assembly bridge)
