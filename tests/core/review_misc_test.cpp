// The PNG writer declares 8-bit channels; a surface whose rows hold fewer bytes than that
// (16-bit colour, palettes packed below a byte) must be refused, not read past its rows.
#include <gtest/gtest.h>

#include <vector>

#include "core/misc.h"

TEST(ReviewPngWriter, NarrowPixelsAreRefused) {
  const SDL_PixelFormatEnum formats[] = {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_INDEX4MSB, SDL_PIXELFORMAT_INDEX1MSB};
  std::vector<uint8_t> buffer(1 << 20);
  for (SDL_PixelFormatEnum format : formats) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 64, SDL_BITSPERPIXEL(format), format);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_RWops* out = SDL_RWFromMem(buffer.data(), int(buffer.size()));
    EXPECT_EQ(write_png_rw(surface, out), -1) << SDL_GetPixelFormatName(format);
    EXPECT_STREQ(SDL_GetError(), "Error writing the PNG file");
    SDL_RWclose(out);
    SDL_FreeSurface(surface);
  }
}
