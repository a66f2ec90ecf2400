// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "Twips.h"

#include <QRect>
#include <QSize>

#include <algorithm>

#include <array>

// Where every control of every window sits, in twips, as the windows were designed. The
// windows place their controls from here, and whatever clicks them from outside reads the
// same table: the C++ tests through this header, scripts through print_layout's JSON.
namespace Layout {

struct Rect
{
    int x = 0;
    int y = 0;
    // 0 for a label, which sizes itself to its caption.
    int width = 0;
    int height = 0;

    QRect pixels() const { return Twips::rect(x, y, width, height); }
    QPoint pixelCentre() const { return pixels().center(); }
};

// A control: its object name and its place in its window (a row's controls: in the row).
struct Control
{
    const char* name;
    Rect place;
};

namespace Main {

inline constexpr Rect window{0, 0, 10020, 6660};

// What a window manager adds around a window at most (title bar, borders), in the screen's own
// pixels.
inline constexpr QSize FrameAllowance{16, 48};

// The layout scale at which the main window with its frame fits an available area of this
// size (in Qt's scaled pixels, devicePixelRatio device pixels each): 1 where the design fits,
// less where it does not, so that nothing is ever off the screen.
inline double scaleToFit(const QSize& available, double devicePixelRatio)
{
    const double frameWidth = FrameAllowance.width() / devicePixelRatio;
    const double frameHeight = FrameAllowance.height() / devicePixelRatio;
    const double width = window.width / double(Twips::PerPixel);
    const double height = window.height / double(Twips::PerPixel);
    const double fit = std::min((available.width() - frameWidth) / width,
                                (available.height() - frameHeight) / height);
    // In hundredths, down, so rounding each control up cannot push the window over.
    return std::clamp(int(fit * 100) / 100.0, 0.25, 1.0);
}

inline constexpr Control titleLabel{"titleLabel", {240, 120}};
// Seven pixels short of Add Timer, as Add Timer is of the away option.
inline constexpr Control titleBox{"titleBox", {1080, 120, 2055, 288}};
inline constexpr Control addTimerButton{"addTimerButton", {3240, 120, 1092, 288}};
inline constexpr Control existingTimersLabel{"existingTimersLabel", {120, 720}};
// Right of Add Timer: "Ask after [15] minutes away". The three follow each other as long as
// the captions of the language are: these are their places in English.
inline constexpr Control awayBox{"awayBox", {4440, 120, 1080, 288}};
inline constexpr Control awayMinutesBox{"awayMinutesBox", {5580, 120, 690, 288}};
inline constexpr Control awayMinutesLabel{"awayMinutesLabel", {6360, 165}};

// The column headings over the rows, between two lines that run past the window's right
// edge, one pixel high.
inline constexpr Control headingsTopLine{"headingsTopLine", {0, 960, 11880, 15}};
inline constexpr Control titleHeading{"titleHeading", {120, 960}};
inline constexpr Control timeUsedHeading{"timeUsedHeading", {1080, 960}};
inline constexpr Control statusHeading{"statusHeading", {2640, 960}};
inline constexpr Control dateHeading{"dateHeading", {4200, 960}};
inline constexpr Control startTimeHeading{"startTimeHeading", {5040, 960}};
inline constexpr Control stopTimeHeading{"stopTimeHeading", {6120, 960}};
inline constexpr Control headingsBottomLine{"headingsBottomLine", {0, 1200, 11880, 15}};
inline constexpr Control optionsLine{"optionsLine", {0, 6120, 11880, 15}};

inline constexpr Control autoResetBox{"autoResetBox", {120, 6240, 1212, 252}};
inline constexpr Control askToResetNoteBox{"askToResetNoteBox", {1320, 6240, 1812, 252}};

// In the free space left of Print Me, a later addition to the bar.
inline constexpr Control reportButton{"reportButton", {3240, 6240, 852, 372}};
inline constexpr Control printButton{"printButton", {4200, 6240, 975, 375}};
inline constexpr Control saveAsButton{"saveAsButton", {5280, 6240, 1452, 372}};
inline constexpr Control saveButton{"saveButton", {6840, 6240, 1092, 372}};
inline constexpr Control hideButton{"hideButton", {8040, 6240, 852, 372}};
inline constexpr Control closeButton{"closeButton", {9000, 6240, 972, 372}};

inline constexpr std::array all{
    titleLabel,      titleBox,           addTimerButton,   existingTimersLabel, headingsTopLine,
    titleHeading,    timeUsedHeading,    statusHeading,    dateHeading,         startTimeHeading,
    stopTimeHeading, headingsBottomLine, optionsLine,      autoResetBox,        askToResetNoteBox,
    printButton,     saveAsButton,       saveButton,       hideButton,          closeButton,
    awayBox,         awayMinutesBox,     awayMinutesLabel, reportButton,
};

} // namespace Main

// One row of the main window; row i lies Pitch twips below row 0. The names of a row's
// controls end in "_<i>".
namespace Row {

inline constexpr Rect first{0, 1320, 10020, 420};
inline constexpr int Pitch = 480;

inline Rect place(int slot)
{
    return {first.x, first.y + Pitch * slot, first.width, first.height};
}

inline constexpr Control titleBox{"rowTitleBox", {0, 0, 1452, 410}};
inline constexpr Control hoursBox{"hoursBox", {1560, 120, 372, 192}};
inline constexpr Control minutesBox{"minutesBox", {1920, 120, 372, 192}};
inline constexpr Control secondsBox{"secondsBox", {2280, 120, 372, 192}};
inline constexpr Control statusLabel{"statusLabel", {2880, 120}};
inline constexpr Control dateLabel{"dateLabel", {3960, 120}};
inline constexpr Control startTimeBox{"startTimeBox", {4920, 120, 975, 192}};
inline constexpr Control stopTimeBox{"stopTimeBox", {6000, 120, 975, 192}};
inline constexpr Control startStopButton{"startStopButton", {7080, 0, 972, 372}};
inline constexpr Control resetButton{"resetButton", {8040, 0, 732, 372}};
inline constexpr Control deleteButton{"deleteButton", {8760, 0, 732, 372}};
inline constexpr Control noteButton{"noteButton", {9480, 0, 492, 372}};

inline constexpr std::array all{
    titleBox,     hoursBox,    minutesBox,      secondsBox,  statusLabel,  dateLabel,
    startTimeBox, stopTimeBox, startStopButton, resetButton, deleteButton, noteButton,
};

} // namespace Row

namespace Notes {

inline constexpr Rect window{0, 0, 3360, 1500};
inline constexpr Control noteBox{"noteBox", {120, 120, 3132, 972}};
// Wider than first designed, from the same right edge: "Schließen" did not fit.
inline constexpr Control closeButton{"closeButton", {2160, 1200, 972, 252}};

inline constexpr std::array all{noteBox, closeButton};

} // namespace Notes

namespace SaveAs {

inline constexpr Rect window{0, 0, 3744, 2592};
inline constexpr Control driveBox{"driveBox", {120, 120, 1692, 288}};
inline constexpr Control directoryTree{"directoryTree", {120, 480, 1692, 1152}};
inline constexpr Control fileList{"fileList", {1920, 0, 1812, 1800}};
inline constexpr Control fileNameLabel{"fileNameLabel", {120, 1800}};
inline constexpr Control fileNameBox{"fileNameBox", {960, 1800, 2772, 288}};
// Wider than first designed, from further left: "Speichern" did not fit.
inline constexpr Control saveButton{"saveButton", {1920, 2160, 912, 372}};
inline constexpr Control closeButton{"closeButton", {2880, 2160, 852, 372}};

inline constexpr std::array all{
    driveBox, directoryTree, fileList, fileNameLabel, fileNameBox, saveButton, closeButton,
};

} // namespace SaveAs

} // namespace Layout
