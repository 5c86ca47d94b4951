// The least that a program does for a first picture: a Vulkan window and one presented frame.
#include <SDL3/SDL.h>

#include <cstdio>

int main() {
  SDL_Window* window =
      SDL_Init(SDL_INIT_VIDEO) ? SDL_CreateWindow("bare", 1280, 720, SDL_WINDOW_VULKAN) : nullptr;
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, "vulkan") : nullptr;
  if (!renderer || !SDL_RenderClear(renderer) || !SDL_RenderPresent(renderer)) {
    std::fprintf(stderr, "%s\n", SDL_GetError());
    return 1;
  }
  std::puts("The first frame has been shown");
  std::fflush(stdout);
  SDL_Quit();
}
