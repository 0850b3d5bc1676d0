// Every handler name that the window template binds, for tests that stand in
// for the player with handlers of their own.
#pragma once

namespace testutil {

inline constexpr const char* kTemplateHandlerNames[] = {
    "OnWindowCreated",       "OnTrayEvent",        "OnWindowQueryClose",   "OnWindowRightButtonDown",
    "OnWindowActivated",     "OnCoverDoubleClick", "OnVolumeDownReleased", "OnVolumeDownPressed",
    "OnVolumeUpReleased",    "OnVolumeUpPressed",  "OnTrackTimer",         "OnPlayButtonClick",
    "PlayNext",              "PlayPrevious",       "OnEditButtonClick",    "PlaySelected",
    "OnListRightButtonDown", "OnPauseButtonClick", "OnAddFolderMenu",      "OnDeleteEntryMenu",
    "OnShowWindowMenu",      "OnHideWindowMenu",   "OnSkinDefault",        "OnSkinBlueYellow",
    "OnSkinSkyBlue",         "OnSkinGold",         "OnSkinGreen",          "OnSkinWhite",
    "OnAboutMenu",           "OnExitMenu",         "OnShowBackgroundMenu",
};
inline constexpr int kTemplateHandlerCount = sizeof kTemplateHandlerNames / sizeof kTemplateHandlerNames[0];

}  // namespace testutil
