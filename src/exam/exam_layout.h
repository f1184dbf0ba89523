#pragma once
// Where the exam's controls stand on the 1280x720 stage. The question page
// area (mc, mc1) stands where every question page expects to be shown.
#include "common/page_geometry.h"

namespace lumora::exam_layout {

// Top bar, on every screen: back at the left, exit at the right.
inline constexpr double CornerButtonW = 160, CornerButtonH = 64, CornerButtonY = 18;
inline constexpr double BackX = 20;
inline constexpr double ExitX = 1280 - 20 - CornerButtonW;

// Answer screen: position and countdown in the top bar, steps and finish at the bottom.
inline constexpr double PositionX = 200, PositionY = 18, PositionW = 200, PositionH = 64;
inline constexpr double TimerX = 740, TimerY = 18;
inline constexpr double AreaX = page::PageOriginX, AreaY = page::PageOriginY;
inline constexpr double FlashY = page::PageOriginY + page::Height + 2, FlashH = 6;
inline constexpr double BottomY = 630, BottomButtonW = 240, BottomButtonH = 72;
inline constexpr double PreviousX = 40;
inline constexpr double FinishX = (1280 - BottomButtonW) / 2;
inline constexpr double NextX = 1280 - 40 - BottomButtonW;

// Results: the score line, then 20 rows in two columns of 10, then repeat.
inline constexpr double ScoreY = 96, ScoreH = 60;
inline constexpr double RowsY = 170, RowStep = 45, RowW = 560, RowH = 40;
inline constexpr double FirstColumnX = 60, SecondColumnX = 660;
inline constexpr int RowsPerColumn = 10;
inline constexpr double RepeatW = 260, RepeatH = 68, RepeatY = 640;

}  // namespace lumora::exam_layout
