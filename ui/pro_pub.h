// Shared routines of the program: hex rendering and opening the port.
#pragma once

#include <QString>
#include <cstdint>

namespace ui {
class MainWindow;
}

namespace Pro_Pub {

// Uppercase hex digits of n without leading zeros; empty for zero and negatives.
QString Dec_Hex(std::int32_t n);
// Exactly two hex digits: the last two of "00" + Dec_Hex(n).
QString Dec_Hex2(std::int32_t n);

// Applies the chosen line settings and port to the serial control and opens
// it; on failure tells the operator why and shows the closed state again.
void Comm_Open(ui::MainWindow &main);

} // namespace Pro_Pub
