#pragma once
// Opening the configured data source of any kind: the demo source, or a
// live MCP server (TikHub's or a custom one) after handshake, tool listing
// and probe. The one entry point for research runs and connection tests.
#include <memory>
#include <string>
#include <string_view>

#include "core/http.h"
#include "core/video_source.h"
#include "sources/tool_discovery.h"

namespace zindra {

// "mock", "tikhub" or "custom", exactly. Anything else is refused with a
// ZindraError "bad_source" that names the kinds there are: a misspelt kind
// must not quietly become a different source.
std::string sourceKindOf(std::string_view name);

struct SourceConfig {
  std::string kind = {};           // "mock", "tikhub" or "custom" (anything else counts as "custom")
  std::string apiKey = {};         // TikHub's API key ("tikhub" only)
  std::string url = {};            // the custom server's endpoint address ("custom" only)
  std::string authorization = {};  // the custom server's whole Authorization value, may be empty ("custom" only)
};

struct OpenedSource {
  std::unique_ptr<VideoSource> source;
  ProbeResult probe;
};

// The fixed probe of the demo source: every capability present.
ProbeResult mockProbe();

// Throws "hands_url" or "hands_key" before any request when the address or
// key is missing, "hands_connect" when the handshake fails for any reason
// other than a ZindraError (which passes unchanged, as does AbortError),
// and "hands_probe" when a capability is missing. `signal` reaches every
// exchange of the handshake and the tool listing. `http` must outlive the
// returned source.
OpenedSource openSource(const SourceConfig& config, HttpClient& http, Signal signal = nullptr);

}  // namespace zindra
