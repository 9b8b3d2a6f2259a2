// How the PDF import has Ghostscript render pages for storing: anti-aliased text and graphics at
// the screen's physical pixel density.
#pragma once

class QScreen;
class TGSParams;

// Sub-sample bits of Ghostscript's text and graphics anti-aliasing (its finest setting).
inline constexpr int kStoredPageAlphaBits = 4;

// Device pixels per inch: the screen's logical dots per inch times its device pixel ratio, so
// that a page is not blurred by scaling on a high-density screen. 96 without a screen.
int physicalPixelDensity(const QScreen* screen);

// Renders through the display device, anti-aliased, at the screen's physical pixel density.
void setStoredPageRendering(TGSParams& params, const QScreen* screen);
