// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "FrontEnd.h"

int main(int argc, char* argv[])
{
    return FrontEnd::run(argc, argv);
}
