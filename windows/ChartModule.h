// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "ChartRenderer.h"

#include <QString>

#include <memory>

// The chart module: linked into the program itself (tests, benches), or else its file beside
// the program, where the build and the install put it. Loaded once, never unloaded.
namespace ChartModule {

QString pathBesideProgram();

// A renderer for one chart; null when the module at path cannot be loaded, and *failure
// then says why.
std::unique_ptr<ChartRenderer> createRenderer(const QString& path, QString* failure);

} // namespace ChartModule
