// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Prints the windows' layout table as JSON, for scripts that click the program from outside:
// every window's client size and each control's place, in twips and in pixels, with the
// pixel centre a click aims at. A row's places are inside the row.

#include "windows/Layout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

QJsonArray array(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

QJsonObject place(const Layout::Rect& r)
{
    const QRect pixels = r.pixels();
    return {
        {QStringLiteral("twips"), QJsonArray{r.x, r.y, r.width, r.height}},
        {QStringLiteral("pixels"), array(pixels)},
        {QStringLiteral("centre"), QJsonArray{pixels.center().x(), pixels.center().y()}},
    };
}

template <std::size_t N>
QJsonObject window(const Layout::Rect& size, const std::array<Layout::Control, N>& controls)
{
    QJsonObject places;
    for (const Layout::Control& control : controls)
        places.insert(QLatin1String(control.name), place(control.place));
    const QSize pixels = size.pixels().size();
    return {
        {QStringLiteral("size"), QJsonArray{pixels.width(), pixels.height()}},
        {QStringLiteral("controls"), places},
    };
}

} // namespace

int main()
{
    QJsonObject row = window(Layout::Row::first, Layout::Row::all);
    row.insert(QStringLiteral("first"), place(Layout::Row::first));
    row.insert(QStringLiteral("pitch"),
               QJsonObject{{QStringLiteral("twips"), Layout::Row::Pitch},
                           {QStringLiteral("pixels"), Twips::px(Layout::Row::Pitch)}});
    const QJsonObject layout{
        {QStringLiteral("twipsPerPixel"), Twips::PerPixel},
        {QStringLiteral("main"), window(Layout::Main::window, Layout::Main::all)},
        {QStringLiteral("row"), row},
        {QStringLiteral("notes"), window(Layout::Notes::window, Layout::Notes::all)},
        {QStringLiteral("saveAs"), window(Layout::SaveAs::window, Layout::SaveAs::all)},
    };
    const QByteArray json = QJsonDocument(layout).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, std::size_t(json.size()), stdout);
    return 0;
}
