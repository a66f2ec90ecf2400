// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// The floor for a command with no board running: a program that loads QtCore, as the command
// program does, and ends at once. What the command program takes beyond it is its own.
int main()
{
    return 0;
}
