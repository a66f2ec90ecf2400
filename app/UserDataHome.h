// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <string>

// Where an installed copy keeps the user's data, by the XDG base directory rules: the one
// rule of both the front end (plain C++) and the window program.
namespace UserDataHome {

// XDG_DATA_HOME when it is an absolute path (the rules say to ignore a relative one), else
// .local/share in HOME when that is absolute; empty when neither names a place.
inline std::string of(const char* xdgDataHome, const char* home)
{
    if (xdgDataHome && xdgDataHome[0] == '/')
        return xdgDataHome;
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share";
    return {};
}

// What the user is told when of() is empty.
constexpr const char* NoPlace = "neither XDG_DATA_HOME nor HOME is an absolute path, so there "
                                "is no data directory; name one with --data-dir";

} // namespace UserDataHome
