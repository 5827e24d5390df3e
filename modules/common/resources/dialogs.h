/*
 * Hands out both dialog templates as fresh values a caller may alter.
 */
#pragma once

#include "win16/dialog_template.h"

namespace ham4q::resources {

win16::DialogTemplate AboutTemplate();
win16::DialogTemplate SaveTemplate();

}  // namespace ham4q::resources
