// Keyboard, mouse and game controller: what DirectInput gave the design.
// Input state is built from the window's events only (never polled from the
// system), so events injected by tests act exactly like a player's.
#pragma once
