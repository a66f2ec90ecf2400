// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Any bytes as a recovery file: reading must neither crash nor misbehave; a record it takes
// decodes to a state or to nothing, and a state encodes back to the very bytes it came from.
// The same bytes as a record's payload alone reach the decoder without the CRC in the way;
// the field a record carries is applied to the state it goes with.

#include "FuzzFiles.h"
#include "storage/RecoveryFile.h"
#include "storage/RecoveryState.h"

using FuzzFiles::check;

namespace {

void decodeAndCheck(const QByteArray& payload, const QByteArray& field = {})
{
    std::optional<RecoveryState> state = RecoveryState::decode(payload);
    if (!state)
        return;
    check(state->encode() == payload, "a decoded state does not encode to its bytes");
    // Ticks carried on leave a state that is still one encode writes and decode takes.
    if (!field.isEmpty() && state->addTicks(field))
        check(RecoveryState::decode(state->encode()).has_value(),
              "a state carried on by its ticks does not decode");
    TimerBoard board;
    state->applyTo(board);
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        check(!board.slot(i).isRunning(), "a restored timer runs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = FuzzFiles::bytes(data, size);
    decodeAndCheck(input);

    const QString directory = FuzzFiles::directory(QStringLiteral("recovery"));
    FuzzFiles::clear(directory);
    const QString path = directory + QStringLiteral("/.Tallywick.recovery");
    // Small inputs are spread over three records of the smallest size, so whole ones occur.
    QByteArray file = input;
    if (file.size() < 3 * RecoveryFile::MinimumRecordSize)
        file.resize(3 * RecoveryFile::MinimumRecordSize, '\0');
    FuzzFiles::write(path, file);
    QByteArray field;
    if (const std::optional<QByteArray> payload = RecoveryFile::read(path, nullptr, &field)) {
        check(payload->size() <= file.size() - RecoveryFile::PayloadOffset,
              "a payload larger than the file");
        check(field.isEmpty() || field.size() == RecoveryFile::FieldSize,
              "a field of a wrong size");
        decodeAndCheck(*payload, field);
    }
    return 0;
}
