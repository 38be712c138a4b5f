#pragma once

// The reply paths' name for the conversion every text from outside passes; it lives
// with the other text units, low enough for every folder to use.
#include "text/Utf8Text.h"

namespace ai
{
using text::textFromUtf8Bytes;
} // namespace ai
