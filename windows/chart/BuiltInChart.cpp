// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Compiled into each program that links tallywick_chart_builtin: the chart module's object
// is then found in the program itself, and no module file is looked for.
#include <QtPlugin>

Q_IMPORT_PLUGIN(SvgChartPlugin)
