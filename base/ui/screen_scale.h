#pragma once
// Pixel sizes scaled to the screen's resolution.
namespace vx::base {

// The primary screen's vertical logical dots per inch divided by 96 (1.0 at 96 dpi, 1.5 at 144);
// 1.0 without a screen.
double GetScreenScaleFactor();
// Value × the factor, rounded up to the next integer (10 at 1.25 gives 13).
int ScaleToScreen(int Value);
int ScaleToScreen(int Value, double Factor);

}  // namespace vx::base
