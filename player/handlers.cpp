// The player's handlers by name, as the window template binds them.
#include "player.h"

namespace {
// Pairs the name of each handler, as text, with the Handler instantiation for that function. H
// makes both from one token, so they cannot drift apart, but renaming a function also changes the
// text it is found by.
#define H(fn) {#fn, Handler<&fn>}
const HandlerEntry kHandlers[] = {
    H(OnWindowCreated),       H(OnWindowQueryClose),  H(OnWindowActivated),
    H(OnWindowRightButtonDown), H(OnTrayEvent),       H(OnEditButtonClick),
    H(OnListRightButtonDown), H(OnHideWindowMenu),    H(OnShowWindowMenu),
    H(OnExitMenu),            H(OnAddFolderMenu),     H(OnDeleteEntryMenu),
    H(PlaySelected),          H(PlayNext),            H(PlayPrevious),
    H(OnTrackTimer),          H(OnPlayButtonClick),   H(OnPauseButtonClick),
    H(OnVolumeUpPressed),     H(OnVolumeUpReleased),  H(OnVolumeDownPressed),
    H(OnVolumeDownReleased),  H(OnSkinDefault),       H(OnSkinBlueYellow),
    H(OnSkinSkyBlue),         H(OnSkinGold),          H(OnSkinGreen),
    H(OnSkinWhite),           H(OnCoverDoubleClick),  H(OnShowBackgroundMenu),
    H(OnAboutMenu),
};
#undef H
// The count is derived from the array, so a new H entry needs no other change here.
const HandlerTable kTable = {kHandlers, static_cast<int>(sizeof kHandlers / sizeof kHandlers[0])};
}  // namespace

const HandlerTable& ProgramHandlers() { return kTable; }
