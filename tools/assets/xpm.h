// The window icon as an XPM picture, the form desktop menus and the installed game read.
#pragma once

#include <string>

#include "assets/canvas.h"

namespace tolvane::assets {

// The picture as XPM source text with the array name `name`. Pixels less than half opaque
// become the transparent colour "None"; the others keep their colour without alpha.
std::string Xpm_Text(const Picture& picture, const std::string& name);

}  // namespace tolvane::assets
