#include "sample/title/scene/canvas.h"

namespace sample {

void BeginCanvas() {}
void FillBox(const Box&, Color) {}
void DrawPicture(const d3d::Texture&, const Box&, const Box&, Color, float) {}
void DrawText(const char*, float, float, float, Color, Align) {}

}  // namespace sample
