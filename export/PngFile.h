// Lossless PNG files of pages, written with libdeflate at a fast level: several times quicker than
// Qt's PNG writer, whose adaptive row filters and zlib take most of an export's time.
#pragma once

#include <QByteArray>
#include <QImage>

// The page as a PNG file: 8-bit RGB, or RGBA when the page has an alpha channel; every pixel as it
// is. Raises EPageEncodeError (store/PageImage.h) when there is no memory for it.
QByteArray losslessPng(const QImage& page);
