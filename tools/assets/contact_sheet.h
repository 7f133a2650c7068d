// One overview picture of every generated image, at its own size and as the game shows it.
#pragma once

#include <string>

#include "assets/canvas.h"

namespace tolvane::assets {

Picture Make_Contact_Sheet();
// The game's sprite pulse: pixels with red above 200 and green and blue below 30 become
// (red, 0, 0), keeping their alpha.
Picture Substitute_Red(const Picture& sprite, int red);

}  // namespace tolvane::assets
