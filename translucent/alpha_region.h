#pragma once

#include <QImage>
#include <QRegion>
#include <QString>

// The image's W x H rectangle without every pixel whose alpha is at or below the threshold.
// With threshold 0 this is every pixel with alpha >= 1, soft edges included (unlike
// QImage::createAlphaMask, which cuts at 128). Built in one pass over the alpha channel, rows with
// identical runs merged into bands, so a full-window skin takes about a millisecond.
QRegion CreateRegionFromBitmap(const QImage& image, uchar threshold);

// The region of the resource image's visible pixels (threshold 0); empty when there is no image.
QRegion CreateRegionFromResource(int id, const char* type);

// The region of the image file's visible pixels (threshold 0); empty when the file cannot be read.
QRegion CreateRegionFromFile(const QString& path);
