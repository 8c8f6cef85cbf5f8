/*
 * Feeds a program's terminal output into libvterm and answers questions about the result. Bytes
 * enter through feed, which may first drop some cursor restores, and change the state inside
 * libvterm. Cells are then read from its screen layer, and the cursor position and pen from its
 * state layer, while cursor visibility, blinking and shape arrive by callback and are kept in
 * Impl. Built without libvterm, the same interface exists as stubs that do nothing and return
 * empty values.
 */
#include "support/vterm_screen.h"

char32_t decLineDrawing(char c) {
  // The VT100's special graphics for 0x60-0x7E; other characters show as themselves.
  static const char32_t set[] = {
      0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1,  // ` a b c d e f g
      0x2424, 0x240B, 0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA,  // h i j k l m n o
      0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534, 0x252C,  // p q r s t u v w
      0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,          // x y z { | } ~
  };
  // The table starts at 0x60, so 'q' (0x71) takes entry 17, U+2500.
  if (c >= 0x60 && c <= 0x7E) return set[c - 0x60];
  // The cast keeps a byte above 0x7F from turning negative where char is signed, which would give
  // a huge char32_t.
  return static_cast<unsigned char>(c);
}

#if LETTERS_HAVE_VTERM
#include <vterm.h>

bool vtermAvailable() { return true; }

struct VtermScreen::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  int rows = 0, columns = 0;
  bool visible = true, blinking = true;
  int shape = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool oneReturnPerSave = false;
  bool saveHeld = false;  // a save not yet returned to

  static int setTermProp(VTermProp prop, VTermValue* val, void* user) {
    Impl* self = static_cast<Impl*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->visible = val->boolean != 0;
    if (prop == VTERM_PROP_CURSORBLINK) self->blinking = val->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->shape = val->number;
    return 1;
  }
};

namespace {
int colourOf(const VTermColor& c, bool background) {
  // The default test has to come first: a default colour also carries an indexed or RGB type, and
  // would otherwise be returned as a palette number or -2.
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;  // a colour given as red, green and blue: never sent by the program
}
}  // namespace

VtermScreen::VtermScreen(int rows, int columns, bool utf8) : impl(std::make_unique<Impl>()) {
  impl->rows = rows;
  impl->columns = columns;
  impl->vt = vterm_new(rows, columns);
  vterm_set_utf8(impl->vt, utf8 ? 1 : 0);
  impl->screen = vterm_obtain_screen(impl->vt);
  impl->state = vterm_obtain_state(impl->vt);
  // Static because libvterm keeps the pointer, not a copy. The fourth slot is the property
  // callback; null slots are skipped.
  static const VTermScreenCallbacks callbacks = {
      nullptr, nullptr, nullptr, &Impl::setTermProp, nullptr, nullptr, nullptr, nullptr,
  };
  vterm_screen_set_callbacks(impl->screen, &callbacks, impl.get());
  vterm_screen_enable_altscreen(impl->screen, 1);
  // The hard reset comes after the callbacks are set, so the cursor properties it establishes
  // reach Impl too.
  vterm_screen_reset(impl->screen, 1);
}

// vterm_free also releases the screen and state obtained from the same VTerm, so they are not
// freed separately.
VtermScreen::~VtermScreen() { vterm_free(impl->vt); }

void VtermScreen::feed(std::string_view bytes) {
  // Declared outside the if because bytes may be pointed at it and is read after that block.
  std::string kept;
  if (impl->oneReturnPerSave) {
    // A restore that is not the first since a save is left out: libvterm would obey it.
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\x1b' && i + 1 < bytes.size() && (bytes[i + 1] == '7' || bytes[i + 1] == '8')) {
        bool restore = bytes[i + 1] == '8';
        // A save always passes; a restore passes while a save is held and uses it up. ESC 7, ESC
        // 8, ESC 8 thus reaches libvterm as ESC 7, ESC 8, and a restore before any save is dropped
        // as well.
        if (!restore || impl->saveHeld) kept.append(bytes.substr(i, 2));
        impl->saveHeld = !restore;
        ++i;
        continue;
      }
      kept += bytes[i];
    }
    bytes = kept;
  }
  if (!bytes.empty()) vterm_input_write(impl->vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(impl->screen);
}

void VtermScreen::returnOncePerSave() { impl->oneReturnPerSave = true; }

int VtermScreen::rows() const { return impl->rows; }
int VtermScreen::columns() const { return impl->columns; }

VtermCell VtermScreen::cell(int row, int col) const {
  VTermScreenCell c{};
  VtermCell out;
  // A position outside the screen gives a blank cell in default colours.
  if (!vterm_screen_get_cell(impl->screen, VTermPos{row, col}, &c)) return out;
  // An empty cell holds 0 and is given as a space; of a character with combining marks, just the
  // base is returned.
  out.glyph = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  out.fg = colourOf(c.fg, false);
  out.bg = colourOf(c.bg, true);
  out.bold = c.attrs.bold;
  out.reverse = c.attrs.reverse;
  return out;
}

int VtermScreen::cursorRow() const {
  VTermPos p;
  vterm_state_get_cursorpos(impl->state, &p);
  return p.row;
}

int VtermScreen::cursorColumn() const {
  VTermPos p;
  vterm_state_get_cursorpos(impl->state, &p);
  return p.col;
}

bool VtermScreen::cursorVisible() const { return impl->visible; }
bool VtermScreen::cursorBlinking() const { return impl->blinking; }
bool VtermScreen::cursorBlock() const { return impl->shape == VTERM_PROP_CURSORSHAPE_BLOCK; }

VtermCell VtermScreen::pen() const {
  VtermCell out;
  VTermValue v;
  if (vterm_state_get_penattr(impl->state, VTERM_ATTR_FOREGROUND, &v)) out.fg = colourOf(v.color, false);
  if (vterm_state_get_penattr(impl->state, VTERM_ATTR_BACKGROUND, &v)) out.bg = colourOf(v.color, true);
  if (vterm_state_get_penattr(impl->state, VTERM_ATTR_BOLD, &v)) out.bold = v.boolean != 0;
  if (vterm_state_get_penattr(impl->state, VTERM_ATTR_REVERSE, &v)) out.reverse = v.boolean != 0;
  return out;
}

// The callback collects what libvterm would send to the program. Each char goes in as a code point
// of its own, which is why the text must be ASCII. Without paste marking, "a\nb" normally comes
// out as a, carriage return, b.
std::string VtermScreen::pasteBytes(std::string_view text) {
  std::string out;
  vterm_output_set_callback(
      impl->vt, [](const char* s, size_t len, void* user) { static_cast<std::string*>(user)->append(s, len); }, &out);
  vterm_keyboard_start_paste(impl->vt);
  for (const char c : text) {
    if (c == '\n') {
      vterm_keyboard_key(impl->vt, VTERM_KEY_ENTER, VTERM_MOD_NONE);
    } else {
      vterm_keyboard_unichar(impl->vt, static_cast<unsigned char>(c), VTERM_MOD_NONE);
    }
  }
  vterm_keyboard_end_paste(impl->vt);
  // The callback holds the address of a local string, so it must be removed before returning.
  vterm_output_set_callback(impl->vt, nullptr, nullptr);
  return out;
}

bool VtermScreen::lineDrawing() {
  int row = cursorRow(), col = cursorColumn();
  // Cursor addresses in the sequence count from 1, so the column count itself names the last cell,
  // read below as columns - 1.
  feed("\x1b[1;" + std::to_string(impl->columns) + "Hq");
  bool on = cell(0, impl->columns - 1).glyph == decLineDrawing('q');
  feed("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H");
  return on;
}
#else
bool vtermAvailable() { return false; }
// Still defined, since unique_ptr needs a complete type where the destructor is compiled.
struct VtermScreen::Impl {};
VtermScreen::VtermScreen(int, int, bool) {}
VtermScreen::~VtermScreen() = default;
void VtermScreen::feed(std::string_view) {}
void VtermScreen::returnOncePerSave() {}
int VtermScreen::rows() const { return 0; }
int VtermScreen::columns() const { return 0; }
VtermCell VtermScreen::cell(int, int) const { return {}; }
int VtermScreen::cursorRow() const { return 0; }
int VtermScreen::cursorColumn() const { return 0; }
bool VtermScreen::cursorVisible() const { return false; }
bool VtermScreen::cursorBlinking() const { return false; }
bool VtermScreen::cursorBlock() const { return false; }
VtermCell VtermScreen::pen() const { return {}; }
bool VtermScreen::lineDrawing() { return false; }
std::string VtermScreen::pasteBytes(std::string_view) { return {}; }
#endif
