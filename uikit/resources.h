#pragma once

// Registers the style sheet, long texts and icons compiled into this library.
// A static library's resources are not registered by themselves; every reader
// of ":/doran/" calls this first, and repeated calls cost nothing.
void ensure_doran_resources();
