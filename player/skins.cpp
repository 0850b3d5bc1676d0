// Skins, the cover picture over the playlist, and the About box.
#include "player.h"

namespace {
// Only the background property is written here; SetShapePicture is called from OnWindowCreated,
// which reads this same property at start-up.
void SetSkin(const Bytes& skin) { WriteUnitProperty(kMainWindow, kPropWindowBackground, skin); }
}  // namespace

void OnSkinDefault() { SetSkin(kSkinDefault); }
void OnSkinBlueYellow() { SetSkin(kSkinBlueYellow); }
void OnSkinSkyBlue() { SetSkin(kSkinSkyBlue); }
void OnSkinGold() { SetSkin(kSkinGold); }
void OnSkinGreen() { SetSkin(kSkinGreen); }
void OnSkinWhite() { SetSkin(kSkinWhite); }

// OnAddFolderMenu hides the cover the same way, and OnShowBackgroundMenu brings it back.
void OnCoverDoubleClick(int, int, int) { WriteUnitProperty(kCover, kPropVisible, 0); }

void OnShowBackgroundMenu() { WriteUnitProperty(kCover, kPropVisible, 1); }

void OnAboutMenu() { ShowMessageBox(kAboutText, 0, kAboutCaption); }
