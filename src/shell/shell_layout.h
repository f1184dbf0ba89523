#pragma once
// Where the shell's controls stand on the 1280 x 720 stage and how they look.
// Menus keep their buttons in a left column with a sign button beside each;
// the short clips play in a panel on the right; back sits top-left, exit
// top-right. Every touch target is at least 90 px high.
#include <memory>
#include <string>

#include "platform/clip.h"
#include "platform/display_nodes.h"

namespace lumora::shell {

struct Box {
  double x, y, w, h;
};

inline constexpr Box BackBox{24, 18, 170, 90};
inline constexpr Box ExitBox{1280 - 24 - 170, 18, 170, 90};
inline constexpr Box VideoPanel{800, 150, 440, 520};
inline constexpr double BandHeight = 126;  // the coloured band of a term menu, holding back and exit

Box subjectButtonBox(int row);  // rows 0 to 2 on "Main"
Box subjectSignBox(int row);
Box termButtonBox(int row);  // rows 0 and 1 on a term menu
Box termSignBox(int row);

inline constexpr const char* PlayGlyph = "\u25B6";  // on the subject sign buttons
inline constexpr const char* AskGlyph = "?";        // on the term sign buttons

// A large menu button in the subject's colour, bearing the name of where it leads.
std::shared_ptr<Clip> makeMenuButton(const std::string& text, Box box, Colour colour);
// A small round button beside a menu button.
std::shared_ptr<Clip> makeSignButton(const std::string& glyph, Box box, Colour colour);
// The back and exit buttons.
std::shared_ptr<Clip> makeBackButton();
std::shared_ptr<Clip> makeExitButton();

// What stands behind the controls of "Main": the title and the empty clip panel.
std::shared_ptr<DisplayObject> makeMainDecor();
// The coloured band with the subject's name and the prompt of a term menu.
std::shared_ptr<DisplayObject> makeTermMenuDecor(const std::string& termMenuLabel);
// The band and the note that a term frame shows until its exam appears.
std::shared_ptr<DisplayObject> makeTermFrameDecor(const std::string& termMenuLabel, const std::string& title);

}  // namespace lumora::shell
