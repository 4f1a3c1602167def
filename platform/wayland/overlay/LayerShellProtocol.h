// The generated layer-shell client header, included from one place only.
#pragma once

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
