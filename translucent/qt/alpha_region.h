#pragma once

#include <QImage>
#include <QRegion>
#include <QString>

// The image's W x H rectangle without every pixel whose alpha is at or below the threshold.
// With threshold 0 this is every pixel with alpha >= 1, soft edges included (unlike
// QImage::createAlphaMask, which cuts at 128). Built in one pass over the alpha channel, with rows
// of identical runs merged into bands and handed to QRegion ready-made: a 1290 x 682 skin takes
// 0.3-0.5 ms, where uniting row runs one by one, or QRegion(QBitmap), takes about 2 ms.
QRegion CreateRegionFromBitmap(const QImage& image, uchar threshold);

// The region of the resource image's visible pixels (threshold 0); empty when there is no image.
QRegion CreateRegionFromResource(int id, const char* type);

// The region of the image file's visible pixels (threshold 0); empty when the file cannot be read.
QRegion CreateRegionFromFile(const QString& path);
