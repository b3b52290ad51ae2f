// Drawing one sprite layer onto a plane: its work plane with the animation's
// frames, the noise and chat frame looks of colour filters 18 to 20, its zoom
// or rotation, its move fade and the masked blend; the test whether fading
// sprites may be faded as one picture. Owns `chat_frame_mask`.
#pragma once
#include <cstdint>

#include "graphics/mask.h"
#include "scene/layer.h"

enum {
    PLANE_NOISE = 1983,       // "chatns.gux", loaded at game start
    PLANE_CHAT_FRAME = 1984,  // "chatwnd.gux", 272 x 288, with chat_frame_mask
};

// The 8-bit mask of the chat frame picture (loaded with it at game start).
extern MaskBuffer chat_frame_mask;

// Loads chat_frame_mask from "chatwnd.msk" (game start-up). 1 or 0.
int load_chat_frame_mask();
void free_chat_frame_mask();

// Draws sprite n (layer n + 1) onto the plane; grouped (the compositor's
// group fade) suppresses the sprite's own move fade. The overlay picture
// bound to the sprite follows, also when the sprite is not drawn.
void draw_sprite_layer(int plane, int n, uint32_t now, int grouped);

// The progress 0..255 of layer L's move fade at now (slot A's time past the
// layer's delay over its fade time), not reversed for a fade-out.
int move_fade_progress(int layer, uint32_t now);

// For the six sprites listed in order (draw order): codes[i] is 0 unless the
// sprite is visible and fades in slot A now, else 2 when it also moves, else
// its fade mode. 1 when the compositor may fade them as one picture (some
// code non-zero, none above 1).
int classify_sprite_fades(uint32_t now, const int order[SPRITE_COUNT], int codes[SPRITE_COUNT]);
