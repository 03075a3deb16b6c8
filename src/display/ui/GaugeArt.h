#pragma once
// The program's own pictures for the instruments: the gauge face (a bezel ring around a dark
// dial, drawn under every gauge scale) and the dashboard background. Both are square pictures of
// kGaugeArtSize pixels, made on demand.
#include <QImage>

inline constexpr int kGaugeArtSize = 600;

// The gauge face picture (bitmap 323).
QImage DrawGaugeFaceImage(int size = kGaugeArtSize);
// The dashboard background picture (bitmap 324).
QImage DrawDashboardImage(int size = kGaugeArtSize);
