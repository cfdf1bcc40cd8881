// The camera and input objects of the main scene, set up for orbiting the board.
#pragma once

class H_camera;

// Creates "H_core" (pointer input and the math table), the gamepad reader and the board camera
// "H_setupable_camera" (camera tagged "MainCamera", its audio source and the orbit controller,
// which hangs it on the holder "H_camera_holder_INITIAL"). Call inside a construction scope.
// The controller starts switched off; the board builder switches it on once the board stands.
void buildCameraRig();

// The orbit controller of the board camera, or nullptr outside the main scene.
H_camera* boardCamera();
