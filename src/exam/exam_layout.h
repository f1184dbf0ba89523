#pragma once
// Where the exam's controls stand on the 1280x720 stage. The question page
// area (mc, mc1) stands where every question page expects to be shown.
#include "common/page_geometry.h"

namespace lumora::exam_layout {

// Top bar, on every screen: back at the left, exit at the right, both clear of
// the page area below.
inline constexpr double CornerButtonW = 170, CornerButtonH = 76, CornerButtonY = 16;
inline constexpr double BackX = 20;
inline constexpr double ExitX = 1280 - 20 - CornerButtonW;

inline constexpr double StripH = 8;  // the subject's colour along the top edge

// Start screen: a line under the title says what the start button does.
inline constexpr double StartHintY = 98, StartHintH = 40;

// Answer screen: position, the exam's name and the countdown in the top bar,
// steps and finish at the bottom.
inline constexpr double PositionX = BackX + CornerButtonW + 20, PositionY = CornerButtonY;
inline constexpr double PositionW = 200, PositionH = CornerButtonH;
inline constexpr double TimerX = 740, TimerY = CornerButtonY + (CornerButtonH - 64) / 2;  // its text is 64 high
inline constexpr double ExamNameX = PositionX + PositionW + 10, ExamNameW = TimerX - ExamNameX - 4;
inline constexpr double AreaX = page::PageOriginX, AreaY = page::PageOriginY;
inline constexpr double FlashY = page::PageOriginY + page::Height + 2, FlashH = 6;
inline constexpr double BottomY = 630, BottomButtonW = 240, BottomButtonH = 76;
inline constexpr double PreviousX = 40;
inline constexpr double FinishX = (1280 - BottomButtonW) / 2;
inline constexpr double NextX = 1280 - 40 - BottomButtonW;

// Results: the score line, then 20 rows in four columns of five, then repeat.
inline constexpr double ScoreY = 96, ScoreH = 60;
inline constexpr double ResultClipX = 250;
inline constexpr double ScoreLabelX = 320, ScoreLabelW = 180;
inline constexpr double ScoreBoxX = 512, ScoreBoxW = 96;
inline constexpr double ScoreOutOfX = 620, ScoreOutOfW = 110;
inline constexpr double GradeX = 750;
inline constexpr double RowsY = 176, RowStep = 88, RowW = 290, RowH = 78;
inline constexpr double FirstColumnX = 30, ColumnStep = RowW + 20;
inline constexpr int RowsPerColumn = 5;
inline constexpr double RowNumberW = 44, RowTextX = 52;  // inside a row
inline constexpr double RowMarkW = 140, RowMarkH = 44, RowMarkInset = 10;
inline constexpr double RowTextW = RowW - RowMarkW - RowMarkInset - RowTextX;
inline constexpr double RepeatW = 280, RepeatH = 76, RepeatY = 628;

}  // namespace lumora::exam_layout
