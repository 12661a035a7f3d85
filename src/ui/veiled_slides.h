// The slideshow and the veil over it in one pass.
//
// A software renderer pays a fill for every layer drawn over the window, and the veil (with the
// glow folded into it) is a blended layer as large as the window: drawn over the slides it costs
// more than the slides themselves. This pass draws the veil's own triangles with a program of its
// own that samples the shown slide (and the next one while it fades in) under each pixel and puts
// the veil's colour over it, without blending: the pixels are those the layers would blend to,
// up to the rounding of one 8-bit step per layer.
//
// Only opaque slides may be drawn so (nothing shows through them). The program is built once per
// GL context; where it cannot be built the caller draws the layers one by one.
#pragma once

#include "imgui.h"

namespace tovrik::launcher {

struct VeiledSlides {
  ImTextureID shown = nullptr;
  ImTextureID next = nullptr;  // the slide fading in; nullptr: none
  float fade = 0;              // the next slide's share of each pixel, 0..1
  // The next slide's texture coordinates from the shown slide's: next = shown * scale + offset.
  ImVec2 nextScale{1, 1};
  ImVec2 nextOffset{0, 0};
};

// Whether the pass can be drawn in the current GL context (builds its program on first use).
bool veiledSlidesAvailable();

// The current GL context is about to be deleted: its programs go with it (a later context may
// come at the same address and must build its own).
void releaseVeiledSlides();

// Adds the commands that draw the triangles added between the two calls with the pass: each
// vertex's texture coordinate is the shown slide's at that point and its colour the veil's (with
// its alpha). The texture of those triangles must be `slides.shown`. One pass per frame: the
// slides are held until the draw lists are rendered.
void beginVeiledSlides(ImDrawList* list, const VeiledSlides& slides);
void endVeiledSlides(ImDrawList* list);

}  // namespace tovrik::launcher
