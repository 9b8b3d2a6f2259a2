// Render settings of the PDF import: anti-aliasing and the screen's physical pixel density.
#include "import/PageRendering.h"

#include "gs/GS_ParameterTypes.h"

#include <QScreen>

#include <cmath>

int physicalPixelDensity(const QScreen* screen) {
    if (!screen)
        return 96;
    return int(std::lround(screen->logicalDotsPerInchY() * screen->devicePixelRatio()));
}

void setStoredPageRendering(TGSParams& params, const QScreen* screen) {
    params.Device = QStringLiteral("display");
    params.DDpi = physicalPixelDensity(screen);
    params.TextAlphaBits = kStoredPageAlphaBits;
    params.GraphicsAlphaBits = kStoredPageAlphaBits;
}
