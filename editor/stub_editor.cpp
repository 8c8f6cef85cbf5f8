#include "editor/editor.h"
Next enterEditor() { return Next::LetterList; }
