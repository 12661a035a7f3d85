// The hub's pictures and decorations: the game's own .bti pictures read from the installed data
// (a slow slideshow behind everything, the pill buttons' texture, the card's sprite), the banner
// held in the executable, and the procedural background, card flower and turning sprite.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imgui.h"
#include "ui/pill_look.h"
#include "ui/texture.h"

namespace tovrik::launcher {

// How one slide pans and zooms over its time on screen.
struct PanZoom {
  float zoomFrom = 1.08f;
  float zoomTo = 1.18f;
  ImVec2 panFrom{-0.6f, 0.0f};
  ImVec2 panTo{0.6f, 0.0f};
};

// The next pan-and-zoom from the slideshow's generator (a 32-bit linear congruential step);
// advances the state by four steps.
PanZoom randomMotion(std::uint32_t& state);

// The slideshow's clock: each slide shows for 7.5 seconds (the first for 7.5 after it appears,
// its timer starting at 2.5), and the next fades in over its last 2.5 seconds.
struct Slideshow {
  float timer = 0;
  int index = 0;
  PanZoom current;
  PanZoom next;
  std::uint32_t randomState = 0x5EED;
  bool held = false;  // for snapshot tests: the clock stands still
};

// Starts the slideshow when its first picture arrives.
void startSlideshow(Slideshow& show);

// Moves the clock on by dt for a show of `slideCount` pictures (nothing happens without any).
void advanceSlideshow(Slideshow& show, int slideCount, float dt);

// The game's pictures and the slideshow over them. Owns its textures: they are deleted by
// release() or the destructor, which must run while the window's GL context is current.
struct GameArtwork {
  GameArtwork() = default;
  ~GameArtwork();
  GameArtwork(const GameArtwork&) = delete;
  GameArtwork& operator=(const GameArtwork&) = delete;

  bool hasArtwork = false;      // the map picture or at least one snapshot was found
  Texture mapPicture;           // "w_map"
  std::vector<Texture> snapshots;
  Texture buttonTexture;        // "w08_160", the pill buttons' 3-slice texture
  float buttonShade = 1.0f;     // its middle slice's mean brightness (see pillPictureShade)
  PillPictureRange buttonRange;  // its brightness under the labels (see pillLabelRange)
  Texture cardSprite;           // "sun_64", turning on the game card
  std::vector<Texture> slides;  // the map picture (when present), then the snapshots; not owning
  Slideshow show;
  // For snapshot tests: the background in its layers, one by one, as the one-pass drawing of the
  // slides under the veil must look.
  bool drawInLayers = false;

  void release();
};

// Reads folder/name.bti, decodes and uploads it; an empty Texture on any failure.
Texture loadBti(const std::filesystem::path& folder, const std::string& name);

// Loads the pictures from the installed data tree (dataDir): its eng_tex/screen folder, else
// otona_tex/screen. Missing pictures are simply absent; one that cannot be read or decoded (a
// folder, a pipe or a device in its place, a broken file) is absent too and named on standard error.
void loadGameArtwork(GameArtwork& artwork, const std::string& dataDirPath);

// The banner (held in the executable) as a texture near `targetHeight` pixels high.
Texture makeBannerTexture(int targetHeight);

// Draws the background (gradient, slideshow with its cross-fade, veil and glow) over the whole
// display on `list`, moving the slideshow on by dt.
void drawBackground(ImDrawList* list, ImVec2 display, GameArtwork& artwork, float dt);

// The flower on the game card: five turning petals and a heart. `cardScale` is the card's hover
// scale and `cardWidth` its width.
void drawCardFlower(ImDrawList* list, ImVec2 centre, float cardScale, float cardWidth, float elapsed);

// Two turning copies of the card sprite at the card's corners, shown while hovered (hover > 0.02).
void drawCardSprite(ImDrawList* list, const Texture& sprite, ImVec2 cardMin, ImVec2 cardMax, float hover,
                    float elapsed);

}  // namespace tovrik::launcher
