// Deterministic procedural textures (fixed seeds, so every run draws the same
// pixels).
#pragma once

#include <QImage>
#include <QSize>

namespace zorv::art {

// Grey value noise with a few octaves, mid-grey on average, fully opaque.
// `cell` is the size in pixels of the coarsest octave's features.
QImage valueNoise(QSize size, int cell, quint32 seed);

}  // namespace zorv::art
