// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "X11SyncIdleWatcher.h"

#include <cstdlib>
#include <cstring>

namespace {

// Watches the IDLETIME counter through two SYNC alarms on a private X connection. create()
// connects, starts SYNC and finds the counter; watch() arms the idle alarm. The socket notifier
// then leads to readEvents(), which passes alarm events to handleAlarm(). There each alarm arms
// the other when it fires, so awayBegan and awayEnded take turns. Requests are only buffered by
// xcb, so each path that changes alarms ends in a flush.
qint64 toInt64(const xcb_sync_int64_t& value)
{
    return (qint64(value.hi) << 32) | qint64(value.lo);
}

// The inverse of toInt64: 4294967301 is split into hi 1 and lo 5. The high half keeps the sign.
xcb_sync_int64_t fromInt64(qint64 value)
{
    return {qint32(value >> 32), quint32(value & 0xffffffffu)};
}

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The reply is read by hand: libxcb 1.15's iterator over it steps by the wrong sizes and
// runs past the names. Each entry is a counter (4 bytes), its resolution (8), the name's
// length (2) and the name, padded to four bytes.
xcb_sync_counter_t findCounter(const xcb_sync_list_system_counters_reply_t* reply,
                               const char* wanted)
{
    // The names start after the fixed 32 bytes of the reply; its length field counts what follows
    // in units of 4 bytes.
    const auto* entry = reinterpret_cast<const char*>(reply + 1);
    const char* end = reinterpret_cast<const char*>(reply) + 32 + 4 * std::size_t(reply->length);
    const std::size_t wantedLength = std::strlen(wanted);
    for (quint32 i = 0; i < reply->counters_len && entry + 14 <= end; ++i) {
        xcb_sync_counter_t counter = 0;
        quint16 nameLength = 0;
        std::memcpy(&counter, entry, sizeof counter);
        std::memcpy(&nameLength, entry + 12, sizeof nameLength);
        // The name's length comes from the reply, so it is checked against the end before the name
        // is compared.
        if (entry + 14 + nameLength > end)
            break;
        if (nameLength == wantedLength && std::memcmp(entry + 14, wanted, nameLength) == 0)
            return counter;
        // Rounds up to the next multiple of 4: for the 8 letters of IDLETIME, 14 + 8 = 22 bytes
        // become 24.
        entry += (14 + nameLength + 3) & ~std::size_t(3);
    }
    return 0;
}

} // namespace

std::unique_ptr<X11SyncIdleWatcher> X11SyncIdleWatcher::create(const QByteArray& displayName,
                                                               QObject* parent)
{
    xcb_connection_t* connection =
        xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    // A failed xcb_connect still returns an object, which has to be released with xcb_disconnect.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const xcb_query_extension_reply_t* sync = xcb_get_extension_data(connection, &xcb_sync_id);
    // SYNC expects a client to initialize it before its other requests, so the counters are listed
    // only when this has been answered.
    Reply<xcb_sync_initialize_reply_t> version(
        sync && sync->present
            ? xcb_sync_initialize_reply(connection, xcb_sync_initialize(connection, 3, 1), nullptr)
            : nullptr,
        &std::free);
    xcb_sync_counter_t idleCounter = 0;
    if (version) {
        Reply<xcb_sync_list_system_counters_reply_t> counters(
            xcb_sync_list_system_counters_reply(connection,
                                                xcb_sync_list_system_counters(connection), nullptr),
            &std::free);
        if (counters)
            idleCounter = findCounter(counters.get(), "IDLETIME");
    }
    // 0 covers each failure above: no extension, no answer, or no counter of that name.
    if (idleCounter == 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    // Event numbers of an extension are given out by the server, so first_event is kept to
    // recognize the alarm events later. sync is not null here, since a counter was found.
    return std::unique_ptr<X11SyncIdleWatcher>(
        new X11SyncIdleWatcher(connection, idleCounter, sync->first_event, parent));
}

X11SyncIdleWatcher::X11SyncIdleWatcher(xcb_connection_t* connection, xcb_sync_counter_t idleCounter,
                                       quint8 firstEvent, QObject* parent)
    : IdleWatcher(parent), m_connection(connection), m_idleCounter(idleCounter),
      m_firstEvent(firstEvent),
      m_notifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read)
{
    connect(&m_notifier, &QSocketNotifier::activated, this, &X11SyncIdleWatcher::readEvents);
}

// The notifier is switched off first, because xcb_disconnect closes the descriptor it listens on.
X11SyncIdleWatcher::~X11SyncIdleWatcher()
{
    m_notifier.setEnabled(false);
    destroyAlarms();
    xcb_disconnect(m_connection);
}

void X11SyncIdleWatcher::watch(qint64 thresholdMs)
{
    // Old alarms are destroyed rather than changed. The next ones get new ids, so an event still
    // queued for an old alarm matches neither member in handleAlarm().
    destroyAlarms();
    m_thresholdMs = thresholdMs;
    if (m_thresholdMs > 0)
        armAlarm(m_idleAlarm, m_thresholdMs, XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON);
    xcb_flush(m_connection);
}

void X11SyncIdleWatcher::readEvents()
{
    if (xcb_connection_has_error(m_connection)) {
        // The X server went away; nothing more will come.
        m_notifier.setEnabled(false);
        return;
    }
    // Reads until the queue is empty: xcb may take several events from the socket at once, and the
    // notifier would not wake again for those left in the queue.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The top bit marks events sent by another client and is not part of the event's number.
        if ((event->response_type & 0x7f) == m_firstEvent + XCB_SYNC_ALARM_NOTIFY)
            handleAlarm(*reinterpret_cast<xcb_sync_alarm_notify_event_t*>(event));
        std::free(event);
    }
}

void X11SyncIdleWatcher::handleAlarm(const xcb_sync_alarm_notify_event_t& alarm)
{
    // Events already queued when watch(0) was called end here.
    if (m_thresholdMs <= 0)
        return;
    const qint64 idleMs = toInt64(alarm.counter_value);
    const QDateTime now = QDateTime::currentDateTime();
    if (alarm.alarm == m_idleAlarm && m_idleAlarm != 0) {
        // The comparison alarm went inactive when it fired; the other one waits for input,
        // which sets the counter back below the value it had.
        armAlarm(m_backAlarm, qMax<qint64>(0, qMin(idleMs, m_thresholdMs) - 1),
                 XCB_SYNC_TESTTYPE_NEGATIVE_COMPARISON);
        xcb_flush(m_connection);
        emit awayBegan(now.addMSecs(-idleMs));
    } else if (alarm.alarm == m_backAlarm && m_backAlarm != 0) {
        // The idle alarm exists already but is inactive since it fired; this sets it again for the
        // next absence.
        armAlarm(m_idleAlarm, m_thresholdMs, XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON);
        xcb_flush(m_connection);
        // The counter now holds the time since the input that ended the absence, so subtracting it
        // gives the moment of return.
        emit awayEnded(now.addMSecs(-idleMs));
    }
}

// Leaves the flush to the caller. The create and change requests have separate value structs with
// the same field names, so one generic lambda fills both.
void X11SyncIdleWatcher::armAlarm(xcb_sync_alarm_t& alarm, qint64 value, xcb_sync_testtype_t test)
{
    // A delta of 0 makes the alarm inactive once it fired, until it is set again.
    const auto fill = [&](auto& values) {
        values.counter = m_idleCounter;
        values.valueType = XCB_SYNC_VALUETYPE_ABSOLUTE;
        values.value = fromInt64(value);
        values.testType = test;
        values.delta = fromInt64(0);
        // Asks the server to send alarm events to this connection.
        values.events = 1;
    };
    // The mask tells which fields are sent, so it must name each field that fill sets.
    const uint32_t mask = XCB_SYNC_CA_COUNTER | XCB_SYNC_CA_VALUE_TYPE | XCB_SYNC_CA_VALUE |
                          XCB_SYNC_CA_TEST_TYPE | XCB_SYNC_CA_DELTA | XCB_SYNC_CA_EVENTS;
    if (alarm == 0) {
        xcb_sync_create_alarm_value_list_t values = {};
        fill(values);
        // The id is chosen on the client's side and stored through the reference, so later calls
        // change this same alarm.
        alarm = xcb_generate_id(m_connection);
        xcb_sync_create_alarm_aux(m_connection, alarm, mask, &values);
    } else {
        xcb_sync_change_alarm_value_list_t values = {};
        fill(values);
        xcb_sync_change_alarm_aux(m_connection, alarm, mask, &values);
    }
}

void X11SyncIdleWatcher::destroyAlarms()
{
    // The list holds pointers, so that setting the id to 0 reaches the members and armAlarm()
    // creates a new alarm next time.
    for (xcb_sync_alarm_t* alarm : {&m_idleAlarm, &m_backAlarm}) {
        if (*alarm != 0)
            xcb_sync_destroy_alarm(m_connection, *alarm);
        *alarm = 0;
    }
    xcb_flush(m_connection);
}
