#pragma once

#include <QIcon>
#include <QString>

#include <array>
#include <cstdint>

class QWidget;

namespace TrayMod {

// The tray record, filled the same way every time the tray is told something.
struct TrayRecord
{
    static constexpr int TipLength = 64;

    std::uint32_t recordSize = 88;
    QWidget* window = nullptr;
    std::uint32_t iconId = 1;
    std::uint32_t flags = 7; // callback message, icon and tooltip are valid
    std::uint32_t callbackMessage = 512;
    QIcon icon;
    // The tooltip text, one NUL, then spaces to the end of the field.
    std::array<char, TipLength> tip{};

    void setTip(const QString& text);
    QString tipText() const;
};

} // namespace TrayMod
