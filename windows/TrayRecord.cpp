/*
 * Packs the tooltip into a fixed Latin-1 field and reads it back.
 */
#include "TrayRecord.h"

namespace TrayMod {

void TrayRecord::setTip(const QString& text)
{
    // At most 63 bytes, so the NUL fits at index 63.
    const QByteArray bytes = text.toLatin1().left(TipLength - 1);
    tip.fill(' ');
    std::copy(bytes.cbegin(), bytes.cend(), tip.begin());
    tip[bytes.size()] = '\0';
}

QString TrayRecord::tipText() const
{
    const auto end = std::find(tip.cbegin(), tip.cend(), '\0');
    return QString::fromLatin1(tip.data(), end - tip.cbegin());
}

} // namespace TrayMod
