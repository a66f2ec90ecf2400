// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Writes the icons installed for the desktop from the drawing the program shows in its
// windows and tray: a PNG for each size in hicolor/<size>x<size>/apps/ and an SVG in
// hicolor/scalable/apps/, all named after the application id.
//
//   write_icons OUTPUT_DIR ICON_NAME SIZE...

#include "windows/AppIcons.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

// The scalable icon is the design of the largest pixel size, which the desktop scales.
constexpr int scalableSize = 256;

bool writePng(const QString& directory, const QString& name, int size)
{
    const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(directory).arg(size);
    if (!QDir().mkpath(folder))
        return false;
    return AppIcons::image(AppIcons::Kind::Application, size)
        .save(QStringLiteral("%1/%2.png").arg(folder, name), "PNG");
}

bool writeSvg(const QString& directory, const QString& name)
{
    const QString folder = directory + QStringLiteral("/hicolor/scalable/apps");
    if (!QDir().mkpath(folder))
        return false;
    QSvgGenerator svg;
    svg.setFileName(QStringLiteral("%1/%2.svg").arg(folder, name));
    svg.setSize({scalableSize, scalableSize});
    svg.setViewBox(QRect(0, 0, scalableSize, scalableSize));
    svg.setResolution(96); // a pixel of the design is a CSS pixel
    svg.setTitle(QStringLiteral("Tallywick"));
    svg.setDescription(QStringLiteral("A dial with two hands in a red frame"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    AppIcons::paint(painter, AppIcons::Kind::Application, scalableSize);
    return painter.end();
}

} // namespace

int main(int argc, char* argv[])
{
    const QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: write_icons OUTPUT_DIR ICON_NAME SIZE...\n");
        return 2;
    }
    const QString directory = arguments.at(1);
    const QString name = arguments.at(2);
    for (const QString& argument : arguments.mid(3)) {
        bool isNumber = false;
        const int size = argument.toInt(&isNumber);
        if (!isNumber || size <= 0 || !writePng(directory, name, size)) {
            std::fprintf(stderr, "write_icons: could not write the %s pixel icon\n",
                         qPrintable(argument));
            return 1;
        }
    }
    if (!writeSvg(directory, name)) {
        std::fprintf(stderr, "write_icons: could not write the scalable icon\n");
        return 1;
    }
    return 0;
}
