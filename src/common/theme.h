#pragma once
// The look shared by every screen: colours, type sizes and the button builder.
#include <memory>
#include <string>

#include "platform/clip.h"
#include "platform/display_nodes.h"

namespace lumora::theme {

inline constexpr Colour Background = 0xF4F1EA;
inline constexpr Colour Ink = 0x1B1B1F;
inline constexpr Colour InkOnDark = 0xFFFFFF;
inline constexpr Colour Panel = 0xFFFFFF;
inline constexpr Colour Neutral = 0x5A5F6B;
inline constexpr Colour Maths = 0x1F5FBF;
inline constexpr Colour Science = 0x1E7D3A;
inline constexpr Colour Social = 0xB5521B;
inline constexpr Colour Right = 0x1E7D3A;
inline constexpr Colour Wrong = 0xB3261E;
inline constexpr Colour Chosen = 0x3B4CCA;
inline constexpr Colour Warning = 0x8A5A00;

inline constexpr double TitleSize = 44;
inline constexpr double BodySize = 30;
inline constexpr double ButtonSize = 30;
inline constexpr double SmallSize = 22;

// The colour of a subject by its term-menu label ("Mathematics", "Scienc", "SocialStudies").
Colour subjectColour(const std::string& termMenuLabel);

// A button: a clip holding a rounded panel and a centred label, with the hand cursor.
std::shared_ptr<Clip> makeButton(const std::string& label, double w, double h, Colour fill,
                                 Colour ink = InkOnDark, double size = ButtonSize);
// The back and exit buttons, the same on every screen: back a white panel with
// a dark rim and a left-pointing arrow, exit red with a cross.
inline constexpr const char* BackText = "\u25C0 Back";
inline constexpr const char* ExitText = "Exit \u2715";
std::shared_ptr<Clip> makeBackButton(double w, double h);
std::shared_ptr<Clip> makeExitButton(double w, double h);
// A full-stage backdrop.
std::shared_ptr<Shape> makeBackdrop(Colour c = Background);
// A title text across the top of the stage.
std::shared_ptr<TextField> makeTitle(const std::string& text, Colour c = Ink);

}  // namespace lumora::theme
