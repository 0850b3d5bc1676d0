// The player's constant texts and its embedded pictures.
#include "player.h"
#include "embedded_assets.h"

// Wraps byte arrays compiled into the program as pointer-and-size pairs, so the pictures need no
// files at run time. The sizes hold only while the asset names are true arrays: sizeof on a
// pointer would give the pointer's own size.
const Bytes kEmptyPicture = {nullptr, 0};
const Bytes kIconFile = {asset_icon_ico, sizeof asset_icon_ico};
const Bytes kSkinDefault = {asset_background_jpg, sizeof asset_background_jpg};
const Bytes kSkinBlueYellow = {asset_skin_blueyellow_jpg, sizeof asset_skin_blueyellow_jpg};
const Bytes kSkinSkyBlue = {asset_skin_skyblue_jpg, sizeof asset_skin_skyblue_jpg};
const Bytes kSkinGold = {asset_skin_gold_jpg, sizeof asset_skin_gold_jpg};
const Bytes kSkinGreen = {asset_skin_green_jpg, sizeof asset_skin_green_jpg};
const Bytes kSkinWhite = {asset_skin_white_jpg, sizeof asset_skin_white_jpg};

const char kProgramName[] = "岚弦播放器";
const char kAboutText[] = "岚弦播放器由本项目的开发者编写；问题和建议请提交到本项目的问题跟踪系统。";
const char kAboutCaption[] = "播放器说明：";
