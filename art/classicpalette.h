// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The sixteen colours of the classic VGA / Windows palette, in the order a
// 4-bit Windows bitmap numbers them. The door picture and the 16-colour icons
// use these and nothing else.
#pragma once

#include <array>
#include <cstdint>

namespace artwork {

// 0xRRGGBB
inline constexpr std::array<std::uint32_t, 16> classicPalette = {
    0x000000, // 0 black
    0x800000, // 1 maroon
    0x008000, // 2 green
    0x808000, // 3 olive
    0x000080, // 4 navy
    0x800080, // 5 purple
    0x008080, // 6 teal
    0xC0C0C0, // 7 silver
    0x808080, // 8 grey
    0xFF0000, // 9 red
    0x00FF00, // 10 lime
    0xFFFF00, // 11 yellow
    0x0000FF, // 12 blue
    0xFF00FF, // 13 fuchsia
    0x00FFFF, // 14 aqua
    0xFFFFFF, // 15 white
};

} // namespace artwork
