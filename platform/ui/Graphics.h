/*
 * Names sixteen basic colours as plain integers and declares their conversion to QColor, which is
 * only forward declared so that users of the constants need no Qt header.
 */
#pragma once
// Colours as the forms name them: 0x00BBGGRR.
#include <cstdint>

class QColor;

namespace ui {

using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
// Full red fills the low byte, the reverse of the usual RRGGBB notation.
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

QColor ToQColor(TColor color);

}  // namespace ui
