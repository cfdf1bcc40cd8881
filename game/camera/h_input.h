// The camera's view of the pointer: the gestures the engine handed to the camera, as per-pointer
// states it polls (press, hold and release edges, taps, drags, double taps), in screen widths
// from the bottom-left corner; a gesture the UI or a piece in hand owns reads as no gesture here.
// Also applies wheel and pinch zoom to the current camera, and reads accelerometer tilt.
#pragma once

#include <array>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

#include "engine/class_wide.h"
#include "engine/object.h"

class H_input : public engine::Behaviour<H_input> {
  public:
    template <class T>
    using PerPointer = engine::ClassWide<std::array<T, 2>>;

    // Slot 0: first touch or left button; slot 1: second touch or right button.
    static inline PerPointer<bool> Down{};
    static inline PerPointer<bool> Downed{};  // held, from the frame after the press on
    static inline PerPointer<bool> Up{};
    static inline PerPointer<bool> Click{};   // released without having become Moving
    static inline PerPointer<bool> Moving{};  // strayed over 0.02 screen widths from the press
    static inline PerPointer<glm::vec2> coord{};
    static inline PerPointer<glm::vec2> start{};
    static inline PerPointer<glm::vec2> final{};  // position at the last click release
    static inline PerPointer<glm::vec2> delta{};  // start - coord
    static inline PerPointer<glm::vec2> Frame_delta{};
    static inline PerPointer<glm::vec3> PlaneIntersect{};

    static inline engine::ClassWide<engine::Ref<H_input>> singletone{};
    static inline engine::ClassWide<bool> Invert_X_axis{false};
    static inline engine::ClassWide<bool> Invert_Y_axis{false};
    static inline engine::ClassWide<bool> Invert_Zoom{false};
    static inline engine::ClassWide<bool> OnGui{false};    // the last press was the UI's
    static inline engine::ClassWide<bool> OverGui{false};  // the first pointer is over the UI now
    static inline engine::ClassWide<bool> DoubleClickTap{false};
    static inline engine::ClassWide<glm::vec2> MMcoord{glm::vec2(0.0f)};
    static inline engine::ClassWide<glm::vec2> Mouse_Move_delta{glm::vec2(0.0f)};
    static inline engine::ClassWide<bool> HideCursor{false};
    static inline engine::ClassWide<float> Accelerometr_Tilt{0.0f};
    static inline engine::ClassWide<bool> Use_Accelerometr{false};
    static inline engine::ClassWide<float> TF{0.017f};  // clamped real frame time
    static inline engine::ClassWide<float> DivMultiplayer{0.0f};

    // The zoom the wheel and a pinch ask for this frame: wheel notches, and the pinch's change
    // in screen widths while both its fingers are the camera's.
    struct ZoomAsked {
        float wheel = 0.0f;
        bool pinching = false;
        float pinch = 0.0f;
    };
    static inline engine::ClassWide<ZoomAsked> Zoom_Asked{};
    // The camera whose rays find the plane points: the orbit controller in charge sets it.
    static void setRayCamera(engine::GameObject* camera) {
        rayCamera_ = camera ? camera->handle() : engine::Handle();
    }

    // Scene options.
    bool Use_Own_Cursor = false;
    std::string CursorTex;  // texture of the drawn cursor
    float PlaneIntersectHeight = 0.0f;
    bool VerticalPlane = false;

    static void Hide_Cursor();
    static void Show_Cursor();
    // Writes the choice to the store (key "Acceler") but never reads it back.
    static void Set_Use_Accelerometr(bool Set);
    void Toggle_Use_Accelerometr();

    // Whether the own cursor texture is to be drawn this frame, and where (top-left corner,
    // pixels from the top-left of the screen).
    bool ownCursorVisible() const { return Use_Own_Cursor && !HideCursor; }
    glm::vec2 ownCursorTopLeft() const;

    void awake() override;
    void lateUpdate() override;

  private:
    struct Plane {
        glm::vec3 normal{0.0f, 1.0f, 0.0f};
        glm::vec3 point{0.0f};
    };

    static void updatePlanePoint(int i);

    // Kept in double: a float of seconds since start loses the frame time after a long session.
    static inline engine::ClassWide<double> PrevTime{0.0};
    static inline engine::ClassWide<Plane> intersPlane{};
    static inline engine::ClassWide<engine::Handle> rayCamera_{};
};
