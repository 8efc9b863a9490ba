/*
 * Builds caption strings purely from the arguments, keeping no state and touching no window;
 * applying the result is left to the caller.
 */
#include "launcher/caption.h"

#include "common/launcher_settings.h"

namespace dartlaunch {

std::string StartupCaption(std::int32_t titleInifile, std::int32_t titleInifileName,
                           std::string_view nameString, std::string_view settingsName) {
  if (!IsOn(titleInifile)) return std::string(kLauncherCaption);
  std::string caption(kLauncherCaption);
  caption += " - *";
  // With both strings empty, nothing follows the asterisk and the caption stays "DartLaunch - *".
  if (IsOn(titleInifileName) && !nameString.empty()) {
    caption += nameString;
  } else {
    caption += settingsName;
  }
  return caption;
}

std::optional<std::string> CaptionForValue(std::int32_t titleComboValue,
                                           std::string_view lookedUpValue) {
  if (!IsOn(titleComboValue) || lookedUpValue.empty()) return std::nullopt;
  // Copied, so the result outlives the buffer behind the view.
  return std::string(lookedUpValue);
}

}  // namespace dartlaunch
