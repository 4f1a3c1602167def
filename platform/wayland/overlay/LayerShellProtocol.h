// The generated layer-shell client header, included from one place only.
#pragma once

#include "platform/wayland/protocols/layer-shell-client.h"
