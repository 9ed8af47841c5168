#pragma once
// The table of embedded UI files, written at build time by tools/embed_ui.cpp
// from the UI's build output (one entry per file, sorted by path, always
// including "/index.html"). Only ui_assets.cpp reads it.
#include <span>

#include "app/ui_assets.h"

namespace zindra {

std::span<const UiAsset> embeddedUiAssets();

}  // namespace zindra
