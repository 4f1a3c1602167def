// The files a sway `include` line names, read the way sway reads them:
// shell-style expansion without commands, relative to the config's folder.
#pragma once

#include "platform/wayland/sway/BindingConfig.h"

#include <string>

namespace platform::wayland::sway {

// The folder of the configuration the sway behind `socketPath` was started
// with: its -c option when its socket names its process, else the first of
// sway's usual places that exists; empty when none does.
std::string swayConfigFolder(const std::string& socketPath);

// Reads the files matching each pattern, relative ones from `folder`;
// files beyond a sane size are skipped.
IncludeReader includeFilesFrom(std::string folder);

} // namespace platform::wayland::sway
