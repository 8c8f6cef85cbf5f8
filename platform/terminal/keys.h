#pragma once
// Keys as the PC keyboard delivers them: an ordinary character (1-255) or an extended key
// given by its scan code, held here as 256 + scan code. 0 is "no key".
using Key = int;

constexpr Key noKey = 0;
constexpr Key extendedKey(int scanCode) { return 256 + scanCode; }
constexpr bool isExtended(Key k) { return k >= 256; }
constexpr int scanCode(Key k) { return k - 256; }

constexpr Key keyBackspace = 8;
constexpr Key keyTab = 9;
constexpr Key keyEnter = 13;
constexpr Key keyEsc = 27;
constexpr Key keyCtrlT = 20;
constexpr Key keyCtrlY = 25;
constexpr Key keyCtrlZ = 26;
// The editor's find, replace, go-to and count commands.
constexpr Key keyCtrlF = 6;
constexpr Key keyCtrlG = 7;
constexpr Key keyCtrlR = 18;
constexpr Key keyCtrlW = 23;

constexpr Key keyF1 = extendedKey(59);
constexpr Key keyF2 = extendedKey(60);
constexpr Key keyF3 = extendedKey(61);
constexpr Key keyF4 = extendedKey(62);
constexpr Key keyF5 = extendedKey(63);
constexpr Key keyF6 = extendedKey(64);
constexpr Key keyF7 = extendedKey(65);
constexpr Key keyF8 = extendedKey(66);
constexpr Key keyF9 = extendedKey(67);
constexpr Key keyF10 = extendedKey(68);
constexpr Key keyF12 = extendedKey(134);  // the editor's spelling walk, beside Ctrl+T
constexpr Key keyHome = extendedKey(71);
constexpr Key keyUp = extendedKey(72);
constexpr Key keyPgUp = extendedKey(73);
constexpr Key keyLeft = extendedKey(75);
constexpr Key keyRight = extendedKey(77);
constexpr Key keyEnd = extendedKey(79);
constexpr Key keyDown = extendedKey(80);
constexpr Key keyPgDn = extendedKey(81);
constexpr Key keyIns = extendedKey(82);
constexpr Key keyDel = extendedKey(83);
constexpr Key keyShiftF9 = extendedKey(92);
constexpr Key keyCtrlEnd = extendedKey(117);
constexpr Key keyCtrlHome = extendedKey(119);

// The grey keys with Shift, which the PC gives with their plain codes and a shift state the
// program does not see: here they have codes of their own, above the PC's, for the editor's
// selection. Every other wait sees them as the plain keys (setEditingKeys, keyboard.h).
constexpr Key keyShiftUp = extendedKey(240);
constexpr Key keyShiftDown = extendedKey(241);
constexpr Key keyShiftLeft = extendedKey(242);
constexpr Key keyShiftRight = extendedKey(243);
constexpr Key keyShiftHome = extendedKey(244);
constexpr Key keyShiftEnd = extendedKey(245);
constexpr Key keyShiftPgUp = extendedKey(246);
constexpr Key keyShiftPgDn = extendedKey(247);
// The start and the end of text the terminal pastes (where it marks them): never handed to a
// wait that has not asked for them (setEditingKeys); elsewhere a paste reads as typed text that
// presses no Enter, Esc or function key.
constexpr Key keyPasteStart = extendedKey(250);
constexpr Key keyPasteEnd = extendedKey(251);

// Control keys the editor gives commands to.
constexpr Key keyCtrlB = 2;
constexpr Key keyCtrlC = 3;
constexpr Key keyCtrlO = 15;
constexpr Key keyCtrlS = 19;
constexpr Key keyCtrlV = 22;
constexpr Key keyCtrlX = 24;

// Keys the screens never take: the program knows them only to refuse them (a beep where the
// screen beeps at a key it does not take). Their codes are those the PC's keyboard gives.
constexpr Key keyShiftTab = extendedKey(15);
constexpr Key keyF11 = extendedKey(133);
constexpr Key keyKeypad5 = extendedKey(76);  // the keypad's centre with Num Lock off
constexpr Key keyCtrlLeft = extendedKey(115);
constexpr Key keyCtrlRight = extendedKey(116);
constexpr Key keyCtrlUp = extendedKey(141);
constexpr Key keyCtrlDown = extendedKey(145);
constexpr Key keyCtrlAt = extendedKey(3);    // Ctrl+@ (Ctrl+Space): byte 0
// A key the PC has no code for (Ctrl+Alt+F1, Alt+é, an escape sequence the program cannot
// name): an extended key like the others, refused like them.
constexpr Key keyUnnamed = extendedKey(255);

// Function key number 1-10 of an extended key, or 0 when it is none.
constexpr int functionKeyNumber(Key k) {
  return (k >= keyF1 && k <= keyF10) ? k - keyF1 + 1 : 0;
}
