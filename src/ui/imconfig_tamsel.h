#pragma once
// Build configuration of Dear ImGui for Tamsel, selected with IMGUI_USER_CONFIG
// for the library and for every file that includes imgui.h (the definition is
// public on tamsel_imgui, so all of them agree on these types).

// 32-bit characters: text beyond the Basic Multilingual Plane (emoji, rare CJK)
// must survive text fields and be drawable.
#define IMGUI_USE_WCHAR32

// Draw indices stay 16-bit: our renderer honours ImDrawCmd::VtxOffset, so large
// meshes are split by ImGui instead of needing 32-bit indices.

// Only the current API is used; obsolete names would hide renamed behaviour.
#define IMGUI_DISABLE_OBSOLETE_FUNCTIONS
