// Names and tags by which the game's components find each other. Stored ids: never rename.
#pragma once

namespace names {
inline constexpr const char* kScript = "Script";
inline constexpr const char* kCameraRig = "H_setupable_camera";
inline constexpr const char* kCameraHolder = "H_camera_holder_INITIAL";
inline constexpr const char* kSlot1 = "btnSwipe1";
inline constexpr const char* kSlot2 = "btnSwipe2";
inline constexpr const char* kSlot3 = "btnSwipe3";
inline constexpr const char* kMainMenu = "MAINMENU";
inline constexpr const char* kGameplay = "GAMEPLAY";
inline constexpr const char* kScene1 = "Scene1";
inline constexpr const char* kRollScene = "RollScene";
inline constexpr const char* kSplash = "Splash";
inline constexpr const char* kUiRoot = "UI Root";
}  // namespace names

namespace tags {
inline constexpr const char* kMainCube = "MainCube";
inline constexpr const char* kGameCube = "GameCube";
inline constexpr const char* kSwipeButton = "SwipeButton";
inline constexpr const char* kMainCamera = "MainCamera";
}  // namespace tags
