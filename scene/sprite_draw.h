// Drawing one sprite layer onto a plane: its work plane, the noise and chat
// frame looks of colour filters 18 to 20, its zoom, and the masked blend.
// Owns `chat_frame_mask`.
#pragma once
#include <cstdint>

#include "graphics/mask.h"

enum {
    PLANE_NOISE = 1983,       // "chatns.gux", loaded at game start
    PLANE_CHAT_FRAME = 1984,  // "chatwnd.gux", 272 x 288, with chat_frame_mask
};

// The 8-bit mask of the chat frame picture (loaded with it at game start).
extern MaskBuffer chat_frame_mask;

// Draws sprite n (layer n + 1) onto the plane; grouped (the compositor's
// group fade) suppresses the sprite's own move fade.
void draw_sprite_layer(int plane, int n, uint32_t now, int grouped);
