#pragma once
// The editor's Ctrl+P: preview, and print from the preview with Enter.
#include "editor/editor_screen.h"

Step previewCommand();
