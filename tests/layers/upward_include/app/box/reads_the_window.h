// A box part that reaches up into the window: the check must refuse it.
#pragma once

#include "app/window/app.h"
